// The serial device over TCP: a socket to a serial-to-network server, spoken raw or telnet with
// RFC 2217 as pc/rfc2217.h decides, with one service thread that reads the socket into the
// receive hook and writes what the transmit hook gives. The thread sleeps in poll() on the socket
// and a wake pipe; it never spins. The link state is shared with the program's thread (rate
// changes, BREAK) under a mutex.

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
#include "pc/linux/wake.h"
#include "pc/rfc2217.h"

constexpr int ConnectMs = 5000;          // one attempt at the address
constexpr int AnswerMs = 1000;           // a server that says nothing telnet by then is raw
constexpr int ReconnectWindowMs = 9000;  // a dropped connection is made again within this
constexpr int ReconnectPauseMs = 250;    // between attempts
constexpr size_t ReadChunk = 4096;
constexpr size_t WriteChunk = 1024;
constexpr int FinalWriteMs = 200;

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
        pollfd wait = {fd, POLLOUT, 0};
        int ready = poll(&wait, 1, timeout_ms);
        socklen_t size = sizeof error;
        if (ready <= 0) {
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
// (AnswerMs at most); a server that stays quiet is raw. Returns false when the connection failed.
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
    if (left <= 0 || Net.stop.load()) break;
    pollfd wait = {Net.fd, POLLIN, 0};
    if (poll(&wait, 1, left) <= 0) continue;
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

// Sleeps ms on the wake pipe. Returns false when told to stop.
static bool Pause(int ms) {
  pollfd wait = {Net.wake_read, POLLIN, 0};
  poll(&wait, 1, ms);
  PipeDrain(Net.wake_read);
  return !Net.stop.load();
}

static void DropTransmit() {
  std::lock_guard<std::mutex> hold(Net.mutex);
  Net.kick_pending.store(false);
  while (Net.hooks.tx_next() != -1) {
  }
}

// The connection dropped: it is made again to the same address within the window. The bytes the
// program sends meanwhile are lost, as on a line whose cable is out; its retries bring them again.
// Returns false when the window passed (or the device was closed) without a connection.
static bool Reconnect() {
  if (Net.fd >= 0) close(Net.fd);
  Net.fd = -1;
  Net.out.clear();
  uint32_t start = PcMillis();
  while (!Net.stop.load()) {
    DropTransmit();
    int left = ReconnectWindowMs - static_cast<int>(PcMillis() - start);
    if (left <= 0) return false;
    char reason[128];
    Net.fd = Connect(left < ConnectMs ? left : ConnectMs, reason, sizeof reason);
    if (Net.fd >= 0) {
      if (StartLink()) return true;
      close(Net.fd);
      Net.fd = -1;
    }
    if (!Pause(ReconnectPauseMs)) return false;
  }
  return false;
}

static void MarkGone() {
  Net.open.store(false);
  PcWake();
}

// The service thread: reads the socket into the receive hook and writes the transmit hook's
// bytes while the socket takes them. Ends when told to stop, or when the connection dropped and
// did not come back.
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
    if (lost && !Reconnect()) {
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

int NetSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len) {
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
  Net.fd = Connect(ConnectMs, reason, sizeof reason);
  if (Net.fd < 0) return fail(reason);
  if (!StartLink()) return fail("the server closed the connection");
  Net.kick_pending.store(false);
  Net.active.store(true);
  Net.open.store(true);
  Net.service = std::thread(ServiceNet);
  return 0;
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

void NetSerialClose() {
  if (Net.service.joinable()) {
    Net.stop.store(true);
    PipeWake(Net.wake_write);
    Net.service.join();
  }
  Net.open.store(false);
  Net.active.store(false);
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
