/*
 * Turns a key into an action that depends on the current mode. TerminalCommand finds the key's row
 * in the Commands table, takes the cell for CurrentMode and calls its function with the caller's
 * cursor and transmit line. Most actions send a host command, step a parameter or open a window,
 * and then redraw the part of the status box they affect. A few append to the transmit line in
 * place and set SendNow. The state kept here between keys is the converse flag of each channel and
 * the remembered call, SELCAL and Morse speed texts, which CommandsReset puts back to their
 * starting values.
 */
#include "terminal/commands.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "config/macros.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "files/help.h"
#include "files/outside.h"
#include "link/errors.h"
#include "link/frames.h"
#include "link/serial.h"
#include "setup/screens.h"
#include "terminal/actions.h"
#include "terminal/divider.h"
#include "terminal/keydefs.h"
#include "terminal/mail.h"
#include "terminal/outside_link.h"
#include "terminal/qsolog.h"
#include "terminal/screen.h"
#include "terminal/scrollback.h"
#include "terminal/status.h"
#include "terminal/upload.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

// Indexed by CurrentChannel, so it needs at least ChannelCount entries: 1 is converse, anything
// else transparent.
uint8_t ConverseFlags[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
char CallSignText[42] = "";
char SelcalText[9] = "";
// Room for three characters and the terminator. CommandsReset repeats this starting value, so
// change both together.
char MorseSpeedText[4] = "20";

namespace {

// The number of columns in a CommandRow; CurrentMode is used directly as the column index.
constexpr int ModeCount = 5;

// What an action may need from the key loop. The pointers refer to the caller's own variables, so
// an action can move the cursor or lengthen the line.
struct CommandContext {
  uint8_t scan;
  int* cursor_row;
  int* cursor_col;
  // Counted from the start of line, so it includes the bytes before TransmitFirstData and is also
  // the index where the next byte goes.
  int* length;
  uint8_t* line;
};

// Declared ahead because CommandFn takes a CommandCell, which itself holds a CommandFn.
struct CommandCell;
using CommandFn = int (*)(CommandContext& c, const CommandCell& cell);

// One mode's entry for a key: the action, and the mnemonic or parameter it works on.
struct CommandCell {
  // Null means that the key does nothing in this mode.
  CommandFn fn = nullptr;
  const char* mnemonic = nullptr;
  // Index into StepFields, used only by StepParam; -1 in the cells of other actions.
  int field = -1;
};

struct CommandRow {
  uint8_t scan;
  CommandCell modes[ModeCount];
};

// A parameter stepped by a key, and where its new value shows on the status box.
enum FieldShow { ShowValue, ShowVhf, ShowInverted, ShowFirstLetter };
struct StepField {
  const char* mnemonic;
  // The settings buffer itself, not a copy: ParamStep is given it and the status box is then drawn
  // from it.
  char* value;
  // A second value handed to ParamStep along with the first: the interval for BEACON, nullptr for
  // the others.
  const char* companion;
  int row;
  int col;
  FieldShow show;
};

// The order must be that of the rows of StepFields, since the value is used as the index there.
enum StepIndex {
  StepRBAUD,
  StepABAUD,
  StepBEACON,
  StepMDMON,
  StepMAILDROP,
  StepRXREV,
  StepTXREV,
  StepHBAUD,
  StepVHF,
  StepWIDESHFT,
  StepCount
};

// RB and AB may share one place on the status box because their keys belong to different modes,
// BAUDOT and ASCII.
const StepField StepFields[] = {
    {"RB", HfValues[PlaceRBAUD], nullptr, 0, 8, ShowValue},
    {"AB", HfValues[PlaceABAUD], nullptr, 0, 8, ShowValue},
    {"BE", PacketValues[PlaceBeaconMode], PacketValues[PlaceBeaconInterval], 0, 44,
     ShowFirstLetter},
    {"Mm", PacketValues[PlaceMDMON], nullptr, 0, 59, ShowValue},
    {"MV", PacketValues[PlaceMAILDROP], nullptr, 0, 68, ShowValue},
    {"RX", HfValues[PlaceRXREV], nullptr, 0, 23, ShowInverted},
    {"TX", HfValues[PlaceTXREV], nullptr, 1, 23, ShowInverted},
    {"HB", PacketValues[PlaceHBAUD], nullptr, 1, 12, ShowValue},
    {"VH", PacketValues[PlaceVHF], nullptr, 0, 12, ShowVhf},
    {"WI", HfValues[PlaceWIDESHFT], nullptr, 0, 41, ShowValue},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(std::size(StepFields) == StepCount);

// Appends text to the transmit line as far as it fits, never splitting a DLE pair. Returns the
// number of bytes of text taken.
int LineAppend(CommandContext& c, const char* text, int text_len) {
  // A line that ends in a DLE of its own makes the first byte appended literal.
  const bool quoted =
      TransmitFirstData + CompletePairsLength(c.line, TransmitFirstData, *c.length) != *c.length;
  // The result can be less than text_len when the line is nearly full, so callers echo only that
  // many bytes.
  return AppendFrameData(c.line, c.length, TransmitAppendLimit,
                         reinterpret_cast<const uint8_t*>(text), text_len, quoted, true);
}

// Shows in the transmit window only what LineAppend took, so the window and the line agree. count
// must not exceed TransmitLineSize, the room in shown.
void EchoAppended(const char* text, int count) {
  if (TransmitWindow == nullptr || count <= 0) return;
  char shown[TransmitLineSize + 1];
  std::memcpy(shown, text, static_cast<size_t>(count));
  shown[count] = '\0';
  WinPuts(TransmitWindow, shown);
}

// --- The actions. Each returns what TerminalCommand returns.

int SendFixed(CommandContext&, const CommandCell& cell) {
  SendCommandText(cell.mnemonic);
  return 0;
}

// Steps the value first and draws it afterwards, in the form the field's show asks for.
int StepParam(CommandContext&, const CommandCell& cell) {
  const StepField& f = StepFields[cell.field];
  ParamStep(f.mnemonic, f.value, f.companion);
  switch (f.show) {
    case ShowValue:
      StatusPut(f.row, f.col, f.value);
      break;
    case ShowVhf:
      // The second character tells the two states apart, N as in ON. The blank in " HF" gives both
      // texts three characters, so the shorter one leaves nothing of "VHF" behind.
      StatusPut(f.row, f.col, f.value[1] == 'N' ? "VHF" : " HF");
      break;
    case ShowInverted:
      StatusPut(f.row, f.col, InversionText(f.value));
      break;
    case ShowFirstLetter: {
      // StatusPut takes a string, so the single letter is given its own terminator.
      const char letter[2] = {f.value[0], '\0'};
      StatusPut(f.row, f.col, letter);
      break;
    }
  }
  return 0;
}

int CaptureToggle(CommandContext&, const CommandCell&) {
  CaptureKey();
  StatusPut(1, 52, CaptureLabel());
  return 0;
}

int CaptureHold(CommandContext&, const CommandCell&) {
  // Without an open capture there is nothing to hold, and the label stays as it is.
  if (CaptureState.stream == nullptr) return 0;
  HoldKey();
  StatusPut(1, 52, CaptureLabel());
  return 0;
}

int Upload(CommandContext&, const CommandCell&) {
  UploadMenu();
  // The menu may be left without starting an upload, so the label is drawn only when a stream is
  // open.
  if (UploadState.stream != nullptr) StatusPut(1, 60, "UPLOAD");
  return 0;
}
// Ctrl-F1, Alt-E and Alt-D: the viewer, the editor and the shell, with the capture file closed
// meanwhile and appended to afterwards.
void ViewActivity() {
  // A function without arguments, the form in which WithCaptureSuspended takes its activity;
  // DosShell fits as it is.
  ViewOrEditFile(OutsideView);
}
void EditActivity() {
  ViewOrEditFile(OutsideEdit);
}
int ViewAFile(CommandContext&, const CommandCell&) {
  WithCaptureSuspended(ViewActivity);
  CaptureNoticeBox();
  // Drawn last, so that the label shows the state of the capture after it was suspended and the
  // notice was given.
  StatusPut(1, 52, CaptureLabel());
  return 0;
}
int CallEditor(CommandContext&, const CommandCell&) {
  WithCaptureSuspended(EditActivity);
  CaptureNoticeBox();
  StatusPut(1, 52, CaptureLabel());
  return 0;
}
int ShellToDos(CommandContext&, const CommandCell&) {
  WithCaptureSuspended(DosShell);
  CaptureNoticeBox();
  StatusPut(1, 52, CaptureLabel());
  return 0;
}
// The help topic of the mode: 0 PACKET to 4 MORSE.
int ModeHelp(CommandContext&, const CommandCell&) {
  ShowHelp(CurrentMode, 0, 0);
  return 0;
}
int Macros(CommandContext&, const CommandCell&) {
  KeyDefinitions();
  return 0;
}

// The setup screens, then the status box's parameter fields from what they left in the table.
int Setup(CommandContext&, const CommandCell&) {
  SetupScreens();
  StatusParamFields();
  return 0;
}

// The key has two uses: the first press opens the mailbox with M1, and later presses, while
// MailboxOpen is set, show the mail menu.
int Mailbox(CommandContext& c, const CommandCell&) {
  if (MailboxOpen) {
    // Frames already on their way are waited for and handled before the menu opens.
    WaitForFrame(200);
    while (FrameCount != 0) HandleNextFrame();
    MailMenu();
    // The caller keeps its own copy of the cursor position, which has to be read back after the
    // menu.
    VidGetCursor(c.cursor_row, c.cursor_col);
    return 0;
  }
  // The flag and the divider change only when the command succeeds; after an error the next press
  // tries M1 again.
  if (SendCommandText("M1") == 0) {
    MailboxOpen = true;
    DividerWrite(DividerMailbox);
  }
  return 0;
}

int Connect(CommandContext&, const CommandCell&) {
  ConnectCommand();
  return 0;
}

int Selcal(CommandContext&, const CommandCell& cell) {
  SelcalCall(cell.mnemonic);
  return 0;
}

int MorseSpeed(CommandContext&, const CommandCell&) {
  MorseSpeedCommand();
  return 0;
}

int BeaconInterval(CommandContext&, const CommandCell&) {
  BeaconIntervalCommand();
  return 0;
}

// Switches the current channel only; the other channels keep their flags.
int Converse(CommandContext&, const CommandCell&) {
  uint8_t& flag = ConverseFlags[CurrentChannel];
  if (flag == 1) {
    flag = 0;
    SendCommandText("CET");
    StatusPut(1, 0, "TRANSPARENT");
  } else {
    flag = 1;
    SendCommandText("CEC");
    // Padded to the eleven characters of "TRANSPARENT", so that none of its letters remain on the
    // status box.
    StatusPut(1, 0, "CONVERSE   ");
  }
  return 0;
}

int Conperm(CommandContext&, const CommandCell&) {
  // Asks for the opposite of what is shown; conperm_shown itself is not changed here.
  SendCommandText(ChannelState[CurrentChannel].conperm_shown ? "CYN" : "CYY");
  return 0;
}

int AmtorStart(CommandContext&, const CommandCell& cell) {
  SendCommandText(cell.mnemonic);
  // AM sets the flag and AL clears it. A click on the status box has already toggled it before
  // sending F8 or F10, and setting it from the mnemonic gives the same result, where a second
  // toggle would undo it.
  AmtorStandby = std::strcmp(cell.mnemonic, "AM") == 0;
  ModeStatusRefresh();
  return 0;
}

int Channel(CommandContext& c, const CommandCell&) {
  // Going down adds ChannelCount - 1 instead of subtracting 1, which keeps the sum from going
  // negative: with ten channels, 0 becomes (0 + 9) % 10 = 9.
  int step = c.scan == ScanUp ? 1 : ChannelCount - 1;
  CurrentChannel = (CurrentChannel + step) % ChannelCount;
  // One digit only, so it can show channels 0 to 9.
  const char digit[2] = {static_cast<char>('0' + CurrentChannel), '\0'};
  StatusPut(1, 36, digit);
  ChannelInfo& channel = ChannelState[CurrentChannel];
  // The station is blanked over its full width, with the last byte kept for the terminator, before
  // ChannelStatusRefresh runs.
  std::memset(channel.station, ' ', sizeof channel.station - 1);
  channel.station[sizeof channel.station - 1] = '\0';
  channel.link_shown = true;
  ChannelStatusRefresh();
  return 0;
}

int StationsHeard(CommandContext&, const CommandCell&) {
  StationsHeardCommand();
  return 0;
}

// Appends "+?" to whatever is already typed and asks for the line to be sent at once.
int Changeover(CommandContext& c, const CommandCell&) {
  int kept = LineAppend(c, "+?", 2);
  SendNow = true;
  EchoAppended("+?", kept);
  // The one action that returns 1; the others return 0, and TerminalCommand passes the value on to
  // its caller.
  return 1;
}

int ClearWindow(CommandContext& c, const CommandCell&) {
  // Alt-C and Alt-T share this function, and the scan code tells which window is meant.
  TextWindow* w = c.scan == ScanAltC ? ReceiveWindow : TransmitWindow;
  if (w == nullptr) return 0;
  WinClear(w);
  VidGetCursor(c.cursor_row, c.cursor_col);
  return 0;
}

int ChooseMode(CommandContext&, const CommandCell&) {
  ChooseModeCommand();
  return 0;
}

int CommandMenu(CommandContext&, const CommandCell&) {
  ModeMenu(CurrentMode);
  return 0;
}

int QsoLog(CommandContext&, const CommandCell&) {
  QsoLogForm();
  return 0;
}

int MiniLogKey(CommandContext&, const CommandCell&) {
  MiniLog();
  return 0;
}

int ScrollBack(CommandContext& c, const CommandCell&) {
  ScrollBackView();
  VidGetCursor(c.cursor_row, c.cursor_col);
  return 0;
}

int ClearScrollBack(CommandContext&, const CommandCell&) {
  ScrollBackClearCommand();
  return 0;
}

int TransferProgram(CommandContext& c, const CommandCell&) {
  RunLinkProgram(LinkProgramTransfer);
  VidGetCursor(c.cursor_row, c.cursor_col);
  return 0;
}

int SendMacro(CommandContext& c, const CommandCell&) {
  const char* text = MacroForScan(c.scan);
  // The length is limited to the macro's buffer less its terminator, even if no terminator is
  // found.
  int len = static_cast<int>(strnlen(text, MacroTextSize - 1));
  int kept = LineAppend(c, text, len);
  // A macro that does not fit is cut, and only the part taken into the line is echoed.
  EchoAppended(text, kept);
  SendNow = true;
  return 0;
}

// Its null fn makes TerminalCommand return 0, just as for a key that is not in the table.
constexpr CommandCell Nothing{};
constexpr CommandCell Do(CommandFn fn, const char* mnemonic = nullptr) {
  return {fn, mnemonic};
}
constexpr CommandCell Step(StepIndex field) {
  return {StepParam, nullptr, field};
}
constexpr CommandCell Fixed(const char* mnemonic) {
  return {SendFixed, mnemonic};
}
// Lists one cell for each mode. If ModeCount grows, a cell not added here would silently be empty,
// and the key would do nothing in the new mode.
constexpr CommandRow Same(uint8_t scan, CommandFn fn) {
  return {scan, {Do(fn), Do(fn), Do(fn), Do(fn), Do(fn)}};
}

// Columns: PACKET, AMTOR, BAUDOT, ASCII, MORSE.
constexpr CommandRow Commands[] = {
    Same(ScanF1, CaptureToggle),
    Same(ScanShiftF1, Upload),
    Same(ScanCtrlF1, ViewAFile),
    Same(ScanAltF1, CaptureHold),
    {ScanF2, {Do(Mailbox), Do(Selcal, "AC"), Step(StepRBAUD), Step(StepABAUD), Do(MorseSpeed)}},
    {ScanF3, {Do(Connect), Fixed("FE"), Fixed("XM"), Fixed("XM"), Fixed("XM")}},
    {ScanF4, {Fixed("DI"), Do(Selcal, "SE"), Fixed("RC"), Fixed("RC"), Fixed("RC")}},
    {ScanF5, {Fixed("ID"), Fixed("LO"), Fixed("LO"), Fixed("LO"), Fixed("LO")}},
    {ScanShiftF5, {Step(StepBEACON), Fixed("NX"), Fixed("NX"), Fixed("NX"), Nothing}},
    {ScanAltF5, {Do(BeaconInterval), Nothing, Nothing, Nothing, Nothing}},
    {ScanF6, {Step(StepMDMON), Step(StepRXREV), Step(StepRXREV), Step(StepRXREV), Nothing}},
    {ScanShiftF6, {Step(StepMAILDROP), Step(StepTXREV), Step(StepTXREV), Step(StepTXREV), Nothing}},
    {ScanF7, {Do(Converse), Fixed("TC"), Fixed("TC"), Fixed("TC"), Fixed("TC")}},
    {ScanF8, {Do(Conperm), Do(AmtorStart, "AM"), Nothing, Nothing, Nothing}},
    {ScanF9, {Step(StepHBAUD), Fixed("AG"), Nothing, Nothing, Nothing}},
    {ScanF10,
     {Step(StepVHF), Do(AmtorStart, "AL"), Step(StepWIDESHFT), Step(StepWIDESHFT), Nothing}},
    {ScanUp, {Do(Channel), Nothing, Nothing, Nothing, Nothing}},
    {ScanDown, {Do(Channel), Nothing, Nothing, Nothing, Nothing}},
    {ScanEnd, {Do(StationsHeard), Do(Changeover), Nothing, Nothing, Nothing}},
    Same(ScanAltC, ClearWindow),  // the receive window
    Same(ScanAltT, ClearWindow),  // the transmit window
    Same(ScanAltS, Setup),
    Same(ScanAltZ, ChooseMode),
    Same(ScanAltK, CommandMenu),
    Same(ScanAltH, ModeHelp),
    Same(ScanAltM, Macros),
    Same(ScanAltE, CallEditor),
    Same(ScanAltD, ShellToDos),
    {ScanAltY, {Do(TransferProgram), Nothing, Nothing, Nothing, Nothing}},
    Same(ScanPgUp, ScrollBack),
    Same(ScanCtrlPgUp, ClearScrollBack),
    Same(ScanHome, QsoLog),
    Same(ScanAltL, MiniLogKey),
    Same(ScanAlt1, SendMacro),
    Same(ScanAlt2, SendMacro),
    Same(ScanAlt3, SendMacro),
    Same(ScanAlt4, SendMacro),
    Same(ScanAlt5, SendMacro),
    Same(ScanAlt6, SendMacro),
    Same(ScanAlt7, SendMacro),
    Same(ScanAlt8, SendMacro),
    Same(ScanAlt9, SendMacro),
    Same(ScanAlt0, SendMacro),
};

}  // namespace

// For example, F2 with CurrentMode 1 (AMTOR) takes the second cell of its row and calls Selcal
// with "AC".
int TerminalCommand(uint8_t scan, int* cursor_row, int* cursor_col, int* length, uint8_t* line) {
  // Guards the column index below; outside the five modes every key is ignored.
  if (CurrentMode < 0 || CurrentMode >= ModeCount) return 0;
  for (const CommandRow& row : Commands) {
    // The first row with the scan code decides, so a second row for the same key would never be
    // reached.
    if (row.scan != scan) continue;
    const CommandCell& cell = row.modes[CurrentMode];
    if (cell.fn == nullptr) return 0;
    CommandContext c{scan, cursor_row, cursor_col, length, line};
    return cell.fn(c, cell);
  }
  return 0;
}

// Resets only the variables defined in this file and sends nothing to the controller.
void CommandsReset() {
  for (uint8_t& flag : ConverseFlags) flag = 1;
  CallSignText[0] = '\0';
  SelcalText[0] = '\0';
  std::snprintf(MorseSpeedText, sizeof MorseSpeedText, "20");
}
