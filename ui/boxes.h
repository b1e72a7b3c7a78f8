#pragma once
// The text prompt, the program-name prompt and the message box. Each opens its window on entry
// and closes it before it returns.

#include <cstdint>

#include "ui/lineedit.h"

// The scratch text of PromptText and the Morse speed prompt: room for the
// longest message text (120 characters) and its NUL.
extern char PromptScratch[122];

// Asks for a text of up to max_len characters in a titled box; returns 0 when cancelled, else
// max_len (an empty answer keeps buffer as it was).
int PromptText(char* buffer, int max_len);
// The same prompt, saying how the edit ended; buffer takes the answer only for LineEditText.
LineEditResult PromptEdit(char* buffer, int max_len);
// Asks for a program or file name of up to max_len characters (1..PathNameMax) in the wide box
// with the given title (two rows, more for a longer name); keeps buffer on ESC or an empty answer.
void ProgramNamePrompt(char* buffer, int max_len, const char* title);
// Shows message until a key or a click on the footer; at once gone again when the program is
// ending (PcEndRequested).
void MsgBox(uint8_t text_attr, uint8_t border_attr, int top, int left, int height, int width,
            const char* message, const char* title);
// Writes the bell to the console.
void Beep();
