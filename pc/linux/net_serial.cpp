// The serial device over TCP: a socket to a serial-to-network server, spoken raw or telnet with
// RFC 2217 as pc/rfc2217.h decides, with one service thread that reads the socket into the
// receive hook and writes what the transmit hook gives. The thread sleeps in poll() on the socket
// and a wake pipe; it never spins. The link state is shared with the program's thread (rate
// changes, BREAK) under a mutex. A connection that drops, or whose server stops reading what is
// sent to it, is a device that went away: the thread ends and the loss is reported, and the
// program makes the connection again through a reopen, as for a serial device that was unplugged.

#include "pc/linux/net_serial.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/wake.h"
#include "pc/rfc2217.h"
#include "pc/system.h"

constexpr int ConnectMs = 5000;    // one attempt at the address, at the start
constexpr int ReconnectMs = 2000;  // one attempt of a reopen, which the program repeats
constexpr int AnswerMs = 1000;     // a server that says nothing telnet by then is raw
constexpr size_t ReadChunk = 4096;
constexpr size_t WriteChunk = 1024;
constexpr int FinalWriteMs = 200;
// What may wait for a server that does not read: far more than the program sends in a minute at
// 9600 baud, and than the telnet answers to a burst of option requests. A server whose unread
// bytes pass it has stopped reading, and its line is dead.
constexpr size_t OutLimit = 64 * 1024;

struct NetLine {
  char device[256] = "";  // as given, for messages
  char host[256] = "";
  char port[16] = "";
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  SerialHooks hooks;
  std::mutex mutex;  // guards link and baud
  ComLink* link = nullptr;
  int baud = 9600;
  std::string out;  // bytes for the socket; only the service thread touches it
  std::thread service;
  std::atomic<bool> active{false};
  std::atomic<bool> open{false};
  std::atomic<bool> lost{false};  // the connection dropped, or its server stopped reading
  std::atomic<bool> stop{false};
  std::atomic<bool> kick_pending{false};
};
static NetLine Net;

// Splits "tcp:HOST:PORT" (HOST in brackets for an IPv6 address). Returns false when it is not so.
static bool SplitAddress(const char* device, char* host, size_t host_len, char* port,
                         size_t port_len) {
  if (std::strncmp(device, "tcp:", 4) != 0) return false;
  const char* rest = device + 4;
  const char* colon = std::strrchr(rest, ':');
  if (colon == nullptr || colon == rest) return false;
  const char* host_start = rest;
  size_t host_size = static_cast<size_t>(colon - rest);
  if (rest[0] == '[') {
    if (host_size < 3 || colon[-1] != ']') return false;
    ++host_start;
    host_size -= 2;
  }
  const char* digits = colon + 1;
  size_t digit_count = std::strlen(digits);
  if (digit_count == 0 || digit_count >= port_len || host_size >= host_len) return false;
  for (size_t at = 0; at < digit_count; ++at) {
    if (digits[at] < '0' || digits[at] > '9') return false;
  }
  long number = std::strtol(digits, nullptr, 10);
  if (number < 1 || number > 65535) return false;
  std::memcpy(host, host_start, host_size);
  host[host_size] = '\0';
  std::snprintf(port, port_len, "%s", digits);
  return true;
}

// Waits up to timeout_ms for events on fd, from the program's thread: a signal that asks the
// program to end cuts the wait short, so that the program serves it. Returns 1 when fd is ready,
// 0 when the time is up, -1 for a signal.
static int PollProgram(int fd, short events, int timeout_ms) {
  uint32_t start = PcMillis();
  for (;;) {
    if (PcEndRequested()) return -1;
    int left = timeout_ms - static_cast<int>(PcMillis() - start);
    if (left <= 0) return 0;
    pollfd fds[2] = {{fd, events, 0}, {WakeReadFd(), POLLIN, 0}};
    int ready = poll(fds, 2, left);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) return 1;
    WakeDrain();  // the wake of a signal, or one the program needs no more while it connects
  }
}

// Connects to the address within timeout_ms. Returns the socket, or -1 with the reason in reason.
static int Connect(int timeout_ms, char* reason, size_t reason_len) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int status = getaddrinfo(Net.host, Net.port, &hints, &found);
  if (status != 0) {
    std::snprintf(reason, reason_len, "%s", gai_strerror(status));
    return -1;
  }
  int fd = -1;
  std::snprintf(reason, reason_len, "no address");
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      std::snprintf(reason, reason_len, "%s", std::strerror(errno));
      continue;
    }
    int error = 0;
    if (connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        int ready = PollProgram(fd, POLLOUT, timeout_ms);
        socklen_t size = sizeof error;
        if (ready < 0) {
          error = EINTR;
        } else if (ready == 0) {
          error = ETIMEDOUT;
        } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
          error = errno;
        }
      }
    }
    if (error != 0) {
      std::snprintf(reason, reason_len, "%s", std::strerror(error));
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // frames are small and waited for
  }
  return fd;
}

