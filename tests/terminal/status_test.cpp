// The status box: the packet channel's report (disconnect, counters, CONPERM, the station), the
// radio modes' report (direction, AMTOR mode and state, Morse speed), repainting only changes, and
// the clock fields.
#include "terminal/status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/terminal/terminal_fixture.h"

namespace {

// A channel report: link state, version, unacknowledged, retries, CONPERM (each 0x30 + value),
// then the path.
std::string ChannelReport(int state, int unacked, int retries, int conperm,
                          const std::string& path) {
  std::string r;
  // Each value becomes one character counted up from '0', so values past 9 leave the digits.
  // ChannelReport(3, 2, 5, 1, "K1ABC") gives "31251K1ABC"; the second character is the fixed
  // version 1.
  for (int v : {state, 1, unacked, retries, conperm}) r += static_cast<char>(0x30 + v);
  return r + path;
}

class StatusTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    OpenStatusBox();
    // The refresh compares a report with what it last showed. Starting from NothingShown makes the
    // first report of each test count as a change and reach the screen.
    LastDirection = NothingShown;
    LastAmtorState = NothingShown;
    LastAmtorMode = NothingShown;
  }
  // Overwrites a field so that a repaint shows.
  static void Smudge(int row, int col, int len) {
    // Uses the same offsets as Status(), with one column added for the border. Only the video
    // cells change; the program's own record of what it showed stays as it was, so a field it
    // considers current keeps its X's.
    for (int c = col; c < col + len; ++c) VideoPage().cells[ScreenRows - 3 + row][c + 1].ch = 'X';
  }
};

TEST_F(StatusTest, DisconnectIsPaintedRightAfterEnteringThePacketScreen) {
  ChannelState[0].link_shown = false;  // as the last visit left it
  std::snprintf(ChannelState[0].station, sizeof ChannelState[0].station, "%-13.13s", "W1AW");
  // A channel still noted as shown makes the disconnect due for painting although link_shown is
  // already false. The refresh then sets this back to NoChannel, after which further disconnected
  // reports paint nothing.
  LastShownChannel = '0';
  WinCloseAll();
  ScreenInit(0x07, false);
  std::string station, counters;
  // The fields are copied from within the script, while the screen is running, because RunScreen
  // returns only after Esc has ended it.
  HeadlessPushAction([&] {
    station = Status(0, 20, 13);
    counters = Status(1, 18, 14);
  });
  Esc();
  RunScreen(ModePacket);
  EXPECT_EQ(station, "Disconnected ");
  EXPECT_EQ(counters, "S:01 U:00 R:00");
  EXPECT_FALSE(ChannelState[0].link_shown);
  EXPECT_EQ(LastShownChannel, NoChannel);
}

struct StationCase {
  std::string path;
  std::string shown;
};

// The station is the path up to its first blank, padded or cut to 13 characters: the 17 characters
// of VERYLONGCALLSIGN1 become VERYLONGCALLS.
TEST_F(StatusTest, ConnectedChannelShowsCountersAndTheCallSignAlone) {
  const StationCase cases[] = {
      {"W6CUS-1 via K6LLK,WD6CMU-1", "W6CUS-1      "},
      {"K1ABC", "K1ABC        "},
      {"VERYLONGCALLSIGN1", "VERYLONGCALLS"},
  };
  for (const StationCase& c : cases) {
    SCOPED_TRACE(c.path);
    // A blank channel record keeps the station and CONPERM flag of the previous case from making
    // this one look already shown.
    ChannelState[0] = ChannelInfo{};
    replies["CO"] = ChannelReport(3, 2, 5, 1, c.path);
    ChannelStatusRefresh();
    EXPECT_EQ(Status(0, 20, 13), c.shown);
    EXPECT_EQ(std::string(ChannelState[0].station), c.shown);
    // The link state is shown one higher than reported: state 3 reads "04", and the disconnected
    // state 0 reads "01". The unacknowledged and retry counts are shown as they come.
    EXPECT_EQ(Status(1, 20, 2), "04");
    EXPECT_EQ(Status(1, 25, 2), "02");
    EXPECT_EQ(Status(1, 30, 2), "05");
    EXPECT_EQ(Status(1, 43, 7), "CONPERM");
    EXPECT_TRUE(ChannelState[0].conperm_shown);
    EXPECT_EQ(UploadPause, 2);
  }
  // Three refreshes give three commands, so each refresh asks the controller exactly once.
  EXPECT_EQ(CommandsOn(0x40).size(), 3u);
}

