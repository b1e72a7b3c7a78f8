// The line editor: its keys, its results, and what the field shows.

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/video.h"

namespace {

// Feeds scripted keys to the line editor and checks the text it leaves in the buffer, its result
// code, the beeps, the keys left unread and the cells on the screen. A test puts the starting text
// in the buffer and queues the keys before calling LineEdit, which returns once Enter or Escape
// ends the edit. Actions queued between keys look at the field halfway through. Behind the
// expected texts stands one rule: Enter returns what lies before the cursor, without trailing
// blanks, so starting text counts only where the cursor has passed over it.
const KeyEvent Enter = Char(13), Esc = Char(27), Bs = Char(8), Tab = Char(9), CtrlP = Char(16);
const KeyEvent Left = Ext(ScanLeft), Right = Ext(ScanRight), Ins = Ext(ScanIns), Del = Ext(ScanDel);

std::vector<KeyEvent> Typed(const char* text) {
  std::vector<KeyEvent> keys;
  // The cast keeps bytes above 0x7F from turning negative where plain char is signed.
  for (const char* p = text; *p; ++p) keys.push_back(Char(static_cast<uint8_t>(*p)));
  return keys;
}

// Joins two key scripts. The first is taken by value, so the caller's vector is not changed.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditCase {
  const char* name;
  const char* start;
  int max_len;
  std::vector<KeyEvent> keys;
  std::string result;
  // How many beeps this case adds, not the running total.
  int beeps;
  // Entries still queued after the edit, which shows where it stopped reading.
  size_t keys_left;
};

// Cases worth tracing: with "ABC" and max_len 3, two Rights reach the last place and the third
// beeps, so the result is "AB". Ctrl-P takes two places: after "ab" in a field of 3 only one is
// left, so it beeps and stores nothing, and the "c" that follows is an ordinary character.
const EditCase EditCases[] = {
    {"Enter at once gives an empty text", "ABC", 40, {Enter}, "", 0, 0},
    {"Escape", "ABC", 40, {Esc}, "", 0, 0},
    {"Escape after editing", "ABC", 40, Typed("xy") + std::vector{Esc}, "", 0, 0},
    {"typing over the start drops the rest", "ABC", 40, Typed("xy") + std::vector{Enter}, "xy", 0,
     0},
    {"Right keeps the next starting character", "ABC", 40, Typed("xy") + std::vector{Right, Enter},
     "xyC", 0, 0},
    {"Right stops after the last character", "AB", 40, {Right, Right, Right, Enter}, "AB", 1, 0},
    {"Right stops before max_len", "ABC", 3, {Right, Right, Right, Enter}, "AB", 1, 0},
    {"a full field beeps at more characters and waits for Enter", "", 5,
     Typed("abcdeZ") + std::vector{Enter, Char('q')}, "abcde", 1, 1},
    {"a full field still takes Backspace", "", 3, Typed("abc") + std::vector{Bs, Char('x'), Enter},
     "abx", 0, 0},
    {"control characters are refused",
     "",
     40,
     {Char('a'), Char(10), Char(1), Char(23), Char(0x7F), Char('b'), Enter},
     "ab",
     4,
     0},
    {"characters beyond ASCII are taken",
     "",
     40,
     {Char(0x82), Char(0x9C), Enter},
     "\x82\x9c",
     0,
     0},
    {"trailing blanks are removed", "", 40, Typed("ab  ") + std::vector{Enter}, "ab", 0, 0},
    {"blanks alone give an empty text", "", 40, Typed("   ") + std::vector{Enter}, "", 0, 0},
    {"Ctrl-P Enter is a pair and goes on",
     "",
     40,
     {CtrlP, Enter, Char('x'), Enter},
     "\x10\rx",
     0,
     0},
    {"Ctrl-P Escape is a pair", "", 40, {CtrlP, Esc, Enter}, "\x10\x1b", 0, 0},
    {"Ctrl-P pair overwrites in insert mode",
     "ABC",
     40,
     {Ins, CtrlP, Char('q'), Enter},
     "\x10q",
     0,
     0},
    {"Ctrl-P pair may fill the field",
     "",
     4,
     {Char('a'), CtrlP, Char('q'), Char('z'), Enter},
     "a\x10qz",
     0,
     0},
    {"Ctrl-P on the last place beeps",
     "",
     3,
     {Char('a'), Char('b'), CtrlP, Char('c'), Enter},
     "abc",
     1,
     0},
    {"Ctrl-P then a cursor key stores nothing", "", 40, {Char('a'), CtrlP, Left, Enter}, "a", 1, 0},
    {"insert moves the text right",
     "ABC",
     40,
     {Ins, Char('x'), Right, Right, Right, Enter},
     "xABC",
     0,
     0},
    {"Backspace at the first place does nothing", "ABC", 40, {Bs, Right, Enter}, "A", 0, 0},
    {"Left at the first place beeps", "ABC", 40, {Left, Enter}, "", 1, 0},
    {"Backspace removes the character before the cursor",
     "ABCDE",
     40,
     {Right, Right, Bs, Right, Right, Right, Enter},
     "ACDE",
     0,
     0},
    {"Del removes the character at the cursor",
     "ABCDE",
     40,
     {Right, Del, Right, Right, Right, Enter},
     "ACDE",
     0,
     0},
    {"Del at the end does nothing", "AB", 40, {Right, Right, Del, Enter}, "AB", 0, 0},
    {"Tab beeps and does nothing else", "", 40, {Char('a'), Tab, Char('b'), Enter}, "ab", 1, 0},
    {"other extended keys are ignored",
     "",
     40,
     {Char('a'), Ext(ScanF1), Ext(ScanHome), Ext(ScanUp), Char('b'), Enter},
     "ab",
     0,
     0},
    {"Left then overwrite", "ABC", 40, {Right, Right, Left, Char('x'), Right, Enter}, "AxC", 0, 0},
    {"overwrite at the end appends", "AB", 40,
     Typed("") + std::vector{Right, Right, Char('c'), Char('d'), Enter}, "ABcd", 0, 0},
};

