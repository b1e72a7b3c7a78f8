#pragma once
// Shared between the files of the headless backend only.

#include <cstdint>

// The serial side: the clock moved to now_ms (the peer gets its tick).
void HeadlessSerialTick(uint32_t now_ms);
// The serial side back to its fresh state (called by HeadlessReset).
void HeadlessSerialReset();
