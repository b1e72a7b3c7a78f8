// The network device when its server misbehaves: a server that stops reading while it floods
// telnet option requests, and one that drops the connection, are a device that went away; a
// reopen connects again and the bytes flow once more. What waits for the server stays bounded.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/serial.h"

namespace {

std::mutex GotLock;
std::string Got;

void Store(uint8_t byte, bool /*line_error*/) {
  std::lock_guard<std::mutex> hold(GotLock);
  Got.push_back(static_cast<char>(byte));
}

int NothingToSend() {
  return -1;
}

// The resident memory high-water mark of this process, in kB.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A server on a loopback port of its own; serve runs for each connection on a thread.
struct Server {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;

  template <typename Serve>
  explicit Server(Serve serve) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;  // a small window: a peer that does not read is found out soon
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    listen(listener, 4);
    thread = std::thread([this, serve] {
      for (int n = 0; !stop.load(); ++n) {
        int conn = accept(listener, nullptr, nullptr);
        if (conn < 0) return;
        serve(conn, n, stop);
        close(conn);
      }
    });
  }
  ~Server() {
    stop.store(true);
    shutdown(listener, SHUT_RDWR);
    close(listener);
    thread.join();
  }
  std::string Device() const { return "tcp:127.0.0.1:" + std::to_string(port); }
};

bool WaitLost(uint32_t ms) {
  uint32_t start = PcMillis();
  while (!PcSerialLost() && PcMillis() - start < ms) PcIdle(50);
  return PcSerialLost();
}

SerialHooks Hooks() {
  SerialHooks hooks;
  hooks.rx_byte = Store;
  hooks.tx_next = NothingToSend;
  return hooks;
}

TEST(NetLost, ServerThatFloodsAndNeverReadsIsALostDeviceWithBoundedMemory) {
  // Option requests, each of which wants an answer, sent as fast as the socket takes them.
  Server server([](int conn, int, std::atomic<bool>& stop) {
    std::string requests;
    for (int option = 0; option < 256; ++option) {
      requests += static_cast<char>(255);
      requests += static_cast<char>(option % 2 ? 253 : 251);
      requests += static_cast<char>(option);
    }
    while (!stop.load() && send(conn, requests.data(), requests.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  const long before = PeakKb();
  char error[300];
  ASSERT_EQ(PcSerialOpen(server.Device().c_str(), 9600, Hooks(), error, sizeof error), 0) << error;
  EXPECT_TRUE(WaitLost(5000));
  EXPECT_FALSE(PcSerialIsOpen());
  EXPECT_LT(PeakKb() - before, 16 * 1024) << "kB grown while the server flooded";
  PcSerialClose();
  EXPECT_FALSE(PcSerialLost());
}

TEST(NetLost, DroppedConnectionIsReportedAndAReopenConnectsAgain) {
  // The first connection says one thing and closes; the second says another and stays.
  Server server([](int conn, int n, std::atomic<bool>& stop) {
    const std::string text = n == 0 ? "first" : "second";
    send(conn, text.data(), text.size(), MSG_NOSIGNAL);
    if (n == 0) return;
    char buffer[256];
    while (!stop.load() && recv(conn, buffer, sizeof buffer, MSG_DONTWAIT) != 0) usleep(20000);
  });
  {
    std::lock_guard<std::mutex> hold(GotLock);
    Got.clear();
  }
  char error[300];
  ASSERT_EQ(PcSerialOpen(server.Device().c_str(), 9600, Hooks(), error, sizeof error), 0) << error;
  ASSERT_TRUE(WaitLost(5000));  // reported, not made again behind the program's back
  ASSERT_EQ(PcSerialReopen(error, sizeof error), 0) << error;
  EXPECT_FALSE(PcSerialLost());
  EXPECT_TRUE(PcSerialIsOpen());
  uint32_t start = PcMillis();
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(GotLock);
      if (Got.find("second") != std::string::npos || PcMillis() - start > 3000) break;
    }
    PcIdle(20);
  }
  {
    std::lock_guard<std::mutex> hold(GotLock);
    EXPECT_EQ(Got, "firstsecond");
  }
  PcSerialClose();
}

TEST(NetLost, ReopenOfAServerThatIsGoneFailsAndTheLossStands) {
  int port = 0;
  {
    Server server([](int, int, std::atomic<bool>& stop) {
      while (!stop.load()) usleep(10000);
    });
    port = server.port;
    char error[300];
    std::string device = server.Device();
    ASSERT_EQ(PcSerialOpen(device.c_str(), 9600, Hooks(), error, sizeof error), 0) << error;
  }  // the server goes, for good
  ASSERT_TRUE(WaitLost(5000));
  char error[300];
  EXPECT_NE(PcSerialReopen(error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("tcp:127.0.0.1:" + std::to_string(port)), std::string::npos)
      << error;
  EXPECT_TRUE(PcSerialLost());
  PcSerialClose();
}

}  // namespace
