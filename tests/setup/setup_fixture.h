#pragma once
// The setup screens' tests: the simulated PK-232 in host mode on the headless line, every frame
// the program sends recorded, keys and clicks scripted, the page read back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "sim/sim.h"
#include "tests/support/frame_reader.h"
#include "tests/support/program_state.h"
#include "tests/support/sim_line.h"
#include "ui/keys.h"
#include "ui/window.h"

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    line = std::make_unique<SimLine>(SimHostMode);
    OpenTestPort();
    // Record the frames on their way to the controller.
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      raw.append(reinterpret_cast<const char*>(bytes), count);
      reader.Feed(bytes, count, [this](uint8_t control, const std::string& body) {
        if (body != "GG") bodies.push_back(body);
        (void)control;
      });
      SimReceive(line->sim, bytes, count, SimLine::PcMillisForTests());
    };
    peer.on_tick = [this](uint32_t now_ms) { SimTick(line->sim, now_ms); };
    HeadlessSetPeer(peer);
  }
  void TearDown() override {
    WinCloseAll();
    PortClose();
    line.reset();
  }

  // A fresh program and controller, for the next case of a table.
  void Fresh() {
    TearDown();
    bodies.clear();
    raw.clear();
    reader = FrameReader{};
    SetUp();
  }

  // The controller's value of a parameter.
  std::string Sim(const char* mnemonic) const { return SimParamValue(line->sim, mnemonic); }
  // The next reply to mnemonic carries code instead.
  void Refuse(const char* mnemonic, uint8_t code) { SimForceError(line->sim, mnemonic, code); }

  // Command bodies sent with the mnemonic given (all when empty).
  std::vector<std::string> Sent(const std::string& mnemonic = "") const {
    std::vector<std::string> out;
    for (const std::string& b : bodies) {
      if (mnemonic.empty() || b.compare(0, mnemonic.size(), mnemonic) == 0) out.push_back(b);
    }
    return out;
  }

  // --- The script.
  static void Keys(const std::string& text) { HeadlessPushKeys(text); }
  static void Scan(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) HeadlessPushScan(scan);
  }
  static void Esc(int times = 1) {
    for (int i = 0; i < times; ++i) HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  }
  static void Key(uint8_t ascii, uint8_t scan = 0) { HeadlessPushKey(KeyEvent{ascii, scan}); }
  // Runs action once the program has acted on everything pushed before it.
  static void Then(std::function<void()> action) {
    HeadlessPushDelay(2000);
    HeadlessPushAction(std::move(action));
  }

  // --- The page.
  static std::string Cells(int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len && c < VideoColumns; ++c) {
      text += static_cast<char>(VideoPage().cells[row][c].ch);
    }
    return text;
  }
  static std::string Row(int row) { return Cells(row, 0, VideoColumns); }
  // A row of fields as a grid screen draws them: each name, its value nine columns on, the next
  // field step columns after the last.
  static std::string Fields(const std::vector<std::pair<std::string, std::string>>& fields,
                            int step) {
    std::string text;
    for (const auto& [name, value] : fields) {
      std::string field = name;
      if (field.size() < 9) field.resize(9, ' ');
      field += value;
      field.resize(static_cast<size_t>(step), ' ');
      text += field;
    }
    return text;
  }
  // Where the hardware cursor is, as (row, col) on the screen.
  static std::pair<int, int> Cursor() { return {VideoPage().cursor_row, VideoPage().cursor_col}; }
  // True when some row of the page holds text.
  static bool Shows(const std::string& text) {
    for (int r = 0; r < VideoPage().rows; ++r) {
      if (Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<SimLine> line;
  FrameReader reader;
  std::vector<std::string> bodies;  // every frame's body but the polls, in order
  std::string raw;                  // every byte sent
};
