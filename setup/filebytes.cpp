/*
 * Reads the start of a file in binary mode, so CR LF pairs and Ctrl-Z bytes arrive untouched; a
 * file longer than capacity is cut without an error.
 */
#include "setup/filebytes.h"

#include <cstdio>

#include "pc/files.h"

bool FileExists(const char* name) {
  return PcPathExists(name) == 1;
}

int ReadFileBytes(const char* name, uint8_t* bytes, size_t capacity) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return -1;
  size_t count = std::fread(bytes, 1, capacity, file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? -1 : static_cast<int>(count);
}
