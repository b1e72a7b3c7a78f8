// The parameter store seen through host commands: the program's whole download with its built-in
// values, the argument forms and their refusals, case-sensitive mnemonics, and the clock.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

// What the program's initialisation sends with its built-in table, in its order.
std::vector<std::string> BuiltInDownload() {
  const std::string b4(4, ' '), b7(7, ' '), b9(9, ' ');
  return {"3RN", "8BY", "ANN", "AQ000", "APN", "AVY", "AX000", "AH00", "BBN", "CX0", "CK030", "CBN",
          "CQ001", "CMN", "CUN", "CGY", "CIN", "DSN", "DW016", "FR03", "FUN", "HB300 ", "HDY",
          "HIN", "ILN", "MVN", "MX4", "MEN", "MC0", "MDN", "MmN", "Mi000", "MN4", "MQY", "MRY",
          "MSY", "MA" + b9, "ML" + b9, "PL128", "PXN", "PE063", "PPY", "RLN", "RP005", "RY10",
          "SL010", "SQN", "TRN", "TI00", "TD030", "UR01", "VHN", "WNN", "XOY", "BEE 000", "PTA 010",
          "MI$07,$13,$00,$00",
          // HF group
          "AB110", "AD4", "AT000", "AZN", "ARY", "AO045", "CCY", "C10", "CRN", "DDN", "ECY", "EAY",
          "MWN", "MP20", "MK" + b4, "Mg" + b7, "MG" + b4, "Mw10", "RB45 ", "RFY", "RXN", "SRN",
          "TXN", "USN", "WIN", "WRN",
          // FAX group, places 0 to 29 without the blank ones
          "BI$00", "AY2", "PY002", "CL$18", "FNN", "TU096", "CP$19", "FS2", "TN0", "CN$03", "GR1",
          "Cu$0A15", "JU00", "CW$06", "LRY", "HR$02", "NMAll ", "RE$04", "NSAll ", "RD$12", "PFY",
          "SP$0D", "PCN",
          // messages
          "CFAll ", "DFAll ", "MFAll ", "MTNone", "UNCQ", "BT%", "CT%", "AU%",
          "MpEnter Message, ^Z (CTRL-Z) to End", "MBNone ",
          // the start-up's own settings and the clock
          "XWN", "AIY", "AA0", "ST$00", "XN$00", "XF$00", "SO$00", "HPY", "DA9003071405"};
}

TEST(SimParams, TheProgramsWholeDownloadIsAccepted) {
  SimFixture f(SimHostMode);
  std::vector<std::string> frames = BuiltInDownload();
  ASSERT_EQ(frames.size(), 116u + 9u);
  for (const std::string& payload : frames) {
    EXPECT_EQ(f.Command(payload), Status(payload.substr(0, 2), 0)) << payload;
  }
  // And every one of them can be asked for again.
  for (const std::string& payload : frames) {
    std::string mnemonic = payload.substr(0, 2);
    std::string reply = f.Command(mnemonic);
    ASSERT_GE(reply.size(), 2u) << mnemonic;
    EXPECT_EQ(reply.substr(0, 2), mnemonic);
    EXPECT_NE(reply, Status(mnemonic, 7)) << mnemonic << " unknown";
  }
}

