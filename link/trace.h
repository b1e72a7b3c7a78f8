#pragma once
// The serial trace: a text file that records every unit crossing the line, for finding out what
// the program and the controller said to each other. It is off unless TraceOpen was called, and
// then costs one test of TraceOn per byte.
//
// One line per unit, appended in the order the units complete:
//
//   <ms> <dir> <kind> [<control>] "<data>"[ sync=<n>]
//
//   ms       the program clock at the start of the unit, in milliseconds, right-aligned in 10
//   dir      tx (program to controller) or rx (controller to program)
//   kind     frame   a host frame (tx: as queued; rx: as the frame receiver assembled it)
//            retry   a command frame sent again behind two SOH
//            broken  an incoming frame the receiver gave up on, or that an SOH broke off, with what
//                    it had read
//            raw     a run of bytes outside frames (command-mode text, echoes, stray bytes); a run
//                    ends at a pause of RawPauseMs, at RawRunMax bytes, or when a frame is traced
//   control  the frame's control byte, two hex digits (frames only)
//   data     the data bytes with DLE escapes removed; bytes 0x20..0x7E stand as they are, except
//            " and \ which, like every other byte, are written \xHH
//   sync=n   a tx frame that began with n SOH bytes (n > 1)
//
// For example:   1234 tx frame 4F "HPY"
//                1240 rx frame 4F "HP\x00"

#include <cstddef>
#include <cstdint>

constexpr uint32_t RawPauseMs = 100;
constexpr size_t RawRunMax = 200;

// True while a trace file is open.
extern bool TraceOn;

// Opens path for appending and starts tracing. Returns 0, or -1 when the file cannot be opened.
int TraceOpen(const char* path);
// Writes what is pending and closes the file.
void TraceClose();
// Writes pending raw runs and flushes the file.
void TraceFlush();

// Bytes through the rings; those inside a traced frame are left to the frame's own line.
void TraceTxByte(uint8_t byte);
void TraceRxByte(uint8_t byte);

// An outgoing frame as the senders queue it (from its first SOH to its closing ETB); retry marks a
// retransmission.
void TraceTxFrameBegin();
void TraceTxFrameEnd(const uint8_t* frame, size_t count, bool retry);
// The frame receiver found an SOH; from here its bytes belong to the frame.
void TraceRxFrameBegin();
// The frame receiver finished: complete (or given up) with the assembled control byte and data.
void TraceRxFrameEnd(bool complete, uint8_t control, const uint8_t* data, size_t count);
