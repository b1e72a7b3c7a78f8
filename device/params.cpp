// Turning parameter values into command frames, stepping list values, and the two field editors.
#include "device/params.h"

#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "config/settings.h"
#include "link/errors.h"
#include "link/frames.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/video.h"
#include "ui/window.h"

uint8_t SendPacketChar = 0x0D;
uint8_t CommandBuffer[CommandBufferSize];

namespace {

// Room kept at the end of CommandBuffer for the closing ETB and the NUL after it.
constexpr int CommandArgEnd = CommandBufferSize - 2;

// The frame being built in CommandBuffer; fill is the next free byte.
int fill = 0;

void Begin(const char* mnemonic) {
  CommandBuffer[0] = SOH;
  CommandBuffer[1] = 'O';
  fill = 2;
  for (int i = 0; i < 2 && mnemonic && mnemonic[i]; ++i) {
    CommandBuffer[fill++] = static_cast<uint8_t>(mnemonic[i]);
  }
}

// Appends up to max bytes of text. A DLE goes in only together with the byte it makes literal,
// so a DLE at the very end of a value can never swallow the frame's closing ETB. An SOH or ETB
// of its own (a value read from a file can hold one) is data too and goes in behind a DLE, so it
// can neither end the frame nor begin another.
void Append(const char* text, int max = CommandBufferSize) {
  if (!text) return;
  for (int i = 0; i < max && text[i] && fill < CommandArgEnd; ++i) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte == DLE) {
      if (i + 1 >= max || text[i + 1] == 0 || fill + 2 > CommandArgEnd) return;
      CommandBuffer[fill++] = byte;
      byte = static_cast<uint8_t>(text[++i]);
    } else if (byte == SOH || byte == ETB) {
      if (fill + 2 > CommandArgEnd) return;
      CommandBuffer[fill++] = DLE;
    }
    CommandBuffer[fill++] = byte;
  }
}

// Like Append, with letters in upper case (the byte after a DLE stays as it is).
void AppendUpper(const char* text, int max = CommandBufferSize) {
  int start = fill;
  Append(text, max);
  for (int i = start; i < fill; ++i) {
    if (CommandBuffer[i] == DLE) {
      ++i;
    } else if (CommandBuffer[i] >= 'a' && CommandBuffer[i] <= 'z') {
      CommandBuffer[i] = static_cast<uint8_t>(CommandBuffer[i] - 'a' + 'A');
    }
  }
}

int End() {
  CommandBuffer[fill++] = ETB;
  CommandBuffer[fill] = 0;
  return fill;
}

bool Same(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0;
}

// The switch argument: "Y" for "ON ", "N" for "OFF", nothing (a query) for anything else.
void AppendSwitch(const char* value) {
  if (Same(value, "ON ")) {
    Append("Y");
  } else if (Same(value, "OFF")) {
    Append("N");
  }
}

// BEACON and PACTIME: the mode's first letter, a blank, the interval.
void AppendEveryAfter(const char* mode, const char* interval) {
  if (mode && mode[0]) {
    const char letter[] = {mode[0], ' ', 0};
    Append(letter);
  }
  Append(interval);
}

void AppendMfilter() {
  for (int i = 0; i < 4; ++i) {
    Append(i == 0 ? "$" : ",$");
    Append(PacketValues[PlaceMfilter + i], 2);
  }
}

bool ListWithCalls(const char* mode) {
  return Same(mode, "Yes ") || Same(mode, "No  ");
}

// A call slot whose first three characters are blanks (or that ends before them) is empty.
bool SlotEmpty(const char* call) {
  for (int i = 0; i < 3; ++i) {
    if (call[i] == 0) return true;
    if (call[i] != ' ') return false;
  }
  return true;
}

// The steps of the list kinds; the value after the last is the first.
const char* const SwitchSteps[] = {"ON ", "OFF", nullptr};
const char* const EveryAfterSteps[] = {"EVERY", "AFTER", nullptr};
const char* const HostBaudSteps[] = {"300 ", "1200", "2400", "4800", "9600", nullptr};
const char* const RadioBaudSteps[] = {"45 ", "50 ", "57 ", "75 ", "100",
                                      "110", "150", "200", "300", nullptr};
const char* const AddressSteps[] = {"All ", "None", "Yes ", "No  ", nullptr};

// Steps value if it is one of the list's entries; returns the new text or nullptr.
const char* StepIn(const char* const* steps, char* value) {
  for (int i = 0; steps[i]; ++i) {
    if (std::strcmp(value, steps[i]) == 0) {
      const char* next = steps[i + 1] ? steps[i + 1] : steps[0];
      std::strcpy(value, next);
      return next;
    }
  }
  return nullptr;
}