TEST(SimParams, ValuesAsQueriesAnswerThem) {
  struct Case {
    const char* set;    // "" to only ask
    int status;         // of the set
    const char* query;  // mnemonic
    const char* value;  // the answer after the mnemonic
  };
  const Case cases[] = {
      // the power-on values
      {"", 0, "MN", "4"},
      {"", 0, "HB", "300"},
      {"", 0, "BE", "EVERY 0"},
      {"", 0, "PT", "AFTER 10"},
      {"", 0, "MI", "$07,$13,$00,$00"},
      {"", 0, "SP", "$0D"},
      {"", 0, "Cu", "$0A15"},
      {"", 0, "RB", "45"},
      {"", 0, "MP", "20"},
      {"", 0, "HP", "Y"},
      // switches
      {"3RY", 0, "3R", "Y"},
      {"3RON", 0, "3R", "Y"},
      {"3ROFF", 0, "3R", "N"},
      {"3Rmaybe", 1, "3R", "N"},
      // decimals with their limits
      {"FR15", 0, "FR", "15"},
      {"FR16", 5, "FR", "15"},
      {"FR0", 5, "FR", "15"},
      {"FR07", 0, "FR", "7"},
      {"MP4", 5, "MP", "20"},
      {"MP99", 0, "MP", "99"},
      {"PL1 2", 2, "PL", "128"},
      // hexadecimal
      {"CN$1F", 0, "CN", "$1F"},
      {"CN$100", 5, "CN", "$1F"},
      {"CN$G", 1, "CN", "$1F"},
      {"Cu$FFFF", 0, "Cu", "$FFFF"},
      {"Cu$10000", 5, "Cu", "$FFFF"},
      // every/after with the interval
      {"BEA 030", 0, "BE", "AFTER 30"},
      {"BEE 251", 5, "BE", "AFTER 30"},
      {"BEX 030", 1, "BE", "AFTER 30"},
      {"BEE", 3, "BE", "AFTER 30"},
      {"PTEVERY 5", 0, "PT", "EVERY 5"},
      // rates from their lists, the trailing blank of "300 " included
      {"HB1200", 0, "HB", "1200"},
      {"HB1201", 5, "HB", "1200"},
      {"HB110", 0, "HB", "110"},
      {"AB45 ", 0, "AB", "45"},
      {"AB46", 5, "AB", "45"},
      // MFILTER's four bytes
      {"MI$FF,$00", 0, "MI", "$FF,$00"},
      {"MI$100", 5, "MI", "$FF,$00"},
      {"MI1,2,3,4,5", 2, "MI", "$FF,$00"},
      {"MIzz", 1, "MI", "$FF,$00"},
      // address lists with their texts or calls
      {"NMYes  ABC", 0, "NM", "YES ABC"},
      {"NMMaybe", 17, "NM", "YES ABC"},
      {"NMNo  A1B          ", 1, "NM", "YES ABC"},
      {"NMNo  ABCDEFGHIJKLMN", 4, "NM", "YES ABC"},
      {"NMNo  abcdefghijklm", 0, "NM", "NO ABCDEFGHIJKLM"},
      {"NSNone", 0, "NS", "NONE"},
      {"CFYes  W1AW       KB6SIM    ", 0, "CF", "YES W1AW,KB6SIM"},
      {"CFNo  BAD/CALL  ", 6, "CF", "YES W1AW,KB6SIM"},
      {"CFSome", 17, "CF", "YES W1AW,KB6SIM"},
      {"MTNone", 0, "MT", "NONE"},
      // texts: upper case, blanks only clear them, too long is refused
      // MYALIAS and MYCALL are call signs; blanks clear MYALIAS and leave MYCALL
      {"MAabc      ", 0, "MA", "ABC"},
      {"MA         ", 0, "MA", ""},
      {"MAABCDEFGHIJ", 4, "MA", ""},
      {"MLW1AW-15  ", 0, "ML", "W1AW-15"},
      {"MLW1AW-16  ", 6, "ML", "W1AW-15"},
      {"MLW1AW/P   ", 6, "ML", "W1AW-15"},
      {"MLAB CD    ", 2, "ML", "W1AW-15"},
      {"ML         ", 0, "ML", "W1AW-15"},  // a controller keeps a call
      // SELCALs and the CCIR 625 identity are letters, four or seven of them
      {"MgABCDEFGH", 4, "Mg", ""},
      {"MgABCDEFG", 0, "Mg", "ABCDEFG"},
      {"MgABCDEF ", 1, "Mg", "ABCDEFG"},
      {"MKAB1D", 1, "MK", ""},
      {"MKAB  ", 1, "MK", ""},
      {"MKABCD", 0, "MK", "ABCD"},
      {"MK    ", 0, "MK", ""},
      // UNPROTO is a destination and a path
      {"UNCQ VIA WIDE1-1,RELAY", 0, "UN", "CQ VIA WIDE1-1,RELAY"},
      {"UNbeacon v a b c d e f g h", 0, "UN", "BEACON VIA A,B,C,D,E,F,G,H"},
      {"UNCQ VIA A B C D E F G H I", 2, "UN", "BEACON VIA A,B,C,D,E,F,G,H"},
      {"UNHELLO WORLD", 8, "UN", "BEACON VIA A,B,C,D,E,F,G,H"},
      {"UNCQ VIA", 3, "UN", "BEACON VIA A,B,C,D,E,F,G,H"},
      {"UNCQ VIA TOO/BAD", 6, "UN", "BEACON VIA A,B,C,D,E,F,G,H"},
      {"UNcq", 0, "UN", "CQ"},
      {"BTHello there", 0, "BT", "Hello there"},
      {"BT ", 0, "BT", ""},
      {"BTHello again", 0, "BT", "Hello again"},
      {"BT%", 0, "BT", ""},
      {"MBW1AW KB6SIM", 0, "MB", "W1AW KB6SIM"},
      {"MBNone ", 0, "MB", "NONE"},
      {"MBNone W1AW", 0, "MB", "NONE W1AW"},
      {"MBW1AW KB6SIM N0SIM", 2, "MB", "NONE W1AW"},
      {"MBNone ", 0, "MB", "NONE"},
      {"MB1/2", 6, "MB", "NONE"},
      {"MLN0CALL-15", 0, "ML", "N0CALL-15"},
      {"MLN0CALL-16", 6, "ML", "N0CALL-15"},
      // mnemonics that differ only in case are different settings
      {"MmY", 0, "Mm", "Y"},
      {"", 0, "MN", "4"},
      {"Mi100", 0, "Mi", "100"},
      {"", 0, "MI", "$FF,$00"},
      {"MwN", 1, "Mw", "10"},
      {"MWY", 0, "MW", "Y"},
      {"MGSIMA", 0, "MG", "SIMA"},
      {"", 0, "Mg", "ABCDEFG"},
  };
  SimFixture f(SimHostMode);
  for (const Case& c : cases) {
    std::string set = c.set;
    if (!set.empty()) {
      EXPECT_EQ(f.Command(set), Status(set.substr(0, 2), c.status)) << set;
    }
    EXPECT_EQ(f.Command(c.query), std::string(c.query) + c.value) << "after " << set;
  }
  EXPECT_EQ(f.Command("MA" + std::string(121, 'x')), Status("MA", 4));
  EXPECT_EQ(f.Command("UN" + std::string(121, 'x')), Status("UN", 4));
}

