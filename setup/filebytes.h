#pragma once
// Reading one of the program's small files whole, for the readers of the settings, defaults and
// macro files.

#include <cstddef>
#include <cstdint>

// True when something of that name exists (a file, a link, or anything else that is in the way).
bool FileExists(const char* name);
// Reads up to capacity bytes from the start of the regular file (opened by PcOpenFile, so it never
// blocks); returns the count read, or a PcFileResult failure (below 0) when the file cannot be
// opened or read.
int ReadFileBytes(const char* name, uint8_t* bytes, size_t capacity);
