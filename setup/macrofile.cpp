/*
 * Converts the macro table to fixed-size records and back, and moves them to and from disk.
 * Writing formats everything in a local buffer before the file is replaced; reading undoes the
 * line-end expansion first, so that record offsets are plain multiples of the record size.
 */
#include "setup/macrofile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/macros.h"
#include "pc/ascii.h"
#include "pc/files.h"
#include "setup/filebytes.h"

static_assert(MacroRecordSize == MacroTextSize);

char MacroFileName[PathNameSize] = "PK.MAC";

int MacroFormat(uint8_t* bytes) {
  int length = 0;
  for (const auto& text : MacroTable) {
    // The bound keeps the scan inside the entry even when it has no NUL.
    size_t used = strnlen(text, MacroTextSize);
    for (int k = 0; k < MacroRecordSize; ++k) {
      uint8_t byte = static_cast<size_t>(k) < used ? static_cast<uint8_t>(text[k]) : 0;
      if (byte == LF) bytes[length++] = CR;
      bytes[length++] = byte;
    }
  }
  return length;
}

int MacroParse(const uint8_t* bytes, size_t size) {
  uint8_t records[MacroCount * MacroRecordSize];
  size_t length = 0;
  for (size_t i = 0; i < size && length < sizeof records; ++i) {
    if (bytes[i] == CtrlZ && length % MacroRecordSize == 0) break;  // an end mark after a record
    // Only the CR right before the LF goes: a macro's own CR LF, written as CR CR LF, comes back
    // whole.
    if (bytes[i] == CR && i + 1 < size && bytes[i + 1] == LF) continue;  // CR LF reads as LF
    records[length++] = bytes[i];
  }
  int taken = 0;
  for (int r = 0; r < MacroCount; ++r) {
    size_t start = static_cast<size_t>(r) * MacroRecordSize;
    if (start >= length) break;
    size_t n = std::min(length - start, static_cast<size_t>(MacroRecordSize));
    std::memcpy(MacroTable[r], records + start, n);
    // With 130 bytes decoded, the third record takes 8 and its NUL lands at index 8.
    MacroTable[r][n < MacroRecordSize ? n : MacroRecordSize - 1] = '\0';
    ++taken;
  }
  return taken;
}

int MacrosRead(const char* name) {
  uint8_t bytes[MacroFileMaxSize];
  int size = ReadFileBytes(PcStationFile(name).c_str(), bytes, sizeof bytes);
  if (size < 0) return size;
  MacroParse(bytes, static_cast<size_t>(size));
  return 0;
}

int MacrosWrite(const char* name) {
  uint8_t bytes[MacroFileMaxSize];
  int size = MacroFormat(bytes);
  return PcReplaceFile(PcStationFile(name).c_str(), bytes, static_cast<size_t>(size));
}

void MacroFileReset() {
  std::snprintf(MacroFileName, sizeof MacroFileName, "PK.MAC");
}
