// The signal analysis screen against a scripted controller: the frames it sends, the reports as
// they come, the wide-shift toggle, and which terminal Enter opens for the mode the controller
// settled on; then against the simulated controller, which finds a Baudot signal.
#include "terminal/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/sim_line.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using Bodies = std::vector<std::string>;

// Starts each test in mode 5, which is none of the modes that Enter can set here, so an unchanged
// CurrentMode shows that no such mode was taken over.
class SignalTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    ProgramConfig.init_pk232 = 0;
    CurrentMode = 5;
  }
  // Commands of the signal screen itself, in order (the terminal it opens sends more).
  Bodies SignalCommands() const {
    Bodies out;
    for (const std::string& c : Commands()) {
      const std::string m = c.substr(0, 2);
      // Only the first two letters are compared, so "WIY" and "WIN" both pass as "WI". An "OP"
      // that an opened terminal sends on leaving passes too, so a caller that opens one must cut
      // the list.
      if (m == "SI" || m == "WI" || m == "OK" || m == "RX" || m == "OP" || m == "RB" || m == "AB" ||
          m == "MP") {
        out.push_back(c);
      }
    }
    return out;
  }
};

TEST_F(SignalTest, ReportsAreShownAsTheyComeAndEscLeavesWithOnlyOK) {
  // Each poll takes one queued frame, so the two reports arrive on separate polls and land on rows
  // 1 and 2.
  for_polls.push_back(SentFrame{0x30, "BAUDOT 45 BAUD\r\n"});
  for_polls.push_back(SentFrame{0x30, "NORMAL SHIFT\r\n"});
  std::string first, second, footer;
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] {
    first = Cells(1, 1, 14);
    second = Cells(2, 1, 12);
    footer = Cells(ScreenRows - 1, 0, 80);
  });
  Esc();
  SignalAnalysis();
  EXPECT_EQ(first, "BAUDOT 45 BAUD");
  EXPECT_EQ(second, "NORMAL SHIFT");
  EXPECT_NE(footer.find(" F1 Toggle Wideshft  --- <RET> to accept --- ESC to exit "),
            std::string::npos);
  // No "RX" or "OP" follows "OK": leaving with Esc never asks which mode was found.
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "OK"}));
  EXPECT_GE(Count("GG"), 3) << "a poll at the start and one after each answer";
  EXPECT_EQ(WinCount(), 1);
}

TEST_F(SignalTest, F1TwiceSendsBothWideShiftsAndLeavesTheValueAsItWas) {
  // Copied into a string because the toggle changes the array in place; a kept pointer would only
  // be compared with itself.
  const std::string before = HfValues[PlaceWIDESHFT];
  std::string shown_after_one;
  Scan(ScanF1);
  // Read between the two presses, since the second one switches the label back.
  AfterKeys([&] { shown_after_one = Cells(0, 5, 15); });
  Scan(ScanF1);
  Esc();
  SignalAnalysis();
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "WIY", "WIN", "OK"}));
  EXPECT_EQ(shown_after_one, " Wideshft[ON ] ");
  EXPECT_EQ(std::string(HfValues[PlaceWIDESHFT]), before);
}

// One mode the controller may report. Modes without a speed have null for both speed fields, and
// mode_after stays 5 where the dumb terminal opens.
struct AcceptCase {
  const char* name;
  const char* op;
  const char* speed_query;
  const char* speed_reply;
  int mode_after;
  const char* mode_command;  // what the terminal opened sends first ("HO" for the dumb terminal)
};

