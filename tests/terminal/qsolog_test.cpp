// The QSO log: the ADIF it writes, that it only ever appends, how it reads a log back (damaged ones
// too), and the form and the mini log as the operator uses them on a terminal screen.
#include "terminal/qsolog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "device/incoming.h"
#include "terminal/commands.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

// The values are copied without a length check, so callers must pass strings that fit the fields.
// Fields not set here keep what QsoEntry gives them, which the tests take to be empty.
QsoEntry Contact(const char* call, const char* freq, const char* comment) {
  QsoEntry e;
  std::strcpy(e.date, "20261223");
  std::strcpy(e.time, "1935");
  std::strcpy(e.call, call);
  std::strcpy(e.mode, "PKT");
  std::strcpy(e.freq, freq);
  std::strcpy(e.comment, comment);
  return e;
}

TEST(AdifTest, RecordCarriesEveryFieldGivenWithItsLength) {
  QsoEntry e = Contact("KB6SIM", "145.010", "first try");
  std::strcpy(e.rst_sent, "59");
  std::strcpy(e.rst_rcvd, "57");
  std::strcpy(e.name, "Sim");
  std::strcpy(e.qth, "Los Gatos");
  EXPECT_EQ(
      AdifRecord(e),
      "<CALL:6>KB6SIM <QSO_DATE:8>20261223 <TIME_ON:4>1935 <MODE:3>PKT <FREQ:7>145.010 "
      "<BAND:2>2m <RST_SENT:2>59 <RST_RCVD:2>57 <NAME:3>Sim <QTH:9>Los Gatos <COMMENT:9>first try "
      "<EOR>\r\n");
}

// "40m" is written under BAND, whereas the "145.010" of the test before goes under FREQ. The empty
// comment leaves no tag at all, not one of length 0.
TEST(AdifTest, ABandIsNotAFrequencyAndEmptyFieldsAreLeftOut) {
  QsoEntry e = Contact("W1AW", "40m", "");
  std::strcpy(e.mode, "RTTY");
  std::strcpy(e.submode, "ASCI");
  EXPECT_EQ(AdifRecord(e),
            "<CALL:4>W1AW <QSO_DATE:8>20261223 <TIME_ON:4>1935 <MODE:4>RTTY <SUBMODE:4>ASCI "
            "<BAND:3>40m <EOR>\r\n");
}

// A file that already exists gets no header and keeps its bytes, even when the header was made by
// hand. A new file gets the header once, before its first record.
TEST(AdifTest, TheLogIsAppendedToWithOneHeader) {
  TempDir dir;
  WriteBytes("old.adi", "kept by hand\r\n<EOH>\r\n<CALL:3>K1A <EOR>\r\n");
  const std::string before = ReadBytes("old.adi");
  ASSERT_EQ(QsoLogAppend("old.adi", Contact("KB6SIM", "7.04", "a")), 0);
  EXPECT_EQ(ReadBytes("old.adi"), before + AdifRecord(Contact("KB6SIM", "7.04", "a")));

  ASSERT_EQ(QsoLogAppend("new.adi", Contact("W1AW", "7.04", "b")), 0);
  ASSERT_EQ(QsoLogAppend("new.adi", Contact("N0SIM", "7.04", "c")), 0);
  const std::string log = ReadBytes("new.adi");
  EXPECT_EQ(log, AdifHeader() + AdifRecord(Contact("W1AW", "7.04", "b")) +
                     AdifRecord(Contact("N0SIM", "7.04", "c")));
}

TEST(AdifTest, ALogThatCannotBeWrittenIsReported) {
  TempDir dir;
  // A directory with the log's name makes opening the file fail without relying on file
  // permissions.
  std::filesystem::create_directory("PKQSO.ADI");
  EXPECT_EQ(QsoLogAppend("PKQSO.ADI", Contact("W1AW", "7.04", "")), -1);
  EXPECT_EQ(QsoLogAppend("no/such/dir.adi", Contact("W1AW", "7.04", "")), -1);
}

TEST(AdifTest, ReadingBackKeepsTheLastRecordsOldestFirst) {
  std::string text = AdifHeader();
  for (const char* call : {"K1A", "K2B", "K3C", "K4D"})
    text += AdifRecord(Contact(call, "7", call));
  // Four records meet three places: K1A, the oldest, is dropped and the others move up, so K2B
  // comes first and K4D last.
  QsoEntry out[3];
  ASSERT_EQ(AdifLastRecords(text, out, 3), 3);
  EXPECT_STREQ(out[0].call, "K2B");
  EXPECT_STREQ(out[2].call, "K4D");
  EXPECT_STREQ(out[2].comment, "K4D");
  EXPECT_STREQ(out[2].freq, "7");
  // Tags in any case, with a data type, and a file with no header.
  ASSERT_EQ(AdifLastRecords("<call:4:s>W1AW<qso_date:8:d>20261201<eor>", out, 3), 1);
  EXPECT_STREQ(out[0].call, "W1AW");
  EXPECT_STREQ(out[0].date, "20261201");
}

