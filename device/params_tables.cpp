// The parameter tables: display name, mnemonic, kind, limits, width and built-in value of every
// place, in display order, and the current values beside them.
#include "device/params.h"

#include <cstring>
#include <iterator>

namespace {

// Shorthands for the rows of the tables below.
constexpr ParamPlace Switch(const char* name, const char* mnemonic, const char* builtin) {
  // Both texts fill three characters, so "ON " carries a blank. AppendSwitch compares the whole
  // text, and "ON" without the blank would go out as a bare mnemonic, a query.
  return {name, mnemonic, KindSwitch, 0, 0, 3, builtin};
}
constexpr ParamPlace Decimal(const char* name, const char* mnemonic, int min, int max,
                             const char* builtin) {
  // The field width follows from the maximum: 250 gives 3, 20 gives 2 and 7 gives 1. The built-in
  // is written zero-padded to that width, as "00" for AXHANG.
  return {name, mnemonic, KindDecimal, min, max, ParamNumberWidth(KindDecimal, max), builtin};
}
constexpr ParamPlace Hex(const char* name, const char* mnemonic, int max, const char* builtin) {
  // The stored text has no "$", which ParamBuild puts in front when it builds the command. 0xFF
  // gives a width of 2 and 0xFFFF a width of 4.
  return {name, mnemonic, KindHex, 0, max, ParamNumberWidth(KindHex, max), builtin};
}
constexpr ParamPlace Text(const char* name, const char* mnemonic, int width, const char* builtin) {
  // The width must stay within ValueSize - 1, that is 9 characters; MYA and MYC use all of them.
  return {name, mnemonic, KindText, 0, 0, width, builtin};
}
constexpr ParamPlace EveryAfter(const char* name, const char* mnemonic, const char* builtin) {
  // The limits are 0 here because Limits reads them from the next row, so the interval's row must
  // directly follow its mode's row.
  return {name, mnemonic, KindEveryAfter, 0, 0, 5, builtin};
}
constexpr ParamPlace HostBaud(const char* name, const char* mnemonic, const char* builtin) {
  // StepIn finds the current entry by comparing whole texts, so a three-digit rate needs its
  // blank: "300 ", not "300".
  return {name, mnemonic, KindHostBaud, 0, 0, 4, builtin};
}
constexpr ParamPlace RadioBaud(const char* name, const char* mnemonic, const char* builtin) {
  return {name, mnemonic, KindRadioBaud, 0, 0, 3, builtin};
}
constexpr ParamPlace Address(const char* name, const char* mnemonic, const char* builtin) {
  return {name, mnemonic, KindAddress, 0, 0, 4, builtin};
}
// A blank place of the FAX screen: never shown with a value, never sent.
constexpr ParamPlace Blank(const char* mnemonic = " ") {
  // ControllerInit skips a FAX place whose mnemonic begins with a blank. The built-in must still
  // be a real text, since ResetValues copies it for this row too.
  return {" ", mnemonic, KindNone, 0, 0, 1, " "};
}

// The controller takes SLOTTIME in tens of milliseconds and ARQTMO in seconds, both 0 to 250.
constexpr int SlottimeMax = 250;
constexpr int AqrtmoMax = 250;

}  // namespace

