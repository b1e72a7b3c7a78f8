// The parameter table of the simulated controller and the parsing of the argument forms the
// program sends: Y/N, decimal, "$hex", "E 000", "$07,$13,$00,$00", address lists and texts.

#include "sim/store.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/controller_errors.h"

// In the order of the program's parameter groups (packet, HF, FAX, messages), then the settings
// the program sets at start-up and the few a terminal user types.
const SimParam SimParams[] = {
    {"3R", "3RDPARTY", SimSwitch, 0, 0, "N"},
    {"8B", "8BITCONV", SimSwitch, 0, 0, "Y"},
    {"AN", "ACKPRIOR", SimSwitch, 0, 0, "N"},
    {"AQ", "AUDELAY", SimDecimal, 0, 120, "0"},
    {"AP", "ALFPACK", SimSwitch, 0, 0, "N"},
    {"AV", "AX25L2V2", SimSwitch, 0, 0, "Y"},
    {"AX", "AXDELAY", SimDecimal, 0, 180, "0"},
    {"AH", "AXHANG", SimDecimal, 0, 20, "0"},
    {"BB", "BBSMSGS", SimSwitch, 0, 0, "N"},
    {"CX", "CASEDISP", SimDecimal, 0, 2, "0"},
    {"CK", "CHECK", SimDecimal, 0, 250, "30"},
    {"CB", "CHCALL", SimSwitch, 0, 0, "N"},
    {"CQ", "CMDTIME", SimDecimal, 0, 250, "1"},
    {"CM", "CMSG", SimSwitch, 0, 0, "N"},
    {"CU", "CBELL", SimSwitch, 0, 0, "N"},
    {"CG", "CONSTAMP", SimSwitch, 0, 0, "Y"},
    {"CI", "CPACTIME", SimSwitch, 0, 0, "N"},
    {"DS", "DAYSTAMP", SimSwitch, 0, 0, "N"},
    {"DW", "DWAIT", SimDecimal, 0, 250, "16"},
    {"FR", "FRACK", SimDecimal, 1, 15, "3"},
    {"FU", "FULLDUP", SimSwitch, 0, 0, "N"},
    {"HB", "HBAUD", SimHostBaud, 0, 0, "300"},
    {"HD", "HEADERLN", SimSwitch, 0, 0, "Y"},
    {"HI", "HID", SimSwitch, 0, 0, "N"},
    {"IL", "ILFPACK", SimSwitch, 0, 0, "N"},
    {"MV", "MAILDROP", SimSwitch, 0, 0, "N"},
    {"MX", "MAXFRAME", SimDecimal, 1, 7, "4"},
    {"ME", "MBELL", SimSwitch, 0, 0, "N"},
    {"MC", "MCON", SimDecimal, 0, 6, "0"},
    {"MD", "MDIGI", SimSwitch, 0, 0, "N"},
    {"Mm", "MDMON", SimSwitch, 0, 0, "N"},
    {"Mi", "MID", SimDecimal, 0, 250, "0"},
    {"MN", "MONITOR", SimDecimal, 0, 6, "4"},
    {"MQ", "MPROTO", SimSwitch, 0, 0, "Y"},
    {"MR", "MRPT", SimSwitch, 0, 0, "Y"},
    {"MS", "MSTAMP", SimSwitch, 0, 0, "Y"},
    {"MA", "MYALIAS", SimOptCall, 0, 9, ""},
    {"ML", "MYCALL", SimCall, 0, 0, "PK232"},
    {"PL", "PACLEN", SimDecimal, 0, 255, "128"},
    {"PX", "PASSALL", SimSwitch, 0, 0, "N"},
    {"PE", "PERSIST", SimDecimal, 0, 127, "63"},
    {"PP", "PPERSIST", SimSwitch, 0, 0, "Y"},
    {"RL", "RELINK", SimSwitch, 0, 0, "N"},
    {"RP", "RESPTIME", SimDecimal, 0, 250, "5"},
    {"RY", "RETRY", SimDecimal, 0, 15, "10"},
    {"SL", "SLOTTIME", SimDecimal, 0, 250, "10"},
    {"SQ", "SQUELCH", SimSwitch, 0, 0, "N"},
    {"TR", "TRACE", SimSwitch, 0, 0, "N"},
    {"TI", "TRIES", SimDecimal, 0, 15, "0"},
    {"TD", "TXDELAY", SimDecimal, 0, 120, "30"},
    {"UR", "USERS", SimDecimal, 0, 10, "1"},
    {"VH", "VHF", SimSwitch, 0, 0, "N"},
    {"WN", "WHYNOT", SimSwitch, 0, 0, "N"},
    {"XO", "XMITOK", SimSwitch, 0, 0, "Y"},
    {"BE", "BEACON", SimEveryAfter, 0, 250, "EVERY 0"},
    {"PT", "PACTIME", SimEveryAfter, 0, 250, "AFTER 10"},
    {"MI", "MFILTER", SimByteList, 0, 255, "$07,$13,$00,$00"},

    {"AB", "ABAUD", SimRadioBaud, 0, 0, "110"},
    {"AD", "ADELAY", SimDecimal, 1, 9, "4"},
    {"AT", "ACRRTTY", SimDecimal, 0, 255, "0"},
    {"AZ", "AFILTER", SimSwitch, 0, 0, "N"},
    {"AR", "ALFRTTY", SimSwitch, 0, 0, "Y"},
    {"AO", "AQRTMO", SimDecimal, 0, 250, "45"},
    {"CC", "CCITT", SimSwitch, 0, 0, "Y"},
    {"C1", "CODE", SimDecimal, 0, 5, "0"},
    {"CR", "CRADD", SimSwitch, 0, 0, "N"},
    {"DD", "DIDDLE", SimSwitch, 0, 0, "N"},
    {"EC", "ECHO", SimSwitch, 0, 0, "Y"},
    {"EA", "EAS", SimSwitch, 0, 0, "Y"},
    {"MW", "MARSDISP", SimSwitch, 0, 0, "N"},
    {"MP", "MSPEED", SimDecimal, 5, 99, "20"},
    {"MK", "MYALTCAL", SimSelcal, 0, 4, ""},
    {"Mg", "MYIDENT", SimSelcal, 0, 7, ""},
    {"MG", "MYSELCAL", SimSelcal, 0, 4, ""},
    {"Mw", "MWEIGHT", SimDecimal, 5, 15, "10"},
    {"RB", "RBAUD", SimRadioBaud, 0, 0, "45"},
    {"RF", "RFEC", SimSwitch, 0, 0, "Y"},
    {"RX", "RXREV", SimSwitch, 0, 0, "N"},
    {"SR", "SRXALL", SimSwitch, 0, 0, "N"},
    {"TX", "TXREV", SimSwitch, 0, 0, "N"},
    {"US", "USOS", SimSwitch, 0, 0, "N"},
    {"WI", "WIDESHFT", SimSwitch, 0, 0, "N"},
    {"WR", "WRU", SimSwitch, 0, 0, "N"},

    {"BI", "BITINV", SimHex, 0, 0xFF, "$00"},
    {"AY", "ASPECT", SimDecimal, 1, 6, "2"},
    {"PY", "PRTYPE", SimDecimal, 0, 255, "2"},
    {"CL", "CANLINE", SimHex, 0, 0xFF, "$18"},
    {"FN", "FAXNEG", SimSwitch, 0, 0, "N"},
    {"TU", "TDBAUD", SimDecimal, 0, 200, "96"},
    {"CP", "CANPAC", SimHex, 0, 0xFF, "$19"},
    {"FS", "FSPEED", SimDecimal, 0, 4, "2"},
    {"TN", "TDCHAN", SimDecimal, 0, 3, "0"},
    {"CN", "COMMAND", SimHex, 0, 0xFF, "$03"},
    {"GR", "GRAPHICS", SimDecimal, 0, 6, "1"},
    {"Cu", "CUSTOM", SimHex, 0, 0xFFFF, "$0A15"},
    {"JU", "JUSTIFY", SimDecimal, 0, 15, "0"},
    {"CW", "CWID", SimHex, 0, 0xFF, "$06"},
    {"LR", "LEFTRITE", SimSwitch, 0, 0, "Y"},
    {"HR", "HEREIS", SimHex, 0, 0xFF, "$02"},
    {"NM", "NAVMSG", SimAddress, 0, 13, "ALL"},
    {"RE", "RECEIVE", SimHex, 0, 0xFF, "$04"},
    {"NS", "NAVSTN", SimAddress, 0, 13, "ALL"},
    {"RD", "REDISPLA", SimHex, 0, 0xFF, "$12"},
    {"PF", "PRFAX", SimSwitch, 0, 0, "Y"},
    {"SP", "SENDPAC", SimHex, 0, 0xFF, "$0D"},
    {"PC", "PRCON", SimSwitch, 0, 0, "N"},
    {"TM", "TIME", SimHex, 0, 0xFF, "$14"},
    {"PO", "PROUT", SimSwitch, 0, 0, "N"},

    {"UN", "UNPROTO", SimPath, 0, 120, "CQ"},
    {"BT", "BTEXT", SimMessage, 0, 120, ""},
    {"CT", "CTEXT", SimMessage, 0, 120, ""},
    {"AU", "AAB", SimMessage, 0, 24, ""},
    {"MB", "MBX", SimCallPair, 0, 0, "NONE"},
    {"Mp", "MDPRMPT", SimMessage, 0, 80, "Enter Message, ^Z (CTRL-Z) to End"},
    {"CF", "CFROM", SimCallList, 0, 8, "ALL"},
    {"DF", "DFROM", SimCallList, 0, 8, "ALL"},
    {"MF", "MFROM", SimCallList, 0, 8, "ALL"},
    {"MT", "MTO", SimCallList, 0, 8, "NONE"},

    {"HP", "HPOLL", SimSwitch, 0, 0, "Y"},
    {"AW", "AWLEN", SimDecimal, 7, 8, "7"},
    {"PR", "PARITY", SimDecimal, 0, 3, "3"},
    {"TB", "TBAUD", SimLineBaud, 0, 0, "1200"},
    {"CE", "CONMODE", SimConMode, 0, 0, "C"},
    {"XW", nullptr, SimSwitch, 0, 0, "Y"},
    {"AI", nullptr, SimSwitch, 0, 0, "N"},
    {"AA", nullptr, SimDecimal, 0, 255, "0"},
    {"ST", nullptr, SimHex, 0, 0xFF, "$00"},
    {"XN", "XON", SimHex, 0, 0xFF, "$11"},
    {"XF", "XOFF", SimHex, 0, 0xFF, "$13"},
    {"SO", nullptr, SimHex, 0, 0xFF, "$00"},
};
// Derived from the table, so a new row is counted without further edits. It also bounds each
// search below and the index check in SimParamParse.
const size_t SimParamCount = sizeof SimParams / sizeof SimParams[0];

