/*
 * Switches the controller into the current mode, paints the status box for it and afterwards keeps
 * the box up to date by polling. StatusSetup chooses the function behind StatusRefresh, sends the
 * mode command, paints labels and then runs one refresh to fill in live values. Replies are read
 * from the shared RxFrame, so a refresh has to take what it needs before another command goes out.
 * The Last... variables and the shown flags in ChannelState mirror what is on the screen; whoever
 * repaints or clears the box must reset them, or unchanged values stay unpainted. UploadPause is
 * set from the same replies.
 */
#include "terminal/status.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/frames.h"
#include "pc/clock.h"
#include "terminal/screen.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

int LastDirection = NothingShown;
int LastAmtorState = NothingShown;
int LastAmtorMode = NothingShown;
void (*StatusRefresh)() = ChannelStatusRefresh;

namespace {

constexpr int CaptureLabelCol = 52;
constexpr int ClockCol = 73;
constexpr int DateCol = 71;
constexpr int UnknownAmtorMode = 5;

struct AmtorModeName {
  const char* code;
  const char* text;
};
// Every text is seven characters wide, so a new name fully covers the old one.
constexpr AmtorModeName AmtorModes[] = {
    {"AM", "AMTOR  "}, {"FE", "FEC    "}, {"SE", "SELFEC "}, {"AC", "ARQ    "}, {"AL", "ARQ Rx "},
};
// UnknownAmtorMode doubles as the search bound and as the index meaning "not found", so it must
// equal the table size.
static_assert(std::size(AmtorModes) == UnknownAmtorMode);
// Shown for a mode code none of the five.
constexpr const char* UnknownAmtorText = "       ";

// Indexed by the state digit of the reply, '0' to '6'. The texts are padded to eight characters so
// that "RQ" leaves nothing of "Chng Ovr" behind.
constexpr const char* AmtorStates[] = {
    "Standby ", "Phasing ", "Chng Ovr", "Idle    ", "Traffic ", "Error   ", "RQ      ",
};
constexpr int AmtorErrorState = 5;

// A byte of the reply, 0 past its end.
uint8_t ReplyByte(int index) {
  // Both limits count: the length of this reply and the size of the buffer. The 0 given past the
  // end matches no digit or mode letter.
  if (index < 0 || index >= RxFrame.length || index >= FrameDataSize) return 0;
  return RxFrame.data[index];
}

// The number a byte of the channel status reply stands for; a byte missing from the reply is 0.
int ChannelNumber(int index) {
  if (index >= RxFrame.length) return 0;
  // Maps the digit characters to their values and keeps the result within 0 to 31: '0' is 48 and
  // gives 64 % 32 = 0, '7' is 55 and gives 71 % 32 = 7.
  return (ReplyByte(index) + 16) % 32;
}

void PutNumber(int row, int col, int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%2.2d", value);
  StatusPut(row, col, text);
}

// Takes screen coordinates and does not check them. StatusPut checks its own before calling;
// ClockFields passes fixed positions.
void PutScreen(int row, int col, const char* text, uint8_t attr) {
  MouseHide();
  VidSetCursor(row, col);
  VidPuts(text, attr);
  MouseShow();
}

int SendModeCommand(const char* mnemonic) {
  return SendCommandText(mnemonic);
}

// "Beacon:" is seven characters, which puts the mode letter at column 44, where StatusParamFields
// later rewrites it.
void PutBeaconField() {
  char text[24];
  std::snprintf(text, sizeof text, "Beacon:%c %3.3s", PacketValues[PlaceBeaconMode][0],
                PacketValues[PlaceBeaconInterval]);
  StatusPut(0, 37, text);
}

void PutPrefixed(int row, int col, const char* format, const char* value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  StatusPut(row, col, text);
}

void PutInversions() {
  PutPrefixed(1, 20, "TX:%s", InversionText(HfValues[PlaceTXREV]));
  PutPrefixed(0, 20, "RX:%s", InversionText(HfValues[PlaceRXREV]));
}

int PacketSetup() {
  // Makes the first refresh on channel 0 paint "Disconnected" and the idle counters when there is
  // no link; with the flag clear that refresh would return before painting.
  ChannelState[0].link_shown = true;
  int error = SendModeCommand("PA");
  if (error != 0) return error;
  StatusPut(0, 0, "Packet");
  char channel[24];
  // From column 18 this layout puts the three numbers at columns 20, 25 and 30, the positions
  // ChannelStatusRefresh overwrites.
  std::snprintf(channel, sizeof channel, "S:01 U:00 R:00 CH:%d", CurrentChannel);
  StatusPut(1, 18, channel);
  StatusPut(0, 20, ChannelState[CurrentChannel].station);
  SendModeCommand("CEC");
  StatusPut(1, 0, "CONVERSE  ");
  StatusPut(0, 12, PacketValues[PlaceVHF][1] == 'N' ? "VHF" : " HF");
  StatusPut(1, 12, PacketValues[PlaceHBAUD]);
  PutPrefixed(0, 63, "Mail:%s", PacketValues[PlaceMAILDROP]);
  PutPrefixed(0, 55, "Mdm:%s", PacketValues[PlaceMDMON]);
  PutBeaconField();
  StatusPut(1, 43, ChannelState[CurrentChannel].conperm_shown ? "CONPERM" : "       ");
  return 0;
}

int AmtorSetup() {
  // Forgetting both values makes the next refresh paint them even if the controller reports the
  // same state and mode as before.
  LastAmtorState = NothingShown;
  LastAmtorMode = NothingShown;
  int error = SendModeCommand(AmtorStandby ? "AM" : "AL");
  if (error != 0) return error;
  StatusPut(0, 0, "AMTOR");
  return 0;
}

// BAUDOT, ASCII and MORSE: the mode command, then receive.
int RadioSetup(const char* mnemonic, const char* format, const char* value) {
  int error = SendModeCommand(mnemonic);
  if (error != 0) return error;
  SendModeCommand("RC");
  PutPrefixed(0, 0, format, value);
  return 0;
}

// Returns false, painting nothing, for a state digit outside "0" to "6".
bool PaintAmtor() {
  // Checked before anything is painted, so an unusable reply leaves the screen and the remembered
  // values alone; ModeStatusRefresh then skips the direction as well.
  uint8_t state_digit = ReplyByte(4);
  if (state_digit < '0' || state_digit > '6') return false;
  int state = state_digit - '0';
  if (state != LastAmtorState) {
    StatusPut(1, 42, AmtorStates[state]);
    // Set only when the state changes. This stays in step because StatusSetup clears UploadPause
    // and AmtorSetup forgets the state together.
    UploadPause = state == AmtorErrorState ? 1 : 0;
    LastAmtorState = state;
  }
  int mode = UnknownAmtorMode;
  for (int i = 0; i < UnknownAmtorMode; ++i) {
    if (ReplyByte(2) == AmtorModes[i].code[0] && ReplyByte(3) == AmtorModes[i].code[1]) mode = i;
  }
  if (mode != LastAmtorMode) {
    StatusPut(1, 34, mode == UnknownAmtorMode ? UnknownAmtorText : AmtorModes[mode].text);
    LastAmtorMode = mode;
  }
  return true;
}

// The received Morse speed: the leading digits from byte 5, at most three of them.
void PaintMorseSpeed() {
  // "045" gives 45 and shows "045", "7" followed by a letter shows "007", and no digit at all
  // shows "000".
  int speed = 0;
  for (int i = 5; i < 8; ++i) {
    uint8_t b = ReplyByte(i);
    if (b < '0' || b > '9') break;
    speed = speed * 10 + (b - '0');
  }
  char text[8];
  std::snprintf(text, sizeof text, "%3.3d", speed);
  StatusPut(1, 9, text);
}

// Two digits of a calendar field.
unsigned TwoDigits(int value) {
  // tm_year counts from 1900, so 124 becomes 24. The result is below 100, which keeps the clock
  // texts within their nine-byte buffers.
  return static_cast<unsigned>(value < 0 ? -value : value) % 100u;
}

}  // namespace

