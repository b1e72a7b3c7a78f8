#pragma once
// The program's copy of the controller's parameters. Every value is a fixed-capacity text as shown
// on the setup screens ("ON "/"OFF", zero-padded digits, upper-case hex, blank-padded texts); it
// is converted to a number only while it is edited. The tables are in display order, which is also
// the order of the defaults file, of the download and of the help topics.

#include <cstdint>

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
  int width;            // characters of the value
  const char* builtin;  // built-in value text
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

// The three groups of places; the message group has its own record below.
enum ParamGroup : uint8_t { GroupPacket, GroupHf, GroupFax };

// Places the terminal reads by name.
enum PacketPlaceIndex : int {
  PlaceMYA = 36,
  PlaceMYC = 37,
  PlaceHBAUD = 21,
  PlaceMAILDROP = 25,
  PlaceMAXFRAME = 26,
  PlaceMDMON = 30,
  PlaceVHF = 51,
  PlaceBeaconMode = 54,
  PlaceBeaconInterval = 55,
  PlacePactimeMode = 56,
  PlacePactimeInterval = 57,
  PlaceMfilter = 58,
};
enum HfPlaceIndex : int {
  PlaceABAUD = 0,
  PlaceMSPEED = 13,
  PlaceMYALT = 14,
  PlaceMYIDENT = 15,
  PlaceMYSEL = 16,
  PlaceRBAUD = 18,
  PlaceRXREV = 20,
  PlaceTXREV = 22,
  PlaceWIDESHFT = 24,
};
enum FaxPlaceIndex : int { PlaceNAVMSG = 19, PlaceNAVSTN = 22, PlaceSENDPAC = 27 };

// The message group: five texts, the two MBX calls and four address lists. MessageTable is its
// master copy, in display order (that of the Message Setup Screen and of the mnemonics); the
// texts and calls sit in fixed-capacity buffers sized from it.
enum MessageKind : uint8_t {
  MessageKindText,  // one text, sent with its trailing blanks removed
  MessageKindMbx,   // two calls, sent together
  MessageKindList,  // an address list: a mode and call slots
};
struct MessagePlace {
  const char* name;      // display name
  const char* mnemonic;  // two characters
  MessageKind kind;
  int capacity;         // bytes of the buffer (of each call), its NUL included
  int file_bytes;       // bytes in the defaults file's binary part (of each call); 0 for a list
  int entry_max;        // most characters an entry on the screen takes (each call; a slot's call)
  const char* builtin;  // built-in text (the first call; a list's mode)
};
enum MessageIndex : int {
  MessageUNPROTO,
  MessageBTEXT,
  MessageCTEXT,
  MessageAAB,
  MessageMBX,
  MessageMDPRMPT,
  MessageCFROM,
  MessageDFROM,
  MessageMFROM,
  MessageMTO,
  MessageCount,
};
constexpr MessagePlace MessageTable[MessageCount] = {
    {"UNPROTO", "UN", MessageKindText, 121, 120, 119, "CQ"},
    {"BTEXT", "BT", MessageKindText, 121, 120, 119, "%"},
    {"CTEXT", "CT", MessageKindText, 121, 120, 119, "%"},
    {"AAB", "AU", MessageKindText, 25, 24, 24, "%"},
    {"MBX", "MB", MessageKindMbx, 11, 11, 10, "None"},
    {"MDPRMPT", "Mp", MessageKindText, 81, 80, 79, "Enter Message, ^Z (CTRL-Z) to End"},
    {"CFROM", "CF", MessageKindList, 5, 0, 10, "All "},
    {"DFROM", "DF", MessageKindList, 5, 0, 10, "All "},
    {"MFROM", "MF", MessageKindList, 5, 0, 10, "All "},
    {"MTO", "MT", MessageKindList, 5, 0, 10, "None"},
};

constexpr int AddressSlots = 8;
constexpr int AddressSlotsSent = 6;  // at most this many slots go out in a list command
struct AddressList {
  char mode[MessageTable[MessageCFROM].capacity] = "All ";
  char calls[AddressSlots][MessageTable[MessageCFROM].entry_max + 1] = {};  // blanks when never set
};
struct MessageGroup {
  char unproto[MessageTable[MessageUNPROTO].capacity];
  char btext[MessageTable[MessageBTEXT].capacity];
  char ctext[MessageTable[MessageCTEXT].capacity];
  char aab[MessageTable[MessageAAB].capacity];
  char mbx1[MessageTable[MessageMBX].capacity];
  char mbx2[MessageTable[MessageMBX].capacity];
  char mdprmpt[MessageTable[MessageMDPRMPT].capacity];
  AddressList cfrom, dfrom, mfrom, mto;
  char navmsg_list[14];  // the FAX group's NAVMSG and NAVSTN lists
  char navstn_list[14];
};
extern MessageGroup Messages;

