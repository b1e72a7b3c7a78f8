// Showing what the controller sends: received text, echoes and link messages go into the
// terminal's receive window (and to the capture file); everything else is dropped here.
#include "device/incoming.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "link/frames.h"
#include "ui/video.h"
#include "ui/window.h"

ChannelInfo ChannelState[ChannelCount];
int CurrentChannel = 0;
int LastShownChannel = NoChannel;
TextWindow* ReceiveWindow = nullptr;
int SavedCursorRow = 0;
int SavedCursorCol = 0;

namespace {

// "Channel %d:\r\n" put in front of a packet channel's text when the channel changed.
constexpr int ChannelHeaderLength = 12;

// A link message ("*** CONNECTED to W1AW") begins a line of its own: after received text that
// did not end one, this goes in front of it.
constexpr char FreshLine[] = "\r\n";
constexpr int FreshLineLength = 2;
static_assert(FreshLineLength <= ChannelHeaderLength, "room in front of the frame's data");

enum FrameKind { KindHidden, KindReceived, KindEchoed };

bool IsLinkMessage(uint8_t control) {
  return control >= 0x50 && control <= 0x59;
}

FrameKind KindOf(uint8_t control) {
  if (control >= 0x30 && control <= 0x3F) return KindReceived;
  if (control == 0x2F || IsLinkMessage(control)) return KindEchoed;
  return KindHidden;
}

int ClampLength(int length) {
  if (length < 0) return 0;
  if (length > FrameDataSize - 1) return FrameDataSize - 1;
  return length;
}

}  // namespace

void HandleIncomingFrame(Frame& frame) {
  if (!ReceiveWindow) return;

  const uint8_t control = frame.control;
  const FrameKind kind = KindOf(control);
  if (kind == KindHidden) return;
  if (kind == KindEchoed) ReceiveWindow->text_attr = Colour(SlotEchoedText);

  // The bytes to show: the channel header, if any, and the frame's data. They are gathered here
  // rather than in the frame so that a full-size frame loses nothing to its header.
  static uint8_t shown[ChannelHeaderLength + FrameDataSize];
  int count = 0;
  if (CurrentMode == ModePacket && control >= '0' && control <= '9' &&
      control != LastShownChannel) {
    LastShownChannel = control;
    char header[ChannelHeaderLength + 1];
    std::snprintf(header, sizeof header, "Channel %d:\r\n", control - '0');
    std::memcpy(shown, header, ChannelHeaderLength);
    count = ChannelHeaderLength;
  } else if (IsLinkMessage(control) && frame.length > 0 && ReceiveWindow->cur_col != 0) {
    std::memcpy(shown, FreshLine, FreshLineLength);
    count = FreshLineLength;
  }
  const int length = ClampLength(frame.length);
  std::memcpy(shown + count, frame.data, length);
  count += length;

  // The frame reads as shown, header included, as far as its buffer goes.
  if (count != length) CopyFrame(&frame, frame.control, shown, count, frame.error);

  WinWrite(ReceiveWindow, shown, static_cast<size_t>(count));
  ReceiveWindow->text_attr = Colour(SlotRxText);
  CaptureWrite(shown, count);
  VidGetCursor(&SavedCursorRow, &SavedCursorCol);
}

void HandleNextFrame() {
  HandleIncomingFrame(TakeNextFrame());
}

void IncomingReset() {
  for (ChannelInfo& c : ChannelState) c = ChannelInfo{};
  CurrentChannel = 0;
  LastShownChannel = NoChannel;
  ReceiveWindow = nullptr;
  SavedCursorRow = 0;
  SavedCursorCol = 0;
}
