#pragma once
// The single-line editor used for every text the operator types outside the terminal.

#include <cstdint>

#include "ui/window.h"

// What ended an edit. The buffer is empty for every result but LineEditText.
enum LineEditResult : int {
  LineEditText = 0,       // the text up to the cursor, without trailing blanks
  LineEditEmpty = 1,      // Enter at once, on the field's first place: callers keep the old value
  LineEditBlank = 2,      // Enter after only blanks: an answer of blanks, which may clear a value
  LineEditCancelled = 3,  // Escape
};

// Edits buffer (room for max_len + 1 bytes) at the window cursor and says how the edit ended.
// first_key, when not 0, is taken as the first key typed (a setup screen passes the character the
// operator started to overwrite a field with).
LineEditResult LineEdit(TextWindow* w, char* buffer, int max_len, uint8_t first_key = 0);
