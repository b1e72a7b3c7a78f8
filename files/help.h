#pragma once
// Context help. HELP.FIL is the operator's help source: a preamble that ends with the first line
// holding a ".", then topics separated by marker lines (lines whose first character is "."). The
// program keeps an indexed copy, PKHELP.1: a header line of 256 fields "%8.8lX " (the byte offset
// of each topic in PKHELP.1, FFFFFFFF for none) and CR LF, 2306 bytes in all, then the text of
// HELP.FIL with CR LF line ends. The header is read into HelpIndex at start-up; a request seeks to
// its topic and shows it until a key or a click.
//
// HELP.FIL is looked for in the current directory, then in $VORLANE_DATA when it is set, else in
// the installed data directory and last, for a program run from its build tree, in the source
// tree's data/ (compiled in). PKHELP.1 lives beside the HELP.FIL found when that directory is
// writable, else in the current directory; it is built again whenever it is not the indexed copy of
// that HELP.FIL (missing, damaged, made from another or an older HELP.FIL).

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int HelpTopicMax = 256;
constexpr int HelpHeaderSize = HelpTopicMax * 9 + 2;  // 2306
// Topics shown in the small window at the caller's row and column (the setup screens' fields).
constexpr int HelpSmallFirst = 6;
constexpr int HelpSmallLast = 131;
// A HELP.FIL larger than this is not read.
constexpr size_t HelpSourceMax = 16 * 1024 * 1024;

struct HelpIndexTable {
  int32_t offsets[HelpTopicMax] = {};
  int16_t count = 0;  // 0: no help for this run
  std::string path;   // the PKHELP.1 the offsets belong to
};
extern HelpIndexTable HelpIndex;

// Where help lives: the HELP.FIL found (empty when none is) and the PKHELP.1 that goes with it.
struct HelpFiles {
  std::string source;
  std::string indexed;
};
HelpFiles HelpLocate();

// The PKHELP.1 image made from the bytes of a HELP.FIL, read in text mode (CR LF is one line end,
// Ctrl-Z ends the file). Returns the topic count (0 when the file has no "." at all; at most 256,
// later topics are not indexed).
int HelpBuildImage(const uint8_t* source, size_t size, std::string* image);

// Reads the header of a PKHELP.1 image of file_size bytes (data holds at least its first
// min(size, HelpHeaderSize) bytes) into offsets. Returns the topic count, or -1 when the header is
// damaged: not 256 hexadecimal fields, or offsets that do not rise inside the file.
int HelpReadHeader(const uint8_t* data, size_t size, uint64_t file_size, int32_t* offsets);

// Builds PKHELP.1 from HELP.FIL (showing "Building Help File" meanwhile). Returns 0, or 1 when
// HELP.FIL cannot be opened.
int BuildHelpFile();

// Makes PKHELP.1 when it is not the indexed copy of HELP.FIL, then fills HelpIndex from it. Without
// either file help stays off for the run, after an error box naming HELP.FIL.
void LoadHelpIndex();

// Shows topic: topics 6 to 131 in the small window (10 x 74) with its interior at (row, col),
// every other topic in the large window (22 x 78) at (1, 1). Waits for a key or a click on the
// footer. Does nothing without help, for a topic the file does not have, or when PKHELP.1 cannot
// be opened.
void ShowHelp(int topic, int row, int col);

// No help loaded.
void HelpReset();