class LineEditTest : public UiTest {
 protected:
  void SetUp() override {
    // Overriding SetUp replaces the base version, so it must be called here, and before WinOpen,
    // which needs the screen it prepares.
    UiTest::SetUp();
    // One row of 41 columns with its first cell at row 10, column 10, the place where the tests
    // read the field.
    w = WinOpen(10, 10, 1, 41, 1, 0x1B, 0x12);
  }
  TextWindow* w = nullptr;
  char buffer[84] = {};
};

TEST_F(LineEditTest, KeysAndResults) {
  for (const EditCase& c : EditCases) {
    SCOPED_TRACE(c.name);
    // Fills the buffer with a visible letter, so a result without its own terminator would show up
    // as trailing Z's.
    std::memset(buffer, 'Z', sizeof buffer);
    std::strcpy(buffer, c.start);
    WinGoto(w, 0, 0);
    // The counter runs on through the loop, so only the difference belongs to this case.
    int beeps = HeadlessBeeps();
    PushKeys(c.keys);
    LineEdit(w, buffer, c.max_len);
    EXPECT_EQ(std::string(buffer), c.result);
    EXPECT_EQ(HeadlessBeeps() - beeps, c.beeps);
    EXPECT_EQ(HeadlessPending(), c.keys_left);
    // The shape must be back to the underline even for cases that end in insert mode.
    EXPECT_EQ(VidGetCursorShape(), CursorUnderline);
    while (HeadlessPending() > 0) KbdRead(nullptr);
    WinClear(w);
  }
}

