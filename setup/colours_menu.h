#pragma once
// The " Screen Colors Menu ": the 21 slots of the colour scheme by name, three to a row, each in
// its own colours. Enter or a click on a name asks for its foreground (16 colours) and background
// (8 colours); the slot of the scheme in use and of the settings takes the new attribute at once.
// Escape or a click on the footer leaves.

void ColoursMenu();
