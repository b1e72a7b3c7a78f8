#pragma once
// Fixture for the terminal against the simulated PK-232: the program's state as at start, the
// controller in host mode on COM1 and MYCALL set to W9TST; the capture, the windows, the port and
// the controller are closed at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "device/capture.h"
#include "link/frames.h"
#include "link/serial.h"
#include "tests/support/capture_file.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "ui/window.h"

class SimStationFixture : public ::testing::Test {
 protected:
  // idle_limit_ms bounds the headless run; frame_handler, when given, takes the incoming frames
  // from before the first command on.
  explicit SimStationFixture(uint32_t idle_limit_ms = 120000,
                             void (*frame_handler)(Frame& frame) = nullptr)
      : idle_limit_ms_(idle_limit_ms), frame_handler_(frame_handler) {}

  void SetUp() override {
    ResetProgramState(idle_limit_ms_);
    line = std::make_unique<SimLine>(SimHostMode);
    OpenTestPort();
    if (frame_handler_) IncomingFrameHandler = frame_handler_;
    ASSERT_EQ(SendCommandText("MLW9TST"), 0);
  }
  void TearDown() override {
    CaptureClose();
    WinCloseAll();
    PortClose();
    line.reset();
  }

  std::unique_ptr<SimLine> line;

 private:
  uint32_t idle_limit_ms_;
  void (*frame_handler_)(Frame& frame);
};
