#pragma once
// The status box of the split-screen terminal: the set-up that switches the controller into the
// current mode and paints the box, the periodic refresh that asks the controller for its state and
// repaints only what changed, and the clock fields. Field positions are (row, column) inside the
// status box: row 0 is screen row ScreenRows - 3, interior column c is screen column c + 1.

#include <cstdint>

// No direction, AMTOR state or AMTOR mode shown yet.
constexpr int NothingShown = -1;

// What the refresh last painted, so that it paints only changes.
extern int LastDirection;   // 'R' or the other byte of the last reply, NothingShown
extern int LastAmtorState;  // 0..6, NothingShown
extern int LastAmtorMode;   // 0..4, 5 for a mode code the table does not know, NothingShown

// The refresh chosen for the mode: ChannelStatusRefresh in PACKET, ModeStatusRefresh otherwise.
extern void (*StatusRefresh)();

// Switches the controller into CurrentMode and paints the box. Returns 0, or the error code of
// the refused mode command.
int StatusSetup();
// PACKET: the current channel's link state, counters, CONPERM and connected station.
void ChannelStatusRefresh();
// AMTOR, BAUDOT, ASCII, MORSE: direction, AMTOR mode and state, Morse receive speed.
void ModeStatusRefresh();

// Local time at screen row ScreenRows - 3, UTC at ScreenRows - 2 (column 73), the local date on
// the bottom border (column 71).
void ClockFields();

// Nothing shown yet, the refresh for PACKET.
void StatusReset();
// The three clock texts for now: date "%.2d/%.2d/%.2d" (month, day, year of the century), local
// time "%.2d:%.2d", UTC "%.2d:%.2dZ". Each buffer holds at least 9 bytes.
void ClockTexts(char* date, char* local_time, char* utc_time);

// Writes text at (row, col) of the status box in its text attribute, cut at the box's right edge.
// Leaves the hardware cursor at the field.
void StatusPut(int row, int col, const char* text);
// Rewrites the parameter fields of the current mode from the parameter table.
void StatusParamFields();
// "Inverted" for a value of exactly "ON ", "Normal  " otherwise.
const char* InversionText(const char* value);
