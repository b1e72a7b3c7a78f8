// The program's wait on the real system: PcIdle serves a terminating signal and the tick, paints
// the page when a paint is due, and then sleeps in epoll until the terminal has input, another
// thread or a signal handler calls PcWake, or the time is up. It reads the serial line itself
// when the receiver's pace lets it (pc/serial.h).

#include "pc/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/linux/tick.h"
#include "pc/linux/wake.h"

namespace {

// The wake pipe, and the two epoll sets the program waits in: both hold the pipe's reading end
// always and the terminal while the wait is to end on its input; the second holds the serial
// device too, for the waits in which the program reads the line itself. An epoll set costs the
// wait little per call (poll() looks at every descriptor, a terminal among them, on every call and
// again on waking); where the sets cannot be made the wait uses poll().
struct WakePipe {
  int fds[2] = {-1, -1};
  int epoll = -1;       // the pipe and the terminal
  int epoll_line = -1;  // the same and the serial device
  int line_fd = -1;     // the serial device in epoll_line, or -1
  bool terminal_in_set = false;
  WakePipe() {
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
      fds[0] = fds[1] = -1;
      return;
    }
    epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_line = epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake = {};
    wake.events = EPOLLIN;
    wake.data.fd = fds[0];
    if (epoll < 0 || epoll_line < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, fds[0], &wake) != 0 ||
        epoll_ctl(epoll_line, EPOLL_CTL_ADD, fds[0], &wake) != 0) {
      if (epoll >= 0) close(epoll);
      if (epoll_line >= 0) close(epoll_line);
      epoll = epoll_line = -1;
    }
  }
};

}  // namespace

static WakePipe& Wake() {
  static WakePipe pipe;
  return pipe;
}

// True from a wake byte written until the waiting side has read it: the wakes in between (a
// serial chunk with several frame ends, a burst of chunks while the program is busy) write
// nothing more, since the one byte in the pipe already wakes it.
static std::atomic<bool> WakeSent{false};

static bool TerminalHungUp = false;
static bool TerminalReady = false;  // the last wait saw input from the terminal

int WakeReadFd() {
  return Wake().fds[0];
}

void WakeDrain() {
  PipeDrain(Wake().fds[0]);
  // Cleared after the read: a wake that came in between wrote nothing, and needs nothing, since
  // the program is awake and looks at what it was woken for next. The exchange takes in what the
  // waking thread stored before its wake (the bytes it put in the ring).
  WakeSent.exchange(false, std::memory_order_acq_rel);
}

void PcWake() {
  // Async-signal-safe once the pipe exists (the signal handlers call it too): a lock-free
  // exchange and a write.
  if (WakeSent.exchange(true, std::memory_order_acq_rel)) return;
  PipeWake(Wake().fds[1]);
}

