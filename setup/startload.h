#pragma once
// What start-up loads once the controller is in host mode: the parameter defaults file (its name
// from the settings), the download of the table to the controller, and the macro file. Without a
// defaults file (a first run) the built-in values are downloaded, the Configuration Menu lets the
// operator look at and change everything, and the file is then written.

// A defaults file that exists but cannot be read is reported and left alone; one that cannot be
// written is reported. A missing or unreadable macro file leaves the macros empty without a word.
void StartupLoad();
