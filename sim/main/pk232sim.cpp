// pk232sim: the simulated PK-232 on a pseudo-terminal of its own, for any program that opens a
// serial device (VORLANE with --device, a serial terminal, a test), or on a TCP port (--listen)
// as a serial-to-network server would offer it. It prints the device path (or tcp:localhost:PORT)
// on one line, then serves until SIGTERM or SIGINT arrives. With --control, standard input is a
// control channel for tests, one command per line, and "quit" or its end stop it as well; without
// it standard input is never read, so it runs in the background of a shell or with no input.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/pty.h"
#include "pc/system.h"
#include "pc/tcp_listen.h"
#include "sim/net/net_port.h"
#include "sim/sim.h"

// Joins one simulated controller to a transport, a pseudo-terminal or a TCP server, and keeps it
// running until told to stop. main reads the options, creates the Sim, starts the transport and
// then loops over control lines. Bytes and ticks reach the Sim through the transport's callbacks,
// and its output leaves through options.send; over TCP both directions pass through the NetPort in
// Client. Callbacks and control commands share the Sim, so each takes SimLock first. The Sim must
// exist before the transport starts and must outlive it.
static const char HelpText[] =
    "usage: pk232sim [options]\n"
    "\n"
    "Runs a simulated PK-232 on a pseudo-terminal and prints the terminal's path on the first\n"
    "line of standard output. Open that path as the serial device (vorlane --device PATH).\n"
    "It serves until SIGTERM or SIGINT (Ctrl-C); standard input is not read unless --control\n"
    "is given, so it runs in the background as well:\n"
    "\n"
    "  pk232sim --state host &       then   vorlane --device <the path it printed>\n"
    "  kill %1                       stops it\n"
    "\n"
    "options:\n"
    "  --state S     how the controller is found: power-on (waits for the autobaud \"*\",\n"
    "                the default), command, host, silent (answers nothing)\n"
    "  --pace        send at the line rate the program has set (a tenth of its baud rate\n"
    "                in bytes per second) instead of flat out\n"
    "  --listen [HOST:]PORT\n"
    "                serve the controller on TCP port PORT (0: any free one) instead of a\n"
    "                pseudo-terminal, one client at a time; prints tcp:localhost:PORT. Only\n"
    "                this machine can connect unless HOST names the address to listen on\n"
    "                (0.0.0.0 for every IPv4 address, [::] for every IPv6 one). Raw bytes,\n"
    "                or telnet with RFC 2217 when the client opens with a telnet command\n"
    "                (its SET-BAUDRATE is the rate --pace follows, 9600 before)\n"
    "  --seed N      seed of the simulation's choices (default 1)\n"
    "  --traffic N   spontaneous traffic: 0 off, 1 normal (default), N times as often\n"
    "  --control     read control commands from standard input (below); \"quit\" or the end\n"
    "                of standard input then stops it too\n"
    "  --help        this text\n"
    "\n"
    "control commands, with --control, one a line on standard input (each answered with one\n"
    "line, \"ok\" or \"? reason\"):\n"
    "  frame CC HEX      queue a frame for the next polls: control byte and data in hex,\n"
    "                    e.g. \"frame 30 48656c6c6f0d\" (channel 0 receives \"Hello\" CR)\n"
    "  error MN CODE     the next reply to mnemonic MN carries error CODE (XX: the next data\n"
    "                    acknowledgement)\n"
    "  delay MS          delay every command reply by MS milliseconds (0: at once)\n"
    "  drop N            send no reply to the next N commands\n"
    "  silent on|off     stop or resume answering anything\n"
    "  signal NAME       the next signal identification finds NAME: BAUDOT, ASCII, MORSE,\n"
    "                    ARQ, FEC, NAVTEX, TDM or FAX (otherwise each finds the next in turn)\n"
    "  break             a break condition on the line\n"
    "  state             prints power-on, command or host\n"
    "  get MN            prints the value of parameter MN\n"
    "  quit              stop serving\n";

// Set before either transport starts and destroyed after it has stopped, so the callbacks use it
// without a null check.
static Sim* TheSim = nullptr;
// Taken at the outer entry points: the transport callbacks and Control. The NetPort hooks and the
// send functions must not take it again, since a std::mutex locked twice by one thread deadlocks.
static std::mutex SimLock;
// 0 means no signal has come; any other value ends the main loop and sets the exit status.
static std::atomic<int> TerminateSignal{0};

static void OnBytes(const uint8_t* bytes, size_t count, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(SimLock);
  SimReceive(TheSim, bytes, count, PcMillis());
}

