/*
 * Tests for a path and reads a file's leading bytes in one pass, giving a count or a negative
 * failure.
 */
#include "setup/filebytes.h"

#include <cstdio>

#include "pc/files.h"

bool FileExists(const char* name) {
  return PcPathExists(name) == 1;
}

int ReadFileBytes(const char* name, uint8_t* bytes, size_t capacity) {
  int result = PcFileOk;
  std::FILE* file = PcOpenFile(name, "rb", &result);
  if (file == nullptr) return result;
  size_t count = std::fread(bytes, 1, capacity, file);
  // Asked before fclose, which ends the stream.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? PcFileFailed : static_cast<int>(count);
}
