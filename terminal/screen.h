#pragma once
// The split-screen terminal of the five radio modes (PACKET, AMTOR, BAUDOT, ASCII, MORSE): received
// text scrolls in the receive window at the top, the operator types into the transmit window below
// the divider line, and a two-row status box at the bottom shows the controller's state. Each pass
// of the loop polls the keyboard, the mouse and the link; a pass that finds nothing to do sleeps
// until the next status refresh is due (at most 451 ms), woken at once by a key, the mouse or a
// received frame. Rows and columns are screen positions unless a window is named.

#include <cstdint>

#include "pc/ascii.h"

struct TextWindow;

// The outgoing data frame being typed: SOH, the channel's control byte (set when it is sent), the
// typed bytes from index 2, and an ETB stored at the fill index when it is sent. The fill index is
// always the next free byte.
constexpr int TransmitLineSize = 136;
constexpr int TransmitFirstData = 2;
// A line is sent when its fill index passes this (127 data bytes).
constexpr int TransmitSendFill = 128;
// Text appended by a command (a macro, the AMTOR changeover) stops at this fill index, so that one
// typed byte and the ETB still fit behind it.
constexpr int TransmitAppendLimit = TransmitLineSize - 2;

struct TransmitBuffer {
  uint8_t bytes[TransmitLineSize] = {SOH};
  int fill = TransmitFirstData;
};
extern TransmitBuffer TransmitLine;

// Milliseconds between polls on the screens that poll the controller (outside AMTOR, which polls
// every 100 ms): the status refreshes here, and the next poll after a quiet answer on the signal
// screens, so that a controller that answers at once is not polled in a spin.
constexpr uint32_t ScreenPollMs = 300;

// Set by a command that appended text to be sent at once; the next pass sends the line.
extern bool SendNow;
// While not zero the upload sends nothing: the packets not yet acknowledged, or 1 while AMTOR
// reports its error state. Set by the status refresh.
extern int UploadPause;
// Which command starts AMTOR: "AM" (standby) when on, "AL" (listen) when off.
extern bool AmtorStandby;

// The windows of the open screen (nullptr when none is open). The receive window is ReceiveWindow
// of device/incoming.h.
extern TextWindow* TransmitWindow;
extern TextWindow* DividerWindow;
extern TextWindow* StatusWindow;

// Runs the screen for CurrentMode until the operator leaves it with ESC.
void TerminalScreen();

// A mouse click (buttons 1 left, 2 right, 3 both) at a screen cell, turned into the key it stands
// for: *ascii and *scan are set to that key, or left alone where the click means nothing. A click
// in the text area opens the mode's command menu, which acts by itself.
void TerminalClick(uint16_t buttons, int row, int col, uint8_t* ascii, uint8_t* scan);

// Sends the transmit line as a data frame on the current channel and starts a new one.
void TransmitSend();

// The transmit line empty, nothing due, no windows, the PACKET poll interval, AMTOR in standby.
void ScreenStateReset();