// Every number of the packet, HF and FAX setup screens: its lowest and highest value as the
// screens send them (zero-padded to the field, hexadecimal behind "$") are taken and answered
// back; one past either end is refused with 5 Range and changes nothing.
TEST(SimParams, EveryNumberOfTheSetupScreensTakesItsWholeRange) {
  struct Case {
    const char* mnemonic;
    bool hex;
    int min, max;
  };
  const Case cases[] = {
      // packet
      {"AQ", false, 0, 120},
      {"AX", false, 0, 180},
      {"AH", false, 0, 20},
      {"CX", false, 0, 2},
      {"CK", false, 0, 250},
      {"CQ", false, 0, 250},
      {"DW", false, 0, 250},
      {"FR", false, 1, 15},
      {"MX", false, 1, 7},
      {"MC", false, 0, 6},
      {"Mi", false, 0, 250},
      {"MN", false, 0, 6},
      {"PL", false, 0, 255},
      {"PE", false, 0, 127},
      {"RP", false, 0, 250},
      {"RY", false, 0, 15},
      {"SL", false, 0, 250},
      {"TI", false, 0, 15},
      {"TD", false, 0, 120},
      {"UR", false, 0, 10},
      // HF
      {"AD", false, 1, 9},
      {"AT", false, 0, 255},
      {"AO", false, 0, 250},
      {"C1", false, 0, 5},
      {"MP", false, 5, 99},
      {"Mw", false, 5, 15},
      // FAX
      {"BI", true, 0, 0xFF},
      {"AY", false, 1, 6},
      {"PY", false, 0, 255},
      {"CL", true, 0, 0xFF},
      {"TU", false, 0, 200},
      {"CP", true, 0, 0xFF},
      {"FS", false, 0, 4},
      {"TN", false, 0, 3},
      {"CN", true, 0, 0xFF},
      {"GR", false, 0, 6},
      {"Cu", true, 0, 0xFFFF},
      {"JU", false, 0, 15},
      {"CW", true, 0, 0xFF},
      {"HR", true, 0, 0xFF},
      {"RE", true, 0, 0xFF},
      {"RD", true, 0, 0xFF},
      {"SP", true, 0, 0xFF},
      {"TM", true, 0, 0xFF},
  };
  SimFixture f(SimHostMode);
  for (const Case& c : cases) {
    const std::string mn = c.mnemonic;
    // The field width the screens use, and the forms they send and the query answers.
    int width = c.hex ? (c.max > 0xFFF ? 4 : 2) : (c.max > 99 ? 3 : c.max > 9 ? 2 : 1);
    auto sent = [&](int n) {
      char text[16];
      std::snprintf(text, sizeof text, c.hex ? "$%0*X" : "%0*d", width, n);
      return std::string(text);
    };
    auto answered = [&](int n) { return c.hex ? sent(n) : std::to_string(n); };
    for (int n : {c.min, c.max}) {
      EXPECT_EQ(f.Command(mn + sent(n)), Status(mn, 0)) << mn << sent(n);
      EXPECT_EQ(f.Command(mn), mn + answered(n));
    }
    EXPECT_EQ(f.Command(mn + (c.hex ? "$" : "") + std::to_string(c.max + 1)), Status(mn, 5))
        << mn << " above " << c.max;
    if (c.min > 0) {
      EXPECT_EQ(f.Command(mn + std::to_string(c.min - 1)), Status(mn, 5)) << mn << " below";
    }
    EXPECT_EQ(f.Command(mn + "1x"), Status(mn, 1)) << mn << " malformed";
    EXPECT_EQ(f.Command(mn), mn + answered(c.max)) << mn << " kept after the refusals";
  }
}

