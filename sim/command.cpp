// The controller's own command line, before host mode and in the program's dumb terminal: every
// byte echoed, a line ended by CR, the "cmd:" prompt, commands by name or a leading part of it.

#include "sim/internal.h"

#include <cstdint>
#include <string>

#include "sim/store.h"

static const char SignOnText[] =
    "PK-232M Data Controller (simulated)\r\n"
    "Release SIM-1\r\n"
    "\r\n";

constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t CtrlC = 0x03;
constexpr uint8_t BS = 0x08;
constexpr uint8_t DEL = 0x7F;
constexpr size_t MaxLine = 256;

void SimCommandPrompt(Sim* sim) {
  SimSendRaw(sim, "cmd:");
}

void SimSignOn(Sim* sim) {
  sim->line.clear();
  SimSendRaw(sim, SignOnText);
  SimCommandPrompt(sim);
}

// "NAME value" as the controller lists a setting.
static std::string Listing(size_t index, const std::string& value) {
  std::string name = SimParams[index].name ? SimParams[index].name : SimParams[index].mnemonic;
  if (name.size() < 8) name.resize(8, ' ');
  return name + " " + value + "\r\n";
}

static const char* const DisplayList[] = {"MY", "AW", "PR", "HB", "MN", "MX",
                                          "PL", "RB", "AB", "MP", "HP"};

// Runs one command line; the reply lines, without the prompt.
static std::string RunLine(Sim* sim, const std::string& text) {
  std::string line = SimTrim(text);
  if (line.empty()) return "";
  size_t blank = line.find(' ');
  std::string word = SimUpper(line.substr(0, blank));
  std::string arg = blank == std::string::npos ? "" : SimTrim(line.substr(blank + 1));

  if (word.size() >= 3 && std::string("RESTART").compare(0, word.size(), word) == 0) {
    SimSignOn(sim);
    return std::string();
  }
  if (word == "HOST" || word == "HO") {
    std::string on = SimUpper(arg);
    if (on == "ON" || on == "Y" || on == "YES") {
      SimEnterHostMode(sim);
      return std::string();
    }
    if (on.empty() || on == "OFF" || on == "N" || on == "NO") return "HOST     OFF\r\n";
    return "?bad\r\n";
  }
  if (word.size() >= 2 && std::string("MHEARD").compare(0, word.size(), word) == 0) {
    if (SimUpper(arg) == "&") {
      sim->heard.clear();
      return std::string();
    }
    return SimHeardList(sim);
  }
  if (word.size() >= 4 && std::string("DISPLAY").compare(0, word.size(), word) == 0) {
    std::string list;
    for (const char* mnemonic : DisplayList) {
      int index = SimParamFind(mnemonic);
      list += Listing(static_cast<size_t>(index), sim->values[static_cast<size_t>(index)]);
    }
    return list;
  }
  int index = SimParamByWord(word);
  if (index < 0) return "?bad\r\n";
  std::string& value = sim->values[static_cast<size_t>(index)];
  if (arg.empty()) return Listing(static_cast<size_t>(index), value);
  std::string parsed;
  int code = SimParamParse(index, arg, &parsed);
  if (code == 5) return "?range\r\n";
  if (code != 0) return "?bad\r\n";
  std::string was = value;
  value = parsed;
  std::string name = SimParams[index].name ? SimParams[index].name : SimParams[index].mnemonic;
  return name + " was " + was + "\r\n";
}

void SimCommandByte(Sim* sim, uint8_t byte) {
  switch (byte) {
    case '\r': {
      SimSendRaw(sim, "\r\n");
      std::string line = sim->line;
      sim->line.clear();
      std::string reply = RunLine(sim, line);
      // RESTART has signed on and HOST ON has left command mode: no prompt of their own.
      if (sim->state != SimInCommandMode) return;
      std::string word = SimUpper(SimTrim(line).substr(0, SimTrim(line).find(' ')));
      if (word.size() >= 3 && std::string("RESTART").compare(0, word.size(), word) == 0) return;
      SimSendRaw(sim, reply);
      SimCommandPrompt(sim);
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
    case BS:
    case DEL:
      if (!sim->line.empty()) {
        sim->line.pop_back();
        SimSendRaw(sim, "\b \b");
      }
      return;
    default:
      if (byte < 0x20 && byte != '\t') return;
      SimSendRaw(sim, std::string(1, static_cast<char>(byte)));
      if (sim->line.size() < MaxLine) sim->line += static_cast<char>(byte);
      return;
  }
}