TEST_F(StatusTest, StationEqualInItsFirstCharactersIsNotRepainted) {
  // The record is kept padded with blanks to 13 characters, the form in which the refresh itself
  // stores a station, so the same call sign in the next report compares equal.
  std::snprintf(ChannelState[0].station, sizeof ChannelState[0].station, "%-13.13s", "W6CUS");
  replies["CO"] = ChannelReport(3, 0, 0, 0, "W6CUS");
  Smudge(0, 20, 13);
  ChannelStatusRefresh();
  EXPECT_EQ(Status(0, 20, 13), std::string(13, 'X'));

  // One differing character, the fifth, is enough for the whole field to be written again over the
  // X's.
  replies["CO"] = ChannelReport(3, 0, 0, 0, "W6CUT");
  ChannelStatusRefresh();
  EXPECT_EQ(Status(0, 20, 13), "W6CUT        ");
}

TEST_F(StatusTest, ConpermMarkFollowsTheReportAndDisconnectResetsTheFields) {
  ChannelState[0].conperm_shown = true;
  replies["CO"] = ChannelReport(3, 0, 0, 0, "K1ABC");
  ChannelStatusRefresh();
  EXPECT_EQ(Status(1, 43, 7), "       ");
  EXPECT_FALSE(ChannelState[0].conperm_shown);

  LastShownChannel = '0';
  replies["CO"] = ChannelReport(0, 0, 0, 0, "");
  ChannelStatusRefresh();
  EXPECT_EQ(Status(0, 20, 13), "Disconnected ");
  // The labels S:, U: and R: are absent because OpenStatusBox opens bare windows. The refresh
  // writes only the digits, at columns 20, 25 and 30.
  EXPECT_EQ(Status(1, 20, 12), "01   00   00");
  EXPECT_EQ(LastShownChannel, NoChannel);

  // Once shown disconnected, a further disconnected report paints nothing.
  Smudge(0, 20, 13);
  ChannelStatusRefresh();
  EXPECT_EQ(Status(0, 20, 13), std::string(13, 'X'));
}

// Two short replies are tried: a refusal, which is the mnemonic and one status byte, and then the
// mnemonic with nothing after it.
TEST_F(StatusTest, ShortOrRefusedChannelReportCannotReadPastTheReply) {
  errors["CO"] = 5;
  QuietErrors = true;
  ChannelStatusRefresh();
  replies["CO"] = "";
  // The fixture looks in errors before replies, so the empty reply takes effect only once the
  // error is removed.
  errors.clear();
  ChannelStatusRefresh();
  EXPECT_EQ(Status(0, 20, 13), "Disconnected ");
}

// A reply is a two-letter mode code, a state digit and a direction letter. "AC5S" reads as ARQ,
// state 5 (Error) and S for Xmit; R stands for Recv.
struct AmtorStep {
  std::string reply;  // after "OP"
  std::string state;
  std::string mode;
  std::string direction;
  int pause;
};

TEST_F(StatusTest, AmtorReportPaintsStateModeAndDirectionAndPausesOnError) {
  CurrentMode = ModeAmtor;
  const AmtorStep steps[] = {
      {"AC5S", "Error   ", "ARQ    ", "Xmit", 1}, {"AC4R", "Traffic ", "ARQ    ", "Recv", 0},
      {"FE7S", "Traffic ", "ARQ    ", "Recv", 0},  // state 7 is outside 0..6: nothing changes
      {"SE2R", "Chng Ovr", "SELFEC ", "Recv", 0}, {"AL6R", "RQ      ", "ARQ Rx ", "Recv", 0},
      {"XY3S", "Idle    ", "       ", "Xmit", 0},  // a mode code the table does not know
      {"AM0R", "Standby ", "AMTOR  ", "Recv", 0}, {"FE1S", "Phasing ", "FEC    ", "Xmit", 0},
  };
  // Nothing is reset between steps, so their order matters: "FE7S" must leave the ARQ, Traffic and
  // Recv painted by "AC4R" before it. An unknown mode code, in contrast, blanks only the mode,
  // while state and direction still follow the report.
  for (const AmtorStep& s : steps) {
    SCOPED_TRACE(s.reply);
    replies["OP"] = s.reply;
    ModeStatusRefresh();
    EXPECT_EQ(Status(1, 42, 8), s.state);
    EXPECT_EQ(Status(1, 34, 7), s.mode);
    EXPECT_EQ(Status(1, 0, 4), s.direction);
    EXPECT_EQ(UploadPause, s.pause);
  }
}

