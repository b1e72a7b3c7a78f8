#pragma once
// What the tests of the program's files share: the program's state as at start, in an empty
// current directory of its own, and ways to look at the frames the program sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/frame_reader.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "tests/support/temp_dir.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SerialDeviceOverride[0] = '\0';
  }
  void TearDown() override { WinCloseAll(); }
  TempDir dir;
};

// The same with the simulated controller in host mode on COM1, what it got so far forgotten.
class FilesWithSimTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    line = std::make_unique<SimLine>(SimHostMode);
    OpenTestPort();
    line->received.clear();
  }
  void TearDown() override {
    FilesTest::TearDown();
    PortClose();
    line.reset();
  }
  std::unique_ptr<SimLine> line;
};

// The bodies of the command frames ("O" control byte) in bytes, in order.
inline std::vector<std::string> CommandBodies(const std::string& bytes) {
  std::vector<std::string> bodies;
  FrameReader reader;
  reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
              [&](uint8_t control, const std::string& body) {
                if (control == 'O') bodies.push_back(body);
              });
  return bodies;
}

inline bool Contains(const std::vector<std::string>& bodies, const std::string& body) {
  for (const std::string& b : bodies)
    if (b == body) return true;
  return false;
}
