#include "device/capture.h"

CaptureInfo CaptureState;
UploadInfo UploadState;

const char* CaptureLabel() {
  if (CaptureState.stream == nullptr) return "       ";
  return CaptureState.hold ? "HOLD   " : "CAPTURE";
}

void CaptureClose() {
  if (CaptureState.stream != nullptr) std::fclose(CaptureState.stream);
  CaptureState.stream = nullptr;
  CaptureState.hold = false;
}

void UploadClose() {
  if (UploadState.stream != nullptr) std::fclose(UploadState.stream);
  UploadState.stream = nullptr;
}

void CaptureReset() {
  CaptureClose();
  UploadClose();
  CaptureState = CaptureInfo{};
  UploadState = UploadInfo{};
}