TEST_F(StatusTest, RadioReportRepaintsOnlyWhatChanged) {
  CurrentMode = ModeAmtor;
  replies["OP"] = "AC4R";
  ModeStatusRefresh();
  // The second report is identical to the first, so X's that survive it prove that none of the
  // three fields was written again.
  Smudge(1, 0, 4);
  Smudge(1, 34, 7);
  Smudge(1, 42, 8);
  ModeStatusRefresh();
  EXPECT_EQ(Status(1, 0, 4), "XXXX");
  EXPECT_EQ(Status(1, 34, 7), "XXXXXXX");
  EXPECT_EQ(Status(1, 42, 8), "XXXXXXXX");
}

struct MorseCase {
  std::string reply;
  std::string speed;
  std::string direction;
};

TEST_F(StatusTest, MorseSpeedIsShownInThreeDigitsOnEveryReport) {
  CurrentMode = ModeMorse;
  const MorseCase cases[] = {
      {"MOR20", "020", "Recv"},
      {"MOS5", "005", "Xmit"},
      {"MOR", "000", "Recv"},
      {"MOR123456", "123", "Recv"},
  };
  // The speed is taken from at most three digits after the direction letter and padded with zeros:
  // "5" gives "005", no digits give "000", and "123456" gives "123".
  for (const MorseCase& c : cases) {
    SCOPED_TRACE(c.reply);
    replies["OP"] = c.reply;
    ModeStatusRefresh();
    EXPECT_EQ(Status(1, 9, 3), c.speed);
    EXPECT_EQ(Status(1, 0, 4), c.direction);
  }
}

struct ClockCase {
  int year, month, day, hour, minute;
  std::string local_time, utc_time, date;
};

TEST_F(StatusTest, ClockFieldsShowLocalTimeUtcAndTheLocalDate) {
  const char* old_tz = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards old_tz
  // serves only to tell whether TZ was set at all.
  const std::string saved = old_tz ? old_tz : "";
  // EST5 is five hours behind UTC with no daylight saving time. Local 21:30 is therefore 02:30Z on
  // the next day, while the date field must stay on the local day.
  setenv("TZ", "EST5", 1);
  tzset();
  const ClockCase cases[] = {
      {1999, 1, 5, 2, 7, "02:07", "07:07Z", "01/05/99"},
      {2001, 1, 5, 21, 30, "21:30", "02:30Z", "01/05/01"},
      {2026, 12, 31, 23, 59, "23:59", "04:59Z", "12/31/26"},
      {2040, 3, 7, 9, 5, "09:05", "14:05Z", "03/07/40"},  // past 2038 on 32-bit targets too
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.date);
    HeadlessSetTime(LocalTime(c.year, c.month, c.day, c.hour, c.minute));
    ClockFields();
    EXPECT_EQ(Cells(22, 73, 5), c.local_time);
    EXPECT_EQ(Cells(23, 73, 6), c.utc_time);
    EXPECT_EQ(Cells(24, 71, 8), c.date);
    EXPECT_EQ(VideoPage().cells[24][71].attr, Colour(SlotStatusBorder));
    EXPECT_EQ(VideoPage().cells[22][73].attr, Colour(SlotStatusText));
  }
  // TZ belongs to the whole process, so later tests would inherit EST5. An unset TZ is removed
  // again rather than set to an empty string, and the final tzset makes the library take up the
  // change.
  if (old_tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
