#pragma once
// Host frames on the serial line. A frame is SOH (0x01), a control byte, data, ETB (0x17); inside
// the data a DLE (0x10) makes the next byte literal. This module turns RxRing into frames, runs
// the two exchanges everything else uses (a command and its reply, typed data and its "XX"
// acknowledgement), polls the controller, and ends the program when the controller falls silent.
// Times are milliseconds of the program clock. Its parts: frames.cpp (the frame record and the
// held frames), receive.cpp (the receiver), exchange.cpp (sending and the exchanges), delays.cpp
// (the waits and BREAK) and abort.cpp (LinkAbort).

#include <cstdint>

#include "pc/ascii.h"

constexpr int FrameDataSize = 700;

// A frame from the controller: its control byte, its data without escapes (NUL-terminated) and
// the error code its last byte carried.
struct Frame {
  uint8_t control = 0;  // 0 when nothing was received
  uint8_t data[FrameDataSize] = {};
  int length = 0;
  int8_t error = 0;  // controller error code 1..21, 0 for none
};
// The last frame received.
extern Frame RxFrame;

// Makes *to the frame with this control byte and these data and error code. A length outside
// 0 .. FrameDataSize - 1 is taken as its nearest bound; the data are NUL-terminated.
void CopyFrame(Frame* to, uint8_t control, const uint8_t* data, int length, int8_t error = 0);

// The frames that a command exchange found in the way of its reply (received text, echoes, link
// messages, status), kept in the order they came until the incoming-frame handler takes them. A
// store that is full keeps the frames it holds: a further frame is dropped and counted, so what
// is shown is always the oldest frames, in order, and whole.
constexpr int HeldFrameMax = 64;
struct HeldFrameStore {
  Frame frames[HeldFrameMax] = {};
  int first = 0;  // index of the oldest frame
  int count = 0;
  int dropped = 0;  // frames that found the store full
};
extern HeldFrameStore HeldFrames;

// Keeps a frame behind those held already; returns false when the store was full (the frame is
// dropped and counted). A length outside 0 .. FrameDataSize - 1 is taken as its nearest bound.
bool HoldFrame(const uint8_t* data, int length, uint8_t control);
// Number of frames held.
int HeldFrameCount();
// Moves the oldest held frame into *frame; returns false, leaving *frame alone, when none is held.
bool TakeHeldFrame(Frame* frame);
// The frame that comes next, in RxFrame: the oldest held one, otherwise one read from RxRing
// (ReceiveHostFrame).
Frame& TakeNextFrame();

// Called by the data exchange with each frame that arrives meanwhile (HandleIncomingFrame); the
// exchange then reads the frame as the handler left it.
extern void (*IncomingFrameHandler)(Frame& frame);

// Waits at least ms on the program clock (the low 16 bits are compared).
void DelayMs(uint32_t ms);
// For a loop that reads bytes as they keep coming: gives the platform its idle step (signals, the
// screen) when 10 ms have passed since *idled_ms, the time of the last one, and updates it.
void IdleIfBusy(uint32_t* idled_ms);
// Returns when FrameCount is not zero or ms have passed. Clears a jammed RxRing meanwhile.
void WaitForFrame(uint32_t ms);
// Raw text for the controller's command mode, one byte per millisecond.
void SendRawText(const char* text);
// Queues a frame up to its first unescaped ETB.
void SendHostFrame(const uint8_t* frame);
// Appends text_len bytes of text to a frame body being built in out[*fill .. limit) as data: a DLE
// goes in only together with the byte it makes literal (never split at the limit), and an SOH or
// ETB of its own goes in behind a DLE, so it can neither end the frame nor begin another. quoted:
// the body already ends in a DLE of its own, so the first byte is literal. A DLE that ends text
// goes in alone when keep_lone_dle, else is left out. Stops at the first byte that does not fit;
// returns the number of bytes of text taken.
int AppendFrameData(uint8_t* out, int* fill, int limit, const uint8_t* text, int text_len,
                    bool quoted, bool keep_lone_dle);
// Reads one frame from RxRing into RxFrame; reading its ETB takes FrameCount down by one. An SOH
// inside a frame breaks it off and starts the next. Called while a frame is counted it never
// waits; called with none it waits up to 100 ms for an SOH, as long again for the control byte,
// and gives up when the data runs dry. Damaged input leaves RxFrame empty. Data beyond the buffer
// is read and dropped.
void ReceiveHostFrame();
// Sends a command frame and waits for its reply, a frame with a reply's control byte (0x40 to
// 0x4F) whose data begins with the command's mnemonic; returns the reply's error code (0 =
// success). Other frames that arrive meanwhile are held (HeldFrames, in order) or dropped
// (replies to other commands). Every 750 ms without the reply is one of its twelve tries, other
// frames or not; a silent one sends the frame again. The twelfth ends the program (LinkAbort).
int SendCommand(const uint8_t* frame);
// The same exchange for a question the program can do without: after tries of 750 ms without the
// reply it returns NoReply and the program goes on.
constexpr int NoReply = -256;
int SendCommandBounded(const uint8_t* frame, int tries);
// Convenience: SOH "O" mnemonic+argument ETB built from text (for example "HPY").
int SendCommandText(const char* body);
// Sends typed data and polls until the controller acknowledges it with "XX" (control byte 0x5F)
// or ten empty poll answers and refusals have come, or 30 s have passed without either. A
// controller that sends nothing at all for as long as a command's twelve tries would last ends the
// program as LinkAbort does.
void SendDataFrame(const uint8_t* frame);
// Queues the general poll "GG"; nothing is waited for.
void SendPoll();
// True while a frame or raw text is being queued: work that runs from the waits inside (the tick)
// must not queue bytes of its own then.
bool TxFrameOpen();
// Waits for the controller's command-mode output to end with its prompt or a quiet line. A line
// that has not gone quiet within a few seconds ends the program as LinkAbort(LinkNeverQuiet).
void Settle();
// BREAK on the line for 200 ms.
void SendBreak();
// No frame received or held.
void FramesReset();
// Why the link is given up: the controller did not answer, or the line never went quiet.
enum LinkFault { LinkSilent, LinkNeverQuiet };
// Ends the program: the screen restored, "LINK ERROR...Program Abort" on standard output, a line
// naming the device and the fault on standard error, exit code 3.
[[noreturn]] void LinkAbort(LinkFault fault = LinkSilent);
