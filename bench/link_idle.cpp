// How much CPU the program burns while it waits with the controller in host mode: a simulated
// PK-232 on a pseudo-terminal, opened like a real port, polled every 300 ms as the terminal
// screens do, and every frame taken in. The same loop is run twice: once waiting the program's
// way (PcIdle until the next poll is due or a frame comes), once spinning on the clock and
// FrameCount, as a busy-polling loop would. Prints CPU seconds per wall second of both and their
// ratio.
//
//   bench_link_idle [seconds per run, default 10]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "sim/sim.h"

namespace {

constexpr uint32_t PollIntervalMs = 300;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
  double cpu_per_wall = 0;
  int polls = 0;
  int frames = 0;
};

// Polls the controller for seconds; spin selects the busy loop.
Run IdleLoop(int seconds, bool spin) {
  Run run;
  double cpu_start = CpuSeconds();
  auto wall_start = std::chrono::steady_clock::now();
  uint32_t start = PcMillis();
  uint32_t next_poll = start;
  while (PcMillis() - start < static_cast<uint32_t>(seconds) * 1000) {
    if (FrameCount.load() != 0) {
      ReceiveHostFrame();
      if (RxFrame.control != 0) ++run.frames;
      continue;
    }
    int32_t due = static_cast<int32_t>(next_poll - PcMillis());
    if (due <= 0) {
      SendPoll();
      ++run.polls;
      next_poll += PollIntervalMs;
      continue;
    }
    if (!spin) PcIdle(static_cast<uint32_t>(due));
  }
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  run.cpu_per_wall = (CpuSeconds() - cpu_start) / wall;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  if (seconds <= 0) seconds = 10;
  char path[256];
  if (SimStartOnPty(SimHostMode, 0, path, sizeof path) != 0) {
    std::fprintf(stderr, "bench_link_idle: cannot start the simulated controller\n");
    return 1;
  }
  std::snprintf(SerialDeviceOverride, sizeof SerialDeviceOverride, "%s", path);
  PortOpen(ProgramConfig.port_base);
  PortConfigure(115200 / ProgramConfig.baud_rate);
  const uint8_t host_polling[] = {SOH, 'O', 'H', 'P', 'Y', ETB};
  if (SendCommand(host_polling) != 0) {
    std::fprintf(stderr, "bench_link_idle: the controller refused host polling\n");
  }

  Run idle = IdleLoop(seconds, false);
  Run busy = IdleLoop(seconds, true);
  PortClose();
  SimStopPty();

  std::printf("controller on %s, polled every %u ms, %d s per run\n", path, PollIntervalMs,
              seconds);
  std::printf("waiting with PcIdle: %.4f CPU s per wall s (%d polls, %d frames)\n",
              idle.cpu_per_wall, idle.polls, idle.frames);
  std::printf("spinning:            %.4f CPU s per wall s (%d polls, %d frames)\n",
              busy.cpu_per_wall, busy.polls, busy.frames);
  if (idle.cpu_per_wall > 0) {
    std::printf("spinning costs %.0f times the CPU of waiting\n",
                busy.cpu_per_wall / idle.cpu_per_wall);
  }
  return 0;
}
