#pragma once
// The program's copy of the controller's parameters. Every value is a fixed-capacity text as shown
// on the setup screens ("ON "/"OFF", zero-padded digits, upper-case hex, blank-padded texts); it
// is converted to a number only while it is edited. The tables are in display order, which is also
// the order of the defaults file, of the download and of the help topics.

#include <cstdint>

struct TextWindow;

enum ParamKind : uint8_t {
  KindNone,        // a blank place of the FAX group
  KindSwitch,      // "ON " / "OFF"
  KindEveryAfter,  // "EVERY" / "AFTER"
  KindHostBaud,    // "300 " "1200" "2400" "4800" "9600"
  KindRadioBaud,   // "45 " "50 " "57 " "75 " "100" "110" "150" "200" "300"
  KindAddress,     // "All " "None" "Yes " "No  "
  KindDecimal,
  KindHex,
  KindText,
};

struct ParamPlace {
  const char* name;      // display name
  const char* mnemonic;  // two characters; blank for blank places
  ParamKind kind;
  int min;
  int max;
  int width;             // characters of the value
  const char* builtin;   // built-in value text
};

constexpr int PacketCount = 62;
constexpr int HfCount = 26;
constexpr int FaxCount = 33;
constexpr int ValueSize = 10;  // longest value (9 characters) and its NUL

extern const ParamPlace PacketTable[PacketCount];
extern const ParamPlace HfTable[HfCount];
extern const ParamPlace FaxTable[FaxCount];

// Current values, beside the tables.
extern char PacketValues[PacketCount][ValueSize];
extern char HfValues[HfCount][ValueSize];
extern char FaxValues[FaxCount][ValueSize];

// Places the terminal reads by name.
enum PacketPlaceIndex : int {
  PlaceHBAUD = 21, PlaceMAILDROP = 25, PlaceMAXFRAME = 26, PlaceMDMON = 30, PlaceVHF = 51,
  PlaceBeaconMode = 54, PlaceBeaconInterval = 55, PlacePactimeMode = 56,
  PlacePactimeInterval = 57, PlaceMfilter = 58,
};
enum HfPlaceIndex : int {
  PlaceABAUD = 0, PlaceMSPEED = 13, PlaceRBAUD = 18, PlaceRXREV = 20, PlaceTXREV = 22,
  PlaceWIDESHFT = 24,
};
enum FaxPlaceIndex : int { PlaceNAVMSG = 19, PlaceNAVSTN = 22, PlaceSENDPAC = 27 };

// The message group.
struct AddressList {
  char mode[5] = "All ";
  char calls[8][11] = {};  // ten blanks when never set
};
struct MessageGroup {
  char unproto[121];
  char btext[121];
  char ctext[121];
  char aab[25];
  char mbx1[11];
  char mbx2[11];
  char mdprmpt[81];
  AddressList cfrom, dfrom, mfrom, mto;
  char navmsg_list[14];
  char navstn_list[14];
};
extern MessageGroup Messages;

// Puts every value back to its built-in text.
void ParamsReset();

// The byte that sends a packet: SENDPAC read as hexadecimal.
extern uint8_t SendPacketChar;

// Where every parameter command is built: SOH "O" mnemonic argument ETB.
extern uint8_t CommandBuffer[132];

int ParamStep(const char* mnemonic, char* value, const char* companion);
void ParamEditNumber(TextWindow* w, int row, int col, uint8_t first_key, int title_place,
                     ParamKind kind, int max, int min, const char* mnemonic,
                     const char* previous_value, char* value);
void ParamEditText(TextWindow* w, int row, int col, int width, uint8_t first_key, char* value);
void PacketLimits(int place, int* max, int* min);
void HfLimits(int place, int* max, int* min);