// The rate kinds accept exactly the values in these lists; their min and max in the table stay 0
// and are not consulted. ABAUD and RBAUD share RadioBauds, so each takes any rate in it.
static const int HostBauds[] = {50, 75, 110, 150, 300, 600, 1200, 2400, 4800, 9600};
static const int RadioBauds[] = {45, 50, 57, 75, 100, 110, 150, 200, 300};
static const int LineBauds[] = {300, 1200, 2400, 4800, 9600, 19200};

// Works on a copy. The cast to unsigned char matters because toupper is undefined for a negative
// char, which bytes above 127 can be.
std::string SimUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Strips blanks only; tabs and line ends stay. Text that is empty or all blanks gives "", and past
// that test the second search must find a character, so the length is at least 1.
std::string SimTrim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Reads a decimal number, or a hexadecimal one after "$", with blanks around it allowed. A sign,
// an inner blank or any other character makes it fail, and *number is written only on success, so
// callers must test the result first.
bool SimParseNumber(const std::string& text, long* number) {
  std::string digits = SimTrim(text);
  int base = 10;
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  }
  // The digit limit keeps the value within any long: at most 999999 in decimal or $FFFFFF,
  // 16777215. Leading zeros count too, so "000" passes but "0000007" does not. A lone "$" has no
  // digits left and fails here.
  if (digits.empty() || digits.size() > 6) return false;
  long value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      digit = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    } else {
      return false;
    }
    // Each digit shifts the value one place: "$13" gives 1, then 1 * 16 + 3 = 19.
    value = value * base + digit;
  }
  *number = value;
  return true;
}