// The numbers in PacketPlaceIndex are positions in this table, so a row added or moved shifts
// them: MYA must stay at 36 and BEACON at 54. The four MFILTER rows have to stay together at 58 to
// 61, because AppendMfilter reads four values in a row from PlaceMfilter; the built-ins give
// "$07,$13,$00,$00".
const ParamPlace PacketTable[] = {
    Switch("3RDPARTY", "3R", "OFF"),
    Switch("8BITCONV", "8B", "ON "),
    Switch("ACKPRIOR", "AN", "OFF"),
    Decimal("AUDELAY", "AQ", 0, 120, "000"),
    Switch("ALFPACK", "AP", "OFF"),
    Switch("AX25L2V2", "AV", "ON "),
    Decimal("AXDELAY", "AX", 0, 180, "000"),
    Decimal("AXHANG", "AH", 0, 20, "00"),
    Switch("BBSMSGS", "BB", "OFF"),
    Decimal("CASEDISP", "CX", 0, 2, "0"),
    Decimal("CHECK", "CK", 0, 250, "030"),
    Switch("CHCALL", "CB", "OFF"),
    Decimal("CMDTIME", "CQ", 0, 250, "001"),
    Switch("CMSG", "CM", "OFF"),
    Switch("CBELL", "CU", "OFF"),
    Switch("CONSTAMP", "CG", "ON "),
    Switch("CPACTIME", "CI", "OFF"),
    Switch("DAYSTAMP", "DS", "OFF"),
    Decimal("DWAIT", "DW", 0, 250, "016"),
    Decimal("FRACK", "FR", 1, 15, "03"),
    Switch("FULLDUP", "FU", "OFF"),
    HostBaud("HBAUD", "HB", "300 "),
    Switch("HEADERLN", "HD", "ON "),
    Switch("HID", "HI", "OFF"),
    Switch("ILFPACK", "IL", "OFF"),
    Switch("MAILDROP", "MV", "OFF"),
    Decimal("MAXFRAME", "MX", 1, 7, "4"),
    Switch("MBELL", "ME", "OFF"),
    Decimal("MCON", "MC", 0, 6, "0"),
    Switch("MDIGI", "MD", "OFF"),
    Switch("MDMON", "Mm", "OFF"),
    Decimal("MID", "Mi", 0, 250, "000"),
    Decimal("MONITOR", "MN", 0, 6, "4"),
    Switch("MPROTO", "MQ", "ON "),
    Switch("MRPT", "MR", "ON "),
    Switch("MSTAMP", "MS", "ON "),
    Text("MYA", "MA", 9, "         "),
    Text("MYC", "ML", 9, "         "),
    Decimal("PACLEN", "PL", 0, 255, "128"),
    Switch("PASSALL", "PX", "OFF"),
    Decimal("PERSIST", "PE", 0, 127, "063"),
    Switch("PPERSIST", "PP", "ON "),
    Switch("RELINK", "RL", "OFF"),
    Decimal("RESPTIME", "RP", 0, 250, "005"),
    Decimal("RETRY", "RY", 0, 15, "10"),
    Decimal("SLOTTIME", "SL", 0, SlottimeMax, "010"),
    Switch("SQUELCH", "SQ", "OFF"),
    Switch("TRACE", "TR", "OFF"),
    Decimal("TRIES", "TI", 0, 15, "00"),
    Decimal("TXDELAY", "TD", 0, 120, "030"),
    Decimal("USERS", "UR", 0, 10, "01"),
    Switch("VHF", "VH", "OFF"),
    Switch("WHYNOT", "WN", "OFF"),
    Switch("XMITOK", "XO", "ON "),
    EveryAfter("BEACON  [     ]", "BE", "EVERY"),
    Decimal("Interval[   ]", "BE", 0, 250, "000"),
    EveryAfter("PACTIME [     ]", "PT", "AFTER"),
    Decimal("Interval[   ]", "PT", 0, 250, "010"),
    Hex("MFILTER", "MI", 0xFF, "07"),
    Hex("", "MI", 0xFF, "13"),
    Hex("", "MI", 0xFF, "00"),
    Hex("", "MI", 0xFF, "00"),
};
static_assert(std::size(PacketTable) == PacketCount);

