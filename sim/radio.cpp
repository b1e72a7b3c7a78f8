// The radio modes: AMTOR (standby, ARQ, listen, FEC, SELFEC), Baudot and ASCII RTTY, Morse and
// signal identification. OP reports mode, direction and, in AMTOR, the link state; text from
// the program is "transmitted" at the mode's pace and echoed; text from the air arrives now and
// then while receiving, at the same pace.

#include "sim/internal.h"

#include <cstring>
#include <iterator>
#include <string>

#include "sim/store.h"

namespace {

constexpr uint32_t ChunkMs = 500;
constexpr uint32_t RadioTrafficMs = 25000;
constexpr uint32_t PhasingMs = 3000;
constexpr uint32_t PhasingGiveUpMs = 12000;
constexpr uint32_t ChangeoverMs = 700;

// The station that answers an ARQ call (invented), by its SELCAL.
constexpr const char* ArqSelcal = "KSIM";

// What the reception in progress is.
enum RxKind : int { RxNone, RxBroadcast, RxArqPartner, RxOverheard };

// Invented texts heard on the air, by mode.
const char* const BaudotTexts[] = {
    "RYRYRYRYRY CQ CQ CQ DE KD9SIM KD9SIM KD9SIM PSE K\r\n",
    "QST QST DE KD9SIM = SIMULATED RTTY BULLETIN NR 12 = THE SIM VALLEY RADIO CLUB MEETS "
    "FRIDAY AT 1900 LOCAL IN THE FIRE HALL. TALK-IN ON 147.52. AR\r\n",
};
const char* const AsciiTexts[] = {
    "CQ CQ de WB4SIM WB4SIM, ASCII 110 baud test. Please reply.\r\n",
    "WB4SIM bulletin: Lower case works in ASCII mode, unlike Baudot. 73 de WB4SIM\r\n",
};
const char* const MorseTexts[] = {
    "CQ CQ CQ DE N0SIM N0SIM K ",
    "N0SIM DE K2SIM GE OM TNX FER CALL UR RST 579 579 NAME ED QTH SIM CITY HW? AR N0SIM DE K2SIM "
    "KN ",
};
const char* const AmtorBroadcasts[] = {
    "ZCZC SIM01\r\nSECURITE. NAVIGATIONAL WARNING NR 7. BUOY SIM 3 OFF STATION. NNNN\r\n",
    "CQ CQ DE SIMFEC FEC TEST TRANSMISSION THE QUICK BROWN FOX 1234567890\r\n",
};
const char* const AmtorReplies[] = {
    "GM OM TNX FER CALL. UR SIGS 579 HERE. NAME IS ERIK ES QTH SIM HARBOUR. HW CPY? +?",
    "FB OM. WX HERE IS FOGGY, 12 DEGREES. RIG IS 100 WATTS TO A DIPOLE. +?",
    "OK ALL CPY. TNX FER QSO ES 73. +?",
};
const char* const OverheardArq[] = {
    "R TNX, ALL OK HERE. SKED TOMORROW SAME TIME? +?\r\n",
    "QSL ON THE MAIL. WILL QRT NOW 73 SK\r\n",
};

// The signals that signal identification finds, one after the other (invented reports and
// texts): what it reports while it measures and once it has settled, what OK then leaves the
// controller in, and what the station goes on sending.
struct Signal {
  const char* name;
  SimMode mode;
  const char* rate_mnemonic;  // the setting OK sets to rate ("RB", "AB", "MP"), or nullptr
  int rate;
  bool reversed;  // found with reversed shift: OK sets RXREV
  const char* guess;
  const char* settled;
  const char* text;
  bool repeats;  // a broadcast that comes again every SignalRepeatMs
};
const Signal Signals[] = {
    {"BAUDOT", SimBaudot, "RB", 45, false, "FSK 170 HZ SHIFT, 45 OR 50 BAUD?\r\n",
     "BAUDOT 45 BAUD, NORMAL SHIFT\r\n", "RYRYRYRYRY CQ CQ CQ DE KD9SIM KD9SIM KD9SIM PSE K\r\n",
     false},
    {"ASCII", SimAscii, "AB", 110, true, "FSK 170 HZ SHIFT, 110 BAUD?\r\n",
     "ASCII 110 BAUD, REVERSE SHIFT\r\n",
     "CQ CQ de WB4SIM WB4SIM, ASCII 110 baud test. Please reply.\r\n", false},
    {"MORSE", SimMorse, "MP", 18, false, "ON-OFF KEYING, ABOUT 20 WPM?\r\n", "MORSE 18 WPM\r\n",
     "CQ CQ CQ DE N0SIM N0SIM K ", false},
    {"ARQ", SimArqListen, nullptr, 0, false, "FSK 170 HZ SHIFT, 100 BAUD, BURSTS?\r\n",
     "AMTOR ARQ 100 BAUD\r\n", "R TNX, ALL OK HERE. SKED TOMORROW SAME TIME? +?\r\n", false},
    {"FEC", SimAmtorStandby, nullptr, 0, false, "FSK 170 HZ SHIFT, 100 BAUD?\r\n",
     "AMTOR FEC 100 BAUD\r\n",
     "CQ CQ DE SIMFEC FEC TEST TRANSMISSION THE QUICK BROWN FOX 1234567890\r\n", false},
    {"NAVTEX", SimNavtex, nullptr, 0, false, "FSK 170 HZ SHIFT, 100 BAUD, FEC?\r\n",
     "NAVTEX 100 BAUD\r\n",
     "ZCZC SA42\r\nSIM HARBOUR RADIO NAVIGATIONAL WARNING NR 42\r\n"
     "LIGHT BUOY SIM 4 UNLIT. VESSELS KEEP CLEAR.\r\nNNNN\r\n",
     true},
    {"TDM", SimTdm, nullptr, 0, false, "FSK 400 HZ SHIFT, 96 BAUD, SYNCHRONOUS?\r\n",
     "TDM 96 BAUD, 2 CHANNELS\r\n",
     "RYRYRYRY DE SIMTDM CHANNEL A TEST 1234567890 QRU? RYRYRYRY\r\n", true},
    {"FAX", SimFax, nullptr, 0, false, "AM TONES, 1500 TO 2300 HZ?\r\n", "FAX 120 LPM, IOC 576\r\n",
     nullptr, false},
};
constexpr int SignalCount = static_cast<int>(std::size(Signals));
constexpr uint32_t SignalReportMs = 1500;
constexpr uint32_t SignalRepeatMs = 20000;
constexpr uint32_t SignalTextMs = 2000;  // after OK, until the station's text begins

template <size_t N>
const char* Pick(Sim* sim, const char* const (&texts)[N]) {
  return texts[SimRandom(sim, N)];
}

bool Amtor(SimMode mode) {
  return mode == SimAmtorStandby || mode == SimArq || mode == SimArqListen || mode == SimFec ||
         mode == SimSelfec;
}
bool RadioMode(SimMode mode) {
  return Amtor(mode) || mode == SimBaudot || mode == SimAscii || mode == SimMorse ||
         mode == SimNavtex || mode == SimTdm || mode == SimFax;
}

// Characters per second, times ten, of the mode at its current speed.
int PaceTenths(const Sim* sim) {
  switch (sim->mode) {
    case SimBaudot:
      return SimNumber(sim, "RB") * 10 * 10 / 75;  // 7.5 bits a character
    case SimAscii:
      return SimNumber(sim, "AB");  // 10 bits a character
    case SimMorse: {
      int wpm = sim->direction == 'S' ? SimNumber(sim, "MP") : sim->morse_rx_wpm;
      return wpm * 10 * 5 / 60;  // five characters a word
    }
    default:
      return 67;  // AMTOR: about 6.7 characters a second
  }
}

// Takes the characters due for one chunk from queue.
std::string TakeChunk(const Sim* sim, std::string* queue, int* budget) {
  *budget += PaceTenths(sim) * static_cast<int>(ChunkMs) / 10;
  size_t count = static_cast<size_t>(*budget / 1000);
  if (count == 0) return "";
  *budget -= static_cast<int>(count) * 1000;
  std::string chunk = queue->substr(0, count);
  queue->erase(0, count);
  return chunk;
}

void SetMode(Sim* sim, SimMode mode, char direction, int state);
void StartTraffic(Sim* sim);
void StartEcho(Sim* sim);
void StartReception(Sim* sim, const std::string& text, int kind);

// Runs fn later unless the mode changed meanwhile.
void InMode(Sim* sim, uint32_t delay_ms, void (*fn)(Sim*)) {
  uint32_t generation = sim->mode_generation;
  SimAfter(sim, delay_ms, [generation, fn](Sim* s) {
    if (s->mode_generation == generation) fn(s);
  });
}

// The ARQ partner answers after a changeover.
void PartnerTalks(Sim* sim) {
  sim->direction = 'R';
  sim->amtor_state = 4;
  StartReception(sim, Pick(sim, AmtorReplies), RxArqPartner);
}

void ChangeoverToUs(Sim* sim) {
  sim->direction = 'S';
  sim->amtor_state = sim->echo_queue.empty() ? 3 : 4;
  StartEcho(sim);  // text typed while receiving goes out now
}

// Nothing is sent while an ARQ call is still phasing.
bool CanSend(const Sim* sim) {
  return sim->direction == 'S' && !(sim->mode == SimArq && sim->arq_phasing);
}

void EchoPump(Sim* sim) {
  if (!CanSend(sim) || sim->echo_queue.empty()) {
    sim->echo_running = false;
    if (sim->mode == SimArq && sim->direction == 'S') sim->amtor_state = 3;  // idle
    return;
  }
  if (sim->mode == SimArq) {
    // Now and then a block is repeated: the error state for a moment.
    if (sim->amtor_state != 5 && SimRandom(sim, 10) == 0) {
      sim->amtor_state = 5;
      InMode(sim, ChunkMs, EchoPump);
      return;
    }
    sim->amtor_state = 4;
  }
  std::string chunk = TakeChunk(sim, &sim->echo_queue, &sim->echo_budget);
  bool changeover = false;
  if (sim->mode == SimArq && sim->arq_link && !chunk.empty()) {
    // "+?" hands the turn over, also when its "+" went out with the piece before.
    std::string seen = sim->echo_tail + chunk;
    size_t over = seen.find("+?");
    if (over != std::string::npos) {
      size_t end = over + 2 - sim->echo_tail.size();
      // The rest of the text waits for our next turn.
      sim->echo_queue.insert(0, chunk.substr(end));
      chunk.erase(end);
      changeover = true;
    }
  }
  if (!chunk.empty()) {
    SimPost(sim, 0x2F, chunk);
    sim->echo_tail = changeover ? "" : chunk.substr(chunk.size() - 1);
  }
  if (changeover) {
    sim->echo_running = false;
    sim->amtor_state = 2;
    InMode(sim, ChangeoverMs, PartnerTalks);
    return;
  }
  InMode(sim, ChunkMs, EchoPump);
}

void ReceptionDone(Sim* sim) {
  int kind = sim->rx_kind;
  sim->rx_kind = RxNone;
  sim->op_code.clear();
  if (kind == RxArqPartner) {
    // The partner ends with "+?": our turn again.
    sim->amtor_state = 2;
    InMode(sim, ChangeoverMs, ChangeoverToUs);
    return;
  }
  if (sim->mode == SimArq) return;  // broken in with AG: the changeover is already under way
  if (Amtor(sim->mode)) sim->amtor_state = 0;
}

void RxPump(Sim* sim) {
  if (sim->rx_queue.empty()) {
    sim->rx_running = false;
    ReceptionDone(sim);
    return;
  }
  if (sim->rx_kind == RxArqPartner || sim->rx_kind == RxOverheard) {
    // The receiving side asks for a repeat now and then.
    if (sim->amtor_state == 4 && SimRandom(sim, 12) == 0) {
      sim->amtor_state = 6;
      InMode(sim, ChunkMs, RxPump);
      return;
    }
    sim->amtor_state = 4;
  }
  std::string chunk = TakeChunk(sim, &sim->rx_queue, &sim->rx_budget);
  // The radio is half duplex: what goes on the air while we transmit is not heard.
  bool deaf = sim->rx_kind == RxBroadcast && sim->direction == 'S';
  if (!chunk.empty() && !deaf) SimPost(sim, 0x30, chunk);
  InMode(sim, ChunkMs, RxPump);
}

void StartReception(Sim* sim, const std::string& text, int kind) {
  sim->rx_queue = text;
  sim->rx_kind = kind;
  sim->rx_budget = 0;
  if (!sim->rx_running) {
    sim->rx_running = true;
    InMode(sim, ChunkMs, RxPump);
  }
}

// Something heard on the air while the operator only listens.
void RadioTraffic(Sim* sim) {
  uint32_t delay = 0;
  if (!SimTrafficDelay(sim, RadioTrafficMs, &delay)) return;
  InMode(sim, delay / 2 + SimRandom(sim, delay), RadioTraffic);
  if (sim->direction != 'R' || sim->rx_running) return;
  switch (sim->mode) {
    case SimBaudot:
      StartReception(sim, Pick(sim, BaudotTexts), RxBroadcast);
      break;
    case SimAscii:
      StartReception(sim, Pick(sim, AsciiTexts), RxBroadcast);
      break;
    case SimMorse:
      sim->morse_rx_wpm = 12 + static_cast<int>(SimRandom(sim, 14));
      StartReception(sim, Pick(sim, MorseTexts), RxBroadcast);
      break;
    case SimAmtorStandby:
      sim->op_code = "FE";
      sim->amtor_state = 4;
      StartReception(sim, Pick(sim, AmtorBroadcasts), RxBroadcast);
      break;
    case SimArqListen:
      sim->amtor_state = 1;
      StartReception(sim, Pick(sim, OverheardArq), RxOverheard);
      break;
    default:
      break;
  }
}

void SetMode(Sim* sim, SimMode mode, char direction, int state) {
  sim->mode = mode;
  sim->direction = direction;
  sim->amtor_state = state;
  sim->op_code.clear();
  sim->echo_queue.clear();
  sim->echo_tail.clear();
  sim->echo_running = false;
  sim->echo_budget = 0;
  sim->rx_queue.clear();
  sim->rx_running = false;
  sim->rx_kind = RxNone;
  sim->arq_phasing = false;
  sim->arq_link = false;
  ++sim->mode_generation;
  StartTraffic(sim);
}

void StartTraffic(Sim* sim) {
  uint32_t delay = 0;
  if (RadioMode(sim->mode) && SimTrafficDelay(sim, RadioTrafficMs, &delay)) {
    InMode(sim, delay / 4, RadioTraffic);
  }
}

void StartEcho(Sim* sim) {
  if (sim->echo_running || !CanSend(sim) || sim->echo_queue.empty()) return;
  sim->echo_running = true;
  InMode(sim, ChunkMs, EchoPump);
}

void ArqPhasingDone(Sim* sim) {
  sim->arq_phasing = false;
  if (!sim->arq_link) {
    // Nobody answered the call: back to standby.
    SetMode(sim, SimAmtorStandby, 'R', 0);
    return;
  }
  sim->amtor_state = sim->echo_queue.empty() ? 3 : 4;
  StartEcho(sim);
}

bool ValidSelcal(const std::string& selcal) {
  if (selcal.size() != 4 && selcal.size() != 7) return false;
  for (char c : selcal) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// AC and SE carry the SELCAL of the station called.
int Call(Sim* sim, SimMode mode, const std::string& arg) {
  std::string selcal = SimUpper(SimTrim(arg));
  if (selcal.empty()) return ErrorNotEnough;
  if (!ValidSelcal(selcal)) return ErrorBad;
  if (SimValue(sim, "MG").empty() && SimValue(sim, "ML").empty()) return ErrorNeedMYSELCAL;
  if (mode == SimSelfec) {
    SetMode(sim, SimSelfec, 'S', 4);
    return 0;
  }
  SetMode(sim, SimArq, 'S', 1);
  sim->arq_phasing = true;
  sim->arq_link = selcal == ArqSelcal;
  InMode(sim, sim->arq_link ? PhasingMs : PhasingGiveUpMs, ArqPhasingDone);
  return 0;
}

// One report of the signal identification: a first impression, a guess, then the finding, which
// is repeated while the operator watches.
void SignalReport(Sim* sim) {
  const Signal& signal = Signals[sim->signal];
  int step = sim->signal_step++;
  const char* report = step == 0   ? "SIGNAL PRESENT, MEASURING\r\n"
                       : step == 1 ? signal.guess
                                   : signal.settled;
  if (step >= 2) sim->signal_found = true;
  SimPost(sim, 0x30, report);
  InMode(sim, step >= 2 ? 2 * SignalReportMs : SignalReportMs, SignalReport);
}

// The station whose signal was found goes on sending.
void SignalText(Sim* sim) {
  const Signal& signal = Signals[sim->signal_on_air];
  if (signal.text == nullptr) return;
  if (signal.repeats) InMode(sim, SignalRepeatMs, SignalText);
  if (sim->direction != 'R' || sim->rx_running) return;
  if (signal.mode == SimArqListen) sim->amtor_state = 1;
  if (signal.mode == SimAmtorStandby) {
    sim->op_code = "FE";
    sim->amtor_state = 4;
  }
  StartReception(sim, signal.text, signal.mode == SimArqListen ? RxOverheard : RxBroadcast);
}

// OK after a finding: the controller takes the mode and the rate it found.
void TakeSignal(Sim* sim) {
  const Signal& signal = Signals[sim->signal_on_air];
  if (signal.rate_mnemonic != nullptr) {
    sim->values[static_cast<size_t>(SimParamFind(signal.rate_mnemonic))] =
        std::to_string(signal.rate);
  }
  sim->values[static_cast<size_t>(SimParamFind("RX"))] = signal.reversed ? "Y" : "N";
  SetMode(sim, signal.mode, 'R', 0);
  if (signal.mode == SimMorse) sim->morse_rx_wpm = signal.rate;
  InMode(sim, SignalTextMs, SignalText);
}

}  // namespace

void SimRadioReset(Sim* sim) {
  sim->mode = SimPacket;
  sim->direction = 'R';
  sim->amtor_state = 0;
  sim->op_code.clear();
  sim->echo_queue.clear();
  sim->echo_tail.clear();
  sim->echo_running = false;
  sim->rx_queue.clear();
  sim->rx_running = false;
  sim->rx_kind = RxNone;
  sim->arq_phasing = false;
  sim->arq_link = false;
  sim->signal_found = false;
  sim->signal_step = 0;
  ++sim->mode_generation;
}

int SimChooseSignal(Sim* sim, const char* name) {
  std::string upper = SimUpper(name != nullptr ? name : "");
  for (int i = 0; i < SignalCount; ++i) {
    if (upper == Signals[i].name) {
      sim->signal = i;
      return 0;
    }
  }
  return -1;
}

std::string SimOpmode(const Sim* sim) {
  std::string dir(1, sim->direction);
  std::string state(1, static_cast<char>('0' + sim->amtor_state));
  switch (sim->mode) {
    case SimPacket:
      return "PA";
    case SimMorse: {
      int wpm = sim->morse_rx_wpm % 100;
      std::string speed = {static_cast<char>('0' + wpm / 10), static_cast<char>('0' + wpm % 10)};
      return "MO" + dir + speed;
    }
    case SimBaudot:
      return "BA" + dir;
    case SimAscii:
      return "AS" + dir;
    case SimAmtorStandby:
      return (sim->op_code.empty() ? "AM" : sim->op_code) + state + dir;
    case SimArq:
      return "AC" + state + dir;
    case SimArqListen:
      return "AL" + state + "R";
    case SimFec:
      return "FE" + state + dir;
    case SimSelfec:
      return "SE" + state + dir;
    case SimSignalId:
      return "SI";
    case SimNavtex:
      return "NA" + dir;
    case SimTdm:
      return "TV" + dir;
    case SimFax:
      return "FA" + dir;
  }
  return "PA";
}

int SimRadioCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                    std::string* answer, bool* handled) {
  (void)channel;
  *handled = true;
  bool no_arg = SimTrim(arg).empty();
  struct ModeCommand {
    const char* mnemonic;
    SimMode mode;
  };
  static const ModeCommand Modes[] = {{"PA", SimPacket},    {"AM", SimAmtorStandby},
                                      {"AL", SimArqListen}, {"BA", SimBaudot},
                                      {"AS", SimAscii},     {"MO", SimMorse}};
  for (const ModeCommand& entry : Modes) {
    if (mnemonic == entry.mnemonic) {
      if (!no_arg) return ErrorTooMany;
      SetMode(sim, entry.mode, 'R', 0);
      return 0;
    }
  }
  if (mnemonic == "OP") {
    *answer = SimOpmode(sim);
    return SimAnswered;
  }
  if (mnemonic == "FE") {
    SetMode(sim, SimFec, 'S', 4);
    return 0;
  }
  if (mnemonic == "AC") return Call(sim, SimArq, arg);
  if (mnemonic == "SE") return Call(sim, SimSelfec, arg);
  if (mnemonic == "SI") {
    SetMode(sim, SimSignalId, 'R', 0);
    sim->signal_found = false;
    sim->signal_step = 0;
    InMode(sim, SignalReportMs, SignalReport);
    return 0;
  }
  if (mnemonic == "OK") {
    if (sim->mode != SimSignalId) return ErrorNotInThisMode;
    // This signal stays on the air; the next search finds the next one.
    sim->signal_on_air = sim->signal;
    sim->signal = (sim->signal + 1) % SignalCount;
    if (sim->signal_found) {
      TakeSignal(sim);
    } else {
      SetMode(sim, SimPacket, 'R', 0);
    }
    return 0;
  }
  bool radio = RadioMode(sim->mode);
  if (mnemonic == "XM") {
    if (sim->mode != SimBaudot && sim->mode != SimAscii && sim->mode != SimMorse &&
        sim->mode != SimFec && sim->mode != SimSelfec) {
      return ErrorNotInThisMode;
    }
    sim->direction = 'S';
    if (sim->mode == SimMorse) sim->morse_rx_wpm = SimNumber(sim, "MP");
    StartEcho(sim);
    return 0;
  }
  if (mnemonic == "RC") {
    if (!radio) return ErrorNotInThisMode;
    sim->direction = 'R';
    sim->echo_queue.clear();
    if (sim->mode == SimFec || sim->mode == SimSelfec) SetMode(sim, SimAmtorStandby, 'R', 0);
    return 0;
  }
  if (mnemonic == "LO" || mnemonic == "NX") return radio ? ErrorNone : ErrorNotInThisMode;
  if (mnemonic == "TC") {
    sim->echo_queue.clear();
    return 0;
  }
  if (mnemonic == "DI") {
    // Ends an ARQ contact, or a call still phasing.
    SetMode(sim, SimAmtorStandby, 'R', 0);
    return 0;
  }
  if (mnemonic == "AG") {
    if (sim->mode != SimArq || !sim->arq_link) return ErrorNotInThisMode;
    if (sim->direction == 'R') {
      // We break in: the partner stops and hands over.
      sim->rx_queue.clear();
      sim->rx_kind = RxNone;
      sim->amtor_state = 2;
      InMode(sim, ChangeoverMs, ChangeoverToUs);
    }
    return 0;
  }
  *handled = false;
  return 0;
}

bool SimRadioData(Sim* sim, const std::string& data) {
  // A full transmit buffer refuses the block; the program sends it again later.
  // With ALFRTTY on, a line feed goes out after every carriage return.
  std::string text = SimSwitchOn(sim, "AR") ? SimLineFeeds(data) : data;
  if (sim->echo_queue.size() + text.size() > SimTransmitBuffer) return false;
  sim->echo_queue += text;
  StartEcho(sim);
  return true;
}
