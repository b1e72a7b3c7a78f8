#pragma once
// The file viewer: a text file shown full-screen without loading it, each line fetched from the
// file again when it is drawn (the line index, files/lineindex.h, says where). Row 0 is the status
// line, the rows below show the file from the screen line `top` on. Home, End, PgUp, PgDn and the
// arrows page; F1 jumps to a line number, F3 searches forward and back; Esc leaves. Any file of
// any length may be shown: the index grows with the file.

#include <cstdint>
#include <cstdio>

#include "files/lineindex.h"

// Results of ViewFile.
constexpr int ViewShown = 0;
constexpr int ViewCannotOpen = -1;
constexpr int ViewNoMemory = 1;

// Kept from one viewing to the next, for the run: the line-number text (up to 5 characters) and
// the search string (up to 20).
extern char ViewLineText[6];
extern char ViewSearchText[21];

// Shows the file until Esc. Returns ViewShown, ViewCannotOpen (missing, unreadable, a directory
// or anything but a regular file) or ViewNoMemory.
int ViewFile(const char* name);

// The screen line k of an indexed file as the viewer shows it: its characters up to the first CR
// or LF, at most 80, into text (room for 81 bytes, NUL-terminated; a NUL byte stays in it).
// Returns the number of characters, or -1 past the end entry or when nothing could be read.
int ViewReadLine(std::FILE* file, const LineIndex& index, size_t k, char* text);

// The search string, the line-number text and the menu's choice back to their starting values.
void ViewerReset();
