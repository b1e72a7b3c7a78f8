// The file-name prompt, the file error box and the file-name normalisation, against real files in
// an empty directory.

#include "ui/fileprompt.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Runs the file-name prompt from typed keys to the opened file and checks the returned handle, the
// name left in the caller's buffer and the contents on disk. Queued keys answer the prompt and any
// question or refusal that follows, while queued actions read the screen between them. When the
// prompt is asked to open the file, a refused name or a "no" leads back to the name field, so
// those scripts need either a further name or an Escape to end. The handle belongs to the test,
// which closes it before reading the file back.
class FilePromptTest : public UiTest {
 protected:
  // As a member it exists before SetUp runs and goes after TearDown, and GoogleTest builds a new
  // fixture per test, so files of one test do not reach the next.
  TempDir dir;
};

// A dot counts as an extension only inside the last path component and not as its first character:
// "club.d/station" and ".hidden" both get one added. Trailing blanks go, blanks inside the name
// stay, and so does the case.
TEST(NormaliseFileName, NameKeptAndExtensionPutOnlyWhereThereIsNone) {
  struct Case {
    const char* name;
    const char* extension;
    const char* result;
  };
  for (Case c : {Case{"test.abc", ".DEF", "test.abc"}, Case{"mystation", ".DEF", "mystation.DEF"},
                 Case{"TEST", ".DEF", "TEST.DEF"}, Case{"verylongname", ".DEF", "verylongname.DEF"},
                 Case{"PK", ".MAC", "PK.MAC"}, Case{"my macros  ", ".MAC", "my macros.MAC"},
                 Case{"A.B.C", ".DEF", "A.B.C"}, Case{".hidden", ".DEF", ".hidden.DEF"},
                 Case{"club.d/station", ".DEF", "club.d/station.DEF"},
                 Case{"/home/op/Club.DEF", ".DEF", "/home/op/Club.DEF"}}) {
    // The name is changed in place, so the buffer needs room for the added extension as well as
    // the name.
    char name[40];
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
  // The width follows whichever needs more room. The Default title has 24 characters and gives 25,
  // the Macro title has 22 and gives 23, while a 40-character field outgrows its title and gives
  // 42.
  for (Case c : {Case{12, "Default", 25}, Case{12, "Macro", 23}, Case{40, "Capture", 42}}) {
    SCOPED_TRACE(c.kind);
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
    HeadlessPushKeys("\x1b");
    char name[84] = "PKDEF_.DEF";
    // With the second argument false no file is opened, so the handle is null after Escape and
    // after an accepted name alike; the buffer tells what was entered.
    EXPECT_EQ(FileNamePrompt(c.max_len, false, "w", name, c.kind), nullptr);
    EXPECT_STREQ(name, "PKDEF_.DEF");
  }
}

TEST_F(FilePromptTest, EntryIsKeptAsTypedAndAnEmptyOneKeepsTheName) {
  char name[PathNameSize] = "PKDEF_.DEF";
  HeadlessPushKeys("test.abc\r");
  EXPECT_EQ(FileNamePrompt(12, false, "w", name, "Default"), nullptr);
  EXPECT_STREQ(name, "test.abc");
  HeadlessPushKeys("\r");
  FileNamePrompt(12, false, "w", name, "Default");
  EXPECT_STREQ(name, "test.abc");
  EXPECT_EQ(HeadlessPending(), 0u);
}

// Lower case, directories and blanks reach the file as typed: opened for reading, created for
// writing, the name shown and kept as it is.
TEST_F(FilePromptTest, LowerCaseNamesAndPathsAreOpenedAndCreatedAsTyped) {
  std::filesystem::create_directory("sub");
  WriteBytes("brag.txt", "73");
  char name[PathNameSize] = "PK.TXT";
  std::string shown;
  HeadlessPushKeys("brag.txt");
  // Placed between the typed name and Enter, so the row is read while the name still stands in the
  // field.
  HeadlessPushAction([&] { shown = HeadlessRowText(10); });
  HeadlessPushKeys("\r");
  std::FILE* file = FileNamePrompt(PathNameMax, true, "rb", name, "UPLOAD");
  ASSERT_NE(file, nullptr);
  char text[4] = {};
  // Asks for one byte more than the file holds, so a count of 2 shows that the file ends there.
  // The zeroed array keeps the text terminated.
  EXPECT_EQ(std::fread(text, 1, 3, file), 2u);
  std::fclose(file);
  EXPECT_STREQ(text, "73");
  EXPECT_STREQ(name, "brag.txt");
  EXPECT_NE(shown.find("brag.txt"), std::string::npos) << shown;

  for (const char* typed : {"session.log", "sub/cap.log", "my file.log"}) {
    SCOPED_TRACE(typed);
    HeadlessPushKeys(std::string(typed) + "\r");
    file = FileNamePrompt(PathNameMax, true, "wb+", name, "CAPTURE");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_STREQ(name, typed);
    EXPECT_TRUE(std::filesystem::is_regular_file(typed));
  }
  // On a case-sensitive file system this would find a copy created under an upper-case name.
  EXPECT_FALSE(std::filesystem::exists("SESSION.LOG"));
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A path as long as Linux names get fits the box, which grows to as many rows as it needs.
TEST_F(FilePromptTest, LongestNameIsTakenWhole) {
  const std::string folder(100, 'd');
  std::filesystem::create_directory(folder);
  // The folder's 100 characters and the slash take 101, so the whole path has exactly PathNameMax
  // characters. Splitting it also keeps the file part shorter, as Linux limits a single name to
  // 255 bytes.
  const std::string typed = folder + "/" + std::string(PathNameMax - 101, 'f');
  char name[PathNameSize] = "PK.LOG";
  HeadlessPushKeys(typed);  // the field is full: Enter ends it
  HeadlessPushKeys("\r");
  std::FILE* file = FileNamePrompt(PathNameMax, true, "wb+", name, "CAPTURE");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(std::string(name), typed);
  EXPECT_TRUE(std::filesystem::is_regular_file(typed));
  EXPECT_EQ(HeadlessPending(), 0u);
}

TEST_F(FilePromptTest, ExistingFileIsOverwrittenOnlyAfterYes) {
  WriteBytes("old.log", "kept");
  char name[14] = "PK.LOG";
  std::string question;
  HeadlessPushKeys("old.log\r");
  HeadlessPushAction([&] { question = HeadlessRowText(10); });
  HeadlessPushKeys("xq");  // only Y and N answer
  // Refusing goes back to the name field and not out of the prompt, which is why an Escape must
  // follow.
  HeadlessPushKeys("n");   // asked again
  HeadlessPushKeys("\x1b");
  EXPECT_EQ(FileNamePrompt(12, true, "w", name, "Capture"), nullptr);
  EXPECT_NE(question.find(" OK to Overwrite ?"), std::string::npos) << question;
  EXPECT_EQ(HeadlessPending(), 0u);
  // The old contents survive, so the file was not opened with "w", which truncates, before the
  // answer.
  EXPECT_EQ(ReadBytes("old.log"), "kept");
  EXPECT_STREQ(name, "old.log");  // the name typed before Escape stays

  // Enter keeps "old.log" from the call before, and the Y then answers the question about it.
  HeadlessPushKeys("\rY");
  std::FILE* file = FileNamePrompt(12, true, "w", name, "Capture");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  std::fclose(file);
  EXPECT_EQ(ReadBytes("old.log"), "new");
}

TEST_F(FilePromptTest, MissingFileForReadingIsRefusedAndAskedAgain) {
  WriteBytes("there.txt", "text");
  char name[14] = "";
  std::string refusal;
  HeadlessPushKeys("gone.txt\r");
  HeadlessPushAction([&] { refusal = HeadlessRowText(10); });
  HeadlessPushKeys(" ");  // the key after the refusal
  HeadlessPushKeys("there.txt\r");
  std::FILE* file = FileNamePrompt(12, true, "r", name, "Upload");
  EXPECT_NE(refusal.find("File Does Not Exist"), std::string::npos) << refusal;
  ASSERT_NE(file, nullptr);
  char text[8] = {};
  // Eight bytes are asked for and four arrive; the rest of the array stays zero and ends the
  // string.
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(text, "text");
  EXPECT_STREQ(name, "there.txt");
}

TEST_F(FilePromptTest, FileThatCannotBeOpenedIsSaidSoAndAskedAgain) {
  char name[20] = "";
  std::string refusal;
  // Opening for writing creates a file but not its folder, so the absent "nodir" makes the open
  // fail.
  HeadlessPushKeys("nodir/x.log\r");
  HeadlessPushAction([&] { refusal = HeadlessRowText(10); });
  // The blank dismisses the refusal, and the Escape leaves the name field that comes back.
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
    HeadlessPushAction([&] {
      // On 25 rows the text starts at row 12 - 4 = 8, with the title in the border row above. The
      // result is kept in a flag and checked after the box has closed.
      error_colours = AllAttr(25 / 2 - 4, 25, 30, Colour(SlotErrorText));
      title = HeadlessRowText(25 / 2 - 5);
      first = Chars(25 / 2 - 4, 25, 30);
      second = Chars(25 / 2 - 3, 25, 30);
    });
    HeadlessPushKeys(" ");
    FileErrorBox(kind, "PK.MAC");
    EXPECT_NE(title.find(" Error "), std::string::npos) << title;
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the row and ignores the padding behind it.
    EXPECT_EQ(first.rfind("File:PK.MAC", 0), 0u) << first;
    EXPECT_EQ(
        second.rfind(kind == FileCanNotBeFound ? "Can Not Be Found" : "Can Not Be Assigned", 0), 0u)
        << second;
    EXPECT_TRUE(error_colours);
    ExpectPageEquals(before);
  }
}

}  // namespace
