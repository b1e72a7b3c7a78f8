// Host mode: blocks of SOH, control byte, data and ETB in both directions, a DLE in front of
// every SOH, DLE or ETB inside the data. Two SOH in a row start a block afresh. Commands are
// answered with their mnemonic and a status byte, or with the value a query asks for; polls are
// answered with the oldest waiting frame or with "GG" and status 0.

#include "sim/internal.h"

#include <cstdio>
#include <string>

#include "sim/store.h"

constexpr uint8_t CommandChannel = 0x4F;

void SimHostReset(Sim* sim) {
  sim->rx_step = Sim::RxIdle;
  sim->rx_escape = false;
  sim->rx_overflow = false;
  sim->rx_data.clear();
}

void SimEnterHostMode(Sim* sim) {
  sim->state = SimInHostMode;
  sim->line.clear();
  sim->converse = false;
  SimHostReset(sim);
}

void SimLeaveHostMode(Sim* sim) {
  sim->state = SimInCommandMode;
  sim->mail_open = false;
  sim->mail_sending = false;
  sim->pending.clear();
  SimHostReset(sim);
}

static int DaysInMonth(int year, int month) {
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;  // years 2000 to 2099
  return Days[month - 1];
}

// DA YYMMDDHHMM sets the clock; DA alone reads it back in the same form.
static int DateCommand(Sim* sim, const std::string& arg, std::string* answer) {
  std::string text = SimTrim(arg);
  if (text.empty()) {
    if (!sim->clock_set) return ErrorClockNotSet;
    int64_t minutes = sim->clock_minutes + (sim->now_ms - sim->clock_set_ms) / 60000;
    int64_t days = minutes / 1440;
    int year = 0;
    while (days >= (year % 4 == 0 ? 366 : 365)) days -= (year++ % 4 == 0 ? 366 : 365);
    int month = 1;
    while (days >= DaysInMonth(year, month)) days -= DaysInMonth(year, month++);
    char value[64];
    std::snprintf(value, sizeof value, "%02d%02d%02d%02d%02d", year % 100, month,
                  static_cast<int>(days) + 1, static_cast<int>(minutes / 60 % 24),
                  static_cast<int>(minutes % 60));
    *answer = value;
    return SimAnswered;
  }
  if (text.size() != 10) return ErrorBad;
  int field[5];
  for (int i = 0; i < 5; ++i) {
    char a = text[2 * i], b = text[2 * i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return ErrorBad;
    field[i] = (a - '0') * 10 + (b - '0');
  }
  int year = field[0], month = field[1], day = field[2], hour = field[3], minute = field[4];
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59) {
    return ErrorBad;
  }
  int64_t days = day - 1;
  for (int y = 0; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  sim->clock_minutes = days * 1440 + hour * 60 + minute;
  sim->clock_set_ms = sim->now_ms;
  sim->clock_set = true;
  return 0;
}

void SimRestart(Sim* sim) {
  ++sim->restarts;
  sim->pending.clear();
  sim->events.clear();
  sim->last_reply_due = sim->now_ms;
  SimPacketReset(sim);
  SimRadioReset(sim);
  SimMailRestart(sim);
  sim->line.clear();
  sim->converse = false;
  SimPacketStart(sim);
}

// RT: the controller restarts with its settings, at the rate TB gave, in host mode.
static void Restart(Sim* sim) {
  sim->terminal_baud = SimNumber(sim, "TB");
  SimRestart(sim);
  SimEnterHostMode(sim);
}

int SimHostCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                   std::string* answer) {
  if (mnemonic == "HO") {
    std::string on = SimUpper(SimTrim(arg));
    if (on == "N" || on == "NO" || on == "OFF") {
      // No block answers it; the command line greets with its prompt.
      SimLeaveHostMode(sim);
      SimSendRaw(sim, "\r\n");
      SimCommandPrompt(sim);
      return SimNoReply;
    }
    if (on.empty()) {
      *answer = "Y";
      return SimAnswered;
    }
    return on == "Y" || on == "YES" || on == "ON" ? ErrorNone : ErrorBad;
  }
  if (mnemonic == "RT") {
    Restart(sim);
    return SimNoReply;
  }
  if (mnemonic == "DA") return DateCommand(sim, arg, answer);

  bool handled = false;
  int code = SimMailCommand(sim, mnemonic, arg, answer, &handled);
  if (handled) return code;
  code = SimPacketCommand(sim, channel, mnemonic, arg, answer, &handled);
  if (handled) return code;
  code = SimRadioCommand(sim, channel, mnemonic, arg, answer, &handled);
  if (handled) return code;

  int index = SimParamFind(mnemonic.c_str());
  if (index < 0) return ErrorUnknownCommand;
  std::string& value = sim->values[static_cast<size_t>(index)];
  // The mnemonic alone asks. Texts are the exception: blanks after the mnemonic clear them.
  SimKind kind = SimParams[index].kind;
  bool text = kind == SimText || kind == SimMessage || kind == SimOptCall || kind == SimSelcal ||
              kind == SimCall;
  if (text ? arg.empty() : SimTrim(arg).empty()) {
    *answer = value;
    // Without a SELCAL of its own the controller answers the one it makes of MYCALL.
    if (mnemonic == "MG" && value.empty()) *answer = SimDerivedSelcal(SimValue(sim, "ML"));
    return SimAnswered;
  }
  // A controller always has a call: blanks for MYCALL (the program's field before a call is
  // entered) leave the one it has.
  if (kind == SimCall && SimTrim(arg).empty()) return 0;
  std::string parsed;
  code = SimParamParse(index, arg, &parsed);
  if (code == 0) value = parsed;
  return code;
}