static void Deliver(const std::string& line) {
  for (char byte : line) Net.hooks.rx_byte(static_cast<uint8_t>(byte), false);
}

// Moves what the link has for the socket to the output, taking the transmit hook's bytes first
// when take_tx is set.
static void FillOut(bool take_tx) {
  std::lock_guard<std::mutex> hold(Net.mutex);
  if (take_tx && Net.out.size() < WriteChunk) {
    Net.kick_pending.store(false);
    uint8_t bytes[WriteChunk];
    size_t count = 0;
    for (int byte; count < WriteChunk - Net.out.size() && (byte = Net.hooks.tx_next()) != -1;) {
      bytes[count++] = static_cast<uint8_t>(byte);
    }
    ComLinkToServer(Net.link, bytes, count);
  }
  ComLinkTakeServer(Net.link, &Net.out);
}

// Takes bytes the server sent into the link; their line data goes to the receive hook.
static void FromServer(const uint8_t* bytes, size_t count) {
  std::string line;
  {
    std::lock_guard<std::mutex> hold(Net.mutex);
    ComLinkFromServer(Net.link, bytes, count);
    ComLinkTakeLine(Net.link, &line);
  }
  Deliver(line);
}

// Writes Net.out while the socket takes it, for up to wait_ms. Returns false when the socket
// failed.
static bool WriteOut(int wait_ms) {
  while (!Net.out.empty()) {
    ssize_t put = send(Net.fd, Net.out.data(), Net.out.size(), MSG_NOSIGNAL);
    if (put > 0) {
      Net.out.erase(0, static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd wait = {Net.fd, POLLOUT, 0};
    if (poll(&wait, 1, wait_ms) <= 0) return true;
  }
  return true;
}

// A fresh link on the connected socket: the offer goes out and the server's answer is waited for
// (AnswerMs at most); a server that stays quiet is raw. Runs on the program's thread. Returns
// false when the connection failed, or a signal asks the program to end.
static bool StartLink() {
  {
    std::lock_guard<std::mutex> hold(Net.mutex);
    ComLinkDestroy(Net.link);
    Net.link = ComLinkCreate(Net.baud);
  }
  Net.out.clear();
  FillOut(false);
  if (!WriteOut(AnswerMs)) return false;
  uint32_t start = PcMillis();
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(Net.mutex);
      if (ComLinkModeOf(Net.link) != ComLinkDeciding) break;
    }
    int left = AnswerMs - static_cast<int>(PcMillis() - start);
    if (left <= 0) break;
    int ready = PollProgram(Net.fd, POLLIN, left);
    if (ready < 0) return false;
    if (ready == 0) continue;
    uint8_t in[ReadChunk];
    ssize_t got = recv(Net.fd, in, sizeof in, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (got > 0) FromServer(in, static_cast<size_t>(got));
  }
  std::string line;
  {
    std::lock_guard<std::mutex> hold(Net.mutex);
    ComLinkQuiet(Net.link);
    ComLinkTakeLine(Net.link, &line);
  }
  Deliver(line);
  FillOut(false);
  return WriteOut(AnswerMs);
}

static void MarkGone() {
  Net.open.store(false);
  Net.lost.store(true);
  PcWake();
}

// The service thread: reads the socket into the receive hook and writes the transmit hook's
// bytes while the socket takes them. Ends when told to stop, or when the connection is lost: it
// dropped, or the server left more than OutLimit unread.
static void ServiceNet() {
  uint8_t in[ReadChunk];
  while (!Net.stop.load()) {
    FillOut(true);
    pollfd fds[2] = {};
    fds[0].fd = Net.fd;
    fds[0].events = static_cast<short>(POLLIN | (Net.out.empty() ? 0 : POLLOUT));
    fds[1].fd = Net.wake_read;
    fds[1].events = POLLIN;
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      MarkGone();
      return;
    }
    if (fds[1].revents & POLLIN) {
      PipeDrain(Net.wake_read);
    }
    bool lost = (fds[0].revents & POLLNVAL) != 0;
    if (!lost && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = recv(Net.fd, in, sizeof in, 0);
      if (got > 0) {
        FromServer(in, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        lost = true;  // the server closed, or the network went away
      }
    }
    if (!lost && (fds[0].revents & POLLOUT)) lost = !WriteOut(0);
    if (Net.out.size() > OutLimit) lost = true;  // the server has stopped reading
    if (lost) {
      if (!Net.stop.load()) MarkGone();
      return;
    }
  }
  FillOut(false);
  WriteOut(FinalWriteMs);
}

static void CloseFds() {
  if (Net.fd >= 0) close(Net.fd);
  if (Net.wake_read >= 0) close(Net.wake_read);
  if (Net.wake_write >= 0) close(Net.wake_write);
  Net.fd = Net.wake_read = Net.wake_write = -1;
}

bool NetSerialIsAddress(const char* device) {
  return device != nullptr && std::strncmp(device, "tcp:", 4) == 0;
}

// Opens device, giving one connection attempt connect_ms.
static int OpenLine(const char* device, int baud, SerialHooks hooks, int connect_ms, char* error,
                    size_t error_len) {
  if (error_len > 0) error[0] = '\0';
  NetSerialClose();
  std::snprintf(Net.device, sizeof Net.device, "%s", device);
  if (hooks.rx_byte == nullptr || hooks.tx_next == nullptr) {
    std::snprintf(error, error_len, "cannot open %s: no driver hooks", device);
    return -1;
  }
  if (!SplitAddress(device, Net.host, sizeof Net.host, Net.port, sizeof Net.port)) {
    std::snprintf(error, error_len, "cannot open %s: not an address of the form tcp:HOST:PORT",
                  device);
    return -1;
  }
  auto fail = [&](const char* reason) {
    std::snprintf(error, error_len, "cannot open %s: %s", device, reason);
    CloseFds();
    std::lock_guard<std::mutex> hold(Net.mutex);
    ComLinkDestroy(Net.link);
    Net.link = nullptr;
    return -1;
  };
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::strerror(errno));
  Net.wake_read = wake[0];
  Net.wake_write = wake[1];
  Net.hooks = hooks;
  Net.baud = baud;
  Net.stop.store(false);
  char reason[128];
  Net.fd = Connect(connect_ms, reason, sizeof reason);
  if (Net.fd < 0) return fail(reason);
  if (!StartLink()) {
    return fail(PcEndRequested() ? "interrupted" : "the server closed the connection");
  }
  Net.kick_pending.store(false);
  Net.active.store(true);
  Net.open.store(true);
  Net.service = std::thread(ServiceNet);
  return 0;
}

int NetSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len) {
  return OpenLine(device, baud, hooks, ConnectMs, error, error_len);
}

int NetSerialReopen(char* error, size_t error_len) {
  char device[sizeof Net.device];
  std::snprintf(device, sizeof device, "%s", Net.device);
  return OpenLine(device, Net.baud, Net.hooks, ReconnectMs, error, error_len);
}

int NetSerialSetBaud(int baud) {
  if (!Net.open.load()) return -1;
  int result;
  {
    std::lock_guard<std::mutex> hold(Net.mutex);
    Net.baud = baud;
    result = ComLinkSetBaud(Net.link, baud);
  }
  PipeWake(Net.wake_write);
  return result;
}

bool NetSerialRateSettable() {
  std::lock_guard<std::mutex> hold(Net.mutex);
  return Net.link != nullptr && ComLinkModeOf(Net.link) != ComLinkRaw &&
         ComLinkPortState(Net.link) == ComPortOn;
}

void NetSerialClose() {
  if (Net.service.joinable()) {
    Net.stop.store(true);
    PipeWake(Net.wake_write);
    Net.service.join();
  }
  Net.open.store(false);
  Net.active.store(false);
  Net.lost.store(false);
  CloseFds();
  std::lock_guard<std::mutex> hold(Net.mutex);
  ComLinkDestroy(Net.link);
  Net.link = nullptr;
}

void NetSerialTxKick() {
  if (!Net.open.load() || Net.kick_pending.exchange(true)) return;
  PipeWake(Net.wake_write);
}

void NetSerialBreak(bool on) {
  if (!Net.open.load()) return;
  {
    std::lock_guard<std::mutex> hold(Net.mutex);
    ComLinkBreak(Net.link, on);
  }
  PipeWake(Net.wake_write);
}

bool NetSerialIsOpen() {
  return Net.open.load();
}

bool NetSerialActive() {
  return Net.active.load();
}

bool NetSerialLost() {
  return Net.lost.load();
}
