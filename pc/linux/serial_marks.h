#pragma once
// The kernel's marking of received bytes on a tty with PARMRK and INPCK (and without IGNPAR and
// ISTRIP): 0xFF 0xFF is a real 0xFF, 0xFF 0x00 x is the byte x damaged on the line (parity or
// framing error; a break arrives as x = 0). The decoder keeps its state between reads, so a mark
// split across two reads is still understood.

#include <cstddef>
#include <cstdint>

struct MarkDecoder {
  int state = 0;  // 0 plain, 1 after 0xFF, 2 after 0xFF 0x00
};

// Hands every byte of bytes to rx_byte(byte, line_error) with the marks removed.
template <typename RxByte>
void DecodeMarked(MarkDecoder& decoder, const uint8_t* bytes, size_t count, RxByte rx_byte) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (decoder.state == 0) {
      if (byte == 0xFF) {
        decoder.state = 1;
      } else {
        rx_byte(byte, false);
      }
    } else if (decoder.state == 1) {
      if (byte == 0xFF) {
        rx_byte(0xFF, false);
        decoder.state = 0;
      } else if (byte == 0x00) {
        decoder.state = 2;
      } else {
        // Not a mark the kernel makes; both bytes are kept rather than one lost.
        rx_byte(0xFF, false);
        rx_byte(byte, false);
        decoder.state = 0;
      }
    } else {
      rx_byte(byte, true);
      decoder.state = 0;
    }
  }
}
