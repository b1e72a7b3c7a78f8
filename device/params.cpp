// Turning parameter values into command frames and stepping list values.
#include "device/params.h"

#include <cstring>

#include "link/frames.h"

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
  AppendFrameData(CommandBuffer, &fill, CommandArgEnd, reinterpret_cast<const uint8_t*>(text),
                  static_cast<int>(strnlen(text, static_cast<size_t>(max))), false, false);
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParamReadHex(const char* text, long* number) {
  while (*text == ' ') ++text;
  if (HexDigit(text[0]) < 0) return false;
  *number = 0;
  for (int i = 0; HexDigit(text[i]) >= 0 && i < 8; ++i) *number = *number * 16 + HexDigit(text[i]);
  return true;
}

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
  if (!ParamReadHex(FaxValues[PlaceSENDPAC], &number)) return 0;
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

int ParamBuildNumber(const char* mnemonic, const char* previous_value, const char* value,
                     bool hex) {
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

namespace {
ParamLimits Limits(const ParamPlace* table, int count, int place) {
  if (place < 0 || place >= count) return {};
  const ParamPlace* p = &table[place];
  if (p->kind == KindEveryAfter && place + 1 < count) p = &table[place + 1];
  if (p->kind != KindDecimal && p->kind != KindHex) return {};
  return {p->min, p->max};
}
}  // namespace

ParamLimits PacketLimits(int place) {
  return Limits(PacketTable, PacketCount, place);
}

ParamLimits HfLimits(int place) {
  return Limits(HfTable, HfCount, place);
}
