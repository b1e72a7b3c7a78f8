// Viewing and editing files, the shell, and the tick poller that keeps polling the controller
// meanwhile, with the outside programs played by the headless backend.

#include "files/outside.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "files/tickpoll.h"
#include "files/viewer.h"
#include "pc/headless/child.h"
#include "pc/process.h"
#include "terminal/commands.h"
#include "tests/files/files_fixture.h"
#include "ui/keys.h"

namespace {

// Drives the file menu, the editor and shell starts and the background polling from a script of
// keys and looks that is queued first and used up while the call under test waits for input.
// ViewOrEditFile and DosShell end in a pretended child process: its command words are recorded,
// and a handler can choose its result or let time pass so that ticks arrive while it runs. What
// went out on the port is then taken and searched for the five bytes below. A script left empty
// afterwards shows that the program waited as often as expected.
constexpr char Poll[] = "\x01OGG\x17";

int CountPolls(const std::string& sent) {
  int count = 0;
  // Byte 0x01 occurs once in a poll, so going on one byte after a hit cannot count the same poll
  // twice. Other bytes are passed over, so a test that allows nothing else on the port must
  // compare the length too.
  for (size_t at = sent.find(Poll); at != std::string::npos; at = sent.find(Poll, at + 1)) ++count;
  return count;
}

// Starts each test with the outside, viewer and tick poller state reset and without VISUAL, EDITOR
// and SHELL, so that the settings of the machine running the tests cannot choose the command.
class OutsideTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    OutsideReset();
    ViewerReset();
    TickPollReset();
    for (const char* name : {"VISUAL", "EDITOR", "SHELL"}) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, since the pointer from getenv need not survive a
      // change of the environment. The flag tells an unset variable from an empty one.
      saved_.push_back({name, value != nullptr ? value : "", value != nullptr});
      unsetenv(name);
    }
    CurrentMode = 13;  // the main menu's "Call Editor"
  }
  void TearDown() override {
    TickPollReset();
    for (const Saved& s : saved_) {
      // A variable that was not there before is removed again, not left behind as an empty one,
      // even if the test has set it.
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
    FilesTest::TearDown();
  }
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

// Chooses item of the file menu (from the first), then Enter. What follows in the script waits
// until the program waits again.
void ChooseItem(int item) {
  // Items 0 to 4 are PKMES.1 to PKMES.5, 5 and 6 are PKNOTE.1 and PKNOTE.2, 7 asks for a name and
  // 8 is "Previous Menu".
  for (int i = 0; i < item; ++i) HeadlessPushScan(ScanDown);
  HeadlessPushKeys("\r");
  HeadlessPushDelay(1);
}

void SetEditor(const char* text) {
  std::snprintf(ProgramConfig.editor, sizeof ProgramConfig.editor, "%s", text);
}

TEST_F(OutsideTest, EditorCommandByPreference) {
  struct Case {
    const char* settings;
    const char* visual;
    const char* editor;
    std::vector<std::string> installed;
    std::vector<std::string> command;
  };
  // Settings come before VISUAL, VISUAL before EDITOR, and EDITOR before the installed programs. A
  // text of blanks counts as none: the fourth row passes over "" and "   " and ends at nano.
  const Case cases[] = {
      {"  /opt/ed/bin/jed  ", "vim", "emacs", {"nano"}, {"/opt/ed/bin/jed"}},
      {"", "code -w", "emacs", {"nano"}, {"code", "-w"}},
      {"", nullptr, "emacs -nw", {"nano"}, {"emacs", "-nw"}},
      {"", "", "   ", {"nano", "vi"}, {"nano"}},
      {"", nullptr, nullptr, {"vi"}, {"vi"}},
      {"", nullptr, nullptr, {}, {}},
      {"ed; rm -rf ~", nullptr, nullptr, {}, {"ed;", "rm", "-rf", "~"}},  // words, never a shell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    SetEditor(c.settings);
    // A null in the table means unset. The else branch is needed because the value of the row
    // before is still in the environment.
    if (c.visual != nullptr)
      setenv("VISUAL", c.visual, 1);
    else
      unsetenv("VISUAL");
    if (c.editor != nullptr)
      setenv("EDITOR", c.editor, 1);
    else
      unsetenv("EDITOR");
    HeadlessSetPrograms(c.installed);
    EXPECT_EQ(EditorCommand(), c.command);
  }
}

TEST_F(OutsideTest, EditTheChosenFileWithTheEditorsArguments) {
  SetEditor("myedit -w");
  std::vector<VideoCell> before(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
  HeadlessPushAction([] {
    std::string screen = HeadlessScreenText();
    EXPECT_NE(screen.find(" Specify File to Edit "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Previous Menu"), std::string::npos);
  });
  ChooseItem(6);  // "Note File 2"
  ViewOrEditFile(OutsideEdit);
  ASSERT_EQ(HeadlessChildRuns().size(), 1u);
  EXPECT_EQ(HeadlessChildRuns()[0], (std::vector<std::string>{"myedit", "-w", "PKNOTE.2"}));
  std::vector<VideoCell> after(&VideoPage().cells[0][0], &VideoPage().cells[0][0] + 25 * 80);
  EXPECT_TRUE(before == after) << "the screen comes back";
  EXPECT_EQ(WinCount(), 1);
}

// Items 0 to 4 each start the editor once and "Previous Menu" starts nothing, so six passes
// through the menu leave five runs.
TEST_F(OutsideTest, MessageFilesAndPreviousMenu) {
  SetEditor("ed");
  for (int item = 0; item < 5; ++item) {
    ChooseItem(item);
    ViewOrEditFile(OutsideEdit);
  }
  ChooseItem(8);  // "Previous Menu": nothing
  ViewOrEditFile(OutsideEdit);
  ASSERT_EQ(HeadlessChildRuns().size(), 5u);
  for (int item = 0; item < 5; ++item)
    EXPECT_EQ(HeadlessChildRuns()[item][1], "PKMES." + std::to_string(item + 1));
}

TEST_F(OutsideTest, TypedNamesAreKeptApartForViewAndEdit) {
  SetEditor("ed");
  // The first time, with no name typed yet, the view has no file.
  ChooseItem(7);
  HeadlessPushKeys("\r");
  HeadlessPushAction(
      [] { EXPECT_NE(HeadlessScreenText().find("Can't Find File"), std::string::npos); });
  HeadlessPushKeys("x");
  ViewOrEditFile(OutsideView);
  // An empty script proves that the box came up and took the "x"; without the box the key would
  // still be waiting.
  EXPECT_EQ(HeadlessPending(), 0u);

  ChooseItem(7);
  HeadlessPushAction(
      [] { EXPECT_NE(HeadlessScreenText().find(" Enter File to Edit "), std::string::npos); });
  HeadlessPushKeys("qso.txt\r");
  ViewOrEditFile(OutsideEdit);
  // The name typed for editing must not turn up as the one offered for viewing, which is still
  // empty here.
  EXPECT_STREQ(LastEditName, "qso.txt");
  EXPECT_STREQ(LastViewName, "");
  ChooseItem(7);
  HeadlessPushKeys("\r");  // an empty answer: the last name again
  ViewOrEditFile(OutsideEdit);
  ChooseItem(7);
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});  // Esc: nothing is edited
  ViewOrEditFile(OutsideEdit);
  // Two runs from three prompts: the typed name, the same name again after an empty answer, and
  // none after Esc. The views add no run, as they start no outside program.
  ASSERT_EQ(HeadlessChildRuns().size(), 2u);
  EXPECT_EQ(HeadlessChildRuns()[1], (std::vector<std::string>{"ed", "qso.txt"}));

  WriteFileBytes("log.txt", "hello\n");
  ChooseItem(7);
  HeadlessPushKeys("log.txt\r");
  HeadlessPushAction([] { EXPECT_EQ(ScreenTrimmed(1, 0, 80), "hello"); });
  HeadlessPushKey(KeyEvent{KeyEsc, 0x01});
  ViewOrEditFile(OutsideView);
  EXPECT_STREQ(LastViewName, "log.txt");
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(OutsideTest, EditorThatCannotRunSaysWhy) {
  struct Case {
    int result;
    int code;  // the signal that ended a crashed child
    const char* text;
  };
  const Case cases[] = {
      {PcChildNotFound, 0, "File jed Not Found"},
      {PcChildNotExecutable, 0, "File is not an Executable File"},
      {PcChildArgumentsTooLong, 0, "argument list exceeds 128 btyes"},
      {PcChildNoMemory, 0, "Not Enough Memory to Execute jed"},
      {PcChildCrashed, 2, "jed Was Stopped by Signal 2"},  // Ctrl-C in a script editor
      {PcChildFailed, 0, "/opt/bin/jed -x"},
  };
  SetEditor("/opt/bin/jed -x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HeadlessSetChild([&](const std::vector<std::string>&, int* code) {
      *code = c.code;
      return c.result;
    });
    ChooseItem(0);
    HeadlessPushAction([&] {
      std::string screen = HeadlessScreenText();
      EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
      EXPECT_NE(screen.find(" Error "), std::string::npos);
    });
    HeadlessPushKeys("x");
    ViewOrEditFile(OutsideEdit);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
  // An editor that ran and ended with an exit code of its own says nothing.
  HeadlessSetChild([](const std::vector<std::string>&, int* code) {
    *code = 3;
    return int{PcChildDone};
  });
  ChooseItem(0);
  ViewOrEditFile(OutsideEdit);
  EXPECT_EQ(HeadlessPending(), 0u);
  EXPECT_EQ(WinCount(), 1);
}

// The editor's error box stands where and as wide as it is given (20 columns at column 40 of the
// middle row) when its text fits, and grows, a blank either side, for one that does not (one as
// wide as the box would scroll out of its one row); a text wider than the screen is cut.
TEST_F(OutsideTest, EditorErrorBoxGrowsOnlyForATextThatDoesNotFit) {
  const std::string long_name(64, 'e');  // the longest the editor setting holds, after a "/"
  const std::string long_path = "/" + long_name;
  const std::string cut = ("Not Enough Memory to Execute " + long_name).substr(0, 76);
  struct Case {
    const char* editor;
    int result;
    const char* text;
    int left;  // the box's interior
    int width;
  };
  const Case cases[] = {
      {"noed", PcChildNotFound, "File noed Not Found", 40, 20},
      {"abcde", PcChildNotFound, "File abcde Not Found", 40, 22},  // as wide as the box
      {"abcdef", PcChildNotFound, "File abcdef Not Found", 40, 23},
      {"jed", PcChildNoMemory, "Not Enough Memory to Execute jed", 40, 34},
      {"jed", PcChildNotExecutable, "File is not an Executable File", 40, 32},
      {"averyveryverylongeditorname", PcChildNoMemory,
       "Not Enough Memory to Execute averyveryverylongeditorname", 21, 58},
      {long_path.c_str(), PcChildNoMemory, cut.c_str(), 1, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    SetEditor(c.editor);
    HeadlessSetChild([&](const std::vector<std::string>&, int*) { return c.result; });
    ChooseItem(0);
    HeadlessPushAction([&] {
      const int top = VideoPage().rows / 2;
      // The border ring, the title centred on it, the text centred in the interior.
      EXPECT_EQ(VideoPage().cells[top][c.left - 1].ch, 0xBA);
      EXPECT_EQ(VideoPage().cells[top][c.left + c.width].ch, 0xBA);
      EXPECT_EQ(ScreenChars(top - 1, c.left + (c.width - 7) / 2, 7), " Error ");
      const std::string text = c.text;
      EXPECT_EQ(ScreenChars(top, c.left + (c.width - static_cast<int>(text.size())) / 2,
                            static_cast<int>(text.size())),
                text);
    });
    HeadlessPushKeys("x");
    ViewOrEditFile(OutsideEdit);
    EXPECT_EQ(HeadlessPending(), 0u);
  }
}

TEST_F(OutsideTest, ShellIsTheUsersShell) {
  DosShell();
  setenv("SHELL", "/usr/bin/zsh", 1);
  DosShell();
  ASSERT_EQ(HeadlessChildRuns().size(), 2u);
  EXPECT_EQ(HeadlessChildRuns()[0], (std::vector<std::string>{"/bin/sh"}));
  EXPECT_EQ(HeadlessChildRuns()[1], (std::vector<std::string>{"/usr/bin/zsh"}));

  HeadlessSetChild([](const std::vector<std::string>&, int* code) {
    *code = 1;  // the last command failed, then exit
    return int{PcChildDone};
  });
  DosShell();
  EXPECT_EQ(WinCount(), 1);
  HeadlessSetChild([](const std::vector<std::string>&, int*) { return int{PcChildNotFound}; });
  HeadlessPushAction([] {
    // The box of two rows at row 10, column 30, 25 columns wide, holds the text as it stands.
    EXPECT_EQ(ScreenChars(10, 29, 27),
              "\xBA"
              "Can't Execute COMMAND.COM"
              "\xBA");
    EXPECT_EQ(ScreenChars(9, 29 + 10, 7), " Error ");
  });
  HeadlessPushKeys("x");
  DosShell();
  EXPECT_EQ(HeadlessPending(), 0u);
  // A shell that a signal ended says which.
  HeadlessSetChild([](const std::vector<std::string>&, int* code) {
    *code = 9;
    return int{PcChildCrashed};
  });
  HeadlessPushAction([] {
    EXPECT_NE(HeadlessScreenText().find("zsh Was Stopped by Signal 9"), std::string::npos)
        << HeadlessScreenText();
  });
  HeadlessPushKeys("x");
  DosShell();
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A minute in the editor from a terminal screen: a poll every 21 ticks, about 52 in all, and
// none once the editor has ended.
TEST_F(OutsideTest, EditorFromATerminalKeepsPolling) {
  OpenTestPort();
  SetEditor("ed");
  CurrentMode = 0;
  HeadlessSetChild([](const std::vector<std::string>&, int*) {
    // 60000 ms at about 18.2 ticks a second are some 1092 ticks, and 1092 / 21 gives 52 polls. The
    // limits below leave one either way.
    HeadlessAdvance(60000);
    return int{PcChildDone};
  });
  ChooseItem(0);
  ViewOrEditFile(OutsideEdit);
  std::string sent = HeadlessTakeSent();
  EXPECT_GE(CountPolls(sent), 51);
  EXPECT_LE(CountPolls(sent), 53);
  EXPECT_EQ(sent.size(), CountPolls(sent) * 5u) << "nothing but whole polls";
  // The tick handler has to be gone once the editor returns; the ten further seconds then send
  // nothing.
  EXPECT_FALSE(HeadlessTickInstalled());
  HeadlessAdvance(10000);
  EXPECT_EQ(HeadlessTakeSent(), "");
}

TEST_F(OutsideTest, NoPollsFromTheMainMenuOrTheDumbTerminal) {
  OpenTestPort();
  SetEditor("ed");
  HeadlessSetChild([](const std::vector<std::string>&, int*) {
    HeadlessAdvance(10000);
    return int{PcChildDone};
  });
  // Ten seconds are about 182 ticks, enough for eight polls, so silence here comes from the mode
  // and not from too short a wait.
  for (int mode : {13, 12, 6}) {
    CurrentMode = mode;
    ChooseItem(0);
    ViewOrEditFile(OutsideEdit);
    DosShell();
    EXPECT_EQ(HeadlessTakeSent(), "") << mode;
  }
  CurrentMode = 4;  // MORSE
  DosShell();
  // 8 x 21 = 168 ticks, with 14 of the 182 left over. A ninth poll would need 7 or more ticks
  // carried in, so the silent modes before must not have added to the count.
  EXPECT_EQ(CountPolls(HeadlessTakeSent()), 8);
}

// The poll never lands between the bytes of a frame or of raw text that is being queued: it
// waits for the next tick.
TEST_F(OutsideTest, PollWaitsForTheFrameBeingQueued) {
  OpenTestPort();
  TickPoll.busy = 0;
  TickPollInstall(0);  // a poll on every tick
  const std::string text(300, 'r');
  // 300 bytes take about 300 ms, some five ticks of 55 ms, and each of them would split the text
  // if the poller did not hold back.
  SendRawText(text.c_str());  // a millisecond before each byte: several ticks pass meanwhile
  HeadlessAdvance(200);
  TickPollRemove();
  std::string sent = HeadlessTakeSent();
  size_t run = sent.find(text);
  ASSERT_NE(run, std::string::npos) << "the raw text went out in one piece";
  EXPECT_EQ(sent.substr(0, run), "");
  // The 200 ms after the text hold at least three whole ticks, which shows that polling resumes
  // once the text is queued.
  EXPECT_GE(CountPolls(sent.substr(run + text.size())), 3);
}

TEST_F(OutsideTest, TickCountCarriesOverFromOneUseToTheNext) {
  OpenTestPort();
  CurrentMode = 1;
  HeadlessSetChild([](const std::vector<std::string>&, int*) {
    HeadlessAdvance(600);  // about 11 ticks
    return int{PcChildDone};
  });
  DosShell();
  EXPECT_EQ(HeadlessTakeSent(), "");
  int count = TickPoll.count;
  // With fewer than 10 ticks kept, the 11 or so of the second shell would not reach 21 and no poll
  // would go out.
  EXPECT_GE(count, 10);
  DosShell();  // another 11: the 21st tick sends
  EXPECT_EQ(CountPolls(HeadlessTakeSent()), 1);
}

TEST_F(OutsideTest, TerminalKeysRunTheViewerEditorAndShell) {
  OpenTestPort();
  SetEditor("ed");
  CurrentMode = 0;
  int row = 0, col = 0, length = 0;
  uint8_t line[300] = {};
  // The menu choice is queued before the command, because TerminalCommand runs the menu and the
  // editor before it returns.
  ChooseItem(5);
  TerminalCommand(0x12, &row, &col, &length, line);  // Alt-E
  TerminalCommand(0x20, &row, &col, &length, line);  // Alt-D
  ChooseItem(8);
  TerminalCommand(ScanCtrlF1, &row, &col, &length, line);
  EXPECT_EQ(HeadlessPending(), 0u);
  // Ctrl-F1 opens the view menu, where "Previous Menu" is chosen, so it uses up its keys but adds
  // no third run.
  ASSERT_EQ(HeadlessChildRuns().size(), 2u);
  EXPECT_EQ(HeadlessChildRuns()[0], (std::vector<std::string>{"ed", "PKNOTE.1"}));
  EXPECT_EQ(HeadlessChildRuns()[1], (std::vector<std::string>{"/bin/sh"}));
}

}  // namespace
