#pragma once
// The capture file (a copy of everything received, with a hold switch) and the upload file (a file
// whose bytes are sent as if typed). One of each per program; a capture is open exactly when its
// stream is present, an upload runs exactly when its stream is present. The names are what the
// file-name dialogs offer next time.

#include <cstdio>

constexpr int FileNameSize = 65;  // 64 characters and the NUL

struct CaptureInfo {
  std::FILE* stream = nullptr;
  bool hold = false;
  char name[FileNameSize] = "PK.LOG";
};
extern CaptureInfo CaptureState;

struct UploadInfo {
  std::FILE* stream = nullptr;
  char name[FileNameSize] = "PK.TXT";
};
extern UploadInfo UploadState;

// The status line's capture label: "CAPTURE", "HOLD   " while held, seven blanks with no capture.
const char* CaptureLabel();

// Closes the capture and sets hold off.
void CaptureClose();
// Closes the upload file; the upload has ended.
void UploadClose();
// Both files closed and their names back to the defaults.
void CaptureReset();
