// The serial line on a pseudo-terminal: who reads it. While the program waits and the receiver
// takes bytes as they come, the waiting thread reads them itself; while it is busy, or while the
// receiver lets bytes gather, the line's own thread does. Either way every byte arrives once and
// in order, and a line that goes away ends the wait and is reported.

#include <fcntl.h>
#include <pty.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/serial.h"

namespace {

constexpr uint8_t FrameEnd = 0x17;

// What the receive hook was given, and on which thread.
struct Received {
  std::mutex lock;
  std::string bytes;
  std::vector<pid_t> readers;  // the thread of each byte
  std::atomic<int> gather_ms{0};
  std::atomic<bool> held{false};
};
Received Got;

pid_t ThreadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

void Store(uint8_t byte, bool /*line_error*/) {
  {
    std::lock_guard<std::mutex> hold(Got.lock);
    Got.bytes.push_back(static_cast<char>(byte));
    Got.readers.push_back(ThreadId());
  }
  if (byte == FrameEnd) PcWake();  // a frame is complete: the program looks
}

int NothingToSend() {
  return -1;
}

SerialPace Pace() {
  if (Got.held.load()) return {160, true};
  return {Got.gather_ms.load(), false};
}

// The state letter of thread tid (R running, S sleeping, ...).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> hold(Got.lock);
      Got.bytes.clear();
      Got.readers.clear();
    }
    Got.gather_ms = 0;
    Got.held = false;
    char name[64];
    ASSERT_EQ(openpty(&controller_, &device_, name, nullptr, nullptr), 0);
    SerialHooks hooks;
    hooks.rx_byte = Store;
    hooks.tx_next = NothingToSend;
    hooks.rx_pace = Pace;
    char error[300];
    ASSERT_EQ(PcSerialOpen(name, 9600, hooks, error, sizeof error), 0) << error;
    PcIdle(1);  // a wake left over from elsewhere is used up
  }

  void TearDown() override {
    PcSerialClose();
    if (controller_ >= 0) close(controller_);
    if (device_ >= 0) close(device_);
  }

  // Writes text to the line from another thread once this thread sleeps (in its wait).
  std::thread SendWhileWaiting(std::string text) {
    const pid_t waiter = ThreadId();
    return std::thread([this, waiter, text] {
      for (int i = 0; i < 5000 && ThreadState(waiter) != 'S'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_EQ(write(controller_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    });
  }

  // Waits until count bytes have come (at most 5 s).
  void WaitForBytes(size_t count) {
    uint32_t start = PcMillis();
    while (Bytes().size() < count && PcMillis() - start < 5000) PcIdle(100);
  }

  std::string Bytes() {
    std::lock_guard<std::mutex> hold(Got.lock);
    return Got.bytes;
  }

  // How many bytes the thread tid took.
  size_t TakenBy(pid_t tid) {
    std::lock_guard<std::mutex> hold(Got.lock);
    size_t count = 0;
    for (pid_t reader : Got.readers) count += reader == tid ? 1 : 0;
    return count;
  }

  int controller_ = -1;  // the controller's end of the line
  int device_ = -1;      // kept open, as the simulated controller keeps its device
};

TEST_F(SerialLineTest, WaitingProgramReadsAReplyItselfAndItsEndEndsTheWait) {
  const std::string reply = "\x01@CO01000\x17";
  std::thread controller = SendWhileWaiting(reply);
  uint32_t start = PcMillis();
  PcIdle(5000);
  EXPECT_LT(PcMillis() - start, 2000u) << "the frame end ended the wait";
  controller.join();
  WaitForBytes(reply.size());
  EXPECT_EQ(Bytes(), reply);
  EXPECT_EQ(TakenBy(ThreadId()), reply.size()) << "the waiting thread took every byte";

  // The next wait is not ended by a wake left behind by that read.
  start = PcMillis();
  PcIdle(60);
  EXPECT_GE(PcMillis() - start, 50u);
}

TEST_F(SerialLineTest, BusyProgramOrAGatheringReceiverLeavesTheLineToItsThread) {
  // Busy: the bytes come while nobody waits; the line's thread takes them and the next wait ends
  // at once.
  ASSERT_EQ(write(controller_, "ab\x17", 3), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Bytes(), "ab\x17");
  EXPECT_EQ(TakenBy(ThreadId()), 0u);
  uint32_t start = PcMillis();
  PcIdle(5000);
  EXPECT_LT(PcMillis() - start, 2000u) << "the frame read meanwhile ends the next wait";

  // Gathering: the receiver is in the middle of a frame; the wait leaves the line alone.
  Got.gather_ms = 20;
  std::thread controller = SendWhileWaiting("cd\x17");
  start = PcMillis();
  PcIdle(5000);
  EXPECT_LT(PcMillis() - start, 2000u);
  controller.join();
  WaitForBytes(6);
  EXPECT_EQ(Bytes(),
            "ab\x17"
            "cd\x17");
  EXPECT_EQ(TakenBy(ThreadId()), 0u) << "the line's thread read the gathered bytes";
}

TEST_F(SerialLineTest, WhileWakesAreHeldTheWaitsReadTheLineAsTheyEnd) {
  // Held: bytes end no wait; the line's thread, after a read, leaves the next ones to the waits,
  // which take them as they end. The thread may still be first in a round on a busy machine.
  Got.held = true;
  std::string sent;
  bool taken_by_wait = false;
  for (int round = 0; round < 3 && !taken_by_wait; ++round) {
    const std::string first = "ab" + std::to_string(round);
    ASSERT_EQ(write(controller_, first.data(), first.size()), 3);
    sent += first;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the line's thread reads it
    const size_t before = TakenBy(ThreadId());
    const std::string next = "cd" + std::to_string(round);
    std::thread controller = SendWhileWaiting(next);
    sent += next;
    uint32_t start = PcMillis();
    PcIdle(50);
    EXPECT_GE(PcMillis() - start, 40u) << "held: the bytes did not end the wait";
    controller.join();
    taken_by_wait = TakenBy(ThreadId()) == before + next.size();
  }
  EXPECT_TRUE(taken_by_wait) << "the wait took what came while it waited";
  Got.held = false;
  WaitForBytes(sent.size());
  EXPECT_EQ(Bytes(), sent);
}

TEST_F(SerialLineTest, EveryByteArrivesOnceAndInOrderWhoeverReads) {
  // Chunks written while the program waits, sleeps and is busy in turn: no byte is lost or
  // doubled between the two readers.
  std::string sent;
  std::thread controller([this, &sent] {
    for (int chunk = 0; chunk < 300; ++chunk) {
      std::string text;
      for (int i = 0; i < 1 + chunk % 7; ++i)
        text.push_back(static_cast<char>('a' + (chunk + i) % 26));
      if (chunk % 5 == 4) text.push_back(static_cast<char>(FrameEnd));
      sent += text;
      ASSERT_EQ(write(controller_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(300 + chunk % 3 * 400));
    }
  });
  for (int pass = 0; pass < 400; ++pass) {
    Got.gather_ms = pass % 3 == 0 ? 2 : 0;
    Got.held = pass % 11 == 5;
    if (pass % 4 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // busy
    } else {
      PcIdle(3);
    }
  }
  controller.join();
  Got.gather_ms = 0;
  Got.held = false;
  WaitForBytes(sent.size());
  EXPECT_EQ(Bytes(), sent);
  EXPECT_GT(TakenBy(ThreadId()), 0u) << "the waits read some of it";
  EXPECT_LT(TakenBy(ThreadId()), sent.size()) << "the line's thread read some of it";
}

TEST_F(SerialLineTest, LineThatGoesAwayDuringAWaitEndsItAndIsReported) {
  const pid_t waiter = ThreadId();
  std::thread unplug([this, waiter] {
    for (int i = 0; i < 5000 && ThreadState(waiter) != 'S'; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(controller_);
    controller_ = -1;
  });
  uint32_t start = PcMillis();
  while (!PcSerialLost() && PcMillis() - start < 5000) PcIdle(5000);
  unplug.join();
  EXPECT_TRUE(PcSerialLost());
  EXPECT_FALSE(PcSerialIsOpen());
  EXPECT_LT(PcMillis() - start, 2000u) << "the wait ended when the line went away";
}

}  // namespace