TEST_F(LineEditTest, FieldShowsTheTextAfterDeletions) {
  std::strcpy(buffer, "ABCDE");
  WinGoto(w, 0, 0);
  HeadlessPushAction([] { EXPECT_EQ(Chars(10, 10, 6), "ABCDE "); });
  // Two Rights put the cursor on C; Backspace removes the B and leaves the cursor on C, now at
  // column 11. The Del that follows removes the C without moving it.
  PushKeys({Right, Right, Bs});
  HeadlessPushAction([] {
    EXPECT_EQ(Chars(10, 10, 6), "ACDE  ");
    EXPECT_EQ(VideoPage().cursor_col, 11);
  });
  PushKeys({Del});
  HeadlessPushAction([] {
    EXPECT_EQ(Chars(10, 10, 6), "ADE   ");
    EXPECT_EQ(VideoPage().cursor_col, 11);
  });
  PushKeys({Enter});
  LineEdit(w, buffer, 40);
  // The field still showed "ADE" when Enter came, but only the A lies before the cursor.
  EXPECT_STREQ(buffer, "A");
  EXPECT_EQ(HeadlessPending(), 0u);
}

// What the field shows when the input ends is what it returns: typing over a longer starting text
// and pressing Enter leaves no old characters behind the result.
TEST_F(LineEditTest, FieldShowsTheResultWhenTheInputEnds) {
  std::strcpy(buffer, "KB6SIM");
  PushKeys(Typed("W1AW") + std::vector{Enter});
  WinGoto(w, 0, 0);
  LineEdit(w, buffer, 40);
  EXPECT_STREQ(buffer, "W1AW");
  // The last two letters of "KB6SIM" must have been blanked on the screen, not just cut from the
  // buffer.
  EXPECT_EQ(Chars(10, 10, 7), "W1AW   ");
}

TEST_F(LineEditTest, QuotedPairShowsAsTwoSymbols) {
  WinGoto(w, 0, 0);
  PushKeys({Char('a'), CtrlP, Enter});
  HeadlessPushAction([] {
    // The quoted Enter takes a cell of its own as character 13, so three cells are used and the
    // cursor stands at 10 + 3 = 13.
    EXPECT_EQ(Chars(10, 10, 4), "a\x10\r ");
    EXPECT_EQ(VideoPage().cursor_col, 13);
  });
  PushKeys({Enter});
  LineEdit(w, buffer, 40);
  EXPECT_STREQ(buffer, "a\x10\r");
}

