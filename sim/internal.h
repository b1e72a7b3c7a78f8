#pragma once
// The inside of the simulated controller, shared by its files: the record of one controller and
// the operations its parts call on one another. The command line, the host framing, the packet
// channels and the radio modes each live in a file of their own; they meet in struct Sim.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pc/ascii.h"
#include "pc/controller_errors.h"
#include "sim/sim.h"

constexpr int SimChannels = 10;
// A block longer than this is broken input: it is dropped whole.
constexpr size_t SimMaxBlock = 1024;
// Frames waiting for polls; past this the newest monitored traffic is dropped.
constexpr size_t SimMaxPending = 2000;
constexpr size_t SimMaxPendingAll = 20000;
// Characters of radio text waiting to be transmitted, at most.
constexpr size_t SimTransmitBuffer = 4096;
// A reply to a command that asks for a value answers with the value, not with a status byte.
constexpr int SimAnswered = -1;
// The command takes effect without any reply (HO N, RT).
constexpr int SimNoReply = -2;

// The radio modes, as OP names them.
enum SimMode : int {
  SimPacket,
  SimAmtorStandby,  // AM
  SimArq,           // AC
  SimArqListen,     // AL
  SimFec,           // FE
  SimSelfec,        // SE
  SimBaudot,        // BA
  SimAscii,         // AS
  SimMorse,         // MO
  SimSignalId,      // SI, until OK
  SimNavtex,        // NA (reached through signal identification)
  SimTdm,           // TV (likewise)
  SimFax,           // FA (likewise)
};

// AX.25 link states as the channel status reports them (sent minus one).
enum SimLink : int {
  SimDisconnected = 1,
  SimLinkSetup = 2,
  SimDisconnecting = 4,
  SimConnected = 5,
  SimWaitingAck = 7,
};

struct SimChannel {
  int link = SimDisconnected;
  std::string path;  // "W1AW" or "W6CUS-1 via K6LLK"
  int station = -1;  // index of the simulated station at the far end, -1 for none
  int unacked = 0;   // packets sent and not yet acknowledged by the far end
  int retries = 0;   // retries of the oldest of them (or of the connect request)
  bool conperm = false;
  char conmode = 'C';
  std::string typed;        // data from the program not yet ended by a CR
  std::string held;         // data sent while the link was being set up, sent once it is up
  uint32_t generation = 0;  // bumped at every connect and disconnect, so old events lapse
};

struct SimHeard {
  std::string call;
  uint32_t at_ms;  // on the sim's clock
};

struct SimEvent {
  uint32_t due_ms;
  uint64_t order;
  std::function<void(Sim*)> run;
};

struct SimForced {
  std::string mnemonic;
  uint8_t code;
};

struct SimMail {
  int number;
  std::string from, to, title, body;
};

struct Sim {
  SimOptions options;
  uint32_t now_ms = 0;
  bool silent = false;
  SimState state = SimAwaitingAutobaud;
  uint32_t rng = 1;

  // Command mode.
  std::string line;
  bool converse = false;         // typed lines go to the current channel, not to the command line
  bool at_line_start = true;     // the last byte sent was a line feed (or nothing was sent yet)
  bool radio_text_last = false;  // the last bytes sent were radio text
  uint32_t restarts = 0;         // counts RESTART and RT

  // Host mode, the block being received.
  enum RxStep { RxIdle, RxControl, RxData } rx_step = RxIdle;
  bool rx_escape = false;
  bool rx_overflow = false;
  uint8_t rx_control = 0;
  std::string rx_data;

  // Host mode, output.
  std::deque<std::string> pending;  // encoded frames waiting for polls
  uint32_t reply_delay_ms = 0;
  uint32_t last_reply_due = 0;
  int drop_replies = 0;
  std::vector<SimForced> forced;

  // Timed work, run by SimTick in order of due time.
  std::vector<SimEvent> events;
  uint64_t event_order = 0;

  // Parameters, in the order of SimParams.
  std::vector<std::string> values;
  int terminal_baud = 0;

  // The clock the program sets with DA: minutes since 2000-01-01 00:00 at clock_set_ms.
  bool clock_set = false;
  int64_t clock_minutes = 0;
  uint32_t clock_set_ms = 0;

  // Packet.
  SimChannel channels[SimChannels];
  int current_channel = 0;
  std::vector<SimHeard> heard;  // newest first