// Serves both transports, so the Sim's timed events run under the same lock as incoming bytes and
// control commands.
static void OnTick(uint32_t now_ms, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(SimLock);
  SimTick(TheSim, now_ms);
}

// Served over TCP (--listen): the port of the client being served, under SimLock.
static NetPort* Client = nullptr;
// Written once, before listening starts; the callbacks only read it. The pseudo-terminal gets its
// pacing as a flag to PcPtyStart instead.
static bool PaceTcp = false;
constexpr int TcpStartBaud = 9600;  // the line rate until a client sets one

// Called by the NetPort while OnNetBytes holds SimLock, which is why it does not lock as OnBytes
// does.
static void NetData(const uint8_t* bytes, size_t count, void* ctx) {
  (void)ctx;
  SimReceive(TheSim, bytes, count, PcMillis());
}

static void NetSend(const uint8_t* bytes, size_t count, void* ctx) {
  (void)ctx;
  PcTcpSend(bytes, count);
}

static void NetBaud(int rate, void* ctx) {
  (void)ctx;
  // The pace is in bytes per second, a tenth of the baud rate: 9600 baud gives 960. Without --pace
  // the rate is only logged.
  if (PaceTcp) PcTcpPace(rate / 10);
  std::fprintf(stderr, "pk232sim: line rate %d\n", rate);
}

static void NetBreak(void* ctx) {
  (void)ctx;
  SimBreak(TheSim);
}

static void NetPurge(void* ctx) {
  (void)ctx;
  PcTcpPurge();
}

static void OnConnect(const char* address, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(SimLock);
  NetPortHooks hooks;
  hooks.data = NetData;
  hooks.send = NetSend;
  hooks.baud = NetBaud;
  hooks.line_break = NetBreak;
  hooks.purge = NetPurge;
  // Any port still held goes before the pointer is overwritten, otherwise it would leak.
  NetPortDestroy(Client);
  // A new port for each client, so neither protocol state nor a line rate carries over from the
  // one before.
  Client = NetPortCreate(hooks, TcpStartBaud);
  // The pace goes back to 960 bytes per second as well, in step with the port's starting rate.
  if (PaceTcp) PcTcpPace(TcpStartBaud / 10);
  std::fprintf(stderr, "pk232sim: client %s\n", address);
}

static void OnClose(void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(SimLock);
  NetPortDestroy(Client);
  // With Client null the Sim runs on, but its output is dropped until the next client connects.
  Client = nullptr;
  std::fprintf(stderr, "pk232sim: client gone\n");
}

static void OnNetBytes(const uint8_t* bytes, size_t count, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(SimLock);
  if (Client != nullptr) NetPortFromClient(Client, bytes, count);
}

// Only records the number; the main loop notices it and does the shutting down.
static void OnTerminate(int signal_number) {
  TerminateSignal.store(signal_number);
}

// Lines from standard input, read by a thread of their own so that the main flow can wait for
// signals and lines at once.
static std::mutex LinesLock;
// ReadInput appends at the back and main takes the whole queue at once, so commands run in the
// order they were typed.
static std::deque<std::string> Lines;
static std::atomic<bool> InputEnded{false};