// HfPlaceIndex holds positions in this table, for example MSPEED at 13 and WIDESHFT at 24, and
// must change along with the order of the rows.
const ParamPlace HfTable[] = {
    RadioBaud("ABAUD", "AB", "110"),
    Decimal("ADELAY", "AD", 1, 9, "4"),
    Decimal("ACRRTTY", "AT", 0, 255, "000"),
    Switch("AFILTER", "AZ", "OFF"),
    Switch("ALFRTTY", "AR", "ON "),
    Decimal("AQRTMO", "AO", 0, AqrtmoMax, "045"),
    Switch("CCITT", "CC", "ON "),
    Decimal("CODE", "C1", 0, 5, "0"),
    Switch("CRADD", "CR", "OFF"),
    Switch("DIDDLE", "DD", "OFF"),
    Switch("ECHO", "EC", "ON "),
    Switch("EAS", "EA", "ON "),
    Switch("MARSDISP", "MW", "OFF"),
    Decimal("MSPEED", "MP", 5, 99, "20"),
    Text("MYALT", "MK", 4, "    "),
    Text("MYIDENT", "Mg", 7, "       "),
    Text("MYSEL", "MG", 4, "    "),
    Decimal("MWEIGHT", "Mw", 5, 15, "10"),
    RadioBaud("RBAUD", "RB", "45 "),
    Switch("RFEC", "RF", "ON "),
    Switch("RXREV", "RX", "OFF"),
    Switch("SRXALL", "SR", "OFF"),
    Switch("TXREV", "TX", "OFF"),
    Switch("USOS", "US", "OFF"),
    Switch("WIDESHFT", "WI", "OFF"),
    Switch("WRU", "WR", "OFF"),
};
static_assert(std::size(HfTable) == HfCount);

// Place = 3 x row + column of the FAX screen.
const ParamPlace FaxTable[] = {
    Hex("BITINV", "BI", 0xFF, "00"),
    Decimal("ASPECT", "AY", 1, 6, "2"),
    Decimal("PRTYPE", "PY", 0, 255, "002"),
    Hex("CANLINE", "CL", 0xFF, "18"),
    Switch("FAXNEG", "FN", "OFF"),
    Decimal("TDBAUD", "TU", 0, 200, "096"),
    Hex("CANPAC", "CP", 0xFF, "19"),
    Decimal("FSPEED", "FS", 0, 4, "2"),
    Decimal("TDCHAN", "TN", 0, 3, "0"),
    Hex("COMMAND", "CN", 0xFF, "03"),
    Decimal("GRAPHICS", "GR", 0, 6, "1"),
    Blank("  "),
    Hex("CUSTOM", "Cu", 0xFFFF, "0A15"),
    Decimal("JUSTIFY", "JU", 0, 15, "00"),
    Blank(),
    Hex("CWID", "CW", 0xFF, "06"),
    Switch("LEFTRITE", "LR", "ON "),
    Blank(),
    Hex("HEREIS", "HR", 0xFF, "02"),
    Address("NAVMSG  [All ][             ]", "NM", "All "),
    Blank(),
    Hex("RECEIVE", "RE", 0xFF, "04"),
    Address("NAVSTN  [All ][             ]", "NS", "All "),
    Blank(),
    Hex("REDISPLA", "RD", 0xFF, "12"),
    Switch("PRFAX", "PF", "ON "),
    Blank(),
    Hex("SENDPAC", "SP", 0xFF, "0D"),
    Switch("PRCON", "PC", "OFF"),
    Blank(),
    Hex("TIME", "TM", 0xFF, "14"),
    Switch("PROUT", "PO", "OFF"),
    Blank(),
};
static_assert(std::size(FaxTable) == FaxCount);

// Row i holds the text for row i of the table. StepIn overwrites these texts in place, so the
// entries of a list kind must fit in ValueSize with their NUL.
char PacketValues[PacketCount][ValueSize];
char HfValues[HfCount][ValueSize];
char FaxValues[FaxCount][ValueSize];
// This must stay above ParamsStarted. Objects in one source file are initialized in order of
// definition, and the default modes of the address lists, set after the reset, could turn MTO's
// "None" back into "All ".
MessageGroup Messages;

namespace {

// N is deduced from both arrays, so a table and a value array of different lengths do not compile.
template <int N>
void ResetValues(const ParamPlace (&table)[N], char (&values)[N][ValueSize]) {
  for (int i = 0; i < N; ++i) {
    // The copy below writes at most nine bytes, so the tenth keeps this zero as the closing NUL
    // even for the nine blanks of MYA.
    std::memset(values[i], 0, ValueSize);
    std::strncpy(values[i], table[i].builtin, ValueSize - 1);
  }
}

// Leaves a list with the given mode and all its call slots blank. SlotEmpty takes three leading
// blanks as an empty slot, so ParamBuildAddress would send no calls from it.
void ResetList(AddressList* list, const char* mode) {
  *list = AddressList{};
  // The copy has no bound: mode has five bytes, so the text may have at most four characters.
  std::strcpy(list->mode, mode);
  // Ten blanks go into each eleven-byte slot; the last byte keeps the NUL from the fresh
  // AddressList.
  for (auto& call : list->calls) std::memset(call, ' ', sizeof call - 1);
}

// The size counts the NUL and must be at least 1. A longer text is cut to size - 1 characters, and
// the rest of the buffer is zero.
void ResetText(char* buffer, int size, const char* text) {
  std::memset(buffer, 0, size);
  std::strncpy(buffer, text, size - 1);
}

}  // namespace

