#pragma once
// Shared between the files of the Linux backend: painting the page, the input queues, the wake
// pipe and the terminating signals.

#include <cstdint>

#include "pc/mousedrv.h"

// video.cpp: paints what changed on the page: ScreenRender now; ScreenRenderIfDue at most every
// RenderIntervalMs, returning the milliseconds until it wants to run again (0 when the terminal
// shows the page), which a wait must not overrun; after ScreenInvalidate the next paint redraws
// everything. ScreenEnsureRoom waits, showing a message, while the terminal is too small for the
// page (not once the program is shutting down).
constexpr uint32_t RenderIntervalMs = 30;
void ScreenRender();
uint32_t ScreenRenderIfDue();
void ScreenInvalidate();
void ScreenEnsureRoom();

// input.cpp: reads all the terminal has into the key and mouse queues (discarding them with
// discard set); true when anything arrived. A partial key sequence waits at most *ms_left more.
bool InputPump(bool discard);
// InputPump(false) unless the terminal was read in this millisecond already.
bool InputPumpIfStale();
// The terminal was just seen to have nothing to read: InputPumpIfStale needs no read in this
// millisecond.
void InputNothingWaiting();
bool InputPartialPending(uint32_t* ms_left);
// Empties the key and mouse queues; true when Ctrl-C, Esc or q was among the keys.
bool InputTakeQuitKey();
const MouseDriver& InputMouse();

// wait.cpp: the wake pipe's ends (made on first use; made before signals are caught).
int WakeReadFd();
void WakeDrain();
// Waits up to timeout_ms for input from the terminal (when with_terminal), a wake, or bytes on the
// serial device watched by WaitWatchLine (which it reads). Returns false when the terminal hung
// up.
bool WaitForInput(int timeout_ms, bool with_terminal);
// The serial device the wait reads (fd), or none (-1). Called before the service thread watches
// the device, so that the wait is first on it. False when the wait cannot watch the device; the
// service thread then reads everything.
bool WaitWatchLine(int fd);

// serial.cpp: the receiver's pace as the wait sees it (pc/serial.h): whether the wait reads the
// device when it has bytes, whether it reads it as it ends; and the read. Called by the program's
// own thread.
bool SerialReadsInWait();
bool SerialReadsAtWaitEnd();
void SerialReadInWait();

// system.cpp: runs the terminate handler for a signal that came in (once; during the shut-down
// only a second SIGINT well behind the first ends the program at once). SystemTerminating is true
// once the handler has been called or the program has begun its shut-down.
void SystemCheckTerminate();
// Stops the program if SIGTSTP asked for it: the terminal given back, then taken again and the
// page painted whole once continued. Called where the program waits for the operator (a key
// poll, the size message), never inside an exchange with the controller, whose waits would count
// the time stopped as the controller's silence.
void SystemCheckStop();
bool SystemTerminating();
// The terminal went away (hang-up without the signal): handled as SIGHUP.
void SystemTerminalLost();
// The operator asked to quit where the program cannot take keys (the size message): the terminate
// handler runs with 0, for an orderly end with exit code 0.
void SystemRequestQuit();
