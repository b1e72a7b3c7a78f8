#pragma once
// The headless platform backend, for tests: the text page lives in memory, keys and mouse events
// come from a script, the clock jumps ahead whenever the program waits, and the serial line ends
// in a peer the test supplies (normally the simulated controller). Link pc_headless instead of
// pc_linux to use it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "pc/keyboard.h"

// Back to a fresh state: blank page of 25 rows, clock at 0, empty scripts, no peer, mouse driver
// present, colour display.
void HeadlessReset();

// Script of the keyboard, consumed in order by PcKeyPoll.
void HeadlessPushKey(KeyEvent key);
void HeadlessPushKeys(const std::string& text);  // printable text, CR for Enter, 27 for Esc
void HeadlessPushScan(uint8_t scan);             // an extended key: ascii 0
// Holds back the rest of the script until the clock has advanced by ms.
void HeadlessPushDelay(uint32_t ms);
// Runs action when the script reaches it (to look at the screen midway, say).
void HeadlessPushAction(std::function<void()> action);
// Number of script entries not yet consumed.
size_t HeadlessPending();

// Mouse: the state that function 3 reports from now on (buttons: bit 0 left, bit 1 right; the
// position as a character cell). A press followed by a release is two calls.
void HeadlessMouseState(uint16_t buttons, int col, int row);
// Queues a complete click: function 3 reports the press once, then the release.
void HeadlessMouseClick(uint16_t buttons, int col, int row);
void HeadlessSetMousePresent(bool present);
void HeadlessSetMonochrome(bool monochrome);
void HeadlessSetMaxRows(int rows);  // 25 or 43: what VideoSetRows can give

// The clock. Every PcIdle advances it by its max_ms; tests may also move it themselves.
void HeadlessAdvance(uint32_t ms);
void HeadlessSetTime(std::time_t now);  // calendar time seen by PcTimeNow
// A program that idles this long with an empty script is stuck: the test fails with a message.
void HeadlessSetIdleLimit(uint32_t ms);

// The serial line. The peer receives what the program sends; tick runs at every clock change.
struct HeadlessPeer {
  std::function<void(const uint8_t* bytes, size_t count)> on_bytes;
  std::function<void(uint32_t now_ms)> on_tick;
  std::function<void(bool on)> on_break;
};
void HeadlessSetPeer(HeadlessPeer peer);
// Bytes from the peer to the program, as if received on the line.
void HeadlessPeerSend(const uint8_t* bytes, size_t count, bool line_error = false);
void HeadlessPeerSend(const std::string& bytes);
// Everything the program has sent since the last call (cleared by the call).
std::string HeadlessTakeSent();
// When set, opening the serial device fails with this reason.
void HeadlessFailOpen(const std::string& reason);
// The line rate the program set on the open line (0 while the line is closed).
int HeadlessSerialBaud();

// How often the bell sounded since the reset.
int HeadlessBeeps();
// The page as text, one line per row, code page 437 bytes mapped to UTF-8.
std::string HeadlessScreenText();
std::string HeadlessRowText(int row);
// Exit code of the last PcExit (which, headless, throws HeadlessExit instead of ending).
struct HeadlessExit {
  int code;
};
