/*
 * Owns the capture and upload streams and the notice left when a capture changes by itself. A
 * write checks that the named file still exists, then writes and flushes; a failure closes the
 * stream and stores the cause, which CaptureTakeNotice turns into text once. Suspending closes the
 * file but keeps the hold flag, and resuming reopens by name in append mode, so the name buffer
 * must not change in between.
 */
#include "device/capture.h"

#include <cerrno>
#include <cstring>

#include "pc/files.h"

CaptureInfo CaptureState;
UploadInfo UploadState;

namespace {

// The cause is passed by value, so the fclose here cannot change it through errno. A newer notice
// replaces one not yet taken.
void Fail(int kind, int error_number) {
  if (CaptureState.stream != nullptr) std::fclose(CaptureState.stream);
  CaptureState.stream = nullptr;
  CaptureState.hold = false;
  CaptureState.suspended = false;
  CaptureState.named = false;
  CaptureState.notice = kind;
  CaptureState.notice_errno = error_number;
}

// The capture file is still where it was opened. A file removed or renamed meanwhile (by hand, by
// a log rotation) would swallow every later write unseen.
bool StillThere() {
  return PcPathExists(CaptureState.name) != 0;
}

}  // namespace

const char* CaptureLabel() {
  if (CaptureState.stream == nullptr) return "       ";
  return CaptureState.hold ? "HOLD   " : "CAPTURE";
}

void CaptureStart(std::FILE* stream) {
  // This also clears suspended, so a later CaptureResume returns at once and leaves the new stream
  // alone.
  CaptureClose();
  CaptureState.stream = stream;
  CaptureState.hold = false;
  CaptureState.named = stream != nullptr;
}

void CaptureClose() {
  if (CaptureState.stream != nullptr) std::fclose(CaptureState.stream);
  CaptureState.stream = nullptr;
  CaptureState.hold = false;
  CaptureState.suspended = false;
  CaptureState.named = false;
}

void CaptureToggleHold() {
  if (CaptureState.stream != nullptr) CaptureState.hold = !CaptureState.hold;
}

int CaptureWrite(const uint8_t* bytes, int count) {
  if (CaptureState.stream == nullptr || CaptureState.hold || count <= 0) return 0;
  if (CaptureState.named && !StillThere()) {
    // Opened before the old stream is closed, so that on failure Fail still finds the old one and
    // closes it.
    std::FILE* fresh = PcOpenFile(CaptureState.name, "ab");
    if (fresh == nullptr) {
      Fail(CaptureNoticeWriteFailed, errno);
      return -1;
    }
    std::fclose(CaptureState.stream);
    CaptureState.stream = fresh;
    CaptureState.notice = CaptureNoticeRecreated;
    CaptureState.notice_errno = 0;
  }
  // A short write need not set errno. Clearing it keeps a stale number out of the notice, which
  // then says "Unknown Error".
  errno = 0;
  const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), CaptureState.stream);
  if (written != static_cast<size_t>(count) || std::fflush(CaptureState.stream) != 0) {
    Fail(CaptureNoticeWriteFailed, errno);
    return -1;
  }
  return 0;
}

void CaptureSuspend() {
  if (CaptureState.stream == nullptr) return;
  std::fclose(CaptureState.stream);
  CaptureState.stream = nullptr;
  // Hold stays as it was, and CaptureToggleHold cannot change it meanwhile because the stream is
  // null.
  CaptureState.suspended = true;
}

int CaptureResume() {
  if (!CaptureState.suspended) return 0;
  CaptureState.suspended = false;
  const bool hold = CaptureState.hold;
  std::FILE* stream = PcOpenFile(CaptureState.name, "ab");
  if (stream == nullptr) {
    Fail(CaptureNoticeReopenFailed, errno);
    return -1;
  }
  CaptureState.stream = stream;
  CaptureState.hold = hold;
  CaptureState.named = true;
  return 0;
}

void CaptureTakeNotice(char* text, int size) {
  // With no room for text the notice stays pending for a later call.
  if (size <= 0) return;
  text[0] = '\0';
  const char* what = nullptr;
  switch (CaptureState.notice) {
    case CaptureNoticeWriteFailed:
      what = "Can Not Be Written";
      break;
    case CaptureNoticeReopenFailed:
      what = "Can Not Be Reopened";
      break;
    case CaptureNoticeRecreated:
      what = "Was Removed: Captured\r\nText Goes To A New File";
      break;
    default:
      return;
  }
  // Both values are read before the notice is cleared, because the text below still needs them.
  const int error_number = CaptureState.notice_errno;
  const bool closed = CaptureState.notice != CaptureNoticeRecreated;
  CaptureState.notice = CaptureNoticeNone;
  CaptureState.notice_errno = 0;
  if (closed) {
    std::snprintf(text, static_cast<size_t>(size), "File:%.40s\r\n%s\r\n%.40s\r\nCapture Closed",
                  CaptureState.name, what,
                  error_number != 0 ? std::strerror(error_number) : "Unknown Error");
  } else {
    std::snprintf(text, static_cast<size_t>(size), "File:%.40s\r\n%s", CaptureState.name, what);
  }
}

void UploadClose() {
  if (UploadState.stream != nullptr) std::fclose(UploadState.stream);
  UploadState.stream = nullptr;
  UploadState.after_cr = false;
}

void CaptureReset() {
  CaptureClose();
  UploadClose();
  CaptureState = CaptureInfo{};
  UploadState = UploadInfo{};
}
