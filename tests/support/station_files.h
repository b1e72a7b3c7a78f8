#pragma once
// Test support: the files of a station that has run the program before (the settings file and
// the parameter defaults file with the built-in values), written into the current directory, so
// that a start-up skips the first-run questions.

#include <cstdio>

#include "config/settings.h"
#include "setup/config.h"
#include "setup/defaults.h"

inline void WriteStationFiles() {
  char line[ConfigLineSize];
  int length = ConfigFormat(ProgramSettings{}, line);
  std::FILE* file = std::fopen(ConfigFileName, "wb");
  if (file != nullptr) {
    std::fwrite(line, 1, static_cast<size_t>(length), file);
    std::fclose(file);
  }
  DefaultsWrite("PKDEF_.DEF");
}