TEST(SimParams, MyselcalFallsBackToTheOneMadeOfMycall) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("MG"), "MG") << "PK232 has too few letters for one";
  EXPECT_EQ(f.Command("MLKD9SIM"), Status("ML", 0));
  EXPECT_EQ(f.Command("MG"), "MGKSIM");
  EXPECT_EQ(f.Command("MGABCD"), Status("MG", 0));
  EXPECT_EQ(f.Command("MG"), "MGABCD") << "a SELCAL set is the one answered";
  EXPECT_EQ(f.Command("MG    "), Status("MG", 0));
  EXPECT_EQ(f.Command("MG"), "MGKSIM");
}

TEST(SimParams, ClockSetByDateAndRefusedWhenBad) {
  SimFixture f(SimHostMode);
  EXPECT_EQ(f.Command("DA"), Status("DA", 16)) << "not set yet";
  const char* bad[] = {"DA9013071405", "DA9002301200", "DA2302291200", "DA9003072405",
                       "DA9003071460", "DA900307140",  "DA90030714xx", "DA9000071405"};
  for (const char* payload : bad) EXPECT_EQ(f.Command(payload), Status("DA", 1)) << payload;
  EXPECT_EQ(f.Command("DA"), Status("DA", 16)) << "a refused date sets nothing";
  EXPECT_EQ(f.Command("DA2402291200"), Status("DA", 0)) << "29 February of a leap year";
  EXPECT_EQ(f.Command("DA9912312359"), Status("DA", 0));
  EXPECT_EQ(f.Command("DA"), "DA9912312359");
  f.Advance(60000);
  EXPECT_EQ(f.Command("DA"), "DA0001010000") << "the clock runs on into the next year";
}

}  // namespace