// Leading digits (after blanks) as a number; none gives 0.
long ReadDecimal(const char* text) {
  while (*text == ' ') ++text;
  long number = 0;
  for (int i = 0; text[i] >= '0' && text[i] <= '9' && i < 9; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal number (after blanks) into *number; false when there is none.
bool ReadHex(const char* text, long* number) {
  while (*text == ' ') ++text;
  if (HexDigit(text[0]) < 0) return false;
  *number = 0;
  for (int i = 0; HexDigit(text[i]) >= 0 && i < 8; ++i) *number = *number * 16 + HexDigit(text[i]);
  return true;
}

void WriteNumber(char* value, long number, int width, bool hex) {
  static const char digits[] = "0123456789ABCDEF";
  int base = hex ? 16 : 10;
  for (int i = width - 1; i >= 0; --i) {
    value[i] = digits[number % base];
    number /= base;
  }
  value[width] = 0;
}

// The code the controller sent, from the one the error box shows in the mailbox (11 is shown as
// 19, 19 as 20, 20 as 21).
int8_t MailboxCodeSent(int8_t shown) {
  switch (shown) {
    case 19:
      return 11;
    case 20:
      return 19;
    case 21:
      return 20;
  }
  return shown;
}

// What LineEdit leaves for Escape.
bool Cancelled(const char* entry) {
  return entry[0] == KeyEsc && entry[1] == 0;
}

}  // namespace

void ParamUpper(char* value) {
  for (; value && *value; ++value) {
    if (*value == DLE) {
      if (!*++value) return;
    } else if (*value >= 'a' && *value <= 'z') {
      *value = static_cast<char>(*value - 'a' + 'A');
    }
  }
}

uint8_t ParamSendPacketValue() {
  long number = 0;
  if (!ReadHex(FaxValues[PlaceSENDPAC], &number)) return 0;
  return static_cast<uint8_t>(number);
}

int ParamBuild(ParamGroup group, int place) {
  const int count = ParamCountOf(group);
  if (place < 0 || place >= count) place = 0;
  const ParamPlace& p = ParamTableOf(group)[place];
  const char* value = ParamValue(group, place);
  Begin(p.mnemonic);
  if (group == GroupPacket && (Same(p.mnemonic, "BE") || Same(p.mnemonic, "PT"))) {
    const int mode = Same(p.mnemonic, "BE") ? PlaceBeaconMode : PlacePactimeMode;
    AppendEveryAfter(PacketValues[mode], PacketValues[mode + 1]);
    return End();
  }
  if (group == GroupPacket && Same(p.mnemonic, "MI")) {
    AppendMfilter();
    return End();
  }
  switch (p.kind) {
    case KindSwitch:
      AppendSwitch(value);
      break;
    case KindHex:
      Append("$");
      Append(value);
      break;
    case KindText:
      AppendUpper(value);
      break;
    case KindAddress:
      Append(value);
      if (ListWithCalls(value)) {
        Append(" ");
        AppendUpper(place == PlaceNAVSTN ? Messages.navstn_list : Messages.navmsg_list,
                    sizeof Messages.navmsg_list - 1);
      }
      break;
    case KindNone:
      break;
    default:
      Append(value);
      break;
  }
  return End();
}

int ParamBuildAddress(const char* mnemonic, const AddressList& list) {
  Begin(mnemonic);
  Append(list.mode, sizeof list.mode - 1);
  if (ListWithCalls(list.mode)) {
    for (int i = 0; i < AddressSlotsSent && !SlotEmpty(list.calls[i]); ++i) {
      Append(list.calls[i], sizeof list.calls[i] - 1);
      Append(" ");
    }
  }
  return End();
}

int ParamBuildText(const char* mnemonic, const char* text) {
  Begin(mnemonic);
  int length = text ? static_cast<int>(std::strlen(text)) : 0;
  while (length > 0 && text[length - 1] == ' ') --length;
  Append(text, length);
  return End();
}

int ParamBuildMbx() {
  Begin(MessageTable[MessageMBX].mnemonic);
  Append(Messages.mbx1, sizeof Messages.mbx1 - 1);
  Append(" ");
  Append(Messages.mbx2, sizeof Messages.mbx2 - 1);
  return End();
}

int ParamSendBuffer() {
  return SendCommand(CommandBuffer);
}

int ParamSend(ParamGroup group, int place) {
  ParamBuild(group, place);
  return ParamSendBuffer();
}

const char* const* ParamListOf(ParamKind kind) {
  switch (kind) {
    case KindSwitch:
      return SwitchSteps;
    case KindEveryAfter:
      return EveryAfterSteps;
    case KindHostBaud:
      return HostBaudSteps;
    case KindRadioBaud:
      return RadioBaudSteps;
    case KindAddress:
      return AddressSteps;
    default:
      return nullptr;
  }
}

int ParamStep(const char* mnemonic, char* value, const char* companion) {
  Begin(mnemonic);
  if (value) {
    if (const char* now = StepIn(SwitchSteps, value)) {
      Append(Same(now, "OFF") ? "N" : "Y");
    } else if (const char* mode = StepIn(EveryAfterSteps, value)) {
      Append(Same(mode, "AFTER") ? "A " : "E ");
      Append(companion);
    } else if (const char* rate = StepIn(HostBaudSteps, value)) {
      Append(rate);
    } else if (const char* radio = StepIn(RadioBaudSteps, value)) {
      Append(radio);
    } else if (StepIn(AddressSteps, value)) {
      return 0;
    }
  }
  End();
  return ParamSendBuffer();
}

// Says why a typed number was not taken: the field keeps its value.
static void RangeBox(bool hex, long min, long max) {
  char text[40];
  if (hex)
    std::snprintf(text, sizeof text, "Range $%lX to $%lX", min, max);
  else
    std::snprintf(text, sizeof text, "Range %ld to %ld", min, max);
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2 - 4, 25, 1, 30, text,
         " Error ");
}

