#pragma once
// The headless platform backend, for tests: the text page lives in memory, keys and mouse events
// come from a script, the clock jumps ahead whenever the program waits, and the serial line ends
// in a peer the test supplies (normally the simulated controller). Link pc_headless instead of
// pc_linux to use it.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/keyboard.h"

// Back to a fresh state: blank page of 25 rows, clock at 0 (calendar 2024-01-01 00:00:00 UTC),
// empty scripts, no peer, mouse driver present, colour display that can give 43 rows, no beeps,
// no terminate handler.
void HeadlessReset();

// Script of the keyboard, consumed in order by PcKeyPoll.
void HeadlessPushKey(KeyEvent key);
void HeadlessPushKeys(const std::string& text);  // printable text, CR for Enter, 27 for Esc
void HeadlessPushScan(uint8_t scan);             // an extended key: ascii 0
// Holds back the rest of the script until the clock has advanced by ms (counted from when the
// script reaches the delay). Entries wait for the program: an action runs, and a delay starts,
// when the program next polls the keyboard or the mouse or waits after the entries before it.
void HeadlessPushDelay(uint32_t ms);
// Runs action when the script reaches it (to look at the screen midway, say).
void HeadlessPushAction(std::function<void()> action);
// Number of script entries not yet consumed.
size_t HeadlessPending();

// Mouse: the state that function 3 reports from now on (buttons: bit 0 left, bit 1 right; the
// position as a character cell). A press followed by a release is two calls.
void HeadlessMouseState(uint16_t buttons, int col, int row);
// Queues a complete click as a script entry, in order with the keys: when the script reaches it,
// function 3 reports the press once, then the release, both at the click's cell (where the pointer
// then stays). Without a driver a click is dropped when reached.
void HeadlessMouseClick(uint16_t buttons, int col, int row);
void HeadlessSetMousePresent(bool present);
// True while the driver's pointer is shown (its show/hide counter at 0).
bool HeadlessMouseVisible();
void HeadlessSetMonochrome(bool monochrome);
void HeadlessSetMaxRows(int rows);  // 25 or 43: what VideoSetRows can give

// The clock. PcIdle advances it by its max_ms, one millisecond at a time (the peer ticks at each),
// and returns early when the script moves on (a delay ends) or PcWake is called (as when the peer
// sends bytes). Tests may also move it themselves.
void HeadlessAdvance(uint32_t ms);
// Sets the millisecond clock to ms at once, without ticks (to start a test near the wrap, say);
// calendar time stays where it was.
void HeadlessSetMillis(uint32_t ms);
void HeadlessSetTime(std::time_t now);  // calendar time seen by PcTimeNow
// A program that idles this long (10 minutes of simulated time unless set) with nothing left in the
// script, or with a key or click at its head that it does not take, is stuck: PcIdle prints a
// message and throws HeadlessStuck, which fails the test. So does a key poll or mouse position
// request made millions of times in a row without a wait in between (a loop that spins).
void HeadlessSetIdleLimit(uint32_t ms);
struct HeadlessStuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
// When set, opening the serial device fails with this reason (an empty reason opens again).
void HeadlessFailOpen(const std::string& reason);
// The device goes away under the open line, as an unplugged adapter does: nothing more is sent
// or received until it is opened again.
void HeadlessLoseLine();
// The line rate the program set on the open line (0 while the line is closed).
int HeadlessSerialBaud();
// Whether the open line's rate can be changed (PcSerialRateSettable): false stands for a network
// device over raw TCP; true after a reset.
void HeadlessSetRateSettable(bool settable);
// The serial devices the machine is to have (PcSerialDevices); after a reset /dev/ttyS0 to
// /dev/ttyS3.
struct SerialDeviceName;
void HeadlessSetSerialDevices(const std::vector<SerialDeviceName>& devices);

// A terminating signal from outside: the handler given to PcOnTerminate runs at the program's next
// key poll or wait, once.
void HeadlessSignal(int signal_number);
// True between PcScreenStart and PcScreenStop (or PcExit).
bool HeadlessScreenStarted();

// How often PcWake was called since the reset (the serial driver's wake-ups of a waiting program).
int HeadlessWakeCount();

// How often the bell sounded since the reset.
int HeadlessBeeps();
// The page as text, one line per row, code page 437 bytes mapped to UTF-8.
std::string HeadlessScreenText();
std::string HeadlessRowText(int row);
// Exit code of the last PcExit (which, headless, throws HeadlessExit instead of ending).
struct HeadlessExit {
  int code;
};
