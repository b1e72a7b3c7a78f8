#pragma once
// A scripted PK-232 on the headless serial line for the terminal tests. Every frame the program
// sends is recorded (control byte and body, escapes kept). Commands are answered at once with
// their mnemonic and a reply text (status 0 unless a test sets one); polls are answered with the
// frames queued for them, or "GG" when none is; typed data is acknowledged with "XX" at the next
// poll, as the controller does. The default replies describe an idle controller: channel
// disconnected, radio modes receiving, Morse at 20 words per minute, nothing heard.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/macros.h"
#include "config/settings.h"
#include "device/capture.h"
#include "device/incoming.h"
#include "device/params.h"
#include "link/frames.h"
#include "link/serial.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "terminal/commands.h"
#include "terminal/screen.h"
#include "terminal/status.h"
#include "tests/support/frame_reader.h"
#include "tests/support/program_state.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/mouse.h"
#include "ui/window.h"

struct SentFrame {
  uint8_t control;
  std::string body;
};

class TerminalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SendPacketChar = 0x0D;
    IncomingFrameHandler = HandleIncomingFrame;
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) { Take(bytes, count); };
    peer.on_tick = [this](uint32_t now_ms) {
      if (on_tick) on_tick(now_ms);
    };
    HeadlessSetPeer(peer);
    OpenTestPort();
  }

  void TearDown() override {
    UploadClose();
    CaptureClose();
    WinCloseAll();
    PortClose();
    HeadlessSetPeer(HeadlessPeer{});
    StatusWindow = nullptr;
    TransmitWindow = nullptr;
    DividerWindow = nullptr;
    ReceiveWindow = nullptr;
  }

  // --- The controller's side.

  // A frame from the controller: SOH, control byte, data, ETB; an SOH, DLE or ETB in the data goes
  // behind a DLE, as the controller sends it (a status byte 1 is an SOH).
  static void SendFrame(uint8_t control, const std::string& data) {
    std::string wire = std::string("\x01", 1) + static_cast<char>(control);
    for (char c : data) {
      if (c == '\x01' || c == '\x10' || c == '\x17') wire += '\x10';
      wire += c;
    }
    HeadlessPeerSend(wire + "\x17");
  }

  // Reply text after the mnemonic, by mnemonic (command frames and channel frames alike).
  std::map<std::string, std::string> replies;
  // Error codes to answer by mnemonic, as the status byte of the reply.
  std::map<std::string, int> errors;
  // Frames given out one per poll before the "GG" answers.
  std::deque<SentFrame> for_polls;
  // Runs for each command before it is answered (to look at the screen, say).
  std::function<void(const SentFrame& frame)> on_command;
  // Runs at every millisecond of the program's clock (to send a frame at a given time, say).
  std::function<void(uint32_t now_ms)> on_tick;
  // Every frame the program sent, polls included.
  std::vector<SentFrame> frames;

  // Command bodies (control bytes 0x40 to 0x4F), polls left out.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const SentFrame& f : frames) {
      if (f.control >= 0x40 && f.control <= 0x4F && f.body != "GG") out.push_back(f.body);
    }
    return out;
  }
  // Command frames of one control byte.
  std::vector<std::string> CommandsOn(uint8_t control) const {
    std::vector<std::string> out;
    for (const SentFrame& f : frames) {
      if (f.control == control && f.body != "GG") out.push_back(f.body);
    }
    return out;
  }
  // Typed data frames (control bytes 0x20 to 0x29), as sent.
  std::vector<SentFrame> DataFrames() const {
    std::vector<SentFrame> out;
    for (const SentFrame& f : frames) {
      if (f.control >= 0x20 && f.control <= 0x29) out.push_back(f);
    }
    return out;
  }
  std::vector<std::string> DataBodies() const {
    std::vector<std::string> out;
    for (const SentFrame& f : DataFrames()) out.push_back(f.body);
    return out;
  }
  int Count(const std::string& body) const {
    int n = 0;
    for (const SentFrame& f : frames) n += f.body == body;
    return n;
  }

  // --- The screen.

  // Characters of a screen row from col, len cells.
  static std::string Cells(int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len && c < VideoColumns; ++c) {
      text += static_cast<char>(VideoPage().cells[row][c].ch);
    }
    return text;
  }
  // A field of the status box at its interior (row, col).
  static std::string Status(int row, int col, int len) {
    return Cells(ScreenRows - 3 + row, col + 1, len);
  }
  static std::string Divider() { return Cells(RxRows, 0, 80); }
  // A row of the transmit or receive window, trailing blanks removed.
  static std::string Trimmed(int row) {
    std::string text = Cells(row, 0, 80);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Keys for the script: text, an extended key, Esc.
  static void Keys(const std::string& text) { HeadlessPushKeys(text); }
  static void Scan(uint8_t scan) { HeadlessPushScan(scan); }
  static void Esc() { HeadlessPushKey(KeyEvent{KeyEsc, 0x01}); }

  // Runs action once the program has acted on the keys pushed before it, exchanges with the
  // controller included: after 2 s of the program's clock. (An action alone runs as soon as the
  // program polls the mouse or waits after taking the last key, which can be before it acted.)
  static void AfterKeys(std::function<void()> action) {
    HeadlessPushDelay(2000);
    HeadlessPushAction(std::move(action));
  }

  // Runs the terminal screen of a mode with the script pushed so far.
  static void RunScreen(int mode) {
    CurrentMode = mode;
    TerminalScreen();
  }

  // A status box and transmit window where the screen puts them, for running the status refresh
  // and the commands on their own.
  void OpenStatusBox() {
    TransmitWindow = WinOpen(RxRows + 1, 0, TxRows, 80, 0, Colour(SlotTxText), Colour(SlotTxText));
    StatusWindow =
        WinOpen(ScreenRows - 3, 1, 2, 78, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  }

  // Calendar time from a local date and time (TZ is UTC in these tests).
  static std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }

 private:
  void Take(const uint8_t* bytes, size_t count) {
    reader.Feed(bytes, count, [this](uint8_t control, const std::string& body) {
      Answer(SentFrame{control, body});
    });
  }

  std::string DefaultReply(const std::string& mnemonic) const {
    if (mnemonic == "CO") return std::string("\x30\x31\x30\x30\x30", 5);  // disconnected
    if (mnemonic == "OP") {
      switch (CurrentMode) {
        case ModeAmtor:
          return "AM0R";
        case ModeBaudot:
          return "BAR";
        case ModeAscii:
          return "ASR";
        case ModeMorse:
          return "MOR20";
        default:
          return "PA";
      }
    }
    return std::string(1, '\0');
  }

  void Answer(const SentFrame& frame) {
    frames.push_back(frame);
    if (frame.control >= 0x20 && frame.control <= 0x29) {
      for_polls.push_back(SentFrame{0x5F, std::string("XX\0", 3)});
      return;
    }
    if (frame.control < 0x40 || frame.control > 0x4F) return;
    if (frame.body == "GG") {
      if (for_polls.empty()) {
        SendFrame(0x4F, std::string("GG\0", 3));
      } else {
        SentFrame next = for_polls.front();
        for_polls.pop_front();
        SendFrame(next.control, next.body);
      }
      return;
    }
    if (on_command) on_command(frame);
    const std::string mnemonic = frame.body.substr(0, 2);
    const auto error = errors.find(mnemonic);
    std::string data;
    if (error != errors.end()) {
      data = std::string(1, static_cast<char>(error->second));
    } else {
      const auto reply = replies.find(mnemonic);
      data = reply != replies.end() ? reply->second : DefaultReply(mnemonic);
    }
    SendFrame(frame.control, mnemonic + data);
  }

  FrameReader reader;
};