TEST_F(LineEditTest, InsertModeShowsBlockCursorAndDropsTheLastCharacter) {
  std::strcpy(buffer, "abcde");
  WinGoto(w, 0, 0);
  PushKeys({Ins});
  HeadlessPushAction([] { EXPECT_EQ(VidGetCursorShape(), CursorBlock); });
  PushKeys({Char('X')});
  HeadlessPushAction([] {
    // The field holds five characters, so inserting the X pushes the "e" out.
    EXPECT_EQ(Chars(10, 10, 7), "Xabcd  ");
    EXPECT_EQ(VideoPage().cursor_col, 11);
  });
  PushKeys({Ins});
  HeadlessPushAction([] { EXPECT_EQ(VidGetCursorShape(), CursorUnderline); });
  // Insert mode is switched on again so that the edit ends in it. Three Rights move the cursor
  // from 1 to 4, which leaves the "d" out of the result.
  PushKeys({Ins, Right, Right, Right, Enter});
  LineEdit(w, buffer, 5);
  EXPECT_STREQ(buffer, "Xabc");
  EXPECT_EQ(VidGetCursorShape(), CursorUnderline);
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(LineEditTest, CursorRunsOnAcrossRowsOfTheField) {
  // Two rows of six cells, columns 3 to 8. After six letters the cursor is at the start of the
  // second row, and Left must bring it back to column 8 of the first.
  TextWindow* two = WinOpen(3, 3, 2, 6, 1, 0x1B, 0x12);
  PushKeys(Typed("abcdef"));
  HeadlessPushAction([] {
    EXPECT_EQ(VideoPage().cursor_row, 4);
    EXPECT_EQ(VideoPage().cursor_col, 3);
  });
  PushKeys({Left});
  HeadlessPushAction([] {
    EXPECT_EQ(VideoPage().cursor_row, 3);
    EXPECT_EQ(VideoPage().cursor_col, 8);
  });
  PushKeys({Right});
  HeadlessPushAction([] {
    EXPECT_EQ(VideoPage().cursor_row, 4);
    EXPECT_EQ(VideoPage().cursor_col, 3);
  });
  // Left goes to the "f" and Backspace removes the "e", leaving "abcdf" with the cursor at 4.
  // Enter then cuts the "f" as well.
  PushKeys({Left, Bs, Enter});
  LineEdit(two, buffer, 10);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(Chars(3, 3, 6), "abcd  ");
  EXPECT_EQ(HeadlessPending(), 0u);
  WinClose(two);
}

// The result says how the edit ended; the buffer holds a text only for LineEditText.
TEST_F(LineEditTest, ResultSaysHowTheEditEnded) {
  const struct {
    const char* name;
    const char* start;
    std::vector<KeyEvent> keys;
    // LineEditEmpty means that nothing lies before the cursor, even if the starting text was
    // "ABC". LineEditBlank means that only blanks do, as when Right passes one blank of "  A".
    LineEditResult result;
  } cases[] = {
      {"Enter at once", "ABC", {Enter}, LineEditEmpty},
      {"Enter at once on an empty field", "", {Enter}, LineEditEmpty},
      {"Escape", "ABC", {Esc}, LineEditCancelled},
      {"Escape after editing", "ABC", Typed("xy") + std::vector{Esc}, LineEditCancelled},
      {"blanks typed over the start", "ABC", Typed("   ") + std::vector{Enter}, LineEditBlank},
      {"Right over blanks of the start", "  A", {Right, Enter}, LineEditBlank},
      {"a text", "ABC", {Right, Enter}, LineEditText},
      {"a Ctrl-P Escape pair is a text", "", {CtrlP, Esc, Enter}, LineEditText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(buffer, c.start);
    WinGoto(w, 0, 0);
    PushKeys(c.keys);
    EXPECT_EQ(LineEdit(w, buffer, 40), c.result);
    if (c.result != LineEditText) {
      EXPECT_STREQ(buffer, "");
    }
    EXPECT_EQ(HeadlessPending(), 0u);
    WinClear(w);
  }
}

TEST_F(LineEditTest, FirstKeyIsTakenAsTyped) {
  std::strcpy(buffer, "ABC");
  WinGoto(w, 0, 0);
  PushKeys({Enter});
  // The fourth argument is handled as if typed before the queued keys: the Q overwrites the A, and
  // the queued Enter returns it.
  EXPECT_EQ(LineEdit(w, buffer, 40, 'Q'), LineEditText);
  EXPECT_STREQ(buffer, "Q");
  // An Escape as the first key cancels before anything is read.
  PushKeys({Enter});
  EXPECT_EQ(LineEdit(w, buffer, 40, KeyEsc), LineEditCancelled);
  // The queued Enter is still there, so the Escape ended the edit without touching the queue.
  EXPECT_EQ(HeadlessPending(), 1u);
}

TEST_F(LineEditTest, StartingTextLongerThanTheFieldIsCut) {
  std::strcpy(buffer, "ABCDEFGHIJ");
  WinGoto(w, 0, 0);
  // The start is cut to "ABCDE" and the inserted x pushes the E out, giving "xABCD". Three Rights
  // put the cursor at 4, so Enter returns "xABC" and the D is blanked on the screen.
  PushKeys({Ins, Char('x'), Right, Right, Right, Enter});
  LineEdit(w, buffer, 5);
  EXPECT_STREQ(buffer, "xABC");
  EXPECT_EQ(Chars(10, 10, 7), "xABC   ");
}

}  // namespace
