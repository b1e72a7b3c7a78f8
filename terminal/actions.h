#pragma once
// The terminal commands that take more than one frame (prompts, lists, the mode chooser), shared
// between the files of the terminal. Each handles one key and returns; the windows it opens are
// closed again before it returns.

#include <cstdint>

// Sends SOH, 0x40 + current channel, mnemonic, argument, ETB with SendCommand; returns its error
// code. The argument is sent as typed, cut to fit the frame.
int SendChannelCommand(const char* mnemonic, const char* argument);

// A frame body is complete when it does not end inside a DLE pair: returns the length of data
// (from index first to end) without a DLE whose partner is missing, which would escape the ETB.
int CompletePairsLength(const uint8_t* data, int first, int end);

void ConnectCommand();                  // F3 in PACKET
void SelcalCall(const char* mnemonic);  // F2 ("AC") and F4 ("SE") in AMTOR
void MorseSpeedCommand();               // F2 in MORSE
void BeaconIntervalCommand();           // Alt-F5 in PACKET
void ChooseModeCommand();               // Alt-Z
void StationsHeardCommand();            // End in PACKET
