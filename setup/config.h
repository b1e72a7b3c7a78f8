#pragma once
// The settings file PKDEF_.CFG: the settings record on one line of text without a line end, its
// 39 fields in record order separated by one blank each. Fields 1 to 32 are signed decimal
// numbers, field 34 (the port base) lower-case hexadecimal without prefix, the rest names as they
// are, so an empty name leaves its separating blanks. The built-in settings give
//   9600 0 1 0 1 0 15 28 4 <21 colours> 1 200 PKDEF_.DEF 3f8 PKCALL.DEF PKCALL.DAT<3 blanks>
// Reading takes the same items in order and stops quietly where the file ends; a number out of
// its field's range is not taken (the field keeps its value), and the interrupt line and port
// base always follow the COM port number.

#include <cstddef>
#include <cstdint>

#include "config/settings.h"

constexpr char ConfigFileName[] = "PKDEF_.CFG";
// Longest line the writer makes (39 fields at their longest, six names of PathNameMax bytes each
// quoted with every byte escaped) and the most the reader looks at.
constexpr int ConfigLineSize = 4096;
constexpr int ConfigReadSize = 8192;
constexpr int ConfigFieldCount = 39;

// The line for settings, NUL-terminated in line (ConfigLineSize bytes); returns its length. A
// name with a blank or a control character in it, or one that begins with a quote, is written
// between quotes ("my file.def"), a quote or backslash inside it after a backslash, so that it
// reads back whole; every other name as it is, so that older settings files read unchanged.
int ConfigFormat(const ProgramSettings& settings, char* line);
// Reads the items of text (size bytes) into settings in field order; returns how many fields were
// read (0 to 39), taken or not. An item that is no number where
// a number belongs, or a quoted name that is never closed, ends the reading there. A name too long
// for its field (PathNameMax) is not taken: the field keeps its value.
int ConfigScan(const uint8_t* text, size_t size, ProgramSettings* settings);

// Reads PKDEF_.CFG into ProgramConfig, with the mail override of the command line over
// "Save/Restore Mail"; nothing is shown. Returns 0 when it was read, 1 when there is no file (a
// first run), a negative PcFileResult when it cannot be read (the settings then stay as they
// were).
int ConfigRead();
// Reads PKDEF_.CFG and the station's device file (setup/devicefile.h) into the settings. When
// the settings file does not exist (a first run), the COM port list asks for the device and both
// files are written with the settings as they are; nothing is read then, and when the operator
// leaves the list (Esc, Ctrl-C) nothing is written either. After a read, on a colour display the
// colours become the scheme in use (a monochrome display keeps its own). A file that cannot be
// written or read gets the file error box; the settings in memory then stay as they were.
// Returns ComPortChosen, or the list's ComPortLeft or ComPortInterrupted (setup/comport.h).
int ConfigLoad();
// What ConfigLoad does after its reads, for settings that were read already (read is ConfigRead's
// result, the device file read without a fault): the first run's COM port list and the writing
// of both files, the error box of a file that could not be read, or the colours taken over.
int ConfigStart(int read);
// Writes ProgramConfig to PKDEF_.CFG and the station's device to its file (each in one step: the
// old file stays whole when it fails).
void ConfigSave();
