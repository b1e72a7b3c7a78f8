// Packet radio: ten channels, each disconnected, connecting, connected or disconnecting, with a
// few invented stations at the far end that answer a connect and talk back; the channel status
// that CO reports; the stations heard; monitored traffic while MONITOR is not 0.

#include "sim/internal.h"

#include <cstdio>
#include <string>

#include "sim/store.h"

namespace {

// The call must be in upper case, since FindStation compares it with the upper-cased call the user
// typed. Answer draws its reply with SimRandom(sim, 4), so the four replies must all be filled in.
struct Station {
  const char* call;
  const char* greeting;
  const char* replies[4];
};

// The stations on the simulated frequency (invented calls and texts).
const Station Stations[] = {
    {"W1AW",
     "Welcome to the W1AW bulletin service (simulated).\r"
     "Type a line and it is answered; B or BYE ends the contact.\r",
     {"Bulletins are read on the hour. Anything else?\r",
      "Copied your line. Propagation looks good on 20 metres today.\r",
      "The next bulletin is about the field day rules.\r",
      "Roger. This station is unattended; it answers every line.\r"}},
    {"KB6SIM",
     "Hi there, Sam here in Sim Valley. Rig is 25 watts into a J-pole.\r",
     {"Nice to meet you. How is the weather at your end?\r",
      "Ha, same here. Are you going to the swap meet on Saturday?\r",
      "I have been on packet since 1987. Still love it.\r",
      "Sounds good. Anything else before I go and eat?\r"}},
    {"N7SIM-2",
     "N7SIM-2 node SIMNOD. Commands: none, this node only chats back.\r",
     {"SIMNOD: message received.\r", "SIMNOD: all links are quiet.\r", "SIMNOD: no mail for you.\r",
      "SIMNOD: try again later.\r"}},
};
constexpr int StationCount = static_cast<int>(sizeof Stations / sizeof Stations[0]);

// Monitored traffic: source, destination, text.
struct Monitored {
  const char* from;
  const char* to;
  const char* text;
};
const Monitored Traffic[] = {
    {"WD6SIM", "BEACON", "WD6SIM digipeater, Sim Valley ridge, 1200 baud"},
    {"KB6SIM", "CQ", "Anyone around for a chat?"},
    {"N7SIM-2", "ID", "N7SIM-2/R SIMNOD"},
    {"KC1SIM", "KB6SIM", "Are you going to the swap meet on Saturday?"},
    {"W1AW", "QST", "Bulletin service on the hour, connect to W1AW"},
    {"KB6SIM", "KC1SIM", "Sure, see you there. 73"},
};
constexpr int TrafficCount = static_cast<int>(sizeof Traffic / sizeof Traffic[0]);

constexpr size_t HeardMax = 18;
// Length at which SimPacketData closes a packet even without a carriage return. Four times this,
// 4096 bytes, may wait in held while a link is being set up.
constexpr size_t TypedMax = 1024;
constexpr uint32_t MonitorIntervalMs = 30000;

// Returns the index into Stations, or -1 when no station has this call. The whole text has to
// match, so "n7sim-2" finds the node but "N7SIM" does not.
int FindStation(const std::string& call) {
  std::string upper = SimUpper(call);
  for (int i = 0; i < StationCount; ++i) {
    if (upper == Stations[i].call) return i;
  }
  return -1;
}

// Keeps the list newest first with one entry per call: an earlier entry is taken out before the
// call goes in at the front, and the oldest drops off past HeardMax. HeardCommand's index counts
// from this front.
void Heard(Sim* sim, const std::string& call) {
  for (auto it = sim->heard.begin(); it != sim->heard.end(); ++it) {
    if (it->call == call) {
      sim->heard.erase(it);
      break;
    }
  }
  sim->heard.insert(sim->heard.begin(), SimHeard{call, sim->now_ms});
  if (sim->heard.size() > HeardMax) sim->heard.pop_back();
}

int ChannelOf(const Sim* sim, int channel) {
  return channel < 0 ? sim->current_channel : channel;
}

// The low four bits of the code carry the channel, so channel 3 posts under 0x53. Text from the
// station goes out under 0x30 plus the channel instead.
void LinkMessage(Sim* sim, int ch, const std::string& text) {
  SimPost(sim, static_cast<uint8_t>(0x50 + ch), SimLineFeeds(text));
}

// Ends a contact from whatever state it was in. Raising the generation makes timers still pending
// from the old contact do nothing; conperm, conmode and path are left as they were.
void Disconnected(Sim* sim, int ch) {
  SimChannel& channel = sim->channels[ch];
  channel.link = SimDisconnected;
  channel.station = -1;
  channel.unacked = 0;
  channel.retries = 0;
  channel.typed.clear();
  channel.held.clear();
  ++channel.generation;
  LinkMessage(sim, ch, "*** DISCONNECTED\r");
  SimCommandLink(sim, ch, false);
}

// Runs fn later unless the channel was connected or disconnected meanwhile.
void OnChannel(Sim* sim, int ch, uint32_t delay_ms, void (*fn)(Sim*, int)) {
  // The generation is taken now and compared when the timer fires. If a connect is scheduled at
  // generation 5 and the link drops, making it 6, the old step is skipped. Code that starts or
  // ends a contact must therefore raise the generation before it schedules the next step.
  uint32_t generation = sim->channels[ch].generation;
  SimAfter(sim, delay_ms, [ch, generation, fn](Sim* s) {
    if (s->channels[ch].generation == generation) fn(s, ch);
  });
}

void StationSays(Sim* sim, int ch, const std::string& text) {
  SimPost(sim, static_cast<uint8_t>(0x30 + ch), SimLineFeeds(text));
}

// Timer step of a connect. A known station links up the first time this runs; for an unknown call
// it schedules itself again until the retries are used up.
void ConnectStep(Sim* sim, int ch) {
  SimChannel& channel = sim->channels[ch];
  if (channel.link != SimLinkSetup) return;
  if (channel.station >= 0) {
    channel.link = SimConnected;
    channel.retries = 0;
    std::string call = Stations[channel.station].call;
    Heard(sim, call);
    SimCommandLink(sim, ch, true);
    LinkMessage(sim, ch, "*** CONNECTED to " + channel.path + "\r");
    // The channel is looked up again by index when the greeting is due. The station index is still
    // valid then, because the places that set it to -1 also raise the generation, which cancels
    // this step.
    OnChannel(sim, ch, 800, [](Sim* s, int c) {
      SimChannel& connected = s->channels[c];
      StationSays(s, c, Stations[connected.station].greeting);
    });
    std::string held;
    // Data typed during the setup is moved out first and sent through the normal path. The link
    // must already be SimConnected here, or SimPacketData would just put it back into held.
    held.swap(channel.held);
    if (!held.empty()) SimPacketData(sim, ch, held);
    return;
  }
  // Nobody answers: the request is repeated every FRACK seconds until RETRY runs out.
  if (channel.retries >= SimNumber(sim, "RY")) {
    LinkMessage(sim, ch, "*** retry count exceeded\r");
    Disconnected(sim, ch);
    return;
  }
  // With RY at 2, the first two runs raise retries to 1 and 2, and the third gives up, two FR
  // periods after the first.
  ++channel.retries;
  OnChannel(sim, ch, static_cast<uint32_t>(SimNumber(sim, "FR")) * 1000, ConnectStep);
}

void DisconnectStep(Sim* sim, int ch) {
  Disconnected(sim, ch);
}

// The far end acknowledges the oldest packet in flight; now and then it needs a retry first.
void AckStep(Sim* sim, int ch) {
  SimChannel& channel = sim->channels[ch];
  if (channel.unacked == 0) return;
  // About one time in five the acknowledgement is put off by FR seconds. After three such retries
  // in a row the packet is acknowledged regardless, so the count cannot stall.
  if (SimRandom(sim, 5) == 0 && channel.retries < 3) {
    ++channel.retries;
    OnChannel(sim, ch, static_cast<uint32_t>(SimNumber(sim, "FR")) * 1000, AckStep);
    return;
  }
  --channel.unacked;
  channel.retries = 0;
  // One timer chain serves the channel: it goes on while packets are in flight and stops at zero.
  // SimPacketData starts a new one when the count goes from 0 to 1.
  if (channel.unacked > 0) OnChannel(sim, ch, 600 + SimRandom(sim, 600), AckStep);
}

void Answer(Sim* sim, int ch, const std::string& line) {
  SimChannel& channel = sim->channels[ch];
  if (channel.station < 0) return;
  const Station& station = Stations[channel.station];
  std::string words = line;
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n')) words.pop_back();
  std::string upper = SimUpper(SimTrim(words));
  if (upper == "B" || upper == "BYE") {
    StationSays(sim, ch, "73 and thanks for the contact.\r");
    // Leaving SimConnected at once means data typed during the 1.5 seconds before the disconnect
    // no longer reaches the station.
    channel.link = SimDisconnecting;
    OnChannel(sim, ch, 1500, DisconnectStep);
    return;
  }
  StationSays(sim, ch, station.replies[SimRandom(sim, 4)]);
}

// Without an argument this reports the channel's status; with one it starts a connect and returns
// at once, the outcome coming later from ConnectStep.
int Connect(Sim* sim, int ch, const std::string& arg, std::string* answer) {
  SimChannel& channel = sim->channels[ch];
  std::string text = SimTrim(arg);
  if (text.empty()) {
    // Puts a value into one character from '0' (0x30) to '?' (0x3F). Larger values are capped at
    // 15, so 3 packets in flight show as '3' and 20 as '?'.
    auto nibble = [](int value) { return static_cast<char>(0x30 | (value > 15 ? 15 : value)); };
    std::string status;
    status += nibble(channel.link - 1);
    status += nibble(SimSwitchOn(sim, "AV") ? 1 : 0);
    status += nibble(channel.unacked);
    status += nibble(channel.retries);
    status += nibble(channel.conperm ? 1 : 0);
    *answer = status + (channel.link == SimDisconnected ? "" : channel.path);
    return SimAnswered;
  }
  // Checked after the status branch, so the status can be read before a call sign is set.
  if (SimValue(sim, "ML").empty()) return ErrorNeedMYCALL;
  std::string call, path;
  int code = SimParsePath(text, &call, &path);
  if (code != 0) return code;
  if (channel.link != SimDisconnected) return channel.station >= 0 ? 12 : 9;
  channel.link = SimLinkSetup;
  channel.path = path;
  // An unknown call is not refused here. The -1 makes ConnectStep retry and then report the
  // failure.
  channel.station = FindStation(call);
  channel.unacked = 0;
  channel.retries = 0;
  // Must come before OnChannel, which remembers the generation current at that moment.
  ++channel.generation;
  OnChannel(sim, ch, 1500 + SimRandom(sim, 1500), ConnectStep);
  return 0;
}

std::string HeardEntry(const Sim* sim, const SimHeard& heard) {
  std::string entry = heard.call;
  if (sim->clock_set) {
    // Pads the call to ten columns so the times line up.
    entry.resize(10, ' ');
    entry += SimClockText(sim, heard.at_ms);
  }
  return entry;
}

int HeardCommand(Sim* sim, const std::string& arg, std::string* answer) {
  std::string text = SimTrim(arg);
  if (text == "&") {
    sim->heard.clear();
    return 0;
  }
  long n = 0;
  // An empty argument leaves n at 0, the station heard last. A leading '$' is refused before the
  // number parser sees it.
  if (!text.empty() && (text[0] == '$' || !SimParseNumber(text, &n))) return ErrorBad;
  if (n < 0 || static_cast<size_t>(n) >= sim->heard.size()) return 0;  // nothing more heard
  *answer = HeardEntry(sim, sim->heard[static_cast<size_t>(n)]);
  return SimAnswered;
}

void MonitorTick(Sim* sim) {
  uint32_t delay = 0;
  if (!SimTrafficDelay(sim, MonitorIntervalMs, &delay)) return;
  // The next tick is scheduled before the mode and MN are checked, so traffic resumes by itself
  // when monitoring is turned on again. A delay of 30000 gives a wait from 15 to just under 45
  // seconds. When SimTrafficDelay returns false, the chain ends.
  SimAfter(sim, delay / 2 + SimRandom(sim, delay), MonitorTick);
  if (sim->mode != SimPacket || SimNumber(sim, "MN") == 0) return;
  const Monitored& frame = Traffic[SimRandom(sim, TrafficCount)];
  Heard(sim, frame.from);
  std::string text = std::string(frame.from) + ">" + frame.to;
  if (SimSwitchOn(sim, "MS") && sim->clock_set) text += " [" + SimClockText(sim, sim->now_ms) + "]";
  text += std::string(": ") + frame.text + "\r";
  SimPost(sim, 0x3F, SimLineFeeds(text));
}

}  // namespace