  // Radio.
  SimMode mode = SimPacket;
  char direction = 'R';
  int amtor_state = 0;  // the digit OP reports: 0 standby ... 7 sync
  int morse_rx_wpm = 18;
  std::string echo_queue;  // text from the program not yet transmitted
  std::string echo_tail;   // the last character echoed (a "+" may begin a changeover)
  bool echo_running = false;
  int echo_budget = 0;   // thousandths of a character due to the echo
  std::string rx_queue;  // text being received from the air, not yet passed on
  bool rx_running = false;
  int rx_budget = 0;
  int rx_kind = 0;               // what the reception in progress is (radio.cpp)
  std::string op_code;           // mode letters OP reports while a reception changes them
  uint32_t mode_generation = 0;  // bumped at every change of mode, so old events lapse
  bool arq_phasing = false;      // an ARQ call is out and not yet answered or given up
  bool arq_link = false;         // an ARQ contact is up
  bool signal_found = false;
  int signal = 0;         // the signal the next SI finds (radio.cpp's table)
  int signal_on_air = 0;  // the one the last OK took
  int signal_step = 0;    // reports given for it so far

  // PakMail.
  bool mail_open = false;
  bool mail_sending = false;  // S1 given: the program's data is a message until a Ctrl-Z
  int mail_channel = 0;
  std::string mail_to;
  std::string mail_text;
  std::vector<SimMail> messages;
  int next_message = 1;
};

// sim.cpp
void SimSendRaw(Sim* sim, const std::string& bytes);
std::string SimEncodeFrame(uint8_t control, const std::string& data);
// A reply to a command (subject to the forced errors, delays and drops of the test hooks).
void SimReply(Sim* sim, uint8_t control, const std::string& mnemonic, const std::string& data);
// A frame the controller has to say on its own: waits for a poll while host polling is on.
void SimPost(Sim* sim, uint8_t control, const std::string& data);
void SimAfter(Sim* sim, uint32_t delay_ms, std::function<void(Sim*)> run);
uint32_t SimRandom(Sim* sim, uint32_t below);  // 0 .. below-1
// Spontaneous traffic: interval_ms scaled by the traffic speed; false when it is switched off.
bool SimTrafficDelay(const Sim* sim, uint32_t interval_ms, uint32_t* delay_ms);
const std::string& SimValue(const Sim* sim, const char* mnemonic);
bool SimSwitchOn(const Sim* sim, const char* mnemonic);
int SimNumber(const Sim* sim, const char* mnemonic);
// Text for the program's screen: a CR that is not followed by LF gets one (the controller's
// automatic line feed on display).
std::string SimLineFeeds(const std::string& text);
// Clock text "hh:mm:ss" of the controller's clock at now, "--:--:--" before DA.
std::string SimClockText(const Sim* sim, uint32_t at_ms);

// command.cpp: the controller's own command line.
void SimSignOn(Sim* sim);
void SimCommandByte(Sim* sim, uint8_t byte);
void SimCommandPrompt(Sim* sim);
// A frame the controller has to say while at its command line: shown as plain text when it is
// text from the air or a link message.
void SimCommandText(Sim* sim, uint8_t control, const std::string& text);
// The link of a packet channel came up (before its message) or went down (after it).
void SimCommandLink(Sim* sim, int channel, bool up);

// host.cpp: blocks in and out, and the commands of host mode.
void SimHostByte(Sim* sim, uint8_t byte);
void SimHostReset(Sim* sim);
void SimEnterHostMode(Sim* sim);
void SimLeaveHostMode(Sim* sim);
// A restart with the settings kept (RESTART, RT): links, the radio mode, waiting frames and the
// mailbox are gone.
void SimRestart(Sim* sim);
// Runs a host command: the reply code (0, an error code, SimAnswered with *answer set, or
// SimNoReply). channel is -1 for the command channel 0x4F.
int SimHostCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                   std::string* answer);

// packet.cpp
int SimPacketCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                     std::string* answer, bool* handled);
// Data for a channel; the status of its acknowledgement.
int SimPacketData(Sim* sim, int channel, const std::string& data);
void SimPacketStart(Sim* sim);
void SimPacketReset(Sim* sim);
// The stations heard, one line each (CR LF), for the command line.
std::string SimHeardList(const Sim* sim);

// mailbox.cpp
int SimMailCommand(Sim* sim, const std::string& mnemonic, const std::string& arg,
                   std::string* answer, bool* handled);
// Data while a message is being written: the status of its acknowledgement, or -1 when no
// message is being written.
int SimMailData(Sim* sim, int channel, const std::string& data);
void SimMailStart(Sim* sim);
// The mailbox after a restart: empty, closed; the simulated stations leave their messages again.
void SimMailRestart(Sim* sim);

// radio.cpp
int SimRadioCommand(Sim* sim, int channel, const std::string& mnemonic, const std::string& arg,
                    std::string* answer, bool* handled);
// Data to transmit; false when the transmit buffer has no room for it.
bool SimRadioData(Sim* sim, const std::string& data);
void SimRadioReset(Sim* sim);
std::string SimOpmode(const Sim* sim);
