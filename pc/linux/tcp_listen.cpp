// A TCP port for a peer in this process, one client at a time. One service thread sleeps in
// poll() on the listening socket, the client and a wake pipe; it accepts, reads what the client
// sent, ticks the peer every 10 ms and writes queued output, paced when asked. Writes never raise
// SIGPIPE: a client that went away is noticed and closed.

#include "pc/tcp_listen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/linux/wake.h"
#include "pc/pace.h"

constexpr uint32_t TickMs = 10;
constexpr size_t ReadChunk = 4096;
constexpr size_t MaxQueued = 1 << 20;  // a client that never reads cannot grow this without end

constexpr int MaxListeners = 2;  // an address of each family

struct TcpPort {
  int listeners[MaxListeners] = {-1, -1};
  int client = -1;
  int wake_read = -1;
  int wake_write = -1;
  TcpPeer peer;
  std::atomic<int> pace{0};
  std::thread service;
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::mutex out_lock;
  std::string out;  // bytes for the client not yet written
};
static TcpPort Port;

static void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

static void Kick() {
  PipeWake(Port.wake_write);
}

// The client descriptor changes only on the service thread, and under out_lock, so that a send
// from another thread sees whether a client is there.
static void CloseClient() {
  if (Port.client < 0) return;
  {
    std::lock_guard<std::mutex> hold(Port.out_lock);
    CloseFd(&Port.client);
    Port.out.clear();
  }
  if (Port.peer.on_close) Port.peer.on_close(Port.peer.ctx);
}

static void Accept(int listener) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                   SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  if (Port.client >= 0) {
    close(fd);  // one client at a time
    return;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  {
    std::lock_guard<std::mutex> hold(Port.out_lock);
    Port.client = fd;
  }
  char text[INET6_ADDRSTRLEN + 8] = "?";
  char host[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    std::snprintf(text, sizeof text, "[%s]:%u", host, ntohs(in6->sin6_port));
  } else if (address.ss_family == AF_INET) {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in4->sin_addr, host, sizeof host);
    std::snprintf(text, sizeof text, "%s:%u", host, ntohs(in4->sin_port));
  }
  if (Port.peer.on_connect) Port.peer.on_connect(text, Port.peer.ctx);
}

static void Serve() {
  uint32_t next_tick = PcMillis();
  BytePace paced{PcMillis()};
  uint8_t buffer[ReadChunk];
  while (!Port.stop.load()) {
    uint32_t now = PcMillis();
    if (static_cast<int32_t>(now - next_tick) >= 0) {
      if (Port.peer.on_tick) Port.peer.on_tick(now, Port.peer.ctx);
      next_tick = now + TickMs;
    }

    // Output: what the pace allows of what is queued.
    int pace = Port.pace.load();
    bool have_output = false;
    bool broken = false;
    {
      std::lock_guard<std::mutex> hold(Port.out_lock);
      size_t allowed = BytePaceAllowed(&paced, pace, now, Port.out.size());
      if (allowed > 0 && Port.client >= 0) {
        ssize_t written = send(Port.client, Port.out.data(), allowed, MSG_NOSIGNAL);
        if (written > 0) {
          Port.out.erase(0, static_cast<size_t>(written));
          BytePaceSpent(&paced, static_cast<size_t>(written));
        } else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          broken = true;
        }
      }
      have_output = !Port.out.empty();
    }
    if (broken) {
      CloseClient();
      continue;
    }

    int wait_ms = static_cast<int>(static_cast<int32_t>(next_tick - PcMillis()));
    if (wait_ms < 0) wait_ms = 0;
    // A negative descriptor (no client, no second listener) is left out by poll().
    pollfd fds[2 + MaxListeners] = {{Port.wake_read, POLLIN, 0}, {Port.client, POLLIN, 0}};
    for (int i = 0; i < MaxListeners; ++i) fds[2 + i] = {Port.listeners[i], POLLIN, 0};
    if (have_output && Port.client >= 0) {
      if (pace > 0) {
        // Wait until the pace allows the next byte.
        wait_ms = std::min(wait_ms, BytePaceWaitMs(pace));
      } else {
        fds[1].events |= POLLOUT;
      }
    }
    int ready = poll(fds, 2 + MaxListeners, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      PipeDrain(Port.wake_read);
    }
    if (Port.client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = recv(Port.client, buffer, sizeof buffer, 0);
      if (got > 0) {
        if (Port.peer.on_bytes) Port.peer.on_bytes(buffer, static_cast<size_t>(got), Port.peer.ctx);
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        CloseClient();
      }
    }
    for (int i = 0; i < MaxListeners; ++i) {
      if (fds[2 + i].revents & POLLIN) Accept(Port.listeners[i]);
    }
  }
  CloseClient();
}

