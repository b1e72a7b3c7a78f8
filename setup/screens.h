#pragma once
// The four parameter setup screens: full-screen forms over the parameter tables, in the order
// packet, AMTOR/BAUDOT/ASCII/MORSE, FAX/NAVTEX/TDM and messages. Every change is sent to the
// controller at once as its command; a refusal shows the controller's error box and the table keeps
// the new value. Nothing here writes a file.

// The whole chain: the packet screen, and the other three in turn as each is left.
void SetupScreens();

// One screen each. Leaving the packet screen runs the other three; the others return when left.
void PacketSetupScreen();
void HfSetupScreen();
void FaxSetupScreen();
void MessageSetupScreen();
