#pragma once
// The wake-up pipes of the service threads and of the program's own wait: one byte written wakes
// whoever polls the reading end, which then drains it.

#include <unistd.h>

// Writes one wake byte to fd (nothing when fd < 0). A full pipe already holds a wake, so a
// failed write needs nothing more. Async-signal-safe.
inline void PipeWake(int fd) {
  if (fd < 0) return;
  const char byte = 1;
  ssize_t written = write(fd, &byte, 1);
  (void)written;
}

// Reads every wake byte waiting in the non-blocking pipe end fd: a read that does not fill the
// buffer has emptied it.
inline void PipeDrain(int fd) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
}
