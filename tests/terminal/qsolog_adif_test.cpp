// The QSO log keeps to ADIF 3: the form checks every field (date, time, call, mode and submode,
// frequency or band, ASCII text), names the one that is wrong and keeps what was typed; the record
// carries the band a frequency lies in and accented letters without their accents; and the form
// starts from the mode the controller is in, or from none where that is not known.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "terminal/adif.h"
#include "terminal/dumb.h"
#include "terminal/qsolog.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

enum Field { Date, Time, Call, Mode, Submode, Freq, RstSent, RstRcvd, Name, Qth, Note };

QsoEntry Good() {
  QsoEntry e;
  std::strcpy(e.date, "20270103");
  std::strcpy(e.time, "1510");
  std::strcpy(e.call, "KB6SIM");
  std::strcpy(e.mode, "PKT");
  std::strcpy(e.freq, "145.010");
  return e;
}

TEST(QsoCheckTest, EachFieldIsCheckedAgainstTheAdifRules) {
  const struct {
    const char* what;
    void (*change)(QsoEntry*);
    int wrong;  // -1: taken
  } cases[] = {
      {"as filled in", [](QsoEntry*) {}, -1},
      {"month XX", [](QsoEntry* e) { std::strcpy(e->date, "2027XX01"); }, Date},
      {"30 February", [](QsoEntry* e) { std::strcpy(e->date, "20270230"); }, Date},
      {"29 February 2027", [](QsoEntry* e) { std::strcpy(e->date, "20270229"); }, Date},
      {"29 February 2028", [](QsoEntry* e) { std::strcpy(e->date, "20280229"); }, -1},
      {"before ADIF's dates", [](QsoEntry* e) { std::strcpy(e->date, "19291231"); }, Date},
      {"short date", [](QsoEntry* e) { std::strcpy(e->date, "2027011"); }, Date},
      {"hour 25", [](QsoEntry* e) { std::strcpy(e->time, "2599"); }, Time},
      {"minute 60", [](QsoEntry* e) { std::strcpy(e->time, "1260"); }, Time},
      {"midnight", [](QsoEntry* e) { std::strcpy(e->time, "0000"); }, -1},
      {"no call", [](QsoEntry* e) { e->call[0] = '\0'; }, Call},
      {"mode PACKET", [](QsoEntry* e) { std::strcpy(e->mode, "PACKET"); }, Mode},
      {"no mode", [](QsoEntry* e) { e->mode[0] = '\0'; }, -1},
      {"submode XYZ under PKT", [](QsoEntry* e) { std::strcpy(e->submode, "XYZ"); }, Submode},
      {"submode of another mode",
       [](QsoEntry* e) {
         std::strcpy(e->mode, "RTTY");
         std::strcpy(e->submode, "AMTORFEC");
       },
       Submode},
      {"submode without a mode",
       [](QsoEntry* e) {
         e->mode[0] = '\0';
         std::strcpy(e->submode, "ASCI");
       },
       Submode},
      {"RTTY ASCI",
       [](QsoEntry* e) {
         std::strcpy(e->mode, "RTTY");
         std::strcpy(e->submode, "ASCI");
       },
       -1},
      {"TOR NAVTEX",
       [](QsoEntry* e) {
         std::strcpy(e->mode, "TOR");
         std::strcpy(e->submode, "NAVTEX");
       },
       -1},
      {"comma for the point", [](QsoEntry* e) { std::strcpy(e->freq, "14,070"); }, Freq},
      {"20 meters", [](QsoEntry* e) { std::strcpy(e->freq, "20 meters"); }, Freq},
      {"inf", [](QsoEntry* e) { std::strcpy(e->freq, "inf"); }, Freq},
      {"nan", [](QsoEntry* e) { std::strcpy(e->freq, "nan"); }, Freq},
      {"exponent", [](QsoEntry* e) { std::strcpy(e->freq, "1.4e1"); }, Freq},
      {"negative", [](QsoEntry* e) { std::strcpy(e->freq, "-7.040"); }, Freq},
      {"zero", [](QsoEntry* e) { std::strcpy(e->freq, "0"); }, Freq},
      {"two points", [](QsoEntry* e) { std::strcpy(e->freq, "14.07.0"); }, Freq},
      {"band 20M", [](QsoEntry* e) { std::strcpy(e->freq, "20M"); }, -1},
      {"out of every band", [](QsoEntry* e) { std::strcpy(e->freq, "0.518"); }, -1},
      {"no frequency", [](QsoEntry* e) { e->freq[0] = '\0'; }, -1},
      {"e acute typed", [](QsoEntry* e) { std::strcpy(e->name, "Ren\x82"); }, -1},
      {"box drawing",
       [](QsoEntry* e) {
         std::strcpy(e->qth,
                     "A\xC4"
                     "B");
       },
       Qth},
      {"control character",
       [](QsoEntry* e) {
         std::strcpy(e->comment,
                     "a\x10"
                     "b");
       },
       Note},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QsoEntry e = Good();
    c.change(&e);
    const char* why = nullptr;
    EXPECT_EQ(QsoEntryCheck(e, &why), c.wrong);
    if (c.wrong >= 0) {
      ASSERT_NE(why, nullptr);
      EXPECT_GT(std::strlen(why), 0u);
    }
  }
}