// The buffers and lists of the message places, beside MessageTable.
namespace {
// Entries follow MessageIndex. The last four, the address lists, are not given and so are null.
// The second MBX call is not reachable through this table; ParamsReset and ParamBuildMbx use
// Messages.mbx2 directly.
char* const MessageBuffers[MessageCount] = {
    Messages.unproto, Messages.btext, Messages.ctext, Messages.aab, Messages.mbx1, Messages.mdprmpt,
};
// The four lists stand at places 6 to 9 and must match the rows of kind MessageKindList in
// MessageTable, because ControllerInit dereferences the pointer after checking just the kind.
AddressList* const MessageLists[MessageCount] = {
    nullptr, nullptr,         nullptr,         nullptr,         nullptr,
    nullptr, &Messages.cfrom, &Messages.dfrom, &Messages.mfrom, &Messages.mto,
};
}  // namespace

char* MessageBuffer(int index) {
  return index >= 0 && index < MessageCount ? MessageBuffers[index] : nullptr;
}

AddressList* MessageList(int index) {
  return index >= 0 && index < MessageCount ? MessageLists[index] : nullptr;
}

// Changes the stored values and sends nothing to the controller. SendPacketChar is not refreshed
// from SENDPAC here; ControllerInit does that during the download.
void ParamsReset() {
  ResetValues(PacketTable, PacketValues);
  ResetValues(HfTable, HfValues);
  ResetValues(FaxTable, FaxValues);
  for (int i = 0; i < MessageCount; ++i) {
    const MessagePlace& place = MessageTable[i];
    if (place.kind == MessageKindList) {
      ResetList(MessageList(i), place.builtin);
    } else {
      // Text places and the first MBX call come through here. The capacity is the buffer's true
      // size, since MessageGroup sizes its arrays from the same table.
      ResetText(MessageBuffer(i), place.capacity, place.builtin);
    }
  }
  // The second MBX call and the two NAV lists have no built-in of their own in MessageTable, so
  // the loop above does not set them.
  MessageGroup& m = Messages;
  ResetText(m.mbx2, sizeof m.mbx2, "");
  ResetText(m.navmsg_list, sizeof m.navmsg_list, " ");
  ResetText(m.navstn_list, sizeof m.navstn_list, " ");
}

namespace {
// The values hold their built-ins before anything else of the program runs.
[[maybe_unused]] const bool ParamsStarted = (ParamsReset(), true);
}  // namespace

const ParamPlace* ParamTableOf(ParamGroup group) {
  switch (group) {
    case GroupPacket:
      return PacketTable;
    case GroupHf:
      return HfTable;
    case GroupFax:
      return FaxTable;
  }
  // A value outside the enum gets the packet table but a count of 0 from ParamCountOf. ParamBuild
  // then falls back to place 0 with a null value and builds the bare mnemonic "3R".
  return PacketTable;
}

int ParamCountOf(ParamGroup group) {
  switch (group) {
    case GroupPacket:
      return PacketCount;
    case GroupHf:
      return HfCount;
    case GroupFax:
      return FaxCount;
  }
  return 0;
}

char* ParamValue(ParamGroup group, int place) {
  // With a count of 0 for an unknown group, this test refuses any place. Otherwise the result
  // points at the stored text itself, so writing through it changes the parameter and must stay
  // within ValueSize bytes.
  if (place < 0 || place >= ParamCountOf(group)) return nullptr;
  switch (group) {
    case GroupPacket:
      return PacketValues[place];
    case GroupHf:
      return HfValues[place];
    case GroupFax:
      return FaxValues[place];
  }
  return nullptr;
}
