// The file-name prompt, the file error box and the file-name normalisation, against real files in
// an empty directory.

#include "ui/fileprompt.h"

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the files of another. As a
// member, the directory is made before SetUp runs and goes only after TearDown has closed the
// windows.
class FilePromptTest : public UiTest {
 protected:
  TempDir dir;
};

TEST(NormaliseFileName, StemCutAndExtensionPut) {
  struct Case {
    const char* name;
    const char* extension;
    const char* result;
  };
  // The stem ends at the first dot or blank, or after eight characters, and the given extension
  // follows it. "A.B.C" therefore keeps only "A", "ABCDEFG XYZ" loses "XYZ", and ".HIDDEN" has an
  // empty stem, which leaves the extension alone.
  for (Case c : {Case{"TEST.ABC", ".DEF", "TEST.DEF"}, Case{"VERYLONGNAME", ".DEF", "VERYLONG.DEF"},
                 Case{"PK", ".MAC", "PK.MAC"}, Case{"AB  .X", ".DEF", "AB.DEF"},
                 Case{"ABCDEFG XYZ", ".MAC", "ABCDEFG.MAC"}, Case{"A.B.C", ".DEF", "A.DEF"},
                 Case{".HIDDEN", ".DEF", ".DEF"}}) {
    char name[16];
    std::snprintf(name, sizeof name, "%s", c.name);
    NormaliseFileName(name, c.extension);
    EXPECT_STREQ(name, c.result) << c.name;
  }
}

// The box is read off the screen while the editor waits for the first key.
TEST_F(FilePromptTest, BoxTitleAndPlaceFollowTheKindAndLength) {
  struct Case {
    int max_len;
    const char* kind;
    int width;
  };
  // The widths fit the larger of max_len + 2 and the title length + 1. " Enter Default Filename "
  // has 24 characters, which gives 25 and beats 12 + 2; for "Capture" with 40 the field wins with
  // 42.
  for (Case c : {Case{12, "Default", 25}, Case{12, "Macro", 23}, Case{40, "Capture", 42}}) {
    SCOPED_TRACE(c.kind);
    // First column inside the border: width 25 gives (80 - 25) / 2 = 27, so the corners are
    // expected in columns 26 and 52.
    int left = (80 - c.width) / 2;
    std::string title = std::string(" Enter ") + c.kind + " Filename ";
    HeadlessPushAction([&] {
      EXPECT_EQ(Chars(9, left - 1, 1), "\xC9");
      EXPECT_EQ(Chars(9, left + c.width, 1), "\xBB");
      EXPECT_EQ(Chars(11, left - 1, 1), "\xC8");
      EXPECT_NE(HeadlessRowText(9).find(title), std::string::npos) << HeadlessRowText(9);
      EXPECT_EQ(Chars(10, left, 10), "PKDEF_.DEF");
      EXPECT_TRUE(AllAttr(10, left, c.width, Colour(SlotPromptText)));
    });
    // Queued after the action, so the box is still open when the action reads it. Escape then ends
    // the prompt with the name unchanged.
    HeadlessPushKeys("\x1b");
    char name[84] = "PKDEF_.DEF";
    EXPECT_EQ(FileNamePrompt(c.max_len, false, "w", name, c.kind), nullptr);
    EXPECT_STREQ(name, "PKDEF_.DEF");
  }
}

