// The frame record, the frames a command exchange held back, and the frame that comes next.
#include "link/frames.h"

#include <cstring>

Frame RxFrame;
HeldFrameStore HeldFrames;

// The handler until the program installs its own: the frame is dropped.
static void DiscardIncomingFrame(Frame& /*frame*/) {}
void (*IncomingFrameHandler)(Frame& frame) = DiscardIncomingFrame;

void CopyFrame(Frame* to, uint8_t control, const uint8_t* data, int length, int8_t error) {
  if (length < 0) length = 0;
  if (length > FrameDataSize - 1) length = FrameDataSize - 1;
  std::memcpy(to->data, data, static_cast<size_t>(length));
  to->data[length] = 0;
  to->length = length;
  to->control = control;
  to->error = error;
}

bool HoldFrame(const uint8_t* data, int length, uint8_t control) {
  if (HeldFrames.count >= HeldFrameMax) {
    ++HeldFrames.dropped;
    return false;
  }
  CopyFrame(&HeldFrames.frames[(HeldFrames.first + HeldFrames.count) % HeldFrameMax], control, data,
            length);
  ++HeldFrames.count;
  return true;
}

int HeldFrameCount() {
  return HeldFrames.count;
}

bool TakeHeldFrame(Frame* frame) {
  if (HeldFrames.count <= 0) return false;
  *frame = HeldFrames.frames[HeldFrames.first];
  HeldFrames.first = (HeldFrames.first + 1) % HeldFrameMax;
  --HeldFrames.count;
  return true;
}

Frame& TakeNextFrame() {
  if (HeldFrameCount() == 0) {
    ReceiveHostFrame();
    return RxFrame;
  }
  const Frame& held = HeldFrames.frames[HeldFrames.first];
  // The error code RxFrame had stays: a held frame is no reply and brings none.
  CopyFrame(&RxFrame, held.control, held.data, held.length, RxFrame.error);
  HeldFrames.first = (HeldFrames.first + 1) % HeldFrameMax;
  --HeldFrames.count;
  return RxFrame;
}
