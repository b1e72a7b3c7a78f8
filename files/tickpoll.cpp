#include "files/tickpoll.h"

#include "link/frames.h"
#include "pc/tick.h"

TickPollInfo TickPoll;

void TickPollTick() {
  if (TickPoll.busy != 0) return;
  if (TickPoll.count < TickPoll.threshold) {
    ++TickPoll.count;
    return;
  }
  // A frame half in the ring waits for no one: the poll goes with the next tick instead.
  if (TxFrameOpen()) return;
  TickPoll.busy = 1;
  TickPoll.count = 0;
  SendPoll();
  TickPoll.busy = 0;
}

void TickPollInstall(int threshold) {
  TickPoll.threshold = threshold;
  PcTickInstall(TickPollTick);
}

void TickPollRemove() {
  PcTickRemove();
}

void TickPollReset() {
  PcTickRemove();
  TickPoll = TickPollInfo{};
}
