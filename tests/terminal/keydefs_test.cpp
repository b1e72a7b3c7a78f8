// The Key Definitions screen: the ten rows, editing a row in the prompt, trailing blanks, ESC and
// an empty answer, the clicks; and a macro sent from the split-screen terminal.
#include "terminal/keydefs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/terminal_fixture.h"

namespace {

class KeyDefsTest : public TerminalFixture {
 protected:
  // An interior row of the screen (screen row 1 + line), from the window's first column.
  static std::string Line(int line) { return Cells(1 + line, 5, 70); }
};

TEST_F(KeyDefsTest, RowsShowEveryMacroWithItsKey) {
  std::snprintf(MacroTable[0], MacroTextSize, "CQ CQ");
  std::snprintf(MacroTable[9], MacroTextSize, "%s", std::string(60, 'x').c_str());
  std::string first, second, last, title, footer;
  HeadlessPushAction([&] {
    first = Line(0);
    second = Line(1);
    last = Line(9);
    title = Cells(0, 4, 72);
    footer = Cells(11, 4, 72);
  });
  Esc();
  KeyDefinitions();
  EXPECT_EQ(first, "Alt-1 :  CQ CQ" + std::string(70 - 14, ' '));
  EXPECT_EQ(second, "Alt-2 :  " + std::string(61, ' '));
  EXPECT_EQ(last, "Alt-0 :  " + std::string(60, 'x') + " ") << "60 characters do not wrap";
  EXPECT_NE(title.find(" Key Definitions "), std::string::npos);
  EXPECT_NE(footer.find(" ESC to Exit "), std::string::npos);
  EXPECT_EQ(WinCount(), 1);
}

struct EditCase {
  const char* name;
  const char* before;
  const char* keys;  // after Enter opened the prompt
  const char* after;
};

TEST_F(KeyDefsTest, EditingALine) {
  const EditCase cases[] = {
      {"typed text", "", "hello\r", "hello"},
      {"trailing blanks removed", "", "de W1AW   \r", "de W1AW"},
      {"ESC keeps the old text", "old", "new\x1b", "old"},
      {"Enter at once keeps the old text", "old", "\r", "old"},
      {"an answer of only blanks deletes the macro", "old text", "   \r", ""},
      {"blanks before text are kept", "", "  x\r", "  x"},
      {"Ctrl-P stores a DLE and the next key", "", "a\x10\rb\r", "a\x10\rb"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    MacrosReset();
    std::snprintf(MacroTable[2], MacroTextSize, "%s", c.before);
    Scan(ScanDown);
    Scan(ScanDown);
    Keys("\r");
    Keys(c.keys);
    Esc();
    KeyDefinitions();
    EXPECT_STREQ(MacroTable[2], c.after);
    EXPECT_STREQ(MacroTable[1], "") << "other lines untouched";
  }
}

TEST_F(KeyDefsTest, NavigationStopsAtTheEndsAndPgUpPgDnJump) {
  Scan(ScanUp);  // stays on line 0
  Keys("\rtop\r");
  Scan(ScanPgDn);
  Scan(ScanDown);  // stays on line 9
  Keys("\rbottom\r");
  Scan(ScanPgUp);
  Scan(ScanDown);
  Keys("\rsecond\r");
  Esc();
  KeyDefinitions();
  EXPECT_STREQ(MacroTable[0], "top");
  EXPECT_STREQ(MacroTable[1], "second");
  EXPECT_STREQ(MacroTable[9], "bottom");
}

TEST_F(KeyDefsTest, ClickOnARowEditsItAndOnTheFooterLeaves) {
  HeadlessMouseClick(1, 20, 4);  // screen row 4: line 3
  Keys("clicked\r");
  HeadlessMouseClick(2, 20, 6);  // right button: nothing
  HeadlessMouseClick(1, 40, 11);
  KeyDefinitions();
  EXPECT_STREQ(MacroTable[3], "clicked");
  EXPECT_STREQ(MacroTable[5], "");
  EXPECT_EQ(WinCount(), 1);
}

TEST_F(KeyDefsTest, AltMInTheTerminalDefinesAMacroThatAltSendsAtOnce) {
  Scan(0x32);  // Alt-M
  Keys("\rCQ DE W9TST\r");
  Esc();       // leaves the Key Definitions screen
  Keys("ab");  // pending in the transmit line
  Scan(0x78);  // Alt-1: appended and sent at once
  Scan(0x79);  // Alt-2: empty, sends nothing of its own
  AfterKeys([] {});
  Esc();
  RunScreen(ModePacket);
  EXPECT_STREQ(MacroTable[0], "CQ DE W9TST");
  EXPECT_EQ(DataBodies(), (std::vector<std::string>{"abCQ DE W9TST"}));
}

}  // namespace
