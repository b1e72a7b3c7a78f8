#pragma once
// What a frame from the controller means: received text per packet channel, echoes and link
// messages are shown in the terminal's receive window (and captured); replies belong to the
// command exchange. Also the state of the ten packet channels.

#include <cstdint>

struct Frame;
struct TextWindow;

constexpr int ChannelCount = 10;

struct ChannelInfo {
  // The status box shows the channel's link state and counters as each refresh reads them; off
  // once a refresh has found the link down and shown "Disconnected" instead, on again when a link
  // state comes back. It starts on, so the first refresh of a channel that is down paints that.
  bool link_shown = true;
  char station[14] = "Disconnected ";  // "%-13.13s"
  bool conperm_shown = false;
};
extern ChannelInfo ChannelState[ChannelCount];

extern int CurrentChannel;    // 0..9
extern int LastShownChannel;  // control byte of the channel last shown, -1 for none
constexpr int NoChannel = -1;

// The receive window of the open terminal screen, nullptr when none is open, and the place the
// terminal's cursor goes back to after received text was written.
extern TextWindow* ReceiveWindow;
extern int SavedCursorRow;
extern int SavedCursorCol;

// Processes a frame from the controller. A shown frame (with its "Channel %d:" header in PACKET
// mode when the channel changed) also goes to the capture file while one is open and not on hold,
// and the hardware cursor becomes the saved cursor; the frame then reads as shown, header
// included, as far as its buffer goes.
void HandleIncomingFrame(Frame& frame);
// Processes the frame that comes next: the oldest held frame if there is one, otherwise one from
// RxRing (TakeNextFrame).
void HandleNextFrame();
// Every channel idle, channel 0 current, nothing shown yet, no receive window.
void IncomingReset();