TEST_F(SignalTest, EnterOpensTheTerminalOfTheModeFound) {
  const AcceptCase cases[] = {
      {"baudot", "BAR", "RB", "45", ModeBaudot, "BA"},
      {"ascii", "ASR", "AB", "110", ModeAscii, "AS"},
      {"morse", "MOR18", "MP", "8", ModeMorse, "MO"},
      {"amtor standby", "AM0R", nullptr, nullptr, ModeAmtor, "AM"},
      {"amtor listen", "AL0R", nullptr, nullptr, ModeAmtor, "AL"},
      {"navtex", "NAR", nullptr, nullptr, 5, "HO"},
      {"fax", "FAR", nullptr, nullptr, 5, "HO"},
      {"packet", "PA", nullptr, nullptr, ModePacket, "PA"},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames and replies pile up across passes, so both are emptied or a case would see the
    // commands and answers of the one before.
    frames.clear();
    replies.clear();
    CurrentMode = 5;
    replies["OP"] = c.op;
    replies["RX"] = "Y";
    // The null check also keeps a null pointer from being turned into a string key.
    if (c.speed_query != nullptr) replies[c.speed_query] = c.speed_reply;
    Keys("\r");
    HeadlessPushDelay(1000);
    Esc();  // leaves the terminal
    SignalAnalysis();
    Bodies expected = {"SI", "OK", "RX", "OP"};
    if (c.speed_query != nullptr) expected.push_back(c.speed_query);
    Bodies got = SignalCommands();
    // Cuts off what the opened terminal sent. For baudot the five expected are SI, OK, RX, OP, RB,
    // and the terminal's own "OP" on leaving would be a sixth. The minimum keeps a short list from
    // being padded with empty strings.
    got.resize(std::min(got.size(), expected.size()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(CurrentMode, c.mode_after);
    EXPECT_STREQ(HfValues[PlaceRXREV], "ON ");
    // The first command after the signal screen's own is the opened terminal's.
    const Bodies all = Commands();
    // Guards the index below: with five commands expected for baudot, all[5] must exist and be
    // "BA".
    ASSERT_GT(all.size(), expected.size());
    EXPECT_EQ(all[expected.size()].substr(0, 2), c.mode_command);
    if (c.mode_after == ModeAmtor) {
      EXPECT_EQ(AmtorStandby, std::string(c.op) == "AM0R");
    }
  }
  // These outlast the loop because each speed is set by one case alone. Replies are fitted to the
  // width of the field: "45" gains a blank, "8" becomes "08".
  EXPECT_STREQ(HfValues[PlaceRBAUD], "45 ");
  EXPECT_STREQ(HfValues[PlaceABAUD], "110");
  EXPECT_STREQ(HfValues[PlaceMSPEED], "08");
}

// NAVTEX, TDM and FAX open the dumb terminal, where the controller cannot be asked; the QSO log
// there starts from the mode the signal screen found.
TEST_F(SignalTest, TheQsoLogOfTheDumbTerminalHasTheModeFound) {
  const struct {
    const char* op;
    const char* mode;
    const char* submode;
  } cases[] = {{"NAR", "TOR     ", "NAVTEX   "},
               {"FAR", "FAX     ", "         "},
               {"TVR", "        ", "         "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    replies["OP"] = c.op;
    std::string title, mode, submode;
    Keys("\r");
    HeadlessPushDelay(1000);
    Scan(ScanHome);
    AfterKeys([&] {
      title = HeadlessScreenText();
      mode = Cells(6, 26, 8);  // the form's Mode and Submode fields
      submode = Cells(7, 26, 9);
    });
    Esc();  // leaves the form
    Esc();  // leaves the dumb terminal
    SignalAnalysis();
    EXPECT_NE(title.find(" QSO Log "), std::string::npos) << title;
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(submode, c.submode);
  }
}

TEST_F(SignalTest, UnknownModeOpensNoTerminalAndSaysSo) {
  replies["OP"] = "ZZ";
  std::string box;
  Keys("\r");
  HeadlessPushDelay(500);
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  // Dismisses the message box. No Esc is queued, as the screen returns by itself afterwards.
  Keys(" ");
  SignalAnalysis();
  EXPECT_NE(box.find("No Terminal For Mode \"ZZ\""), std::string::npos) << box;
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "OK", "RX", "OP"}));
  EXPECT_EQ(CurrentMode, 5);
  EXPECT_EQ(WinCount(), 1);
}

TEST_F(SignalTest, RefusedOKOpensNothing) {
  errors["OK"] = 18;
  Keys("\r");
  SignalAnalysis();
  // The refusal ends the sequence, so the mode is never queried and no terminal opens.
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "OK"}));
  EXPECT_FALSE(QuietErrors);
  EXPECT_EQ(HeadlessPending(), 0u) << "no error box waited for a key";
}