const char* InversionText(const char* value) {
  return std::strcmp(value, "ON ") == 0 ? "Inverted" : "Normal  ";
}

void StatusPut(int row, int col, const char* text) {
  TextWindow* w = StatusWindow;
  // Without a status window, or with a start outside it, nothing is written, so callers need not
  // check.
  if (w == nullptr || row < 0 || row >= w->height || col < 0 || col >= w->width) return;
  char run[VideoColumns + 1];
  // With a box 78 wide, text at column 75 keeps three characters.
  int room = w->width - col;
  int n = 0;
  while (n < room && text[n] != '\0') {
    run[n] = text[n];
    ++n;
  }
  run[n] = '\0';
  PutScreen(w->top + row, w->left + col, run, w->text_attr);
}

int StatusSetup() {
  // A pause left over from the previous mode must not carry into this one.
  UploadPause = 0;
  StatusRefresh = CurrentMode == ModePacket ? ChannelStatusRefresh : ModeStatusRefresh;
  StatusPut(1, CaptureLabelCol, CaptureLabel());
  if (StatusWindow != nullptr) WinGoto(StatusWindow, 0, 0);

  int error = 0;
  switch (CurrentMode) {
    case ModePacket:
      error = PacketSetup();
      break;
    case ModeAmtor:
      error = AmtorSetup();
      break;
    case ModeBaudot:
      error = RadioSetup("BA", "BAUDOT  %3.3s Baud", HfValues[PlaceRBAUD]);
      break;
    case ModeAscii:
      error = RadioSetup("AS", "ASCII   %3.3s Baud", HfValues[PlaceABAUD]);
      break;
    case ModeMorse:
      error = RadioSetup("MO", "MORSE TX:%3.3s Wpm", HfValues[PlaceMSPEED]);
      if (error == 0) StatusPut(1, 6, "RX:    Wpm");
      break;
    default:
      return -1;
  }
  if (error != 0) return error;

  LastDirection = NothingShown;
  if (CurrentMode == ModeBaudot || CurrentMode == ModeAscii) {
    PutPrefixed(0, 32, "Wideshft:%s", HfValues[PlaceWIDESHFT]);
  }
  if (CurrentMode == ModeAmtor || CurrentMode == ModeBaudot || CurrentMode == ModeAscii) {
    PutInversions();
  }
  // Comes last because it writes live values over the placeholders in the labels just painted.
  StatusRefresh();
  return 0;
}

