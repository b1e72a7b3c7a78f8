#pragma once
// The seam between the incoming-frame handler and the capture file. Every shown frame's bytes
// (its channel header included) are passed to CaptureAppend, which appends them to the capture
// file when one is open and not on hold. Null, the built-in, means no capture is ever open.

#include <cstdint>

extern void (*CaptureAppend)(const uint8_t* bytes, int count);
