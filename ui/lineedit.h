#pragma once
// The single-line editor used for every text the operator types outside the terminal.

#include "ui/window.h"

// A key the line editor takes as typed first (0 for none).
extern uint8_t PendingKey;

// Edits buffer (room for max_len + 1 bytes) at the window cursor. The result is ESC alone when
// cancelled, empty when Enter came at once, else the text up to the cursor without trailing blanks.
void LineEdit(TextWindow* w, char* buffer, int max_len);
// True when the last edit ended with the cursor past the field's start and only blanks before it:
// an answer of blanks, which the result leaves as empty as an Enter at once.
bool LineEditBlankAnswer();
// No pending key.
void LineEditReset();
