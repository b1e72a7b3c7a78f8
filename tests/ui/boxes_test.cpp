// The text prompt, the program-name prompt, the message box and the controller error box.

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "pc/clock.h"
#include "pc/system.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Drives modal boxes on a headless screen and checks their place, colours, text and results. The
// calls block until the box closes, so a test first queues its whole script of keys, clicks,
// delays and actions, then makes the call. A queued action runs when the waiting box reaches it,
// which is the moment to read the open window off the screen. Snapshots taken beforehand show
// whether closing the box puts the page back. The error box tests also share the globals
// MailboxOpen, RxFrame, ProgramConfig and QuietErrors, which select the text or suppress the box.
struct PromptCase {
  int max_len;
  const char* title;
  int height, width;
};

// Fields of up to 24 characters get a window 40 wide, and longer ones get max_len + 1, so 25 gives
// 26. At 80 that rule would give 81, too wide for the screen, and the window becomes two rows of
// 78. The CTRL-P title has 37 characters: it just fits at max_len 36 and is left off at 25.
const PromptCase PromptCases[] = {
    {4, " Enter SELCAL ", 1, 40},
    {7, " Enter SELCAL ", 1, 40},
    {5, " Enter Line # ", 1, 40},
    {10, " Enter Call Sign ", 1, 40},
    {40, " Enter Call Sign ", 1, 41},
    {20, " Enter Search String ", 1, 40},
    {24, " Enter text, use CTRL-P as pass thru ", 1, 40},
    {25, " Enter text, use CTRL-P as pass thru ", 1, 26},
    {36, " Enter text, use CTRL-P as pass thru ", 1, 37},
    {60, " Enter text, use CTRL-P as pass thru ", 1, 61},
    {75, " Enter text, use CTRL-P as pass thru ", 1, 76},
    {80, " Enter text, use CTRL-P as pass thru ", 2, 78},
};

// The window is read off the screen while the prompt waits: its corners and its title.
TEST_F(UiTest, PromptTextWindowSizesAndTitles) {
  for (const PromptCase& c : PromptCases) {
    SCOPED_TRACE(c.max_len);
    std::vector<VideoCell> before = Snapshot();
    // Integer division puts the odd column on the right: a width of 41 gives (80 - 41) / 2 = 19.
    // For 78 the text starts at column 1, leaving column 0 for the border.
    int left = (80 - c.width) / 2;
    int title_length = static_cast<int>(std::strlen(c.title));
    // Queued ahead of the Escape, so it runs while the window is still open. Capturing by
    // reference works because PromptText consumes it within this iteration.
    HeadlessPushAction([&] {
      EXPECT_EQ(Chars(8, left - 1, 1), "\xC9");
      EXPECT_EQ(Chars(8, left + c.width, 1), "\xBB");
      EXPECT_EQ(Chars(9 + c.height, left - 1, 1), "\xC8");
      if (title_length <= c.width)
        EXPECT_EQ(Chars(8, left + (c.width - title_length) / 2, title_length), c.title);
      else  // a title longer than the window is left off
        EXPECT_EQ(Chars(8, left, c.width), std::string(c.width, '\xCD'));
      EXPECT_TRUE(AllAttr(8, left - 1, c.width + 2, Colour(SlotPromptBorder)));
      EXPECT_TRUE(AllAttr(9, left, c.width, Colour(SlotPromptText)));
      // The blank after the call sign shows that the text ends there on the screen too.
      EXPECT_EQ(Chars(9, left, 5), "K1AB ");
      EXPECT_EQ(VideoPage().cursor_row, 9);
      EXPECT_EQ(VideoPage().cursor_col, left);
    });
    HeadlessPushKeys("\x1b");
    char buffer[84] = "K1AB";
    EXPECT_EQ(PromptText(buffer, c.max_len), 0);
    EXPECT_STREQ(buffer, "K1AB");
    ExpectPageEquals(before);
  }
}

