#pragma once
// Runs a piece of a test in a child process that has a pseudo-terminal of its own, as the program
// has its terminal, and reads everything the child writes to it.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

// Everything the child writes on master until it ends, and its wait status. A child that writes
// nothing for 20 s, or that closes its side and does not end within 20 s, is killed first, so
// the test sees a child ended by SIGKILL instead of waiting on it for ever.
inline std::string ReadChildOutput(int master, pid_t child, int* status) {
  constexpr int QuietLimitMs = 20000;
  std::string bytes;
  char buffer[65536];
  bool hung = false;
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    int ready = poll(&fd, 1, QuietLimitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) hung = true;
    if (ready <= 0) break;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    bytes.append(buffer, static_cast<size_t>(got));
  }
  if (!hung) {
    for (int waited_ms = 0;; waited_ms += 10) {
      pid_t done = waitpid(child, status, WNOHANG);
      if (done == child) return bytes;
      if (done < 0) {
        if (errno == EINTR) continue;
        return bytes;  // not a child to wait for
      }
      if (waited_ms >= QuietLimitMs) break;
      usleep(10000);
    }
  }
  kill(child, SIGKILL);
  while (waitpid(child, status, 0) < 0 && errno == EINTR) {
  }
  return bytes;
}

// Runs child_fn in a child process on a new pseudo-terminal of rows by cols; the child ends with
// child_fn's own _exit, or with status 0 should child_fn return. Gives what the child wrote in
// *bytes and its wait status in *status; false when no child could be started.
inline bool RunInPty(int rows, int cols, const std::function<void()>& child_fn, std::string* bytes,
                     int* status) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return false;
  if (child == 0) {
    child_fn();
    _exit(0);
  }
  *bytes = ReadChildOutput(master, child, status);
  close(master);
  return true;
}