std::string SimHeardList(const Sim* sim) {
  std::string list;
  for (const SimHeard& heard : sim->heard) list += HeardEntry(sim, heard) + "\r\n";
  return list;
}

void SimPacketReset(Sim* sim) {
  for (SimChannel& channel : sim->channels) {
    // The generation has to survive the reset. If it restarted at 0, the next connect could reach
    // a number that an old timer still holds, and that timer would act on the new contact.
    uint32_t generation = channel.generation + 1;
    channel = SimChannel{};
    channel.generation = generation;
  }
  sim->current_channel = 0;
}

void SimPacketStart(Sim* sim) {
  if (sim->heard.empty()) {
    // Heard before the program came: the list is not empty on the first look.
    sim->heard.push_back(SimHeard{"WD6SIM", sim->now_ms});
    sim->heard.push_back(SimHeard{"KC1SIM", sim->now_ms});
    sim->heard.push_back(SimHeard{"N7SIM-2", sim->now_ms});
  }
  uint32_t delay = 0;
  if (SimTrafficDelay(sim, MonitorIntervalMs, &delay)) SimAfter(sim, delay / 3, MonitorTick);
}

int SimPacketCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                     std::string* answer, bool* handled) {
  *handled = true;
  if (channel >= SimChannels) return ErrorBad;
  // A channel named in the command becomes the current one, even if the command then fails; a
  // negative channel means the current one.
  if (channel >= 0) sim->current_channel = channel;
  int ch = ChannelOf(sim, channel);
  SimChannel& link = sim->channels[ch];
  if (mnemonic == "CO") return Connect(sim, ch, arg, answer);
  if (mnemonic == "DI" && sim->mode == SimArq) {
    *handled = false;  // ends the ARQ contact instead
    return 0;
  }
  if (mnemonic == "DI") {
    if (link.link == SimDisconnected) return ErrorNotWhileDisconnected;
    if (link.link == SimLinkSetup) {
      // Cancels the pending ConnectStep, so the link cannot come up in the 200 ms before the
      // disconnect is reported.
      ++link.generation;
      OnChannel(sim, ch, 200, DisconnectStep);
    } else if (link.link != SimDisconnecting) {
      link.link = SimDisconnecting;
      OnChannel(sim, ch, 1000 + SimRandom(sim, 1000), DisconnectStep);
    }
    return 0;
  }
  if (mnemonic == "CY") {
    std::string text = SimTrim(arg);
    if (text.empty()) {
      *answer = link.conperm ? "Y" : "N";
      return SimAnswered;
    }
    std::string value;
    int code = SimParamParse(SimParamFind("3R"), text, &value);  // a switch like any other
    if (code != 0) return code;
    link.conperm = value == "Y";
    return 0;
  }
  if (mnemonic == "CE") {
    std::string text = SimTrim(arg);
    if (text.empty()) {
      *answer = std::string(1, link.conmode);
      return SimAnswered;
    }
    std::string value;
    int code = SimParamParse(SimParamFind("CE"), text, &value);
    if (code != 0) return code;
    // The mode is set for this channel and also stored as the general CE value.
    link.conmode = value[0];
    sim->values[static_cast<size_t>(SimParamFind("CE"))] = value;
    return 0;
  }
  if (mnemonic == "MH") return HeardCommand(sim, arg, answer);
  if (mnemonic == "ID") {
    if (sim->mode != SimPacket) return ErrorNotInThisMode;
    return 0;
  }
  *handled = false;
  return 0;
}

