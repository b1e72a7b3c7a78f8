// The controller's own command line, before host mode and in the program's dumb terminal: every
// byte echoed, a line ended by CR, the "cmd:" prompt, commands by name or a leading part of it.
// CONNECT, CONVERSE and K lead into converse mode, where typed lines go to the current packet
// channel until the COMMAND character (Ctrl-C) brings the prompt back. What the air brings (a
// station's text, link messages, monitored packets) is shown as plain text.

#include "sim/internal.h"

#include <cstdint>
#include <string>

#include "sim/store.h"

namespace {

const char SignOnText[] =
    "PK-232M Data Controller (simulated)\r\n"
    "Release SIM-1\r\n"
    "\r\n";

const char HelpText[] =
    "Commands (the capitals are the shortest form):\r\n"
    "  C call [VIA digi,...]  CONNECT to a station\r\n"
    "  D                      DISCONNECT\r\n"
    "  CONV or K              CONVERSE: lines go to the station, Ctrl-C back to cmd:\r\n"
    "  MH                     MHEARD: the stations heard (MH & clears them)\r\n"
    "  DISP                   DISPLAY the main settings\r\n"
    "  MY call                MYCALL\r\n"
    "  RESTART                restart with the settings kept\r\n"
    "  HOST ON                host mode, for a host program\r\n"
    "  name [value]           show or set any setting, e.g. MONITOR 4\r\n";

constexpr size_t MaxLine = 256;

// The command line's answer for each of the controller's error numbers 1 to 21.
const char* const ErrorTexts[] = {
    "?bad",
    "?too many",
    "?not enough",
    "?too long",
    "?range",
    "?callsign",
    "?bad",
    "?need VIA",
    "?not while connected",
    "?need MYCALL",
    "?need MYSELCAL",
    "?already connected",
    "?not while disconnected",
    "?different connectees",
    "?too many packets outstanding",
    "?clock not set",
    "?need ALL/NONE/YES/NO",
    "?not in this mode",
    "?message not found",
    "?no free memory",
    "?not your message",
};
static_assert(std::size(ErrorTexts) == ErrorCodeCount);

std::string ErrorLine(int code) {
  if (code < ErrorBad || code > ErrorCodeCount) return "?bad\r\n";
  return std::string(ErrorTexts[code - 1]) + "\r\n";
}

// "NAME value" as the controller lists a setting.
std::string Listing(size_t index, const std::string& value) {
  std::string name = SimParams[index].name ? SimParams[index].name : SimParams[index].mnemonic;
  if (name.size() < 8) name.resize(8, ' ');
  return name + " " + value + "\r\n";
}

const char* const DisplayList[] = {"ML", "AW", "PR", "HB", "MN", "MX", "PL",
                                   "CE", "RB", "AB", "MP", "HP", "UN"};

std::string Connect(Sim* sim, const std::string& arg) {
  if (arg.empty()) {
    const SimChannel& link = sim->channels[sim->current_channel];
    switch (link.link) {
      case SimConnected:
        return "Link state is: CONNECTED to " + link.path + "\r\n";
      case SimLinkSetup:
        return "Link state is: CONNECT in progress\r\n";
      case SimDisconnecting:
        return "Link state is: DISCONNECT in progress\r\n";
      default:
        return "Link state is: DISCONNECTED\r\n";
    }
  }
  std::string answer;
  bool handled = false;
  int code = SimPacketCommand(sim, -1, "CO", arg, &answer, &handled);
  return code == 0 ? "" : ErrorLine(code);
}

std::string Disconnect(Sim* sim, const std::string& arg) {
  if (!arg.empty()) return ErrorLine(ErrorTooMany);
  std::string answer;
  bool handled = false;
  int code = SimPacketCommand(sim, -1, "DI", "", &answer, &handled);
  return code == 0 ? "" : ErrorLine(code);
}

std::string Converse(Sim* sim, const std::string& arg) {
  if (!arg.empty()) return ErrorLine(ErrorTooMany);
  sim->converse = true;
  return "";
}

std::string Display(Sim* sim, const std::string& arg) {
  (void)arg;
  std::string list;
  for (const char* mnemonic : DisplayList) {
    int index = SimParamFind(mnemonic);
    list += Listing(static_cast<size_t>(index), sim->values[static_cast<size_t>(index)]);
  }
  return list;
}

std::string Help(Sim* sim, const std::string& arg) {
  (void)sim;
  (void)arg;
  return HelpText;
}

std::string Heard(Sim* sim, const std::string& arg) {
  if (SimUpper(arg) == "&") {
    sim->heard.clear();
    return "";
  }
  if (!arg.empty()) return ErrorLine(ErrorBad);
  return SimHeardList(sim);
}

std::string Host(Sim* sim, const std::string& arg) {
  std::string on = SimUpper(arg);
  if (on == "ON" || on == "Y" || on == "YES") {
    SimEnterHostMode(sim);
    return "";
  }
  if (on.empty() || on == "OFF" || on == "N" || on == "NO") return "HOST     OFF\r\n";
  return ErrorLine(ErrorBad);
}

std::string Restart(Sim* sim, const std::string& arg) {
  (void)arg;
  SimRestart(sim);
  SimSignOn(sim);
  return "";
}

// The commands of the command line that are not settings, in the order HELP lists them, with
// the length of their shortest form. They are looked for before the settings, so C is CONNECT
// and D is DISCONNECT.
struct LineCommand {
  const char* name;
  size_t shortest;
  std::string (*run)(Sim* sim, const std::string& arg);
};
const LineCommand LineCommands[] = {
    {"CONNECT", 1, Connect},   {"DISCONNECT", 1, Disconnect},
    {"CONVERSE", 4, Converse}, {"K", 1, Converse},
    {"MHEARD", 2, Heard},      {"DISPLAY", 4, Display},
    {"RESTART", 3, Restart},   {"HOST", 2, Host},
    {"HELP", 1, Help},
};

const LineCommand* FindCommand(const std::string& word) {
  for (const LineCommand& command : LineCommands) {
    std::string name = command.name;
    if (word.size() >= command.shortest && word.size() <= name.size() &&
        name.compare(0, word.size(), word) == 0) {
      return &command;
    }
  }
  return nullptr;
}

// Runs one command line; the reply lines, without the prompt.
std::string RunLine(Sim* sim, const std::string& text) {
  std::string line = SimTrim(text);
  if (line.empty()) return "";
  size_t blank = line.find(' ');
  std::string word = SimUpper(line.substr(0, blank));
  std::string arg = blank == std::string::npos ? "" : SimTrim(line.substr(blank + 1));

  if (const LineCommand* command = FindCommand(word)) return command->run(sim, arg);
  int index = SimParamByWord(word);
  if (index < 0) return ErrorLine(ErrorUnknownCommand);
  std::string& value = sim->values[static_cast<size_t>(index)];
  if (arg.empty()) return Listing(static_cast<size_t>(index), value);
  std::string parsed;
  int code = SimParamParse(index, arg, &parsed);
  if (code != 0) return ErrorLine(code);
  std::string was = value;
  value = parsed;
  std::string name = SimParams[index].name ? SimParams[index].name : SimParams[index].mnemonic;
  return name + " was " + was + "\r\n";
}

void EditLine(Sim* sim, uint8_t byte) {
  if (byte == BS || byte == DEL) {
    if (!sim->line.empty()) {
      sim->line.pop_back();
      SimSendRaw(sim, "\b \b");
    }
    return;
  }
  if (byte < 0x20 && byte != '\t') return;
  SimSendRaw(sim, std::string(1, static_cast<char>(byte)));
  if (sim->line.size() < MaxLine) sim->line += static_cast<char>(byte);
}

// Converse mode: a line typed goes to the current channel's station when it is ended.
void ConverseByte(Sim* sim, uint8_t byte) {
  if (byte == static_cast<uint8_t>(SimNumber(sim, "CN"))) {
    sim->converse = false;
    sim->line.clear();
    SimSendRaw(sim, "\r\n");
    SimCommandPrompt(sim);
    return;
  }
  switch (byte) {
    case '\r': {
      SimSendRaw(sim, "\r\n");
      std::string line = sim->line + "\r";
      sim->line.clear();
      SimPacketData(sim, sim->current_channel, line);
      return;
    }
    case '\n':
    case XON:
    case XOFF:
      return;
    default:
      EditLine(sim, byte);
      return;
  }
}

}  // namespace