// Binds one listening socket to address; -1 with errno on failure.
static int ListenOn(const addrinfo* address) {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address->ai_protocol);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Each family on a socket of its own, so that both can be bound to the same port.
  if (address->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(fd, address->ai_addr, address->ai_addrlen) != 0 || listen(fd, 4) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

static int BoundPort(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return -1;
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

int PcTcpListen(TcpPeer peer, const char* host, int port, int* bound_port, char* error,
                size_t error_len) {
  auto fail = [&](const char* what, const char* why) {
    if (error != nullptr && error_len > 0) std::snprintf(error, error_len, "%s: %s", what, why);
    return -1;
  };
  if (Port.running.load()) return fail("port", "already listening");
  if (port < 0 || port > 65535) return fail("port", std::strerror(EINVAL));
  bool loopback = host == nullptr || host[0] == '\0';
  char what[300];
  std::snprintf(what, sizeof what, "%s port %d", loopback ? "localhost" : host, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (loopback ? 0 : AI_PASSIVE);
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  addrinfo* found = nullptr;
  // Without a host the addresses are the loopback ones: nothing outside this machine gets in.
  int looked_up = getaddrinfo(loopback ? nullptr : host, service, &hints, &found);
  if (looked_up != 0) return fail(what, gai_strerror(looked_up));
  int fds[MaxListeners] = {-1, -1};
  int count = 0;
  int actual = port;
  int last_errno = 0;
  for (addrinfo* address = found; address != nullptr && count < MaxListeners;
       address = address->ai_next) {
    if (actual != 0) {
      // Port 0 becomes the port the first socket got, for the other family too.
      if (address->ai_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(address->ai_addr)->sin6_port =
            htons(static_cast<uint16_t>(actual));
      } else if (address->ai_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(address->ai_addr)->sin_port =
            htons(static_cast<uint16_t>(actual));
      }
    }
    int fd = ListenOn(address);
    if (fd < 0) {
      last_errno = errno;
      continue;
    }
    if (actual == 0) actual = BoundPort(fd);
    fds[count++] = fd;
  }
  freeaddrinfo(found);
  if (count == 0) return fail(what, std::strerror(last_errno != 0 ? last_errno : EADDRNOTAVAIL));
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    int saved = errno;
    for (int& fd : fds) CloseFd(&fd);
    return fail("pipe", std::strerror(saved));
  }
  for (int i = 0; i < MaxListeners; ++i) Port.listeners[i] = fds[i];
  Port.wake_read = wake[0];
  Port.wake_write = wake[1];
  Port.peer = peer;
  {
    std::lock_guard<std::mutex> hold(Port.out_lock);
    Port.out.clear();
  }
  if (bound_port != nullptr) *bound_port = actual;
  Port.stop.store(false);
  Port.running.store(true);
  Port.service = std::thread(Serve);
  return 0;
}

void PcTcpSend(const uint8_t* bytes, size_t count) {
  if (!Port.running.load() || count == 0) return;
  {
    std::lock_guard<std::mutex> hold(Port.out_lock);
    if (Port.client < 0 || Port.out.size() + count > MaxQueued) return;
    Port.out.append(reinterpret_cast<const char*>(bytes), count);
  }
  Kick();
}

void PcTcpPace(int bytes_per_s) {
  Port.pace.store(std::max(0, bytes_per_s));
  Kick();
}

void PcTcpPurge() {
  std::lock_guard<std::mutex> hold(Port.out_lock);
  Port.out.clear();
}

void PcTcpStop() {
  if (!Port.running.load()) return;
  Port.stop.store(true);
  Kick();
  if (Port.service.joinable()) Port.service.join();
  Port.running.store(false);
  for (int& fd : Port.listeners) CloseFd(&fd);
  CloseFd(&Port.wake_read);
  CloseFd(&Port.wake_write);
  Port.peer = TcpPeer{};
}