TEST_F(FilePromptTest, EntryIsUpperCasedAndAnEmptyOneKeepsTheName) {
  char name[14] = "PKDEF_.DEF";
  HeadlessPushKeys("test.abc\r");
  // With false as the second argument no file is opened, so null comes back for an accepted name
  // too; only the buffer tells the result.
  EXPECT_EQ(FileNamePrompt(12, false, "w", name, "Default"), nullptr);
  EXPECT_STREQ(name, "TEST.ABC");
  // Enter at once makes the line editor return an empty text, which the prompt takes as "keep the
  // name" and not as a blank name.
  HeadlessPushKeys("\r");
  FileNamePrompt(12, false, "w", name, "Default");
  EXPECT_STREQ(name, "TEST.ABC");
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(FilePromptTest, ExistingFileIsOverwrittenOnlyAfterYes) {
  WriteBytes("OLD.LOG", "kept");
  char name[14] = "PK.LOG";
  std::string question;
  HeadlessPushKeys("old.log\r");
  // Runs once the Enter before it has been taken, when the question stands in the row of the entry
  // field.
  HeadlessPushAction([&] { question = HeadlessRowText(10); });
  HeadlessPushKeys("xq");  // only Y and N answer
  HeadlessPushKeys("n");   // asked again
  HeadlessPushKeys("\x1b");
  EXPECT_EQ(FileNamePrompt(12, true, "w", name, "Capture"), nullptr);
  EXPECT_NE(question.find(" OK to Overwrite ?"), std::string::npos) << question;
  EXPECT_EQ(HeadlessPending(), 0u);
  // Opening with "w" empties a file, so the old contents also prove that nothing was opened before
  // the answer.
  EXPECT_EQ(ReadBytes("OLD.LOG"), "kept");
  EXPECT_STREQ(name, "OLD.LOG");  // the name typed before Escape stays

  // Enter alone keeps OLD.LOG from the round before, and Y then lets the file be opened. The
  // caller owns the returned file and closes it.
  HeadlessPushKeys("\rY");
  std::FILE* file = FileNamePrompt(12, true, "w", name, "Capture");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  std::fclose(file);
  EXPECT_EQ(ReadBytes("OLD.LOG"), "new");
}

TEST_F(FilePromptTest, MissingFileForReadingIsRefusedAndAskedAgain) {
  WriteBytes("THERE.TXT", "text");
  char name[14] = "";
  std::string refusal;
  HeadlessPushKeys("gone.txt\r");
  HeadlessPushAction([&] { refusal = HeadlessRowText(10); });
  // The refusal waits for a key of its own. Without this blank the first letter of the next name
  // would be used up by it.
  HeadlessPushKeys(" ");  // the key after the refusal
  HeadlessPushKeys("there.txt\r");
  std::FILE* file = FileNamePrompt(12, true, "r", name, "Upload");
  EXPECT_NE(refusal.find("File Does Not Exist"), std::string::npos) << refusal;
  ASSERT_NE(file, nullptr);
  // Zeroed and larger than the four bytes read, so the text is terminated for the comparison
  // below.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(text, "text");
  EXPECT_STREQ(name, "THERE.TXT");
}

TEST_F(FilePromptTest, FileThatCannotBeOpenedIsSaidSoAndAskedAgain) {
  char name[20] = "";
  std::string refusal;
  // No directory of that name is made in this test, so creating the file fails even though the
  // mode is "w".
  HeadlessPushKeys("nodir/x.log\r");
  HeadlessPushAction([&] { refusal = HeadlessRowText(10); });
  // The blank answers the refusal and Escape leaves the prompt that is asked again.
  HeadlessPushKeys(" \x1b");
  EXPECT_EQ(FileNamePrompt(16, true, "w", name, "Capture"), nullptr);
  EXPECT_NE(refusal.find("Can't open the File"), std::string::npos) << refusal;
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(FilePromptTest, ErrorBoxNamesTheFileAndTheCause) {
  for (int kind : {FileCanNotBeAssigned, FileCanNotBeFound}) {
    std::vector<VideoCell> before = Snapshot();
    std::string title, first, second;
    bool error_colours = false;
    // The box is gone when FileErrorBox returns, so its cells are copied out while it waits for
    // the key and compared afterwards. With 25 / 2 = 12 the title is in row 7 and the two text
    // rows are 8 and 9.
    HeadlessPushAction([&] {
      error_colours = AllAttr(25 / 2 - 4, 25, 30, Colour(SlotErrorText));
      title = HeadlessRowText(25 / 2 - 5);
      first = Chars(25 / 2 - 4, 25, 30);
      second = Chars(25 / 2 - 3, 25, 30);
    });
    HeadlessPushKeys(" ");
    FileErrorBox(kind, "PK.MAC");
    EXPECT_NE(title.find(" Error "), std::string::npos) << title;
    // rfind with position 0 can match only at the start, so this is a test for a prefix; the rest
    // of the 30 columns is left open.
    EXPECT_EQ(first.rfind("File:PK.MAC", 0), 0u) << first;
    EXPECT_EQ(
        second.rfind(kind == FileCanNotBeFound ? "Can Not Be Found" : "Can Not Be Assigned", 0), 0u)
        << second;
    EXPECT_TRUE(error_colours);
    ExpectPageEquals(before);
  }
}

}  // namespace