void SimCommandPrompt(Sim* sim) {
  SimSendRaw(sim, "cmd:");
}

void SimSignOn(Sim* sim) {
  sim->line.clear();
  sim->converse = false;
  SimSendRaw(sim, SignOnText);
  SimCommandPrompt(sim);
}

void SimCommandText(Sim* sim, uint8_t control, const std::string& text) {
  bool channel_text = control >= 0x30 && control <= 0x39;
  bool link_message = control >= 0x50 && control <= 0x59;
  bool shown = channel_text || link_message || (control >= 0x3A && control <= 0x3F);
  if (!shown || text.empty()) return;
  // Monitored packets only while conversing: at the prompt they would cut into the exchange of a
  // host program that is bringing the controller into host mode.
  if (control == 0x3F && !sim->converse) return;
  if (control == 0x30 && sim->mode != SimPacket) {
    // Radio text comes a few characters at a time: it runs on, from a fresh line after anything
    // else.
    if (!sim->at_line_start && !sim->radio_text_last) SimSendRaw(sim, "\r\n");
    SimSendRaw(sim, text);
    sim->radio_text_last = true;
    return;
  }
  if (!sim->at_line_start) SimSendRaw(sim, "\r\n");
  SimSendRaw(sim, text);
  // At the prompt, the prompt and what was typed so far come back under the text.
  if (!sim->converse) {
    if (!sim->at_line_start) SimSendRaw(sim, "\r\n");
    SimCommandPrompt(sim);
    SimSendRaw(sim, sim->line);
  }
}

void SimCommandLink(Sim* sim, int channel, bool up) {
  if (sim->state != SimInCommandMode || channel != sim->current_channel) return;
  if (up) {
    // A link coming up leads into converse mode (before its message, so no prompt follows it).
    sim->converse = true;
    sim->line.clear();
  } else if (sim->converse) {
    // Gone: back at the prompt, under the message.
    sim->converse = false;
    sim->line.clear();
    if (!sim->at_line_start) SimSendRaw(sim, "\r\n");
    SimCommandPrompt(sim);
  }
}

void SimCommandByte(Sim* sim, uint8_t byte) {
  if (sim->converse) {
    ConverseByte(sim, byte);
    return;
  }
  switch (byte) {
    case '\r': {
      SimSendRaw(sim, "\r\n");
      std::string line = sim->line;
      sim->line.clear();
      uint32_t restarts = sim->restarts;
      std::string reply = RunLine(sim, line);
      // HOST ON has left command mode and RESTART has signed on: no prompt of their own.
      if (sim->state != SimInCommandMode || sim->restarts != restarts) return;
      SimSendRaw(sim, reply);
      if (!sim->converse) SimCommandPrompt(sim);
      return;
    }
    case '\n':
    case XON:
    case XOFF:
      return;
    case CAN:
    case CtrlC:
      // Clears a half-typed line.
      sim->line.clear();
      return;
    default:
      EditLine(sim, byte);
      return;
  }
}
