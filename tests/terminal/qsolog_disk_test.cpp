// The QSO log on a disk that fills up: a record goes into the log whole or not at all, so the log
// stays one that every logging program reads.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "terminal/qsolog.h"
#include "tests/support/temp_dir.h"

namespace {

QsoEntry Contact(const char* call) {
  QsoEntry e;
  std::strcpy(e.date, "20270103");
  std::strcpy(e.time, "1510");
  std::strcpy(e.call, call);
  std::strcpy(e.mode, "PKT");
  std::strcpy(e.rst_sent, "599");
  std::strcpy(e.rst_rcvd, "579");
  return e;
}

// Before, the part of the record that fitted stayed (ending in "<RST_RCVD:"), and the record of
// the next contact, once there was room again, was glued onto it.
TEST(QsoLogDisk, ARecordThatDoesNotFitLeavesTheLogAsItWas) {
  TempDir dir;
  ASSERT_EQ(QsoLogAppend(QsoLogFile, Contact("W1AW")), 0);
  const std::string before = ReadBytes(QsoLogFile);
  const std::string record = AdifRecord(Contact("KB6SIM"));
  // The file-size limit cuts the write short after 60 bytes, as a full disk does.
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t room = static_cast<rlim_t>(before.size() + 60);
    rlimit limit{room, room};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(QsoLogAppend(QsoLogFile, Contact("KB6SIM")) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure is reported";
  EXPECT_EQ(ReadBytes(QsoLogFile), before);

  ASSERT_EQ(QsoLogAppend(QsoLogFile, Contact("KB6SIM")), 0);
  EXPECT_EQ(ReadBytes(QsoLogFile), before + record);
  QsoEntry last[2];
  ASSERT_EQ(AdifLastRecords(ReadBytes(QsoLogFile), last, 2), 2);
  EXPECT_STREQ(last[1].call, "KB6SIM");
  EXPECT_STREQ(last[1].rst_rcvd, "579");
}

}  // namespace