bool WaitWatchLine(int fd) {
  WakePipe& wake = Wake();
  if (wake.epoll_line < 0) return false;
  if (wake.line_fd >= 0) epoll_ctl(wake.epoll_line, EPOLL_CTL_DEL, wake.line_fd, nullptr);
  wake.line_fd = -1;
  if (fd < 0) return true;
  // Exclusive: a byte wakes one of the waits on the device, this one first (it is on the
  // device's wait list ahead of the reader thread's) while the program waits in it.
  epoll_event event = {};
  event.events = EPOLLIN | EPOLLEXCLUSIVE;
  event.data.fd = fd;
  if (epoll_ctl(wake.epoll_line, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  wake.line_fd = fd;
  return true;
}

// Puts the terminal into both epoll sets or takes it out; false when they cannot watch it.
static bool WatchTerminal(WakePipe& wake, bool watch) {
  if (wake.epoll < 0) return false;
  if (watch == wake.terminal_in_set) return true;
  epoll_event event = {};
  event.events = EPOLLIN;
  event.data.fd = TermInputFd();
  const int op = watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL;
  if (epoll_ctl(wake.epoll, op, TermInputFd(), &event) != 0) return false;
  if (epoll_ctl(wake.epoll_line, op, TermInputFd(), &event) != 0) {
    epoll_ctl(wake.epoll, watch ? EPOLL_CTL_DEL : EPOLL_CTL_ADD, TermInputFd(), &event);
    return false;
  }
  wake.terminal_in_set = watch;
  return true;
}

// What one wait saw: ready is poll's or epoll's count (-1 for a signal); the terminal had
// something to read, or hung up; the serial device had something to read.
struct WaitSeen {
  int ready = 0;
  bool woken = false;
  bool terminal_input = false;
  bool terminal_gone = false;
  bool line_input = false;
};

static WaitSeen Wait(int timeout_ms, bool terminal) {
  WakePipe& wake = Wake();
  WaitSeen seen;
  if (WatchTerminal(wake, terminal)) {
    const bool line = wake.line_fd >= 0 && SerialReadsInWait();
    epoll_event events[3];
    seen.ready = epoll_wait(line ? wake.epoll_line : wake.epoll, events, 3, timeout_ms);
    for (int i = 0; i < seen.ready; i++) {
      if (events[i].data.fd == wake.fds[0]) {
        seen.woken = true;
      } else if (events[i].data.fd == wake.line_fd) {
        seen.line_input = true;
      } else {
        seen.terminal_input = true;
        seen.terminal_gone = (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
      }
    }
    return seen;
  }
  pollfd fds[2] = {{wake.fds[0], POLLIN, 0}, {TermInputFd(), POLLIN, 0}};
  seen.ready = poll(fds, terminal ? 2 : 1, timeout_ms);
  if (seen.ready <= 0) return seen;
  seen.woken = fds[0].revents != 0;
  seen.terminal_input = terminal && fds[1].revents != 0;
  seen.terminal_gone = terminal && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  return seen;
}

// Reads what the serial device has, in the wait. The wakes the receiver gives meanwhile (a frame
// complete) write nothing to the pipe: the program is awake and looks next.
static void ReadLineInWait() {
  const bool pending = WakeSent.exchange(true, std::memory_order_acq_rel);
  SerialReadInWait();
  if (!pending) WakeSent.exchange(false, std::memory_order_acq_rel);
}

bool WaitForInput(int timeout_ms, bool with_terminal) {
  bool terminal = with_terminal && !TerminalHungUp;
  TerminalReady = false;
  WaitSeen seen = Wait(timeout_ms, terminal);
  if (seen.ready < 0) return !TerminalHungUp;  // a signal came in (EINTR)
  if (seen.line_input || SerialReadsAtWaitEnd()) ReadLineInWait();
  if (seen.woken) WakeDrain();
  TerminalReady = seen.terminal_input;
  if (seen.terminal_gone) TerminalHungUp = true;
  // The wait has just looked at the terminal: a read in this millisecond would find nothing.
  if (terminal && !TerminalReady) InputNothingWaiting();
  return !TerminalHungUp;
}

void PcIdle(uint32_t max_ms) {
  SystemCheckTerminate();
  TickDispatch();
  bool screen = TermActive();
  uint32_t timeout = std::clamp<uint32_t>(max_ms, 1, INT_MAX);
  if (screen) {
    ScreenEnsureRoom();
    bool arrived = InputPumpIfStale();
    uint32_t paint_due = ScreenRenderIfDue();
    if (arrived) return;  // input came in since the last pass: no waiting
    if (paint_due > 0) timeout = std::min(timeout, paint_due);
  }
  uint32_t partial_left = 0;
  if (screen && InputPartialPending(&partial_left))
    timeout = std::clamp<uint32_t>(partial_left, 1, timeout);
  if (!WaitForInput(static_cast<int>(timeout), screen)) SystemTerminalLost();
  // The terminal is read when it has something, or when a key's sequence may have timed out.
  if (screen && (TerminalReady || InputPartialPending(&partial_left))) InputPump(false);
  TickDispatch();
  SystemCheckTerminate();
}