// The buffer of a text place (MessageKindText), or of the MBX's first call; nullptr for a list.
char* MessageBuffer(int index);
// The address list of a list place (MessageKindList), or nullptr.
AddressList* MessageList(int index);

// Puts every value back to its built-in text. The values hold the built-ins from program start.
void ParamsReset();

// The table of a group, its place count and the value text of one of its places.
const ParamPlace* ParamTableOf(ParamGroup group);
int ParamCountOf(ParamGroup group);
char* ParamValue(ParamGroup group, int place);

// The byte that sends a packet: SENDPAC read as hexadecimal.
extern uint8_t SendPacketChar;
// SENDPAC's value read as a hexadecimal number (0 when it is none).
uint8_t ParamSendPacketValue();

// Where every parameter command is built: SOH "O" mnemonic argument ETB, then a NUL.
constexpr int CommandBufferSize = 132;
extern uint8_t CommandBuffer[CommandBufferSize];

// Field width of a number: decimal 1 to 3 digits, hex 1 to 4, by the maximum.
constexpr int ParamNumberWidth(ParamKind kind, int max) {
  if (kind == KindHex) return max > 0xFFF ? 4 : max > 0xFF ? 3 : max > 0xF ? 2 : 1;
  return max > 99 ? 3 : max > 9 ? 2 : 1;
}

// Upper-cases the letters of a value in place; the byte after a DLE is literal and kept.
void ParamUpper(char* value);

// Builders of the value commands into CommandBuffer; each returns the frame's length up to and
// including its ETB. A value is never changed by them.
//  - ParamBuild: the command of one place of a group, by its kind (a switch whose text is neither
//    "ON " nor "OFF" goes out as the mnemonic alone, a query). BEACON and PACTIME use their mode
//    place and the interval after it; any MFILTER place sends all four bytes; NAVMSG and NAVSTN
//    carry their list text after "Yes " and "No  ". A blank place builds the mnemonic alone.
//  - ParamBuildAddress: "CF", "DF", "MF" or "MT" with the list's mode and, after "Yes " or "No  ",
//    the slots up to the first empty one (at most six), each followed by a blank.
//  - ParamBuildText: a message text with its trailing blanks removed (UN, BT, CT, AU, Mp).
//  - ParamBuildMbx: "MB", the first call, a blank, the second call.
int ParamBuild(ParamGroup group, int place);
int ParamBuildAddress(const char* mnemonic, const AddressList& list);
int ParamBuildText(const char* mnemonic, const char* text);
int ParamBuildMbx();
// The command of a number just edited: the mnemonic and value (after a "$" when hex); BEACON and
// PACTIME ("BE", "PT") put the first letter of previous_value, their mode, and a blank before it;
// MFILTER ("MI") sends all four of its bytes in place of value.
int ParamBuildNumber(const char* mnemonic, const char* previous_value, const char* value, bool hex);
// A hexadecimal number (after blanks) of text into *number; false when there is none.
bool ParamReadHex(const char* text, long* number);
// Sends what CommandBuffer holds with SendCommand; returns its error code.
int ParamSendBuffer();
// ParamBuild and send; returns the error code.
int ParamSend(ParamGroup group, int place);

// The entries of a list kind (switch, every/after, the two baud lists, address) in step order,
// ending in nullptr; nullptr for a kind that is not a list.
const char* const* ParamListOf(ParamKind kind);

// Steps a list value to its next entry and sends it; returns the command's error code (0 also
// when nothing was sent). The companion is the next place's value: the interval of BEACON and
// PACTIME. An address-list mode is stepped but not sent (the caller sends the list's command);
// a text that is in no list is left alone and the bare mnemonic, a query, is sent.
int ParamStep(const char* mnemonic, char* value, const char* companion);

// Limits of a decimal place (minimum 0 where none is set; 0 and 0 for places of other kinds).
// The BEACON and PACTIME intervals are asked for with the place of their mode (54 or 56).
struct ParamLimits {
  int min = 0;
  int max = 0;
};
ParamLimits PacketLimits(int place);
ParamLimits HfLimits(int place);