void ParamEditNumber(TextWindow* w, int row, int col, uint8_t first_key, int title_place,
                     ParamKind kind, int max, int min, const char* mnemonic,
                     const char* previous_value, char* value, ParamGroup title_group) {
  const bool hex = kind == KindHex;
  if (first_key != 0 && !hex && (first_key < '0' || first_key > '9')) return;
  PendingKey = first_key;

  const int width = ParamNumberWidth(kind, max);
  char entry[8] = {};
  WinGoto(w, row, col);
  LineEdit(w, entry, width);
  PendingKey = 0;

  if (!Cancelled(entry)) {
    long number = 0;
    bool have = hex ? ReadHex(entry, &number) : (number = ReadDecimal(entry), true);
    if (have && number >= min && number <= max)
      WriteNumber(value, number, width, hex);
    else if (entry[0] != '\0')
      RangeBox(hex, min, max);
  }
  value[width] = 0;

  Begin(mnemonic);
  if (Same(mnemonic, "BE") || Same(mnemonic, "PT")) {
    AppendEveryAfter(previous_value, nullptr);
  }
  if (Same(mnemonic, "MI")) {
    AppendMfilter();
  } else {
    if (hex) Append("$");
    Append(value);
  }
  End();
  if (ParamSendBuffer() > 0) {
    // SendCommand's box has already turned the stored code into its mailbox meaning; the box
    // below does so again, so it gets the code back as the controller sent it and shows the same
    // text.
    if (MailboxOpen && ProgramConfig.unknown_command_errors != 0 && !QuietErrors) {
      RxFrame.error = MailboxCodeSent(RxFrame.error);
    }
    const int count = ParamCountOf(title_group);
    const int place = title_place >= 0 && title_place < count ? title_place : 0;
    ErrorBox(ParamTableOf(title_group)[place].name);
  }
  WinGoto(w, row, col);
}

void ParamEditText(TextWindow* w, int row, int col, int width, uint8_t first_key, char* value) {
  if (first_key == KeyEsc) return;
  char entry[128] = {};
  constexpr int MaxWidth = static_cast<int>(sizeof entry) - 2;
  if (width > MaxWidth) width = MaxWidth;
  if (width < 1) width = 1;
  if (first_key != KeyEnter) PendingKey = first_key;
  WinGoto(w, row, col);
  LineEdit(w, entry, width);
  PendingKey = 0;
  WinGoto(w, row, col);
  if (entry[0] == 0 || Cancelled(entry)) return;

  // Left-justified in exactly width characters.
  int length = static_cast<int>(std::strlen(entry));
  if (length > width) length = width;
  std::memcpy(value, entry, length);
  std::memset(value + length, ' ', width - length);
  value[width] = 0;
}

namespace {
void Limits(const ParamPlace* table, int count, int place, int* max, int* min) {
  *max = 0;
  *min = 0;
  if (place < 0 || place >= count) return;
  const ParamPlace* p = &table[place];
  if (p->kind == KindEveryAfter && place + 1 < count) p = &table[place + 1];
  if (p->kind != KindDecimal && p->kind != KindHex) return;
  *max = p->max;
  *min = p->min;
}
}  // namespace

void PacketLimits(int place, int* max, int* min) {
  Limits(PacketTable, PacketCount, place, max, min);
}

void HfLimits(int place, int* max, int* min) {
  Limits(HfTable, HfCount, place, max, min);
}
