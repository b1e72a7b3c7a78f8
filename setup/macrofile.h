#pragma once
// The macro file (PK.MAC unless another is set for the run): the ten keyboard macros as ten
// records of 61 bytes, macro 0 (Alt-1) first, each its text NUL-terminated. The file is text in
// the DOS way: a line feed is written as CR LF and CR LF reads back as a line feed. The records
// are read whole: a Ctrl-Z byte (0x1A) inside one is a byte of its macro (Ctrl-P Ctrl-Z, the
// mailbox's end of message), and only one where a record would begin ends the file.

#include <cstddef>
#include <cstdint>

#include "pc/files.h"

constexpr int MacroRecordSize = 61;
constexpr int MacroFileMaxSize = 2 * 10 * MacroRecordSize;  // every byte a line feed

// The macro file's name for the run (not stored in the settings).
extern char MacroFileName[PathNameSize];

// The file's bytes for the macros into bytes (MacroFileMaxSize); returns their count. The bytes
// after each text's NUL are written as zeros.
int MacroFormat(uint8_t* bytes);
// Fills the macros from the file's bytes: whole records as they are, with byte 60 forced to NUL;
// a record the file ends inside holds what there is; records the file does not reach keep their
// text. Returns the number of records taken (a cut one included).
int MacroParse(const uint8_t* bytes, size_t size);

// Reads the named file into the macros; returns 0, or a PcFileResult failure when it cannot be
// opened or read. As with the defaults file, a name differing only in letter case is found.
int MacrosRead(const char* name);
// Writes the macros to the named file in one step; returns 0, or a PcFileResult failure (the old
// file unchanged).
int MacrosWrite(const char* name);

// The macro file name back to PK.MAC.
void MacroFileReset();
