// The dumb terminal against the simulated PK-232: the controller's own command line, capture byte
// for byte as shown, uploads, macros, and host mode back on leaving; and what goes wrong: a capture
// onto a full disk, an upload cut short by ESC.
#include "terminal/dumb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/macros.h"
#include "config/settings.h"
#include "device/capture.h"
#include "link/serial.h"
#include "pc/clock.h"
#include "pc/headless/headless.h"
#include "pc/video.h"
#include "sim/sim.h"
#include "tests/support/program_state.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// The simulated controller in host mode on the line, every byte each way recorded, and a
// scratch directory as the current directory (where PK.LOG and PKMES.1 live).
class DumbTerminalTest : public ::testing::Test {
 protected:
  // The controller is built first, the line is wired to it next and the port is opened last, so
  // whatever opening the port sends already reaches the controller. Each test queues its input
  // after this, and DumbTerminal plays it back.
  void SetUp() override {
    ResetProgramState(120000);
    // Off for most tests; the first one sets it to 1 and then expects the host set-up and the
    // parameter download on leaving.
    ProgramConfig.init_pk232 = 0;
    SimOptions options;
    options.start = SimHostMode;
    options.traffic_speed = 0;
    options.send = [this](const uint8_t* bytes, size_t count) {
      // Recorded before it goes onto the line, so the size of from_controller, read in a queued
      // action, marks a place in the controller's output where a test can cut it.
      from_controller.append(reinterpret_cast<const char*>(bytes), count);
      HeadlessPeerSend(bytes, count);
    };
    sim = SimCreate(options);
    HeadlessPeer peer;
    peer.on_bytes = [this](const uint8_t* bytes, size_t count) {
      to_controller.append(reinterpret_cast<const char*>(bytes), count);
      SimReceive(sim, bytes, count, PcMillis());
    };
    peer.on_tick = [this](uint32_t now_ms) { SimTick(sim, now_ms); };
    peer.on_break = [this](bool on) {
      if (on) SimBreak(sim);
    };
    HeadlessSetPeer(peer);
    OpenTestPort();

    old_dir = fs::current_path();
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/vorlane_dumb_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::current_path(dir);
  }
  void TearDown() override {
    // The capture and upload streams are global state, so a test that stopped halfway could leave
    // one open on a scratch file; both are closed before the directory goes.
    CaptureClose();
    UploadClose();
    WinCloseAll();
    PortClose();
    // The peer's callbacks use sim, so an empty peer takes their place before the controller is
    // destroyed.
    HeadlessSetPeer(HeadlessPeer{});
    SimDestroy(sim);
    // The scratch directory must not be the current one when it is removed. The error_code form of
    // remove_all keeps a failed clean-up from throwing out of TearDown.
    fs::current_path(old_dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A field of the top line.
  static std::string Top(int col, int len) {
    // Blank cells count too: a cleared seven-column label comes back as seven spaces, not as an
    // empty string.
    std::string text;
    for (int c = col; c < col + len; ++c) text += static_cast<char>(VideoPage().cells[0][c].ch);
    return text;
  }
  static bool Shows(const std::string& text) {
    return HeadlessScreenText().find(text) != std::string::npos;
  }
  static void Wait(uint32_t ms = 2000) { HeadlessPushDelay(ms); }
  static void Esc() { HeadlessPushKey(KeyEvent{KeyEsc, 0x01}); }
  // What the program sent between the HO N that opened the screen and the end of the recording.
  std::string TypedToController() const {
    // Two SOH bytes, the control byte O, the body HON and the closing ETB make seven bytes. What
    // follows goes to a controller that has left host mode, so it is plain typed text until host
    // mode comes back.
    const std::string off("\x01\x01OHON\x17", 7);
    const size_t at = to_controller.find(off);
    // Without that frame the result is empty, so a test looking for typed text fails instead of
    // matching earlier traffic.
    return at == std::string::npos ? "" : to_controller.substr(at + off.size());
  }

  Sim* sim = nullptr;
  std::string from_controller;
  std::string to_controller;
  fs::path old_dir;
  std::string dir;
};

// Alt-1 sends MacroTable[0]; Alt-2 stands for a macro that is left empty.
constexpr uint8_t ScanAlt1 = 0x78;
constexpr uint8_t ScanAlt2 = 0x79;

TEST_F(DumbTerminalTest, CommandLineAnsweredAndHostModeBackOnLeaving) {
  ProgramConfig.init_pk232 = 1;
  std::string screen;
  std::string title;
  // Keys, waits and actions are only queued here and take effect in this order inside
  // DumbTerminal. The action has to read the screen before the ESC, because leaving closes the
  // windows.
  HeadlessPushKeys("MYCALL\r");
  Wait();
  HeadlessPushAction([&] {
    screen = HeadlessScreenText();
    title = Top(24, 31);
  });
  Esc();
  DumbTerminal();
  EXPECT_NE(screen.find("cmd:MYCALL"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PK232"), std::string::npos) << screen;
  EXPECT_EQ(title, " Terminal Mode ... ESC to Exit ");
  EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
  const std::string typed = TypedToController();
  const size_t host_on = typed.find("HOST ON\r");
  ASSERT_NE(host_on, std::string::npos);
  EXPECT_EQ(typed.substr(0, 7), "MYCALL\r") << "keys go to the line unchanged";
  // The search starts at HOST ON, so only a set-up frame sent after the return to host mode
  // counts.
  const size_t setup = typed.find("\x01OXWN\x17", host_on);
  EXPECT_NE(setup, std::string::npos) << "the host set-up is sent again";
  // A host command frame holds SOH followed by O, so these pairs are counted from the set-up frame
  // on, that frame included. If it was not found, setup is npos and the count stays 0.
  int commands_after = 0;
  for (size_t at = typed.find("\x01O", setup); at != std::string::npos;
       at = typed.find("\x01O", at + 1)) {
    ++commands_after;
  }
  EXPECT_GT(commands_after, 100) << "the parameters are downloaded again";
  // The one window left is the base window opened by ResetProgramState.
  EXPECT_EQ(WinCount(), 1) << "both windows closed";
}

TEST_F(DumbTerminalTest, CaptureHoldsTheBytesAsShownAndHoldStopsThem) {
  std::string label_open, label_held, label_closed;
  // Offsets into from_controller at the four moments the capture changes state. The waits before
  // them let the controller finish answering, so no byte falls on the wrong side of a mark.
  size_t opened = 0, held = 0, unheld = 0, closed = 0;
  Wait(500);  // the prompt after HO N has come and gone on the screen
  HeadlessPushAction([&] { opened = from_controller.size(); });
  HeadlessPushScan(ScanF1);
  HeadlessPushKeys("\r");  // the offered name PK.LOG
  Wait(500);
  HeadlessPushAction([&] { label_open = Top(10, 7); });
  HeadlessPushKeys("MYCALL\r");
  Wait();
  HeadlessPushScan(ScanAltF1);
  Wait(200);
  HeadlessPushAction([&] {
    label_held = Top(10, 7);
    held = from_controller.size();
  });
  // The controller still answers this command while the capture is held; its output lies between
  // held and unheld and must be missing from the file.
  HeadlessPushKeys("DISPLAY\r");
  Wait();
  HeadlessPushScan(ScanAltF1);
  Wait(200);
  HeadlessPushAction([&] { unheld = from_controller.size(); });
  HeadlessPushKeys("\r");
  Wait();
  HeadlessPushScan(ScanF1);
  Wait(200);
  HeadlessPushAction([&] {
    label_closed = Top(10, 7);
    closed = from_controller.size();
  });
  // Typed after the capture is closed: its answer lies past the closed mark, so the exact
  // comparison below fails if the file still grows.
  HeadlessPushKeys("MYCALL\r");
  Wait();
  Esc();
  DumbTerminal();
  EXPECT_EQ(label_open, "CAPTURE");
  EXPECT_EQ(label_held, "HOLD   ");
  EXPECT_EQ(label_closed, "       ");
  // Each stretch must hold some bytes; otherwise the comparison could pass on empty pieces.
  ASSERT_LT(opened, held);
  ASSERT_LT(held, unheld);
  ASSERT_LT(unheld, closed);
  const std::string expected = from_controller.substr(opened, held - opened) +
                               from_controller.substr(unheld, closed - unheld);
  EXPECT_EQ(FileText("PK.LOG"), expected);
  EXPECT_NE(expected.find("MYCALL"), std::string::npos);
  EXPECT_EQ(expected.find("DISPLAY"), std::string::npos);
}

TEST_F(DumbTerminalTest, ReceivedFFIsShownAndCapturedLikeAnyByte) {
  std::snprintf(CaptureState.name, sizeof CaptureState.name, "PK.LOG");
  // Started directly instead of through F1 and its name prompt, so the capture is already open
  // when the screen starts.
  CaptureStart(std::fopen("PK.LOG", "wb+"));
  std::string row;
  Wait(500);
  // These bytes bypass the simulated controller. The literal is split after each FF because a
  // following b would be read as another hex digit of the escape. 0xFF held in a signed char
  // equals -1, the usual EOF value, so it is easily mistaken for no data.
  HeadlessPushAction([] {
    HeadlessPeerSend(
        std::string("\r\na\xFF"
                    "b\xFF",
                    6));
  });
  Wait(200);
  HeadlessPushAction([&] {
    for (int c = 0; c < 4; ++c) row += static_cast<char>(VideoPage().cells[3][c].ch);
  });
  Esc();
  DumbTerminal();
  EXPECT_EQ(row, std::string("a\xFF"
                             "b\xFF",
                             4));
  // Read before TearDown closes the capture, so the last bytes must have reached the file by the
  // time DumbTerminal returns.
  const std::string file = FileText("PK.LOG");
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file.substr(file.size() - 4), std::string("a\xFF"
                                                      "b\xFF",
                                                      4))
      << "the last bytes too";
}

TEST_F(DumbTerminalTest, F1WhileHeldClosesTheCaptureAndClearsHold) {
  // Both start as true, the opposite of what is expected, so the test also fails if the action
  // never runs.
  bool open_after = true;
  bool hold_after = true;
  std::string label;
  HeadlessPushScan(ScanF1);
  HeadlessPushKeys("\r");
  HeadlessPushScan(ScanAltF1);
  HeadlessPushScan(ScanF1);
  Wait(200);
  HeadlessPushAction([&] {
    open_after = CaptureState.stream != nullptr;
    hold_after = CaptureState.hold;
    label = Top(10, 7);
  });
  HeadlessPushScan(ScanAltF1);  // nothing open: does nothing
  Wait(200);
  Esc();
  DumbTerminal();
  EXPECT_FALSE(open_after);
  EXPECT_FALSE(hold_after);
  EXPECT_EQ(label, "       ");
  EXPECT_EQ(CaptureState.stream, nullptr);
}

TEST_F(DumbTerminalTest, UploadSendsTheWholeFileWithLinuxLineEndsAsCrAndNothingAfterIt) {
  // The explicit length of 10 keeps the NUL from ending the text. Each lone LF becomes one CR and
  // the CR LF pair stays, so 10 bytes in give 10 bytes out.
  WriteFile("PKMES.1", std::string("AB\0C\r\n\xFF\nD\n", 10));
  std::string label_after;
  HeadlessPushScan(ScanShiftF1);
  HeadlessPushKeys("\r");  // Message File 1
  Wait(3000);
  HeadlessPushAction([&] { label_after = Top(65, 6); });
  Esc();
  DumbTerminal();
  EXPECT_EQ(label_after, "      ");
  const std::string typed = TypedToController();
  // The text is cut at the bytes 11 18 03, where these tests take the leaving sequence to begin.
  // All before them must equal the file, so an extra byte after the upload fails the test.
  EXPECT_EQ(typed.substr(0, typed.find("\x11\x18\x03")), std::string("AB\0C\r\n\xFF\rD\r", 10));
}

TEST_F(DumbTerminalTest, EscDuringAnUploadStopsItAndASecondEscLeaves) {
  // At about ten bits a byte, 5000 bytes take over five seconds at 9600 baud, so an ESC after 100
  // ms falls in the middle of the upload.
  WriteFile("PKMES.2", std::string(5000, 'x'));
  bool still_open = false;
  bool uploading = true;
  std::string label_during;
  HeadlessPushScan(ScanShiftF1);
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");
  Wait(100);
  HeadlessPushAction([&] { label_during = Top(65, 6); });
  Esc();
  Wait(200);
  HeadlessPushAction([&] {
    // More than the base window is open, so the first ESC ended the upload and not the terminal.
    still_open = WinCount() > 1;
    uploading = UploadState.stream != nullptr;
  });
  Esc();
  DumbTerminal();
  EXPECT_EQ(label_during, "UPLOAD");
  EXPECT_TRUE(still_open);
  EXPECT_FALSE(uploading);
  const std::string typed = TypedToController();
  const std::string sent = typed.substr(0, typed.find("\x11\x18\x03"));
  EXPECT_GT(sent.size(), 0u);
  EXPECT_LT(sent.size(), 5000u);
  // What did go out must be an unbroken run of the file's bytes, with nothing mixed in.
  EXPECT_EQ(sent, std::string(sent.size(), 'x'));
}

TEST_F(DumbTerminalTest, MissingMessageFileIsReportedAndStartsNothing) {
  std::string box;
  HeadlessPushScan(ScanShiftF1);
  HeadlessPushScan(ScanDown);
  HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");  // PKMES.3, not there
  Wait(200);
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  // This key dismisses the message box, which leaves the ESC after it for the terminal itself.
  HeadlessPushKeys(" ");
  Esc();
  DumbTerminal();
  EXPECT_NE(box.find("File:PKMES.3"), std::string::npos) << box;
  EXPECT_NE(box.find("Can Not Be Found"), std::string::npos) << box;
  EXPECT_EQ(UploadState.stream, nullptr);
}

TEST_F(DumbTerminalTest, MacroIsSentAsStoredAndAnEmptyOneSendsNothing) {
  std::snprintf(MacroTable[0], MacroTextSize, "MYCALL\r");
  std::string screen;
  // The empty macro goes first, so anything it sent would stand before MYCALL in the typed text
  // and break the exact comparison.
  HeadlessPushScan(ScanAlt2);  // empty
  Wait(500);
  HeadlessPushScan(ScanAlt1);
  Wait();
  HeadlessPushAction([&] { screen = HeadlessScreenText(); });
  Esc();
  DumbTerminal();
  const std::string typed = TypedToController();
  EXPECT_EQ(typed.substr(0, typed.find("\x11\x18\x03")), "MYCALL\r");
  EXPECT_NE(screen.find("PK232"), std::string::npos) << screen;
}

TEST_F(DumbTerminalTest, CaptureOntoAFullDiskIsClosedAndSaysSo) {
  std::snprintf(CaptureState.name, sizeof CaptureState.name, "/dev/full");
  // On Linux /dev/full opens normally but fails writes with the no-space error, so the trouble
  // shows only once captured bytes are written out.
  CaptureStart(std::fopen("/dev/full", "wb"));
  ASSERT_NE(CaptureState.stream, nullptr);
  std::string box, label_after;
  Wait(500);  // the prompt after HO N is received and cannot be written
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  HeadlessPushKeys(" ");
  Wait(200);
  HeadlessPushAction([&] { label_after = Top(10, 7); });
  Esc();
  DumbTerminal();
  EXPECT_NE(box.find("Can Not Be Written"), std::string::npos) << box;
  EXPECT_NE(box.find("No space left on device"), std::string::npos) << box;
  EXPECT_EQ(label_after, "       ");
  EXPECT_EQ(CaptureState.stream, nullptr);
}

TEST_F(DumbTerminalTest, ClickOnEscToExitLeavesAndElsewhereOnTheTopLineDoesNothing) {
  bool open_after_stray_click = false;
  // The arguments are button, column and row. The title starts at column 24, so column 30 lies in
  // the word Terminal, while ESC to Exit covers columns 43 to 53.
  HeadlessMouseClick(1, 30, 0);
  Wait(200);
  HeadlessPushAction([&] { open_after_stray_click = WinCount() > 1; });
  // No ESC is queued, so this click alone has to end the screen.
  HeadlessMouseClick(1, 45, 0);
  DumbTerminal();
  EXPECT_TRUE(open_after_stray_click);
  EXPECT_EQ(WinCount(), 1);
  EXPECT_EQ(SimCurrentState(sim), SimInHostMode);
}

}  // namespace
