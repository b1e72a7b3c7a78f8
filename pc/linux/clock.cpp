// The clock and waiting on the real system: a steady millisecond clock from program start, and
// PcIdle, which paints the page and then sleeps in poll() until the terminal has input, another
// thread (the serial reader) calls PcWake, or the time is up.

#include "pc/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/linux/tick.h"
#include "pc/linux/wake.h"

static const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

namespace {

struct WakePipe {
  int fds[2] = {-1, -1};
  WakePipe() {
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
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

uint32_t PcMillis() {
  auto passed = std::chrono::steady_clock::now() - Start;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(passed).count());
}

int WakeReadFd() {
  return Wake().fds[0];
}

void WakeDrain() {
  char bytes[64];
  while (read(Wake().fds[0], bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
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

bool WaitForInput(int timeout_ms, bool with_terminal) {
  pollfd fds[2] = {{Wake().fds[0], POLLIN, 0}, {TermInputFd(), POLLIN, 0}};
  bool terminal = with_terminal && !TerminalHungUp;
  TerminalReady = false;
  int ready = poll(fds, terminal ? 2 : 1, timeout_ms);
  if (ready < 0) return !TerminalHungUp;  // a signal came in (EINTR)
  if (fds[0].revents != 0) WakeDrain();
  TerminalReady = terminal && fds[1].revents != 0;
  if (terminal && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) TerminalHungUp = true;
  // The poll has just looked at the terminal: a read in this millisecond would find nothing.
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

std::time_t PcTimeNow() {
  return std::time(nullptr);
}
