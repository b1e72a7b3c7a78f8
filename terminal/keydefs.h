#pragma once
// The "Key Definitions" screen: the ten keyboard macros, one per row (Alt-1 at the top, Alt-0 at
// the bottom), edited one at a time in a prompt. It changes only the table in memory; the Files
// menu saves it.

// Runs the screen until ESC or a click on the footer's "ESC to Exit".
void KeyDefinitions();