TEST(QsoCheckTest, TheRecordCarriesTheBandAndTextInAscii) {
  QsoEntry e = Good();
  std::strcpy(e.freq, "14.070");
  std::strcpy(e.name, "Ren\x82 M\x81ller");
  std::strcpy(e.qth,
              "Stra\xE1"
              "e");
  EXPECT_EQ(AdifRecord(e),
            "<CALL:6>KB6SIM <QSO_DATE:8>20270103 <TIME_ON:4>1510 <MODE:3>PKT <FREQ:6>14.070 "
            "<BAND:3>20m <NAME:11>Rene Muller <QTH:7>Strasse <EOR>\r\n");
  std::strcpy(e.freq, "70CM");
  EXPECT_NE(AdifRecord(e).find(" <BAND:4>70cm "), std::string::npos);
  std::strcpy(e.freq, "0.518");  // NAVTEX, in no amateur band
  EXPECT_NE(AdifRecord(e).find(" <FREQ:5>0.518 <NAME"), std::string::npos);
}

TEST(QsoCheckTest, BandsByTheirEdges) {
  const struct {
    double mhz;
    const char* band;
  } cases[] = {{1.8, "160m"},   {14.35, "20m"}, {14.351, nullptr}, {144.0, "2m"},
               {433.5, "70cm"}, {5.0, nullptr}, {28.5, "10m"},     {50.0, "6m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mhz);
    const char* band = AdifBandOf(c.mhz);
    if (c.band == nullptr) {
      EXPECT_EQ(band, nullptr);
    } else {
      ASSERT_NE(band, nullptr);
      EXPECT_STREQ(band, c.band);
    }
  }
}

class QsoAdifFormTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    HeadlessSetTime(LocalTime(2027, 1, 3, 12, 0));
  }
  TempDir dir;
};

// Enter through every field of a mode that gives no call: the form says the call is wanted, asks
// for it, and writes the record once it is there.
TEST_F(QsoAdifFormTest, ARecordWithoutACallIsNotWritten) {
  for (int mode : {ModeAmtor, ModeBaudot, ModeAscii, ModeMorse}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(QsoLogFile);
    CurrentMode = mode;
    SelcalText[0] = '\0';  // AMTOR offers the SELCAL called last, here none
    std::string box, asked;
    Keys(std::string(11, '\r'));
    AfterKeys([&] { box = HeadlessScreenText(); });
    Keys("x");  // the box goes; the call is asked for
    AfterKeys([&] { asked = HeadlessScreenText(); });
    Esc();
    EXPECT_EQ(QsoLogForm(), 0);
    EXPECT_NE(box.find("Call: the call of the station worked"), std::string::npos) << box;
    EXPECT_FALSE(std::filesystem::exists(QsoLogFile));
  }
  CurrentMode = ModeMorse;
  Keys(std::string(11, '\r'));
  Keys("x");
  Keys("W1AW" + std::string(9, '\r'));  // the call, then Enter through the fields after it
  EXPECT_EQ(QsoLogForm(), 1);
  QsoEntry out[2];
  ASSERT_EQ(AdifLastRecords(ReadBytes(QsoLogFile), out, 2), 1);
  EXPECT_STREQ(out[0].call, "W1AW");
  EXPECT_STREQ(out[0].mode, "CW");
}

// A wrong field is named and asked again, with everything typed kept; a field can be emptied by
// typing blanks over it.
TEST_F(QsoAdifFormTest, TheWrongFieldIsNamedAndAskedAgainWithTheTextKept) {
  CurrentMode = ModeAscii;
  std::string box;
  Keys("\r2599\rK1ABC\r\r \r14,070\r\r\r\r\rnote kept\r");  // the submode blanked
  AfterKeys([&] { box = HeadlessScreenText(); });
  Keys("x");
  Keys("1405\r" + std::string(9, '\r'));  // the time again, then Enter through the rest
  Keys("x");                              // the frequency is named next
  Keys("14.070\r" + std::string(5, '\r'));
  EXPECT_EQ(QsoLogForm(), 1);
  EXPECT_NE(box.find("Time (UTC): no such time of day"), std::string::npos) << box;
  EXPECT_NE(box.find("note kept"), std::string::npos) << box;
  EXPECT_NE(box.find("14,070"), std::string::npos) << box;
  QsoEntry out[2];
  const std::string log = ReadBytes(QsoLogFile);
  ASSERT_EQ(AdifLastRecords(log, out, 2), 1) << log;
  EXPECT_STREQ(out[0].time, "1405");
  EXPECT_STREQ(out[0].call, "K1ABC");
  EXPECT_STREQ(out[0].mode, "RTTY");
  EXPECT_STREQ(out[0].submode, "");
  EXPECT_STREQ(out[0].freq, "14.070");
  EXPECT_STREQ(out[0].comment, "note kept");
  EXPECT_NE(log.find("<BAND:3>20m"), std::string::npos) << log;
}

// The mode the form starts from: the controller's, by its OP letters, where the caller knows it;
// nothing where it cannot be known.
TEST_F(QsoAdifFormTest, TheFormStartsFromTheControllersMode) {
  const struct {
    const char* op;
    const char* mode;
    const char* submode;
  } cases[] = {{"NA", "TOR", "NAVTEX"},   {"FA", "FAX", ""}, {"TV", "", ""}, {"", "", ""},
               {"FE", "TOR", "AMTORFEC"}, {"MO", "CW", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    CurrentMode = ModeMorse;  // a screen's mode is not the controller's here
    std::string mode, submode;
    AfterKeys([&] {
      mode = Cells(3 + Mode, 12 + 14, 8);  // the form's interior starts at row 3, column 12
      submode = Cells(3 + Submode, 12 + 14, 9);
    });
    Esc();
    QsoLogForm(c.op);
    EXPECT_EQ(mode, (std::string(c.mode) + "        ").substr(0, 8));
    EXPECT_EQ(submode, (std::string(c.submode) + "         ").substr(0, 9));
  }
}

}  // namespace
