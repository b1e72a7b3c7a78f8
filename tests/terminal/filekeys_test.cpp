// Capture and upload from the split-screen terminal: the capture holds the received text as shown
// (channel headers included), hold and close; a capture onto a full disk; uploads of files with
// framing bytes, backspaces, NUL bytes and either line end; a file that cannot be read; a very
// large file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/terminal/terminal_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the split-screen terminal in a scratch directory, where the capture file, the message files
// and the files to upload are made.
class FileKeysTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    old_dir = fs::current_path();
    char pattern[] = "/tmp/vorlane_filekeys_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::current_path(dir);
  }
  // The base fixture is torn down while the scratch directory is still current; only then is the
  // directory left and removed.
  void TearDown() override {
    TerminalFixture::TearDown();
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
  // Queues a data frame for the controller to hand over when the program polls. In these tests
  // control bytes 0x31 and 0x32 carry text of packet channels 1 and 2.
  void Poll(uint8_t control, const std::string& data) {
    for_polls.push_back(SentFrame{control, data});
  }
  // The program may split text over several data frames, so tests that care only about the content
  // compare the bodies joined.
  std::string Joined() const {
    std::string all;
    for (const std::string& b : DataBodies()) all += b;
    return all;
  }

  fs::path old_dir;
  std::string dir;
};

TEST_F(FileKeysTest, CaptureHasTheTextAsShownWithItsChannelHeaders) {
  std::string opened, held, closed;
  Scan(ScanF1);
  Keys("\r");  // PK.LOG
  // Text is queued only once the keys before it have been handled, so the capture is already open
  // when it arrives. The same holds for each change of state below.
  AfterKeys([&] {
    opened = Status(1, 52, 7);
    Poll(0x31, "hello\r");
    Poll(0x32, "two\r");
  });
  HeadlessPushDelay(2000);
  Scan(ScanAltF1);
  AfterKeys([&] {
    held = Status(1, 52, 7);
    Poll(0x31, "held\r");
  });
  HeadlessPushDelay(2000);
  Scan(ScanAltF1);
  AfterKeys([&] { Poll(0x31, "after\r"); });
  HeadlessPushDelay(2000);
  Scan(ScanF1);
  AfterKeys([&] {
    closed = Status(1, 52, 7);
    Poll(0x31, "closed\r");
  });
  HeadlessPushDelay(2000);
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(opened, "CAPTURE");
  EXPECT_EQ(held, "HOLD   ");
  EXPECT_EQ(closed, "       ");
  // Held and closed text is missing, but the channel is still followed during the hold: the held
  // text had already switched the screen back to channel 1, so after gets no new header.
  EXPECT_EQ(FileText("PK.LOG"), "Channel 1:\r\nhello\rChannel 2:\r\ntwo\rafter\r");
}

TEST_F(FileKeysTest, ExistingCaptureFileIsOverwrittenOnlyAfterYes) {
  WriteFile("PK.LOG", "old text");
  std::string label;
  Scan(ScanF1);
  Keys("\r");  // PK.LOG exists: asked
  // Refusing leads back to the name prompt, so one ESC is needed for the prompt and another to
  // leave the screen.
  Keys("n");   // asked for a name again
  Keys("\x1b");
  AfterKeys([&] { label = Status(1, 52, 7); });
  Esc();
  RunScreen(ModeBaudot);
  EXPECT_EQ(label, "       ");
  EXPECT_EQ(FileText("PK.LOG"), "old text");
}

TEST_F(FileKeysTest, CaptureOntoAFullDiskClosesItClearsTheLabelAndSaysSo) {
  std::snprintf(CaptureState.name, sizeof CaptureState.name, "/dev/full");
  CaptureStart(std::fopen("/dev/full", "wb"));
  ASSERT_NE(CaptureState.stream, nullptr);
  std::string box, label;
  // The text has to come in while the screen runs, since only writing it to the capture brings out
  // the disk error.
  AfterKeys([&] { Poll(0x30, "text\r"); });
  HeadlessPushDelay(2000);
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  Keys(" ");
  AfterKeys([&] { label = Status(1, 52, 7); });
  Esc();
  RunScreen(ModeAscii);
  EXPECT_NE(box.find("Can Not Be Written"), std::string::npos) << box;
  EXPECT_NE(box.find("No space left on device"), std::string::npos) << box;
  EXPECT_EQ(label, "       ");
  EXPECT_EQ(CaptureState.stream, nullptr);
}

struct UploadCase {
  const char* name;
  std::string content;
  std::string sent;  // the data bodies joined, escapes as on the line
};