TEST_F(SignalTest, FooterClicksAcceptAndLeave) {
  HeadlessMouseClick(1, 60, ScreenRows - 1);  // ESC to exit
  SignalAnalysis();
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "OK"}));
  frames.clear();
  // An unknown mode keeps a terminal from opening, so the blank that closes the message box is the
  // only key needed.
  replies["OP"] = "ZZ";
  HeadlessMouseClick(1, 40, ScreenRows - 1);  // <RET> to accept
  Keys(" ");
  SignalAnalysis();
  EXPECT_EQ(SignalCommands(), (Bodies{"SI", "OK", "RX", "OP"}));
}

// Runs the same screen against a simulated controller, with no scripted replies. The line is
// created before the port opens and deleted after it closes, so it exists for as long as the port
// is in use.
class SimSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(120000);
    line = new SimLine(SimHostMode);
    OpenTestPort();
    IncomingFrameHandler = HandleIncomingFrame;
    CurrentMode = 5;
  }
  void TearDown() override {
    WinCloseAll();
    PortClose();
    delete line;
  }
  SimLine* line = nullptr;
};

TEST_F(SimSignalTest, FindsBaudotAndEnterOpensTheBaudotTerminal) {
  std::string report, terminal;
  // Gives the simulated controller eight seconds to report before the screen is read and Enter
  // accepts.
  HeadlessPushDelay(8000);
  HeadlessPushAction([&] { report = HeadlessScreenText(); });
  HeadlessPushKeys("\r");
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] { terminal = HeadlessScreenText(); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  SignalAnalysis();
  EXPECT_NE(report.find("SIGNAL PRESENT"), std::string::npos) << report;
  EXPECT_NE(report.find("BAUDOT"), std::string::npos) << report;
  EXPECT_EQ(CurrentMode, ModeBaudot);
  // The speed comes from the simulated controller's own answer here.
  EXPECT_STREQ(HfValues[PlaceRBAUD], "45 ");
  EXPECT_NE(terminal.find("BAUDOT"), std::string::npos) << terminal;
  EXPECT_EQ(WinCount(), 1);
}

// The simulated controller answers a poll at once, as a fast line does. While nothing waits the
// screen polls at the poll interval; a report is followed by a poll at once, so reports still show
// as they come. Counted on the clock that runs ahead: the polls of ten seconds watched.
TEST_F(SimSignalTest, PollsComeAtThePollIntervalWhileNothingWaits) {
  std::vector<uint32_t> polls;
  std::string sent;
  Sim* sim = line->sim;
  HeadlessPeer peer;
  peer.on_bytes = [&, sim](const uint8_t* bytes, size_t count) {
    sent.append(reinterpret_cast<const char*>(bytes), count);
    for (size_t at = sent.find("\x01OGG\x17"); at != std::string::npos;
         at = sent.find("\x01OGG\x17")) {
      polls.push_back(PcMillis());
      sent.erase(0, at + 5);
    }
    SimReceive(sim, bytes, count, PcMillis());
  };
  peer.on_tick = [sim](uint32_t now_ms) { SimTick(sim, now_ms); };
  HeadlessSetPeer(peer);

  constexpr uint32_t WatchedMs = 10000;
  std::string shown;
  uint32_t started = 0;
  HeadlessPushAction([&] { started = PcMillis(); });
  HeadlessPushDelay(WatchedMs);
  HeadlessPushAction([&] { shown = HeadlessScreenText(); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  SignalAnalysis();

  std::vector<uint32_t> watched;
  for (uint32_t t : polls) {
    if (t - started <= WatchedMs) watched.push_back(t);
  }
  // About 3.3 a second at the interval, and one more after each report (one every 1.5 s or so).
  EXPECT_GE(watched.size(), 30u);
  EXPECT_LE(watched.size(), 50u);
  int quick = 0;
  uint32_t longest = 0;
  for (size_t i = 1; i < watched.size(); ++i) {
    const uint32_t gap = watched[i] - watched[i - 1];
    if (gap < 300) ++quick;
    longest = std::max(longest, gap);
  }
  EXPECT_LE(quick, 10) << "only a report brings the next poll sooner";
  EXPECT_LE(longest, 320u) << "the screen keeps polling";
  EXPECT_NE(shown.find("BAUDOT"), std::string::npos) << shown;
}

}  // namespace
