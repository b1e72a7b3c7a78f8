#pragma once
// Keyboard and mouse for the screens, the line editor, prompts and message boxes.

#include <cstdint>

#include "ui/window.h"

// Extended key codes used across the program.
enum Scan : uint8_t {
  ScanF1 = 0x3B,
  ScanF2,
  ScanF3,
  ScanF4,
  ScanF5,
  ScanF6,
  ScanF7,
  ScanF8,
  ScanF9,
  ScanF10,
  ScanHome = 0x47,
  ScanUp = 0x48,
  ScanPgUp = 0x49,
  ScanLeft = 0x4B,
  ScanRight = 0x4D,
  ScanEnd = 0x4F,
  ScanDown = 0x50,
  ScanPgDn = 0x51,
  ScanIns = 0x52,
  ScanDel = 0x53,
  ScanShiftF1 = 0x54,
  ScanCtrlF1 = 0x5E,
  ScanAltF1 = 0x68,
  ScanCtrlPgUp = 0x84,
  ScanAlt1 = 0x78,
  ScanAlt0 = 0x81,
};
// How long a loop that waits for the operator alone (a menu, a box, the line editor) idles per
// pass. Nothing else is due meanwhile and PcIdle wakes at once for a key or the mouse, so the wait
// can be long; the controller's bytes collect in the receive ring.
constexpr uint32_t InputIdleMs = 100;

constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeyEnter = 13;

// Shared mouse state: button bits of the last position request (1 left, 2 right, 3 both) and the
// position, in pixels, or in cells after MouseWaitRelease.
extern uint16_t MouseButtons;
extern uint16_t MouseX;
extern uint16_t MouseY;

uint16_t MouseCall(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx);
void MouseInit(bool colour_monitor);
void MouseWaitRelease();
// Function 3 on the shared state.
void MouseRead();
void MouseShow();
void MouseHide();
// The key waiting, or 0 with *scan 0 when none.
uint8_t KbdPoll(uint8_t* scan);
// The next key, waiting for one.
uint8_t KbdRead(uint8_t* scan);

// A key the line editor takes as typed first (0 for none).
extern uint8_t PendingKey;
// Connected to the controller's mailbox; error boxes suppressed.
extern bool MailboxOpen;
extern bool QuietErrors;
// The scratch text of PromptText, ProgramNamePrompt and the Morse speed prompt.
extern char PromptScratch[82];

// Edits buffer (room for max_len + 1 bytes) at the window cursor. The result is ESC alone when
// cancelled, empty when Enter came at once, else the text up to the cursor without trailing blanks.
void LineEdit(TextWindow* w, char* buffer, int max_len);
int PromptText(char* buffer, int max_len);
void ProgramNamePrompt(char* buffer, int max_len, const char* title);
void MsgBox(uint8_t text_attr, uint8_t border_attr, int top, int left, int height, int width,
            const char* message, const char* title);
// The controller's error text for the error code of RxFrame (renumbered for the mailbox).
void ErrorBox(const char* title);
// Writes the bell to the console.
void Beep();
