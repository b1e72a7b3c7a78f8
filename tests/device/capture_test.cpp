// The capture file on disk: each write is there before the next wait (a killed program leaves all
// it showed), hold, the suspension around another activity, and the ways a capture can fail: a
// full file system, a file removed while open, a reopen that cannot be done.
#include "device/capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory under /tmp and a reset CaptureState, which is global and would
// otherwise carry an open stream or a hold into the next test. The path is also copied into
// CaptureState.name, because Open hands over just a stream and the tests that remove or suspend
// the file expect it back under that path.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureReset();
    char pattern[] = "/tmp/vorlane_capture_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/PK.LOG";
    std::snprintf(CaptureState.name, sizeof CaptureState.name, "%s", path.c_str());
  }
  void TearDown() override {
    CaptureReset();
    // The error_code form does not throw, which matters because two tests have already removed the
    // directory themselves.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Open() {
    std::FILE* f = std::fopen(path.c_str(), "wb+");
    // A failed ASSERT here leaves Open but not the test that called it.
    ASSERT_NE(f, nullptr);
    CaptureStart(f);
  }
  static int Write(const std::string& bytes) {
    return CaptureWrite(reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int>(bytes.size()));
  }
  // What another program reading the file sees now, with the capture still open.
  std::string OnDisk() const {
    // A second stream on the same path sees what has left the capture's own stdio buffer, so a
    // write that was not flushed would be missing here.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string Notice() {
    char text[200];
    CaptureTakeNotice(text, sizeof text);
    return text;
  }

  std::string dir;
  std::string path;
};

TEST_F(CaptureTest, EveryWriteIsOnDiskAtOnceAndHoldStopsIt) {
  Open();
  // The length is given because the NUL would end a plain C string: 3 letters, CR LF, 0xFF, NUL
  // and 3 letters make 10 bytes.
  EXPECT_EQ(Write(std::string("one\r\n\xFF\x00two", 10)), 0);
  EXPECT_EQ(OnDisk(), std::string("one\r\n\xFF\x00two", 10)) << "flushed, 0xFF and NUL kept";
  CaptureToggleHold();
  EXPECT_STREQ(CaptureLabel(), "HOLD   ");
  // Held bytes are dropped, not queued: after the hold ends the file gains the "!" alone.
  Write("held");
  CaptureToggleHold();
  Write("!");
  EXPECT_EQ(OnDisk(), std::string("one\r\n\xFF\x00two!", 11));
  EXPECT_STREQ(CaptureLabel(), "CAPTURE");
  EXPECT_EQ(Notice(), "");
}

TEST_F(CaptureTest, HoldWithoutCaptureDoesNothing) {
  CaptureToggleHold();
  EXPECT_FALSE(CaptureState.hold);
  EXPECT_STREQ(CaptureLabel(), "       ");
  // Writing with no capture open is not a failure, so the result is 0 and not -1.
  EXPECT_EQ(Write("x"), 0);
}

// /dev/full fails every write with ENOSPC, as a full file system does.
TEST_F(CaptureTest, FullFileSystemClosesTheCaptureAndSaysWhy) {
  std::snprintf(CaptureState.name, sizeof CaptureState.name, "/dev/full");
  std::FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  CaptureStart(f);
  // Stdio would buffer four bytes happily; the error comes out on this call because the write is
  // flushed before it returns.
  EXPECT_EQ(Write("text"), -1);
  EXPECT_EQ(CaptureState.stream, nullptr);
  EXPECT_FALSE(CaptureState.hold);
  EXPECT_STREQ(CaptureLabel(), "       ");
  const std::string notice = Notice();
  EXPECT_NE(notice.find("File:/dev/full"), std::string::npos) << notice;
  EXPECT_NE(notice.find(std::strerror(ENOSPC)), std::string::npos) << notice;
  EXPECT_NE(notice.find("Capture Closed"), std::string::npos) << notice;
  EXPECT_EQ(Notice(), "") << "a notice is given once";
}

TEST_F(CaptureTest, FileRemovedWhileOpenIsMadeAfreshAndNothingLaterIsLost) {
  Open();
  Write("before ");
  // On POSIX the open stream goes on writing to the unlinked file without an error, so the capture
  // has to notice that the name is gone. "before " is lost with the old file.
  fs::remove(path);
  EXPECT_EQ(Write("after"), 0);
  EXPECT_EQ(OnDisk(), "after");
  EXPECT_NE(CaptureState.stream, nullptr);
  EXPECT_NE(Notice().find("Was Removed"), std::string::npos);
  Write(" more");
  EXPECT_EQ(OnDisk(), "after more");
}

TEST_F(CaptureTest, RemovedWithItsDirectoryEndsTheCapture) {
  Open();
  fs::remove_all(dir);
  EXPECT_EQ(Write("lost"), -1);
  EXPECT_EQ(CaptureState.stream, nullptr);
  EXPECT_NE(Notice().find("Can Not Be Written"), std::string::npos);
}

TEST_F(CaptureTest, SuspendAndResumeAppendAndKeepHold) {
  Open();
  Write("a");
  CaptureToggleHold();
  CaptureSuspend();
  EXPECT_EQ(CaptureState.stream, nullptr);
  // Text arriving during the suspension is discarded and still reported as 0.
  EXPECT_EQ(Write("during"), 0);
  EXPECT_EQ(CaptureResume(), 0);
  EXPECT_TRUE(CaptureState.hold);
  CaptureToggleHold();
  Write("b");
  // The "a" survives, so the reopen appends and does not truncate.
  EXPECT_EQ(OnDisk(), "ab");
  EXPECT_EQ(CaptureResume(), 0) << "nothing to resume twice";
}

TEST_F(CaptureTest, FailedReopenEndsTheCaptureWithANotice) {
  Open();
  CaptureSuspend();
  fs::remove_all(dir);
  EXPECT_EQ(CaptureResume(), -1);
  EXPECT_EQ(CaptureState.stream, nullptr);
  EXPECT_STREQ(CaptureLabel(), "       ");
  const std::string notice = Notice();
  EXPECT_NE(notice.find("Can Not Be Reopened"), std::string::npos) << notice;
  EXPECT_NE(notice.find(std::strerror(ENOENT)), std::string::npos) << notice;
}

TEST_F(CaptureTest, ResumeWithoutCaptureOpensNothing) {
  // Suspending with no capture must leave nothing to resume, or the next call would create a file
  // from the name set in SetUp.
  CaptureSuspend();
  EXPECT_EQ(CaptureResume(), 0);
  EXPECT_EQ(CaptureState.stream, nullptr);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
