#pragma once
// The terminal commands: every extended key typed in the split-screen terminal is handed to one
// dispatcher that acts by the key's scan code and the current mode, and the mode command menus
// that name the same commands in words. Also the per-channel converse flags and the entry texts
// each prompt offers again.

#include <cstdint>

// Numbers of the command menus: the five terminal modes, and the dumb terminal's menu.
constexpr int MenuModeNone = 5;
constexpr int MenuModeTerminal = 6;

// 1 = converse, 0 = transparent, per packet channel; all converse at start.
extern uint8_t ConverseFlags[10];
// The last entries of the prompts: call sign (40 characters), SELCAL (7), Morse speed (3 digits,
// set from MSPEED when the defaults are loaded).
extern char CallSignText[42];
extern char SelcalText[9];
extern char MorseSpeedText[4];

// Carries out the command of an extended key. cursor_row/cursor_col are the terminal's saved
// cursor (commands that move it update it); line and *length are the transmit line and its fill
// index (line holds TransmitLineSize bytes). Returns 1 when the AMTOR changeover was appended to
// the line, 0 otherwise; keys without a command do nothing and return 0.
int TerminalCommand(uint8_t scan, int* cursor_row, int* cursor_col, int* length, uint8_t* line);

// Opens the command menu of a mode (0..4, or MenuModeTerminal) and returns the scan code of the
// chosen entry, 0 for the last entry. For modes 0..4 the command is carried out here; for the
// terminal menu the caller acts on the code. MenuModeNone opens nothing and returns 0.
uint8_t ModeMenu(int mode);

// Asks for the Morse speed (4 to 100 words per minute) and leaves it in MorseSpeedText; Escape or
// an empty entry keeps the old text. Always returns 1.
int MorseSpeedPrompt();

// The converse flags on, the call sign and SELCAL empty, the Morse speed text "20".
void CommandsReset();