TEST_F(FileKeysTest, UploadedFileArrivesIntactWhateverItsBytes) {
  // In the mixed case CR LF stays and each lone LF turns into CR. In the framing case 01, 17 and
  // 10 each get a 10 in front, so 7 bytes become 10 on the line.
  const UploadCase cases[] = {
      {"CR LF line ends", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"LF line ends go out as CR", "one\ntwo\n", "one\rtwo\r"},
      {"mixed line ends", "a\r\n\nb\n\r\n", "a\r\n\rb\r\r\n"},
      {"framing bytes are quoted",
       std::string("a\x01"
                   "b\x17"
                   "c\x10"
                   "d",
                   7),
       std::string("a\x10\x01"
                   "b\x10\x17"
                   "c\x10\x10"
                   "d",
                   10)},
      {"backspace is data", "ab\bc", "ab\bc"},
      {"NUL bytes are sent", std::string("a\0b\0\0\r", 6), std::string("a\0b\0\0\r", 6)},
      {"high bytes", "\x80\xFF\xFE", "\x80\xFF\xFE"},
  };
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames pile up over the whole test, so they are cleared to keep one case's data out of the
    // next.
    frames.clear();
    WriteFile("UP.TXT", c.content);
    std::snprintf(UploadState.name, sizeof UploadState.name, "UP.TXT");
    Scan(ScanShiftF1);
    // The menu opens on its first item; five steps down pass the message files and reach File.
    for (int i = 0; i < 5; ++i) Scan(ScanDown);
    Keys("\r");  // File
    Keys("\r");  // the offered name
    // Gives the upload time to finish, as an ESC during it would cut it short.
    HeadlessPushDelay(3000);
    Esc();
    RunScreen(ModePacket);
    EXPECT_EQ(Joined(), c.sent);
    EXPECT_EQ(UploadState.stream, nullptr);
  }
}

TEST_F(FileKeysTest, DirectoryAsUploadFileIsRefusedAtThePromptAndSendsNothing) {
  // On Linux fopen can open a directory for reading and only the read fails, so a successful open
  // does not prove that there is a file to send.
  fs::create_directory("ADIR");
  std::snprintf(UploadState.name, sizeof UploadState.name, "ADIR");
  std::string box;
  Scan(ScanShiftF1);
  for (int i = 0; i < 5; ++i) Scan(ScanDown);
  Keys("\r");
  Keys("\r");
  HeadlessPushAction([&] { box = HeadlessScreenText(); });
  Keys(" ");
  Esc();  // the name is asked again: Escape leaves the prompt
  Esc();
  RunScreen(ModeBaudot);
  EXPECT_NE(box.find("Can't open the File"), std::string::npos) << box;
  EXPECT_TRUE(DataBodies().empty());
  EXPECT_EQ(UploadState.stream, nullptr);
}

TEST_F(FileKeysTest, TenMegabyteUploadIsStreamedAndEscStopsIt) {
  {
    std::ofstream big("BIG.TXT", std::ios::binary);
    const std::string line = std::string(63, 'z') + "\r";
    // 163840 lines of 64 bytes make 10 MB.
    for (int i = 0; i < 10 * 1024 * 1024 / 64; ++i) big << line;
  }
  std::snprintf(UploadState.name, sizeof UploadState.name, "BIG.TXT");
  std::string label;
  Scan(ScanShiftF1);
  for (int i = 0; i < 5; ++i) Scan(ScanDown);
  Keys("\r");
  Keys("\r");
  HeadlessPushDelay(3000);
  HeadlessPushAction([&] { label = Status(1, 60, 6); });
  // The first ESC stops the upload and the second leaves the screen.
  Esc();
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(label, "UPLOAD");
  const std::string sent = Joined();
  EXPECT_GT(sent.size(), 64u);
  // Three seconds of sending must stay under 1000 bytes, so the file goes out at the pace of the
  // line and is not queued whole ahead of the ESC.
  EXPECT_LT(sent.size(), 1000u);
  EXPECT_EQ(sent.substr(0, 64), std::string(63, 'z') + "\r");
}

TEST_F(FileKeysTest, MessageFileUploadAndPreviousScreen) {
  WriteFile("PKMES.4", "CQ CQ\r");
  Scan(ScanShiftF1);
  Keys("\x1b");  // a menu has no cancel: ESC does nothing
  for (int i = 0; i < 6; ++i) Scan(ScanDown);
  Keys("\r");  // Previous Screen
  Scan(ScanShiftF1);
  for (int i = 0; i < 3; ++i) Scan(ScanDown);  // opens on its first item again
  Keys("\r");
  HeadlessPushDelay(3000);
  Esc();
  RunScreen(ModeBaudot);
  // The text goes out in two data frames, the first ending with the space after the first word.
  EXPECT_EQ(DataBodies(), (std::vector<std::string>{"CQ ", "CQ\r"}));
}

}  // namespace