TEST_F(UiTest, PromptTextResults) {
  struct {
    const char* name;
    const char* keys;
    // An accepted entry returns max_len, not the length of the text: "N2" gives 40. Zero is left
    // for Escape, so a blank entry, which also keeps the old text, can still be told from a
    // cancelled one.
    int result;
    const char* text;
  } cases[] = {
      {"Enter at once keeps the text", "\r", 40, "W1AW-5"},
      {"Escape after editing keeps the text", "K9\x1b", 0, "W1AW-5"},
      {"a new call sign", "K9XYZ\r", 40, "K9XYZ"},
      {"typed over part of the old text", "N2\r", 40, "N2"},
      {"blanks are an empty entry", "   \r", 40, "W1AW-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[42] = "W1AW-5";
    HeadlessPushKeys(c.keys);
    EXPECT_EQ(PromptText(buffer, 40), c.result);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST_F(UiTest, PromptTextFieldAtItsLimit) {
  char buffer[8] = "OLD";
  HeadlessPushKeys("ABCDE\r");  // the field is full at the fourth character; Enter ends it
  EXPECT_EQ(PromptText(buffer, 4), 4);
  EXPECT_STREQ(buffer, "ABCD");
}

// The inner area is 66 wide and two rows high: columns 6 to 71 and rows 12 and 13, with borders in
// columns 5 and 72 and rows 11 and 14.
TEST_F(UiTest, ProgramNamePromptWindowAndResults) {
  std::vector<VideoCell> before = Snapshot();
  char buffer[66] = "/usr/bin/nano";
  HeadlessPushAction([] {
    EXPECT_EQ(Chars(11, 5, 1), "\xC9");
    EXPECT_EQ(Chars(11, 72, 1), "\xBB");
    EXPECT_EQ(Chars(14, 5, 1), "\xC8");
    // The title is 8 characters long, so it starts at 6 + 29 = column 35.
    EXPECT_EQ(Chars(11, 6 + (66 - 8) / 2, 8), " Editor ");
    EXPECT_EQ(Chars(12, 6, 14), "/usr/bin/nano ");
  });
  HeadlessPushKeys("vi\r");
  ProgramNamePrompt(buffer, 65, " Editor ");
  EXPECT_STREQ(buffer, "vi");
  ExpectPageEquals(before);

  // The prompt has no result to check here, so the cancel shows only in the buffer: "emacs" is
  // dropped and the earlier "vi" stays.
  HeadlessPushKeys("emacs\x1b");
  ProgramNamePrompt(buffer, 65, " Editor ");
  EXPECT_STREQ(buffer, "vi");
  HeadlessPushKeys("\r");
  ProgramNamePrompt(buffer, 65, " Editor ");
  EXPECT_STREQ(buffer, "vi");
}

constexpr int BoxTop = 8, BoxLeft = 20, BoxHeight = 3, BoxWidth = 40;
// The footer text has 25 characters, so it starts at 20 + 15 / 2 = 27 and covers columns 27 to 51.
// The click tests depend on these edges.
constexpr int FooterCol = BoxLeft + (BoxWidth - 25) / 2;

// The first attribute colours the text area and the second the footer in the border, so the tests
// look for 0x30 inside and 0x38 on the footer.
void Box(const char* message) {
  MsgBox(0x30, 0x38, BoxTop, BoxLeft, BoxHeight, BoxWidth, message, " Note ");
}

TEST_F(UiTest, MsgBoxCentresOneLineAndStartsMultiLineAtTheLeft) {
  std::vector<VideoCell> before = Snapshot();
  HeadlessPushAction([] {
    // Five characters in 40 leave 35 blanks; the odd one goes to the right, 17 before and 18
    // after.
    EXPECT_EQ(Chars(BoxTop, BoxLeft, BoxWidth),
              std::string(17, ' ') + "Hello" + std::string(18, ' '));
    EXPECT_EQ(Chars(BoxTop - 1, BoxLeft + 17, 6), " Note ");
    EXPECT_EQ(Chars(BoxTop + BoxHeight, FooterCol, 25), " Hit any Key to Continue ");
    EXPECT_TRUE(AllAttr(BoxTop + BoxHeight, FooterCol, 25, 0x38));
    EXPECT_TRUE(AllAttr(BoxTop, BoxLeft, BoxWidth, 0x30));
  });
  HeadlessPushKeys("x");
  Box("Hello");
  ExpectPageEquals(before);

  HeadlessPushAction([] {
    EXPECT_EQ(Chars(BoxTop, BoxLeft, 6), "File:a");
    EXPECT_EQ(Chars(BoxTop + 1, BoxLeft, 14), "Can Not Be Fou");
  });
  HeadlessPushKeys("x");
  Box("File:a\r\nCan Not Be Found");

  // Longer than the box: it starts at the left and stays inside.
  HeadlessPushAction([] { EXPECT_EQ(Chars(BoxTop, BoxLeft, 3), "123"); });
  HeadlessPushKeys("x");
  // With 43 characters for 40 columns, centring would give a negative offset.
  Box("1234567890123456789012345678901234567890123");
  ExpectPageEquals(before);
}

// Every script ends the box with its last entry; what comes before must not.
TEST_F(UiTest, MsgBoxEndsOnAKeyOrAClickOnTheFooter) {
  struct {
    const char* name;
    std::function<void()> script;
  } cases[] = {
      {"a character key", [] { HeadlessPushKeys("q"); }},
      {"Enter", [] { HeadlessPushKeys("\r"); }},
      {"an extended key", [] { HeadlessPushScan(ScanF1); }},
      {"a left click on the first footer cell",
       [] { HeadlessMouseClick(1, FooterCol, BoxTop + BoxHeight); }},
      {"a left click on the last footer cell",
       [] { HeadlessMouseClick(1, FooterCol + 24, BoxTop + BoxHeight); }},
      {"clicks elsewhere first",
       [] {
         // Near misses that must leave the box open: one column before the footer, one after it,
         // the last text row, the top border, and the right button on the footer itself. The final
         // left click is the one that closes it.
         HeadlessMouseClick(1, FooterCol - 1, BoxTop + BoxHeight);
         HeadlessMouseClick(1, FooterCol + 25, BoxTop + BoxHeight);
         HeadlessMouseClick(1, FooterCol + 3, BoxTop + BoxHeight - 1);
         HeadlessMouseClick(1, FooterCol + 3, BoxTop - 1);
         HeadlessMouseClick(2, FooterCol + 3, BoxTop + BoxHeight);
         HeadlessMouseClick(1, FooterCol + 3, BoxTop + BoxHeight);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VideoCell> before = Snapshot();
    c.script();
    HeadlessPushKeys("z");  // must still be waiting afterwards
    Box("Hello");
    // One entry left means the box took its whole script and nothing more. Reading the 'z' then
    // empties the queue for the next case.
    EXPECT_EQ(HeadlessPending(), 1u);
    EXPECT_EQ(KbdRead(nullptr), 'z');
    ExpectPageEquals(before);
  }
}

// During the shut-down a signal (or the terminal hanging up, which comes as one) leaves nobody to
// answer a box: it closes without a key, and the key behind it is not taken.
TEST_F(UiTest, MsgBoxIsNotWaitedForOnceTheProgramIsEnding) {
  PcShutdownStarted();
  std::vector<VideoCell> before = Snapshot();
  HeadlessPushDelay(500);
  HeadlessPushAction([] { HeadlessSignal(15); });
  // Ten minutes on the test clock before the key: a box that waited for it would go far past the
  // 1000 ms limit checked below.
  HeadlessPushDelay(600000);
  HeadlessPushKeys("z");
  const uint32_t start = PcMillis();
  Box("Hello");
  EXPECT_LT(PcMillis() - start, 1000u);
  EXPECT_GE(PcMillis() - start, 500u);
  ExpectPageEquals(before);
  EXPECT_EQ(HeadlessPending(), 2u) << "the long delay and the key are left";
}

struct ErrorCase {
  bool mailbox;
  int code, stored;
  const char* text;
};

// An open mailbox moves code 11 to 19, 19 to 20 and 20 to 21, while 21 itself stays. Outside it
// only 21 moves, to 18. A code with no text of its own, such as 40, is shown by number.
const ErrorCase ErrorCases[] = {
    {true, 11, 19, "Message Not Found"},
    {true, 19, 20, "No Free Memory"},
    {true, 20, 21, "Not Your Message"},
    {true, 21, 21, "Not Your Message"},
    {true, 5, 5, "Range"},
    {false, 21, 18, "Not in this Mode"},
    {false, 11, 11, "Need MYSELCAL"},
    {false, 19, 19, "Message Not Found"},
    {false, 1, 1, "Bad"},
    {false, 40, 40, "Error 40"},
};

// The box sits at (screen rows / 2 - 4, 25), 30 wide, in the error colours.
TEST_F(UiTest, ErrorBoxRenumbersForTheMailboxAndShowsTheText) {
  for (const ErrorCase& c : ErrorCases) {
    SCOPED_TRACE(c.text);
    MailboxOpen = c.mailbox;
    RxFrame.error = static_cast<int8_t>(c.code);
    std::string seen;
    std::string title;
    HeadlessPushAction([&] {
      seen = Chars(8, 25, 30);
      title = Chars(7, 25 + (30 - 7) / 2, 7);
      EXPECT_TRUE(AllAttr(8, 25, 30, Colour(SlotErrorText)));
      EXPECT_TRUE(AllAttr(7, 24, 32, Colour(SlotErrorBorder)));
    });
    HeadlessPushKeys(" ");
    ErrorBox(" Error ");
    // The box writes the new number back to RxFrame.error, so later readers see the renumbered
    // code.
    EXPECT_EQ(RxFrame.error, c.stored);
    int length = static_cast<int>(std::strlen(c.text));
    // For "Bad" this gives (30 - 3) / 2 = 13 blanks in front, and the next line fills up with 14
    // behind.
    std::string want = std::string((30 - length) / 2, ' ') + c.text;
    want += std::string(30 - want.size(), ' ');
    EXPECT_EQ(seen, want);
    EXPECT_EQ(title, " Error ");
  }
}

// Each of the controller's 21 error texts is its own, and shows whole in the box, centred
// between its borders; no other code has one.
TEST_F(UiTest, ErrorBoxShowsEveryErrorTextWhole) {
  std::set<std::string> texts;
  for (int code = 1; code <= 21; ++code) {
    SCOPED_TRACE(code);
    const char* text = ErrorText(code);
    ASSERT_NE(text, nullptr);
    const int length = static_cast<int>(std::strlen(text));
    ASSERT_GT(length, 0);
    ASSERT_LE(length, 30);
    // The insert reports false for a text already in the set, which catches two codes sharing one.
    EXPECT_TRUE(texts.insert(text).second) << text;
    // Outside the mailbox code 21 is read as 18; inside it the codes up to 21 are its own.
    MailboxOpen = code == 21;
    RxFrame.error = static_cast<int8_t>(code);
    std::string seen, left, right;
    HeadlessPushAction([&] {
      seen = Chars(8, 25, 30);
      left = Chars(8, 24, 1);
      right = Chars(8, 55, 1);
    });
    HeadlessPushKeys(" ");
    ErrorBox(" Error ");
    std::string want = std::string((30 - length) / 2, ' ') + text;
    want += std::string(30 - want.size(), ' ');
    EXPECT_EQ(seen, want);
    EXPECT_EQ(left, "\xBA");  // the borders are where they belong
    EXPECT_EQ(right, "\xBA");
  }
  // Checks both sides of the range 1 to 21, a negative code, and 127, the largest value an int8_t
  // holds.
  for (int code : {0, -1, 22, 127}) EXPECT_EQ(ErrorText(code), nullptr) << code;
}

TEST_F(UiTest, ErrorBoxOnA43RowScreen) {
  WinCloseAll();
  ASSERT_TRUE(ScreenInit(7, true));
  RxFrame.error = 1;
  // Half of 43 rows is 21, less 4 gives row 17; the three letters start 13 columns into the text
  // area.
  HeadlessPushAction([] { EXPECT_EQ(Chars(17, 25 + 13, 3), "Bad"); });
  HeadlessPushKeys(" ");
  ErrorBox("MSPEED");
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(UiTest, ErrorBoxShowsNothingWhenSwitchedOff) {
  std::vector<VideoCell> before = Snapshot();
  RxFrame.error = 21;
  // The two switches are tried one at a time: this one is put back to 1 before QuietErrors is set,
  // so either must be enough alone. No key is queued for a box to wait on.
  ProgramConfig.unknown_command_errors = 0;
  ErrorBox(" Error ");
  ProgramConfig.unknown_command_errors = 1;
  QuietErrors = true;
  ErrorBox(" Error ");
  ExpectPageEquals(before);
  // The code is left as it was too: a shown box would have stored 18 for it outside the mailbox.
  EXPECT_EQ(RxFrame.error, 21);
  EXPECT_EQ(WinCount(), 1);
}

}  // namespace