static void ReadInput() {
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    {
      std::lock_guard<std::mutex> hold(LinesLock);
      Lines.push_back(line);
    }
    // Ends main's idle wait, so the command is not held up until that wait runs out.
    PcWake();
  }
  // Set after the last line is queued. Whoever sees true and then takes the queue has therefore
  // seen all the input.
  InputEnded.store(true);
  PcWake();
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends to *bytes, two digits a byte: "4865" adds 0x48 and 0x65. Empty text succeeds and adds
// nothing; after a failure the pairs before the bad one may already have been added.
static bool ParseHex(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Accepts plain digits only, with no sign or blanks, and leaves *value alone on failure.
static bool ParseCount(const std::string& text, long long max, long* value) {
  // Nine digits keep n at or below 999999999, which fits a long even where that has 32 bits.
  if (text.empty() || text.size() > 9) return false;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  *value = static_cast<long>(n);
  return true;
}

// Runs one control line; the answer line. *quit is set by "quit".
static std::string Control(const std::string& line, bool* quit) {
  char word[16] = "", first[64] = "", second[2048] = "";
  // Each width is one less than its array, leaving room for the terminating zero. Words after the
  // third are ignored.
  int fields = std::sscanf(line.c_str(), "%15s %63s %2047s", word, first, second);
  // A blank line has no fields; the empty answer makes main print nothing for it.
  if (fields <= 0) return "";
  std::string command = word;
  // Held for the whole command, so it runs between received bytes and ticks, not in the middle of
  // one.
  std::lock_guard<std::mutex> hold(SimLock);
  if (command == "quit") {
    *quit = true;
    return "ok";
  }
  if (command == "frame") {
    std::string control, data;
    if (fields < 2 || !ParseHex(first, &control) || control.size() != 1) {
      return "? frame needs a control byte in hex";
    }
    // With two fields the frame goes out with empty data. A longer hex field is cut at 2047
    // characters, an odd number that ParseHex refuses, so 1023 bytes is the most one frame can
    // carry.
    if (fields == 3 && !ParseHex(second, &data)) return "? frame data must be hex digit pairs";
    SimQueueFrame(TheSim, static_cast<uint8_t>(control[0]),
                  reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return "ok";
  }
  if (command == "error") {
    long code = 0;
    // The limit of 255 lets the code fit the one status byte of a reply.
    if (fields != 3 || std::strlen(first) != 2 || !ParseCount(second, 255, &code)) {
      return "? error needs a two-letter mnemonic and a code 0 to 255";
    }
    SimForceError(TheSim, first, static_cast<uint8_t>(code));
    return "ok";
  }
  if (command == "delay") {
    long ms = 0;
    if (fields != 2 || !ParseCount(first, 600000, &ms)) return "? delay needs milliseconds";
    SimDelayReplies(TheSim, static_cast<uint32_t>(ms));
    return "ok";
  }
  if (command == "drop") {
    long count = 0;
    if (fields != 2 || !ParseCount(first, 1000000, &count)) return "? drop needs a count";
    SimDropReplies(TheSim, static_cast<int>(count));
    return "ok";
  }
  if (command == "silent") {
    std::string on = fields >= 2 ? first : "";
    if (on != "on" && on != "off") return "? silent on or off";
    SimSetSilent(TheSim, on == "on");
    return "ok";
  }
  if (command == "signal") {
    if (fields != 2 || SimChooseSignal(TheSim, first) != 0) {
      return "? signal BAUDOT, ASCII, MORSE, ARQ, FEC, NAVTEX, TDM or FAX";
    }
    return "ok";
  }
  if (command == "break") {
    SimBreak(TheSim);
    return "ok";
  }
  if (command == "state") {
    switch (SimCurrentState(TheSim)) {
      case SimAwaitingAutobaud:
        return "power-on";
      case SimInCommandMode:
        return "command";
      case SimInHostMode:
        return "host";
    }
  }
  if (command == "get") {
    if (fields != 2 || std::strlen(first) != 2) return "? get needs a two-letter mnemonic";
    return SimParamValue(TheSim, first);
  }
  return "? unknown command " + command;
}

// Returns 0 after --help, "quit" or the end of control input, 1 when the transport cannot start, 2
// for bad options, and 128 plus the number after a signal.
int main(int argc, char** argv) {
  SimOptions options;
  bool pace = false;
  bool control = false;
  // -1 selects the pseudo-terminal. 0 is a real request, for any free port, so the tests below are
  // for >= 0.
  long listen_port = -1;
  std::string listen_host;  // "" for the loopback addresses
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option.
    // Whatever follows is taken, even text that starts with dashes.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pk232sim: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    long number = 0;
    if (arg == "--help") {
      std::fputs(HelpText, stdout);
      return 0;
    } else if (arg == "--state") {
      std::string state = value("--state");
      if (state == "power-on") {
        options.start = SimPowerOn;
      } else if (state == "command") {
        options.start = SimCommandMode;
      } else if (state == "host") {
        options.start = SimHostMode;
      } else if (state == "silent") {
        options.start = SimSilent;
      } else {
        std::fprintf(stderr, "pk232sim: unknown state %s (power-on, command, host, silent)\n",
                     state.c_str());
        return 2;
      }
    } else if (arg == "--pace") {
      pace = true;
    } else if (arg == "--seed") {
      if (!ParseCount(value("--seed"), 4294967295LL, &number)) {
        std::fprintf(stderr, "pk232sim: --seed needs a number\n");
        return 2;
      }
      options.seed = static_cast<uint32_t>(number);
    } else if (arg == "--traffic") {
      if (!ParseCount(value("--traffic"), 1000, &number)) {
        std::fprintf(stderr, "pk232sim: --traffic needs a number 0 to 1000\n");
        return 2;
      }
      options.traffic_speed = static_cast<int>(number);
    } else if (arg == "--listen") {
      // [HOST:]PORT, an IPv6 address in brackets.
      std::string where = value("--listen");
      // The last colon divides host from port, because an IPv6 address has colons of its own:
      // "[::1]:4000" gives "[::1]" and "4000". Without a colon the whole text is the port.
      size_t colon = where.rfind(':');
      std::string port_text = colon == std::string::npos ? where : where.substr(colon + 1);
      listen_host = colon == std::string::npos ? "" : where.substr(0, colon);
      // The brackets only mark off the address, so "[::1]" becomes "::1" for the listener.
      if (listen_host.size() >= 2 && listen_host.front() == '[' && listen_host.back() == ']') {
        listen_host = listen_host.substr(1, listen_host.size() - 2);
      }
      // ":4000" is refused: an empty host after a colon would otherwise pass for the loopback
      // default, which is chosen by leaving the colon out.
      if (!ParseCount(port_text, 65535, &listen_port) ||
          (colon != std::string::npos && listen_host.empty())) {
        std::fprintf(stderr, "pk232sim: --listen needs [HOST:]PORT, PORT 0 to 65535\n");
        return 2;
      }
    } else if (arg == "--control") {
      control = true;
    } else if (arg == "--no-control") {
      control = false;  // the default; kept for scripts that still say it
    } else {
      std::fprintf(stderr, "pk232sim: unknown option %s (try --help)\n", arg.c_str());
      return 2;
    }
  }

  // Before the path is printed: whoever reads it may send a signal at once.
  PcOnTerminate(OnTerminate);
  if (listen_port >= 0) {
    // The controller's output goes to the client being served, if any (SimLock is held).
    options.send = [](const uint8_t* bytes, size_t count) {
      if (Client != nullptr) NetPortToClient(Client, bytes, count);
    };
    // Created before listening starts, as a callback may need it as soon as the server is up.
    TheSim = SimCreate(options);
    PaceTcp = pace;
    TcpPeer peer;
    peer.on_connect = OnConnect;
    peer.on_close = OnClose;
    peer.on_bytes = OnNetBytes;
    peer.on_tick = OnTick;
    int bound = 0;
    char error[160] = "";
    if (PcTcpListen(peer, listen_host.c_str(), static_cast<int>(listen_port), &bound, error,
                    sizeof error) != 0) {
      std::fprintf(stderr, "pk232sim: cannot listen on %s\n", error);
      SimDestroy(TheSim);
      return 1;
    }
    // A colon in the host marks an IPv6 address, which gets its brackets back so that the port can
    // be told apart in the printed line.
    bool six = listen_host.find(':') != std::string::npos;
    std::string shown = listen_host.empty() ? "localhost"
                        : six               ? "[" + listen_host + "]"
                                            : listen_host;
    // Prints the port actually bound, which matters when 0 was asked for.
    std::printf("tcp:%s:%d\n", shown.c_str(), bound);
  } else {
    options.send = [](const uint8_t* bytes, size_t count) { PcPtySend(bytes, count); };
    TheSim = SimCreate(options);
    PtyPeer peer;
    peer.on_bytes = OnBytes;
    peer.on_tick = OnTick;
    char path[256];
    if (PcPtyStart(peer, path, sizeof path, pace ? PtyPaceLineRate : 0) != 0) {
      std::fprintf(stderr, "pk232sim: cannot open a pseudo-terminal\n");
      SimDestroy(TheSim);
      return 1;
    }
    std::printf("%s\n", path);
  }
  // Output to a pipe is buffered, so without the flush a script waiting for the path would not get
  // it while the program serves.
  std::fflush(stdout);

  // Detached because the thread may be blocked in fgets when a signal ends the program, and a join
  // would then wait for input.
  if (control) std::thread(ReadInput).detach();
  bool quit = false;
  while (!quit && TerminateSignal.load() == 0) {
    bool ended = control && InputEnded.load();  // read before the lines: none are missed
    std::deque<std::string> lines;
    {
      std::lock_guard<std::mutex> hold(LinesLock);
      // Swapping keeps the lock short: commands run without LinesLock, and ReadInput can go on
      // queueing meanwhile.
      lines.swap(Lines);
    }
    for (const std::string& line : lines) {
      std::string answer = Control(line, &quit);
      if (!answer.empty()) {
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
      }
      // Lines queued behind "quit" are not run.
      if (quit) break;
    }
    // The end of input counts only once the queue is empty. With "state" and then end of input,
    // one pass answers "state" and a later one finds no lines and leaves.
    if (lines.empty()) {
      if (ended) break;
      PcIdle(1000);
    }
  }

  // The transport stops first, since its callbacks use both Client and TheSim.
  if (listen_port >= 0) {
    PcTcpStop();
    NetPortDestroy(Client);
    Client = nullptr;
  } else {
    PcPtyStop();
  }
  SimDestroy(TheSim);
  int signal_number = TerminateSignal.load();
  // Follows the shell convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  return signal_number != 0 ? 128 + signal_number : 0;
}
