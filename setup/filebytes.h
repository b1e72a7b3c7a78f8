#pragma once
// Reading one of the program's small files whole, for the readers of the settings, defaults and
// macro files.

#include <cstddef>
#include <cstdint>

// True when something of that name exists (a file, or anything else that is in the way).
bool FileExists(const char* name);
// Reads up to capacity bytes from the start of the file; returns the count read, or -1 when the
// file cannot be opened or read.
int ReadFileBytes(const char* name, uint8_t* bytes, size_t capacity);