void ChannelStatusRefresh() {
  int c = CurrentChannel;
  ChannelInfo& channel = ChannelState[c];
  // The channel is coded into the second byte: channel 0 gives 0x40, channel 3 gives 0x43.
  const uint8_t frame[] = {SOH, static_cast<uint8_t>(0x40 + c), 'C', 'O', ETB};
  SendCommand(frame);

  int link_state = ChannelNumber(2);
  if (link_state != 0) {
    channel.link_shown = true;
  } else if (channel.link_shown) {
    channel.link_shown = false;
    LastShownChannel = NoChannel;
    std::snprintf(channel.station, sizeof channel.station, "%-13.13s", "Disconnected");
    StatusPut(0, 20, channel.station);
    StatusPut(1, 20, "01");
    StatusPut(1, 30, "00");
    StatusPut(1, 25, "00");
  }
  if (!channel.link_shown) return;

  int unacked = ChannelNumber(4);
  // Shown counting from one, which is why the disconnected state 0 appears as "01" above.
  PutNumber(1, 20, link_state + 1);
  PutNumber(1, 25, unacked);
  PutNumber(1, 30, ChannelNumber(5));
  UploadPause = unacked;

  bool permanent = ChannelNumber(6) == 1;
  if (permanent && !channel.conperm_shown) {
    StatusPut(1, 43, "CONPERM");
    channel.conperm_shown = true;
  } else if (!permanent && channel.conperm_shown) {
    StatusPut(1, 43, "       ");
    channel.conperm_shown = false;
  }

  // The station: the reply's text from byte 7, compared over its first 13 characters at most.
  const int text_start = 7;
  // Stops at 13 characters, at the end of the reply or at a NUL. An empty text keeps the station
  // already shown.
  int n = 0;
  while (n < 13 && text_start + n < RxFrame.length && RxFrame.data[text_start + n] != 0) ++n;
  if (n == 0) return;
  const char* reply = reinterpret_cast<const char*>(RxFrame.data + text_start);
  if (std::strncmp(reply, channel.station, static_cast<size_t>(n)) == 0) return;
  // Only the first word is kept: "CALL VIA X" gives call = 4 and a station of "CALL" padded to 13,
  // which covers a longer earlier name. The precision also stops the copy at that length, as the
  // reply text need not end in a NUL.
  int call = 0;
  while (call < n && reply[call] != ' ') ++call;
  std::snprintf(channel.station, sizeof channel.station, "%-13.*s", call, reply);
  StatusPut(0, 20, channel.station);
}