// Takes a forced error code for mnemonic, if a test asked for one.
static bool TakeForced(Sim* sim, const std::string& mnemonic, uint8_t* code) {
  for (auto it = sim->forced.begin(); it != sim->forced.end(); ++it) {
    if (it->mnemonic == mnemonic) {
      *code = it->code;
      sim->forced.erase(it);
      return true;
    }
  }
  return false;
}

static void Poll(Sim* sim) {
  if (sim->pending.empty()) {
    SimSendRaw(sim, SimEncodeFrame(CommandChannel, std::string("GG") + '\0'));
    return;
  }
  std::string frame = std::move(sim->pending.front());
  sim->pending.pop_front();
  SimSendRaw(sim, frame);
}

static void Command(Sim* sim, uint8_t control, const std::string& payload) {
  if (payload.size() < 2) return;  // no mnemonic to answer with
  std::string mnemonic = payload.substr(0, 2);
  std::string arg = payload.substr(2);
  if (control == CommandChannel && mnemonic == "GG") {
    Poll(sim);
    return;
  }
  int channel = control == CommandChannel ? -1 : control - 0x40;
  uint8_t forced = 0;
  if (TakeForced(sim, mnemonic, &forced)) {
    SimReply(sim, control, mnemonic, std::string(1, static_cast<char>(forced)));
    return;
  }
  std::string answer;
  int code = SimHostCommand(sim, channel, mnemonic, arg, &answer);
  if (code == SimNoReply) return;
  if (code == SimAnswered) {
    SimReply(sim, control, mnemonic, answer);
  } else {
    SimReply(sim, control, mnemonic, std::string(1, static_cast<char>(code)));
  }
}

// Data for a channel: taken in at once, acknowledged at a later poll.
static void Data(Sim* sim, int channel, const std::string& data) {
  uint8_t forced = 0;
  if (TakeForced(sim, "XX", &forced)) {
    SimPost(sim, 0x5F, std::string("XX") + static_cast<char>(forced));
    return;
  }
  if (sim->mode == SimPacket) {
    int status = SimMailData(sim, channel, data);
    if (status < 0) status = SimPacketData(sim, channel, data);
    SimPost(sim, 0x5F, std::string("XX") + static_cast<char>(status));
    return;
  }
  bool taken = SimRadioData(sim, data);
  SimPost(sim, 0x5F, std::string("XX") + static_cast<char>(taken ? ErrorNone : ErrorNoFreeMemory));
}

static void Block(Sim* sim, uint8_t control, const std::string& data) {
  if (control == CommandChannel || (control >= 0x40 && control <= 0x49)) {
    Command(sim, control, data);
  } else if (control >= 0x20 && control <= 0x29) {
    Data(sim, control - 0x20, data);
  }
  // Any other control byte is not the computer's to send; the block is ignored.
}

void SimHostByte(Sim* sim, uint8_t byte) {
  switch (sim->rx_step) {
    case Sim::RxIdle:
      // Raw text outside a block is ignored in host mode.
      if (byte == SOH) sim->rx_step = Sim::RxControl;
      return;
    case Sim::RxControl:
      if (byte == SOH) return;  // two SOH in a row: the block starts afresh
      if (byte == ETB) {
        sim->rx_step = Sim::RxIdle;
        return;
      }
      sim->rx_control = byte;
      sim->rx_data.clear();
      sim->rx_escape = false;
      sim->rx_overflow = false;
      sim->rx_step = Sim::RxData;
      return;
    case Sim::RxData:
      if (sim->rx_escape) {
        sim->rx_escape = false;
      } else if (byte == DLE) {
        sim->rx_escape = true;
        return;
      } else if (byte == SOH) {
        // An unescaped SOH inside a block: the broken block is dropped and a new one begins.
        sim->rx_step = Sim::RxControl;
        return;
      } else if (byte == ETB) {
        sim->rx_step = Sim::RxIdle;
        if (!sim->rx_overflow) Block(sim, sim->rx_control, sim->rx_data);
        sim->rx_data.clear();
        return;
      }
      if (sim->rx_data.size() < SimMaxBlock) {
        sim->rx_data += static_cast<char>(byte);
      } else {
        sim->rx_overflow = true;
      }
      return;
  }
}
