#pragma once
// A scripted controller on the headless serial line for the device tests: every command frame the
// program sends is recorded (its body: mnemonic and argument, escapes kept) and answered at once
// with SOH 0x4F, the mnemonic and a status byte, 0 unless a test asks for an error code. Frames
// of received text are put on the line with Send.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/settings.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "tests/support/frame_reader.h"
#include "tests/support/program_state.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/window.h"

class ControllerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) { Take(bytes, count); };
    HeadlessSetPeer(peer);
    OpenTestPort();
  }

  void TearDown() override {
    WinCloseAll();
    PortClose();
    HeadlessSetPeer(HeadlessPeer{});
  }

  // Bytes from the controller, as on the line.
  static void Send(const std::string& bytes) { HeadlessPeerSend(bytes); }
  // A frame from the controller: SOH, control byte, data, ETB.
  static void SendFrame(uint8_t control, const std::string& data) {
    Send(std::string("\x01", 1) + static_cast<char>(control) + data + "\x17");
  }

  // Command bodies received so far (mnemonic and argument, without SOH, control byte and ETB).
  std::vector<std::string> commands;
  // Error codes to answer by mnemonic.
  std::map<std::string, int> errors;
  // Runs for each command before it is answered (to look at the screen, say).
  std::function<void(const std::string& body)> on_command;

 private:
  void Take(const uint8_t* bytes, size_t count) {
    reader.Feed(bytes, count,
                [this](uint8_t control, const std::string& body) { Answer(control, body); });
  }

  void Answer(uint8_t frame_control, const std::string& frame_body) {
    if (frame_control != 0x4F && (frame_control < 0x40 || frame_control > 0x49)) return;
    if (frame_body == "GG") {
      Send(std::string("\x01\x4FGG\x00\x17", 6));
      return;
    }
    commands.push_back(frame_body);
    if (on_command) on_command(frame_body);
    const std::string mnemonic = frame_body.substr(0, 2);
    const auto found = errors.find(mnemonic);
    const char status = static_cast<char>(found == errors.end() ? 0 : found->second);
    Send(std::string("\x01", 1) + static_cast<char>(frame_control) + mnemonic + status + "\x17");
  }

  FrameReader reader;
};