void ModeStatusRefresh() {
  SendCommandText("OP");
  if (CurrentMode == ModeAmtor && !PaintAmtor()) return;
  if (CurrentMode == ModeMorse) PaintMorseSpeed();
  // In AMTOR byte 4 holds the state digit, so the direction sits one byte later.
  int direction = CurrentMode == ModeAmtor ? ReplyByte(5) : ReplyByte(4);
  if (direction != LastDirection) {
    LastDirection = direction;
    StatusPut(1, 0, direction == 'R' ? "Recv" : "Xmit");
  }
}

void ClockTexts(char* date, char* local_time, char* utc_time) {
  // One reading serves all three texts, so local time and UTC cannot fall on different sides of a
  // minute.
  std::time_t now = PcTimeNow();
  std::tm local{};
  std::tm utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  std::snprintf(utc_time, 9, "%.2u:%.2uZ", TwoDigits(utc.tm_hour), TwoDigits(utc.tm_min));
  std::snprintf(date, 9, "%.2u/%.2u/%.2u", TwoDigits(local.tm_mon + 1), TwoDigits(local.tm_mday),
                TwoDigits(local.tm_year));
  std::snprintf(local_time, 9, "%.2u:%.2u", TwoDigits(local.tm_hour), TwoDigits(local.tm_min));
}

// Bypasses StatusPut because the date lies on the border, outside the box's interior. UTC and date
// both end at column 78: 73 + 6 - 1 and 71 + 8 - 1.
void ClockFields() {
  char date[9];
  char local_time[9];
  char utc_time[9];
  ClockTexts(date, local_time, utc_time);
  uint8_t text_attr = Colour(SlotStatusText);
  PutScreen(ScreenRows - 3, ClockCol, local_time, text_attr);
  PutScreen(ScreenRows - 2, ClockCol, utc_time, text_attr);
  PutScreen(ScreenRows - 1, DateCol, date, Colour(SlotStatusBorder));
}

// Writes values without their labels, so StatusSetup must have painted the box first. "Mail:" at
// column 63, for example, puts its value at 68, and "Wideshft:" at 32 puts its value at 41.
void StatusParamFields() {
  switch (CurrentMode) {
    case ModePacket: {
      StatusPut(0, 12, PacketValues[PlaceVHF][1] == 'N' ? "VHF" : " HF");
      StatusPut(1, 12, PacketValues[PlaceHBAUD]);
      StatusPut(0, 59, PacketValues[PlaceMDMON]);
      StatusPut(0, 68, PacketValues[PlaceMAILDROP]);
      char beacon[16];
      std::snprintf(beacon, sizeof beacon, "%c %3.3s", PacketValues[PlaceBeaconMode][0],
                    PacketValues[PlaceBeaconInterval]);
      StatusPut(0, 44, beacon);
      return;
    }
    case ModeBaudot:
      StatusPut(0, 8, HfValues[PlaceRBAUD]);
      break;
    case ModeAscii:
      StatusPut(0, 8, HfValues[PlaceABAUD]);
      break;
    case ModeMorse:
      StatusPut(0, 10, HfValues[PlaceMSPEED]);
      return;
    default:
      break;
  }
  if (CurrentMode == ModeAmtor || CurrentMode == ModeBaudot || CurrentMode == ModeAscii) {
    StatusPut(0, 23, InversionText(HfValues[PlaceRXREV]));
    StatusPut(1, 23, InversionText(HfValues[PlaceTXREV]));
  }
  if (CurrentMode == ModeBaudot || CurrentMode == ModeAscii) {
    StatusPut(0, 41, HfValues[PlaceWIDESHFT]);
  }
}

void StatusReset() {
  LastDirection = NothingShown;
  LastAmtorState = NothingShown;
  LastAmtorMode = NothingShown;
  StatusRefresh = ChannelStatusRefresh;
}