TEST(AdifTest, DamagedLogsGiveWhatCanBeReadAndNothingMore) {
  // A record counts only if a call can be read from it, so a missing length or one past the end
  // gives 0. After the huge length the reader must recover and find K1 in the next record. A call
  // of 40 characters is still counted, cut to the size of its field.
  const struct {
    const char* what;
    std::string text;
    int records;
  } cases[] = {
      {"empty", "", 0},
      {"header only", "<EOH>", 0},
      {"length past the end", "<EOH><CALL:50>W1AW<EOR>", 0},
      {"huge length", "<EOH><CALL:99999999999>W1AW<EOR><CALL:2>K1<EOR>", 1},
      {"no length", "<EOH><CALL>W1AW<EOR>", 0},
      {"unclosed tag", "<EOH><CALL:4>W1AW<EOR><CALL:4", 1},
      {"field longer than its place", "<EOH><CALL:40>" + std::string(40, 'X') + "<EOR>", 1},
      {"control bytes", std::string("<EOH><CALL:4>W\x1b\n1<EOR>", 22), 1},
      {"binary noise", std::string(3000, '\xFF') + "<<<>>>:::<EOR>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QsoEntry out[4];
    const int n = AdifLastRecords(c.text, out, 4);
    EXPECT_EQ(n, c.records);
    for (int i = 0; i < n; ++i) {
      // A length below the size of the field shows that a cut value still has its terminating NUL.
      EXPECT_LT(std::strlen(out[i].call), sizeof out[i].call);
      // The cast keeps bytes from 0x80 up from turning negative and failing the comparison.
      for (const char* p = out[i].call; *p; ++p) EXPECT_GE(static_cast<unsigned char>(*p), 0x20);
    }
  }
}

// These tests call TerminalCommand directly instead of running the whole screen, so SetUp provides
// the receive window, the status box and a transmit line that starts with SOH and has no data yet.
class QsoFormTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    ReceiveWindow = WinOpen(0, 0, RxRows, 80, 0, Colour(SlotRxText), Colour(SlotRxText));
    OpenStatusBox();
    line[0] = SOH;
  }
  // Returns only when the form or the mini log is left, so keys and actions must be queued before
  // the call.
  int Command(uint8_t scan) { return TerminalCommand(scan, &row, &col, &length, line); }

  TempDir dir;
  uint8_t line[TransmitLineSize] = {};
  int length = TransmitFirstData;
  int row = 0;
  int col = 0;
};

// Home on the PACKET screen while connected: the form comes prefilled with the UTC date and time,
// the station of the current channel and the mode; what the operator types goes into the file.
TEST_F(QsoFormTest, HomeLogsTheContactOfTheCurrentChannel) {
  CurrentMode = ModePacket;
  CurrentChannel = 2;
  // The station text fills its 13 characters exactly, path included, but the log must hold the
  // call KB6SIM alone.
  std::snprintf(ChannelState[2].station, sizeof ChannelState[2].station, "%-13.13s",
                "KB6SIM via K6");
  HeadlessSetTime(LocalTime(2026, 12, 23, 12, 0));
  std::string form;
  // Five fields are accepted as they stand and the next line fills six more, eleven in all. The
  // check for nothing pending at the end shows that the form asked for exactly that many.
  Keys("\r\r\r\r\r");  // date, time, call, mode, submode as prefilled
  AfterKeys([&] { form = HeadlessScreenText(); });
  Keys("145.01\r59\r57\rAl\rPalo Alto\rgood copy\r");
  Command(ScanHome);
  EXPECT_NE(form.find(" QSO Log "), std::string::npos);
  EXPECT_NE(form.find("KB6SIM"), std::string::npos);
  const std::string log = ReadBytes(QsoLogFile);
  QsoEntry out[2];
  ASSERT_EQ(AdifLastRecords(log, out, 2), 1) << log;
  EXPECT_STREQ(out[0].call, "KB6SIM");
  // The clock is set in local time while the form works in UTC, so the values depend on the time
  // zone and only their lengths are checked.
  EXPECT_EQ(std::strlen(out[0].date), 8u);
  EXPECT_EQ(std::strlen(out[0].time), 4u);
  EXPECT_STREQ(out[0].mode, "PKT");
  EXPECT_STREQ(out[0].freq, "145.01");
  EXPECT_STREQ(out[0].rst_sent, "59");
  EXPECT_STREQ(out[0].name, "Al");
  EXPECT_STREQ(out[0].comment, "good copy");
  // Searching backwards from position 0 tests whether the log starts with the header.
  EXPECT_EQ(log.rfind(AdifHeader(), 0), 0u);
  EXPECT_EQ(HeadlessPending(), 0u);
}

