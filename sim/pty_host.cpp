// A simulated controller served on a pseudo-terminal in this process, for `vorlane --sim`: the
// pty's service thread feeds it and ticks it; nothing else touches it while it runs.

#include "sim/sim.h"

#include <mutex>

#include "pc/clock.h"
#include "pc/pty.h"

static Sim* PtySim = nullptr;
static std::mutex PtySimLock;

static void OnBytes(const uint8_t* bytes, size_t count, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(PtySimLock);
  if (PtySim != nullptr) SimReceive(PtySim, bytes, count, PcMillis());
}

static void OnTick(uint32_t now_ms, void* ctx) {
  (void)ctx;
  std::lock_guard<std::mutex> hold(PtySimLock);
  if (PtySim != nullptr) SimTick(PtySim, now_ms);
}

int SimStartOnPty(SimStart start, int pace_bytes_per_s, char* path, size_t path_len) {
  {
    std::lock_guard<std::mutex> hold(PtySimLock);
    if (PtySim != nullptr) return -1;
    SimOptions options;
    options.start = start;
    options.send = [](const uint8_t* bytes, size_t count) { PcPtySend(bytes, count); };
    PtySim = SimCreate(options);
  }
  PtyPeer peer;
  peer.on_bytes = OnBytes;
  peer.on_tick = OnTick;
  if (PcPtyStart(peer, path, path_len, pace_bytes_per_s) != 0) {
    std::lock_guard<std::mutex> hold(PtySimLock);
    SimDestroy(PtySim);
    PtySim = nullptr;
    return -1;
  }
  return 0;
}

void SimStopPty() {
  PcPtyStop();
  std::lock_guard<std::mutex> hold(PtySimLock);
  if (PtySim != nullptr) SimDestroy(PtySim);
  PtySim = nullptr;
}
