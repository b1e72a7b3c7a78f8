#pragma once
// The tick poller: while the operator is in an outside program or the file viewer, started from a
// terminal screen, the controller keeps being polled. On every tick the handler counts; at the
// threshold it queues the general poll "GG" and starts counting again, so with the threshold 20
// the poll goes out every 21st tick, about every 1.15 seconds. The answers collect in the receive
// ring until the terminal runs again. The handler runs on the program's own thread (pc/tick.h)
// and never puts its frame between the bytes of another.

constexpr int TickPollThreshold = 20;

struct TickPollInfo {
  int threshold = TickPollThreshold;
  int count = 0;  // carries over from one use to the next
  int busy = 1;   // while 1 the handler does nothing
};
extern TickPollInfo TickPoll;

void TickPollInstall(int threshold);
void TickPollRemove();
// The handler, once per tick.
void TickPollTick();
// Not installed, busy, count 0.
void TickPollReset();