// Accepts one to six letters or digits, optionally followed by a dash and a decimal number from 0
// to 15. Case does not matter here and nothing is converted, so callers store the upper-case form
// themselves.
bool SimValidCall(const std::string& call) {
  std::string base = call;
  size_t dash = call.find('-');
  if (dash != std::string::npos) {
    base = call.substr(0, dash);
    std::string ssid = call.substr(dash + 1);
    long n;
    // "$" is refused by hand because SimParseNumber would read "$A" as 10. A second dash fails as
    // well: in "W1AW-1-2" the part after the first dash is "1-2", which is no number.
    if (ssid.empty() || ssid[0] == '$' || !SimParseNumber(ssid, &n) || n > 15) return false;
  }
  if (base.empty() || base.size() > 6) return false;
  for (char c : base) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Takes the first letter and the last three of the call, ignoring digits and everything from the
// dash on. "KD9SIM-2" has the letters KDSIM and gives "KSIM".
std::string SimDerivedSelcal(const std::string& mycall) {
  std::string letters;
  for (char c : mycall.substr(0, mycall.find('-'))) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  // Fewer than four letters cannot fill the code, so the result is "": the default call PK232 has
  // only P and K. With exactly four letters the result is those four in order.
  if (letters.size() < 4) return "";
  return letters.substr(0, 1) + letters.substr(letters.size() - 3);
}

// Splits on blanks and commas.
static std::vector<std::string> Words(const std::string& text) {
  // A word is stored only when it has characters, so runs of separators and those at either end
  // add no empty entries: "A, B" and "A,,B" both give two words. Case is kept.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Reads "CALL" or "CALL VIA D1,D2" and returns 0 or an error code. Both outputs are set as soon as
// the first call is found valid, so after a later error they hold the bare call and must not be
// used.
int SimParsePath(const std::string& text, std::string* call, std::string* path) {
  constexpr size_t MaxDigipeaters = 8;
  std::vector<std::string> words = Words(text);
  if (words.empty()) return ErrorNotEnough;
  // Upper-casing every word first lets "v" and "via" match below and makes the stored calls
  // uniform.
  for (std::string& word : words) word = SimUpper(word);
  if (!SimValidCall(words[0])) return ErrorCallSign;
  *call = words[0];
  *path = words[0];
  if (words.size() == 1) return 0;
  if (words[1] != "VIA" && words[1] != "V") return ErrorNeedVIA;
  if (words.size() == 2) return ErrorNotEnough;
  // The first two words are the call and VIA, so ten words is the most that passes.
  if (words.size() - 2 > MaxDigipeaters) return ErrorTooMany;
  // Builds the path in one fixed form, whatever separators were typed: "k1abc v n1a n2b" becomes
  // "K1ABC via N1A,N2B". SimParamParse searches for that lower-case " via ", which cannot be
  // mistaken for a call since the calls are in upper case.
  for (size_t i = 2; i < words.size(); ++i) {
    if (!SimValidCall(words[i])) return ErrorCallSign;
    *path += (i == 2 ? " via " : ",") + words[i];
  }
  return 0;
}

// Empty text counts as all letters, which lets an address mode stand without a list behind it. A
// blank or comma inside the text makes it false.
static bool AllLetters(const std::string& text) {
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Pads with zeros to the given number of digits, so 7 with two digits gives "$07". The width is a
// minimum, not a limit: callers pass range-checked values, and four digits need six of the eight
// bytes.
static std::string Hex(long value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "$%0*lX", digits, value);
  return text;
}

// Only an exact match counts; a rate between two entries is refused rather than rounded.
static bool InList(const int* list, size_t count, long value) {
  for (size_t i = 0; i < count; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

// ALL, NONE, YES or NO (a leading part will do); "" when none.
static std::string AddressMode(const std::string& word) {
  static const char* const Modes[] = {"ALL", "NONE", "YES", "NO"};
  std::string upper = SimUpper(word);
  // NO has to be tested before the loop, because it is also the beginning of NONE, which comes
  // first in the list. A single "N" does reach the loop and means NONE.
  if (upper == "NO") return "NO";
  for (const char* mode : Modes) {
    // Compares over the length of the typed word, so "A" and "AL" match ALL while "ALLX" runs past
    // its end and fails. The empty word is excluded because a comparison of length 0 would match
    // the first mode.
    if (!upper.empty() && std::strncmp(mode, upper.c_str(), upper.size()) == 0) return mode;
  }
  return "";
}

// Returns the table index, which is also the index into the values a Sim holds, or -1. Case
// counts, since "MI" and "Mi" are different parameters. Only the first two characters are
// compared; anything after them is ignored.
int SimParamFind(const char* mnemonic) {
  if (mnemonic == nullptr || mnemonic[0] == '\0' || mnemonic[1] == '\0') return -1;
  for (size_t i = 0; i < SimParamCount; ++i) {
    if (SimParams[i].mnemonic[0] == mnemonic[0] && SimParams[i].mnemonic[1] == mnemonic[1]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Finds the parameter for a typed word in any case, in three passes from strict to loose: full
// name, two-letter mnemonic, then leading part of a name. The order decides the result: "TX" finds
// TXREV by its mnemonic, where the last pass would have stopped at TXDELAY.
int SimParamByWord(const std::string& word) {
  std::string upper = SimUpper(word);
  // An empty word would match every name in the last pass and so pick the first row.
  if (upper.empty()) return -1;
  // MY is MYCALL's short form, though MYALIAS is the first name it begins.
  if (upper == "MY") upper = "MYCALL";
  for (size_t i = 0; i < SimParamCount; ++i) {
    if (SimParams[i].name != nullptr && upper == SimParams[i].name) return static_cast<int>(i);
  }
  // Case is folded here, so where two mnemonics differ only in case the earlier row wins: "MI"
  // finds MID, not MFILTER. Rows without a name can be reached by this pass alone.
  for (size_t i = 0; i < SimParamCount; ++i) {
    if (upper.size() == 2 && upper == SimUpper(SimParams[i].mnemonic)) return static_cast<int>(i);
  }
  // An ambiguous abbreviation takes the first name in table order, so moving rows changes what
  // short forms mean.
  for (size_t i = 0; i < SimParamCount; ++i) {
    const char* name = SimParams[i].name;
    if (name != nullptr && std::strncmp(name, upper.c_str(), upper.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Checks an argument against the kind and limits of its parameter and turns it into the one form
// in which it is stored and shown. Returns 0 or an error code. *value is written only on success,
// so a refused argument leaves the old setting in place.
int SimParamParse(int index, const std::string& argument, std::string* value) {
  if (index < 0 || static_cast<size_t>(index) >= SimParamCount) return ErrorUnknownCommand;
  const SimParam& param = SimParams[index];
  std::string arg = SimTrim(argument);
  std::vector<std::string> words = Words(arg);
  long number = 0;
  switch (param.kind) {
    // Only the full words and the single letters Y and N are taken; a partial word such as "YE" is
    // an error, unlike in the address kinds.
    case SimSwitch: {
      std::string upper = SimUpper(arg);
      if (upper == "Y" || upper == "YES" || upper == "ON") {
        *value = "Y";
      } else if (upper == "N" || upper == "NO" || upper == "OFF") {
        *value = "N";
      } else {
        return ErrorBad;
      }
      return 0;
    }
    // Both kinds accept either notation and differ only in how the value is stored: "$1E" for
    // CHECK becomes "30", and "17" for XON becomes "$11". An empty argument has no words, passes
    // the count test and fails as a bad number.
    case SimDecimal:
    case SimHex:
      if (words.size() > 1) return ErrorTooMany;
      if (!SimParseNumber(arg, &number)) return ErrorBad;
      if (number < param.min || number > param.max) return ErrorRange;
      *value =
          param.kind == SimHex ? Hex(number, param.max > 0xFF ? 4 : 2) : std::to_string(number);
      return 0;
    // Stores the full word and the number without leading zeros: "E 000" becomes "EVERY 0".
    case SimEveryAfter: {
      if (words.empty()) return ErrorNotEnough;
      std::string mode = SimUpper(words[0]);
      if (mode == "E" || mode == "EVERY") {
        mode = "EVERY";
      } else if (mode == "A" || mode == "AFTER") {
        mode = "AFTER";
      } else {
        return ErrorBad;
      }
      if (words.size() < 2) return ErrorNotEnough;
      if (words.size() > 2) return ErrorTooMany;
      if (!SimParseNumber(words[1], &number)) return ErrorBad;
      if (number < param.min || number > param.max) return ErrorRange;
      *value = mode + " " + std::to_string(number);
      return 0;
    }
    case SimHostBaud:
    case SimRadioBaud:
    case SimLineBaud: {
      if (words.size() > 1) return ErrorTooMany;
      if (!SimParseNumber(arg, &number)) return ErrorBad;
      bool known = param.kind == SimHostBaud    ? InList(HostBauds, std::size(HostBauds), number)
                   : param.kind == SimRadioBaud ? InList(RadioBauds, std::size(RadioBauds), number)
                                                : InList(LineBauds, std::size(LineBauds), number);
      if (!known) return ErrorRange;
      *value = std::to_string(number);
      return 0;
    }
    // One to four values in either notation, stored as two-digit hex with commas: "7 19" becomes
    // "$07,$13". A shorter list is kept as it is, not filled up to four.
    case SimByteList: {
      if (words.empty()) return ErrorNotEnough;
      if (words.size() > 4) return ErrorTooMany;
      std::string list;
      for (const std::string& word : words) {
        if (!SimParseNumber(word, &number)) return ErrorBad;
        if (number < param.min || number > param.max) return ErrorRange;
        if (!list.empty()) list += ",";
        list += Hex(number, 2);
      }
      *value = list;
      return 0;
    }
    case SimAddress: {
      if (words.empty()) return ErrorNotEnough;
      std::string mode = AddressMode(words[0]);
      if (mode.empty()) return ErrorNeedAllNoneYesNo;
      if (mode == "ALL" || mode == "NONE") {
        if (words.size() > 1) return ErrorTooMany;
        *value = mode;
        return 0;
      }
      // Takes the raw text behind the mode word rather than the split words, so a list broken by a
      // blank or comma fails the letter test instead of being joined. "Y ab" becomes "YES AB".
      std::string rest = SimTrim(arg.substr(arg.find(words[0]) + words[0].size()));
      if (rest.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      // The message kinds (NAVMSG) and the stations (NAVSTN) are letters A to Z.
      if (!AllLetters(rest)) return ErrorBad;
      *value = rest.empty() ? mode : mode + " " + SimUpper(rest);
      return 0;
    }
    // For this kind max is the number of calls, not a text length. YES and NO may stand alone or
    // carry calls: "y w1aw k1abc" becomes "YES W1AW,K1ABC".
    case SimCallList: {
      if (words.empty()) return ErrorNotEnough;
      std::string mode = AddressMode(words[0]);
      if (mode.empty()) return ErrorNeedAllNoneYesNo;
      if ((mode == "ALL" || mode == "NONE") && words.size() > 1) return ErrorTooMany;
      // The subtraction cannot wrap, as an empty word list has already returned.
      if (words.size() - 1 > static_cast<size_t>(param.max)) return ErrorTooMany;
      std::string list = mode;
      for (size_t i = 1; i < words.size(); ++i) {
        if (!SimValidCall(words[i])) return ErrorCallSign;
        list += (i == 1 ? " " : ",") + SimUpper(words[i]);
      }
      *value = list;
      return 0;
    }
    case SimText:
      if (arg.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      *value = SimUpper(arg);
      return 0;
    // Empty text is valid here and clears the setting, whereas SimCall insists on one call.
    case SimOptCall:
      if (arg.empty()) {
        *value = "";
        return 0;
      }
      if (arg.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      if (words.size() > 1) return ErrorTooMany;
      if (!SimValidCall(arg)) return ErrorCallSign;
      *value = SimUpper(arg);
      return 0;
    case SimSelcal:
      if (arg.empty()) {
        *value = "";
        return 0;
      }
      if (arg.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      // The length must be exactly max. Longer codes were refused above as too long, so this
      // catches shorter ones and those with anything but letters.
      if (arg.size() != static_cast<size_t>(param.max) || !AllLetters(arg)) return ErrorBad;
      *value = SimUpper(arg);
      return 0;
    case SimPath: {
      if (arg.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      std::string call, path;
      // Parsing into locals keeps *value untouched when a later part of the path is wrong.
      int code = SimParsePath(arg, &call, &path);
      if (code != 0) return code;
      // Shown with VIA in upper case, as typed on the command line.
      size_t via = path.find(" via ");
      *value = via == std::string::npos ? path : path.replace(via, 5, " VIA ");
      return 0;
    }
    // Text keeps its case and inner blanks, though blanks at the ends are already trimmed. A lone
    // "%" or "&" clears it, as does an empty argument.
    case SimMessage:
      if (arg.size() > static_cast<size_t>(param.max)) return ErrorTooLong;
      *value = (arg == "%" || arg == "&") ? "" : arg;
      return 0;
    case SimCallPair: {
      if (words.empty()) return ErrorNotEnough;
      if (words.size() > 2) return ErrorTooMany;
      // NONE alone switches it off; beside a second call it is a call like any other (the
      // program sends its built-in first call with a second one the operator entered).
      if (SimUpper(words[0]) == "NONE" && words.size() == 1) {
        *value = "NONE";
        return 0;
      }
      // NONE passes as a call of four letters, so "none k1abc" is stored as "NONE K1ABC".
      for (const std::string& word : words) {
        if (!SimValidCall(word)) return ErrorCallSign;
      }
      *value = SimUpper(words.size() == 2 ? words[0] + " " + words[1] : words[0]);
      return 0;
    }
    case SimCall:
      if (words.size() != 1) return words.empty() ? 3 : 2;
      if (!SimValidCall(words[0])) return ErrorCallSign;
      *value = SimUpper(words[0]);
      return 0;
    case SimConMode: {
      std::string upper = SimUpper(arg);
      if (upper == "C" || upper == "CONVERSE") {
        *value = "C";
      } else if (upper == "T" || upper == "TRANSPARENT") {
        *value = "T";
      } else {
        return ErrorBad;
      }
      return 0;
    }
  }
  // Every case above returns, so this is reached only by a kind that has no case in the switch.
  return ErrorBad;
}
