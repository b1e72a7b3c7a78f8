/*
 * Finds macro texts by scan code and empties each by ending it at its first byte.
 */
#include "config/macros.h"

char MacroTable[MacroCount][MacroTextSize] = {};

const char* MacroForScan(uint8_t scan) {
  if (scan < MacroFirstScan || scan >= MacroFirstScan + MacroCount) return nullptr;
  return MacroTable[scan - MacroFirstScan];
}

void MacrosReset() {
  for (auto& text : MacroTable) text[0] = '\0';
}