// Cuts the data into packets, each ending at a carriage return or at TypedMax characters. Every
// packet adds one to the unacknowledged count and gets its own answer timer; an unfinished line
// stays in typed for the next call.
int SimPacketData(Sim* sim, int channel, const std::string& data) {
  if (channel < 0 || channel >= SimChannels) return 0;
  sim->current_channel = channel;
  SimChannel& link = sim->channels[channel];
  if (link.link == SimLinkSetup) {
    // Kept until the link is up (and dropped with it when the connect fails).
    if (link.held.size() + data.size() > TypedMax * 4) return ErrorNoFreeMemory;
    link.held += data;
    return 0;
  }
  if (link.link != SimConnected) return 0;  // sent unconnected, to UNPROTO: nobody answers
  for (char c : data) {
    link.typed += c;
    if (c != '\r' && link.typed.size() < TypedMax) continue;
    std::string line = link.typed;
    link.typed.clear();
    ++link.unacked;
    if (link.unacked == 1) OnChannel(sim, channel, 800 + SimRandom(sim, 800), AckStep);
    // The same generation check as in OnChannel, written out because this callback must also carry
    // the line, which a plain function pointer cannot.
    uint32_t generation = link.generation;
    SimAfter(sim, 2500 + SimRandom(sim, 2000), [channel, generation, line](Sim* s) {
      if (s->channels[channel].generation == generation) Answer(s, channel, line);
    });
  }
  return 0;
}
