#pragma once
// The simulated controller's parameter store: every setting it knows, by its two-letter host
// mnemonic (case-sensitive: "Mm" and "MN" are different settings), with the kind of value it
// takes, its limits and its power-on value. Values are kept as the text a query answers with: a
// switch as Y or N, a number in decimal, a hexadecimal value as "$" and two or four digits.

#include <cstddef>
#include <string>

enum SimKind : int {
  SimSwitch,      // Y or N (also ON/OFF, YES/NO)
  SimDecimal,     // a number within min..max, decimal or "$" hex
  SimHex,         // a number within min..max, shown as "$" hex
  SimEveryAfter,  // E or A, a blank, an interval 0..250 (BEACON, PACTIME)
  SimHostBaud,    // one of the packet radio rates
  SimRadioBaud,   // one of the RTTY rates
  SimLineBaud,    // one of the terminal rates
  SimByteList,    // up to four bytes, "$hh" or decimal, comma or blank separated (MFILTER)
  SimAddress,     // ALL, NONE, or YES/NO with a text (NAVMSG, NAVSTN)
  SimCallList,    // ALL, NONE, or YES/NO with up to eight calls (CFROM ...)
  SimText,        // free text up to max characters, upper case
  SimOptCall,     // a call sign, or blanks for none (MYALIAS)
  SimSelcal,      // exactly max letters, or blanks for none (MYSELCAL, MYALTCAL, MYIDENT)
  SimPath,        // a destination call and up to eight digipeaters after VIA (UNPROTO)
  SimMessage,     // free text up to max characters, kept as typed; "%" or "&" clears it
  SimCallPair,    // MBX: NONE, or one or two calls
  SimCall,        // a call sign (MYCALL)
  SimConMode,     // C(onverse) or T(ransparent)
};

struct SimParam {
  const char* mnemonic;
  const char* name;  // the command-mode name; nullptr when only the mnemonic reaches it
  SimKind kind;
  int min;
  int max;
  const char* initial;  // power-on value, as a query answers it
};

extern const SimParam SimParams[];
extern const size_t SimParamCount;

// Index of the parameter with this mnemonic (exactly two characters compared), or -1.
int SimParamFind(const char* mnemonic);
// Index of the parameter a command-mode word names: its full name, its short form (MY for MYCALL),
// its mnemonic in any case, or a leading part of its name. -1 when none.
int SimParamByWord(const std::string& word);

// Parses an argument for parameter index; on success *value is the text a query then answers and
// the result is 0, otherwise the controller's error code (1 Bad, 2 Too Many, 4 Too Long, 5 Range,
// 6 Call Sign, 17 Need ALL/NONE/YES/NO).
int SimParamParse(int index, const std::string& argument, std::string* value);

// Helpers shared with the command handlers.
bool SimParseNumber(const std::string& text, long* number);  // decimal or "$" hex, whole text
bool SimValidCall(const std::string& call);                  // up to six letters/digits, -SSID
// "CALL", "CALL VIA DIGI,DIGI" or "CALL V DIGI DIGI" (blanks or commas between): the called
// station and the path as the controller shows it ("W6CUS-1 via K6LLK,WD6CMU-1"), upper case.
// 0, or 2 Too Many (more than eight digipeaters), 3 Not Enough, 6 Call Sign, 8 Need VIA.
int SimParsePath(const std::string& text, std::string* call, std::string* path);
// The SELCAL the controller makes of MYCALL when MYSELCAL is not set: the first letter and the
// last three letters of the call; "" when it has fewer than four letters.
std::string SimDerivedSelcal(const std::string& mycall);
std::string SimUpper(const std::string& text);
std::string SimTrim(const std::string& text);