// The first two Enters accept date and time, and the ESC comes in the middle of the call. Text
// already typed must not reach the file.
TEST_F(QsoFormTest, EscapeLeavesTheFormAndWritesNothing) {
  Keys("\r\rW1AW\x1b");
  Command(ScanHome);
  EXPECT_FALSE(std::filesystem::exists(QsoLogFile));
  EXPECT_EQ(HeadlessPending(), 0u);
}

// A log that cannot be written says so, and the form keeps what was typed for another try.
TEST_F(QsoFormTest, ALogThatCannotBeWrittenKeepsTheFormsText) {
  CurrentMode = ModeMorse;
  std::filesystem::create_directory(QsoLogFile);
  std::string box, again;
  Keys("\r\rW1AW\r\r\r\r\r\r\r\rnote one\r");  // seven fields between call and note
  AfterKeys([&] { box = HeadlessScreenText(); });
  Keys("x");  // closes the box; the form is asked again from its first field
  AfterKeys([&] { again = HeadlessScreenText(); });
  // The directory still blocks the log, so another try would fail as well; ESC is the way out of
  // the form.
  Keys("\x1b");
  Command(ScanHome);
  EXPECT_NE(box.find("Can Not Write PKQSO.ADI"), std::string::npos);
  EXPECT_NE(again.find("W1AW"), std::string::npos);
  EXPECT_NE(again.find("note one"), std::string::npos);
  EXPECT_NE(again.find("CW"), std::string::npos);
}

// Of the twelve contacts K0AB to K11AB the last eight must show: K4AB is there and K3AB is not.
// K4AB standing before K11AB in the screen text proves the order. The stored 20261223 and 1935
// appear with separators.
TEST_F(QsoFormTest, MiniLogShowsTheLastEntriesNewestLast) {
  for (int i = 0; i < 12; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "K%dAB", i);
    ASSERT_EQ(QsoLogAppend(QsoLogFile, Contact(call, "7", "")), 0);
  }
  std::string shown;
  HeadlessPushAction([&] { shown = HeadlessScreenText(); });
  Keys("\x1b");
  Command(0x26);
  EXPECT_NE(shown.find(" Mini Log "), std::string::npos);
  EXPECT_EQ(shown.find("K3AB"), std::string::npos);
  const size_t k4 = shown.find("K4AB"), k11 = shown.find("K11AB");
  ASSERT_NE(k4, std::string::npos);
  ASSERT_NE(k11, std::string::npos);
  EXPECT_LT(k4, k11);
  EXPECT_NE(shown.find("2026-12-23 19:35 K11AB"), std::string::npos);
}

// Entries with the longest call and comment a log holds stay inside the box, one to a row, each
// cut before the right border with a blank between; the border stands whole.
TEST_F(QsoFormTest, MiniLogLinesStayInsideTheBox) {
  const std::string comment = "a comment that runs on well past the box's edge, to sixty ch";
  ASSERT_EQ(comment.size(), 60u);
  for (int i = 0; i < 8; ++i) {
    QsoEntry e = Contact(("K" + std::to_string(i) + "ABCDEFGHIJKLM").c_str(), "7", comment.c_str());
    std::strcpy(e.mode, "PKTMODE");
    ASSERT_EQ(QsoLogAppend(QsoLogFile, e), 0);
  }
  std::vector<std::string> rows;
  HeadlessPushAction([&] {
    for (int r = 1; r <= 10; ++r) rows.push_back(Cells(r, 5, 70));
  });
  Keys("\x1b");
  Command(0x26);
  ASSERT_EQ(rows.size(), 10u);
  // The box: interior rows 2 to 9, columns 6 to 73, its border one cell outside.
  EXPECT_EQ(rows[0].substr(0, 1) + rows[0].substr(69, 1), "\xC9\xBB");
  EXPECT_EQ(rows[9].substr(0, 1) + rows[9].substr(69, 1), "\xC8\xBC");
  for (int i = 0; i < 8; ++i) {
    const std::string& shown = rows[static_cast<size_t>(i + 1)];
    SCOPED_TRACE(shown);
    EXPECT_EQ(shown.substr(0, 1), "\xBA");
    EXPECT_EQ(shown.substr(69, 1), "\xBA");
    const std::string entry = " 2026-12-23 19:35 K" + std::to_string(i) + "ABCDEFGH PKTMODE  " +
                              comment.substr(0, 29) + " ";
    EXPECT_EQ(shown.substr(1, 68), entry);
  }
}

// A log file that does not exist yet is an ordinary state and gives a plain note in the window.
TEST_F(QsoFormTest, MiniLogWithNoLogSaysSo) {
  std::string shown;
  HeadlessPushAction([&] { shown = HeadlessScreenText(); });
  Keys("\x1b");
  Command(0x26);
  EXPECT_NE(shown.find("No contacts logged yet"), std::string::npos);
}

}  // namespace
