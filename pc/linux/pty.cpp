// A pseudo-terminal pair for a peer in this process. The slave starts raw, so nothing the program
// writes is echoed back before it sets the line up itself; this side keeps a slave descriptor
// open so the master stays usable while the program closes and reopens its end. One service
// thread sleeps in poll() on the master and a wake pipe, reads what the program wrote, ticks the
// peer every 10 ms and writes queued output, paced when asked.

#include "pc/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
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
#include "pc/linux/baud.h"
#include "pc/linux/wake.h"
#include "pc/pace.h"

constexpr uint32_t TickMs = 10;
constexpr size_t ReadChunk = 4096;
constexpr size_t MaxQueued = 1 << 20;  // a program that never reads cannot grow this without end

struct PtyPair {
  int master = -1;
  int slave = -1;
  int wake_read = -1;
  int wake_write = -1;
  PtyPeer peer;
  int pace = 0;
  std::thread service;
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::mutex out_lock;
  std::string out;  // bytes for the program not yet written
};
static PtyPair Pair;

static void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

static void Kick() {
  PipeWake(Pair.wake_write);
}

// Bytes per second to pace at just now; 0 for flat out.
static int PaceNow() {
  if (Pair.pace == PtyPaceLineRate) return PcPtyBaud() / 10;
  return Pair.pace > 0 ? Pair.pace : 0;
}

static void Serve() {
  uint32_t next_tick = PcMillis();
  BytePace paced{PcMillis()};
  uint8_t buffer[ReadChunk];
  // A master that reports a hang-up (no slave open anywhere) would wake poll() at once on every
  // pass; it is left out until the next tick.
  bool hung_up = false;
  while (!Pair.stop.load()) {
    uint32_t now = PcMillis();
    if (static_cast<int32_t>(now - next_tick) >= 0) {
      if (Pair.peer.on_tick) Pair.peer.on_tick(now, Pair.peer.ctx);
      next_tick = now + TickMs;
      hung_up = false;  // look at the master again once a tick
    }

    // Output: what the pace allows of what is queued.
    int pace = PaceNow();
    bool have_output;
    size_t allowed = 0;
    {
      std::lock_guard<std::mutex> hold(Pair.out_lock);
      have_output = !Pair.out.empty();
      allowed = BytePaceAllowed(&paced, pace, now, Pair.out.size());
      if (allowed > 0) {
        ssize_t written = write(Pair.master, Pair.out.data(), allowed);
        if (written > 0) {
          Pair.out.erase(0, static_cast<size_t>(written));
          BytePaceSpent(&paced, static_cast<size_t>(written));
        }
        have_output = !Pair.out.empty();
      }
    }

    int wait_ms = static_cast<int>(static_cast<int32_t>(next_tick - PcMillis()));
    if (wait_ms < 0) wait_ms = 0;
    pollfd fds[2] = {{hung_up ? -1 : Pair.master, POLLIN, 0}, {Pair.wake_read, POLLIN, 0}};
    if (have_output) {
      if (pace > 0) {
        // Wait until the pace allows the next byte.
        wait_ms = std::min(wait_ms, BytePaceWaitMs(pace));
      } else {
        fds[0].events |= POLLOUT;
      }
    }
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      PipeDrain(Pair.wake_read);
    }
    if (fds[0].revents & POLLIN) {
      ssize_t got = read(Pair.master, buffer, sizeof buffer);
      if (got > 0 && Pair.peer.on_bytes) {
        Pair.peer.on_bytes(buffer, static_cast<size_t>(got), Pair.peer.ctx);
      } else if (got <= 0 && errno != EAGAIN && errno != EINTR) {
        hung_up = true;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hung_up = true;
    }
  }
}

int PcPtyStart(PtyPeer peer, char* path, size_t path_len, int pace_bytes_per_s) {
  if (Pair.running.load() || path == nullptr || path_len == 0) return -1;
  int master = -1, slave = -1;
  char name[256] = "";
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
  termios raw{};
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    tcsetattr(slave, TCSANOW, &raw);
  }
  int wake[2];
  if (std::strlen(name) >= path_len || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    close(master);
    close(slave);
    return -1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::snprintf(path, path_len, "%s", name);
  Pair.master = master;
  Pair.slave = slave;
  Pair.wake_read = wake[0];
  Pair.wake_write = wake[1];
  Pair.peer = peer;
  Pair.pace = pace_bytes_per_s;
  {
    std::lock_guard<std::mutex> hold(Pair.out_lock);
    Pair.out.clear();
  }
  Pair.stop.store(false);
  Pair.running.store(true);
  Pair.service = std::thread(Serve);
  return 0;
}

void PcPtySend(const uint8_t* bytes, size_t count) {
  if (!Pair.running.load() || count == 0) return;
  {
    std::lock_guard<std::mutex> hold(Pair.out_lock);
    if (Pair.out.size() + count > MaxQueued) return;  // nobody reads: the line overflows
    Pair.out.append(reinterpret_cast<const char*>(bytes), count);
  }
  Kick();
}

int PcPtyBaud() {
  if (Pair.slave < 0) return 0;
  termios current{};
  if (tcgetattr(Pair.slave, &current) != 0) return 0;
  return BaudFromCode(cfgetospeed(&current));
}

void PcPtyStop() {
  if (!Pair.running.load()) return;
  Pair.stop.store(true);
  Kick();
  if (Pair.service.joinable()) Pair.service.join();
  Pair.running.store(false);
  CloseFd(&Pair.master);
  CloseFd(&Pair.slave);
  CloseFd(&Pair.wake_read);
  CloseFd(&Pair.wake_write);
  Pair.peer = PtyPeer{};
}
