#pragma once
// The parameter defaults file (PKDEF_.DEF unless the settings name another): the whole parameter
// table, so that the controller is set up the same way at every start. A text part of 154
// fields, each a value text exactly as held (blanks included) followed by a comma, with no other
// separators, is followed at once by a binary part of 486 bytes:
//   text:   packet places 0-56, HF places 0-25, FAX places 0-32, the NAVMSG and NAVSTN list
//           texts, then CFROM's mode and slots 1-8, DFROM, MFROM and MTO the same way;
//   binary: UNPROTO 120, BTEXT 120, CTEXT 120, AAB 24, MBX first call 11, MBX second call 11,
//           MDPRMPT 80 bytes; each text NUL-terminated inside its block when shorter.
// PACTIME's interval and the four MFILTER bytes are not in the file.

#include <cstddef>
#include <cstdint>

constexpr int DefaultsFieldCount = 154;
constexpr int DefaultsBinarySize = 486;
constexpr int DefaultsFileSize = 1400;  // the most a file holds and the most read of one

// The file's bytes for the table as it stands into bytes (DefaultsFileSize); returns their count.
// A comma inside a value would end it early on reading and is written as a blank.
int DefaultsFormat(uint8_t* bytes);
// The fields of a file that were not taken, by field number (0 .. 153) in file order.
struct DefaultsRejects {
  int count = 0;
  int fields[DefaultsFieldCount] = {};
};

// Fills the table from the file's bytes. Fields are taken in order up to the last comma found
// (the text part ends at a NUL byte), each cut to its place's capacity; the binary blocks only
// after all 154 fields, and each only when the file holds the whole block. What is not in the
// bytes keeps its value. A value of a list (a switch, BEACON's and PACTIME's mode, the baud
// rates, the address-list modes) must be one of the list's entries, trailing blanks aside: any
// other is not taken, the place gets its built-in value and the field is named in *rejects
// (when given). Returns the number of fields read.
int DefaultsParse(const uint8_t* bytes, size_t size, DefaultsRejects* rejects = nullptr);

// Reads the named file into the table; returns 0, or a PcFileResult failure when it cannot be
// opened or read. Where no file has the name, one that differs from it only in letter case is
// taken (a station's files copied from a FAT disk), and written by DefaultsWrite. The fields whose
// values were not taken are noted in rejects, when given.
int DefaultsRead(const char* name, DefaultsRejects* rejects = nullptr);
// The name of a field as the setup screens show it ("3RDPARTY", "BEACON", "CFROM", "CFROM 3").
void DefaultsFieldName(int field, char* name, size_t size);
// The " Error " box that names the fields of the named file that were not taken and says that
// their built-in values are used, until a key; nothing when all were taken.
void DefaultsRejectBox(const char* file_name, const DefaultsRejects& rejects);
// Writes the table to the named file in one step; returns 0, or a PcFileResult failure (the old
// file unchanged).
int DefaultsWrite(const char* name);
