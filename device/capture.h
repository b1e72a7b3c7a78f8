#pragma once
// The capture file (a copy of everything received, with a hold switch) and the upload file (a file
// whose bytes are sent as if typed). One of each per program; a capture is open exactly when its
// stream is present, an upload runs exactly when its stream is present. The names are what the
// file-name dialogs offer next time.
//
// A capture loses nothing that was shown: every write reaches the file before CaptureWrite
// returns, and a capture that cannot go on (a write error, a full disk, a failed reopen) is closed
// and leaves a notice that the terminal screens show and clear.

#include <cstdint>
#include <cstdio>

#include "pc/files.h"

constexpr int FileNameSize = PathNameSize;

// Why a capture changed on its own, until a terminal screen has told the operator.
enum CaptureNoticeKind : int {
  CaptureNoticeNone,
  CaptureNoticeWriteFailed,   // a write failed: the capture is closed
  CaptureNoticeReopenFailed,  // the reopen after a suspension failed: the capture is closed
  CaptureNoticeRecreated,     // the file was removed: the capture goes on in a new one
};

struct CaptureInfo {
  std::FILE* stream = nullptr;
  bool hold = false;
  char name[FileNameSize] = "PK.LOG";
  bool suspended = false;  // closed around another activity, to be reopened
  bool named = false;      // the stream is the file the name buffer names (CaptureStart)
  int notice = CaptureNoticeNone;
  int notice_errno = 0;  // the cause of a failure, 0 when none is known
};
extern CaptureInfo CaptureState;

struct UploadInfo {
  std::FILE* stream = nullptr;
  char name[FileNameSize] = "PK.TXT";
  bool after_cr = false;  // the byte last taken from the file was a carriage return
};
extern UploadInfo UploadState;

// The status line's capture label: "CAPTURE", "HOLD   " while held, seven blanks with no capture.
const char* CaptureLabel();

// Starts a capture on the stream of the file the name buffer names (opened by the file-name
// dialog), hold off. A capture already open is closed first.
void CaptureStart(std::FILE* stream);
// Closes the capture and sets hold off.
void CaptureClose();
// Hold on or off; nothing while no capture is open.
void CaptureToggleHold();
// Appends bytes unchanged while a capture is open and not on hold, flushed to the file before
// it returns. A file removed meanwhile is made afresh under the same name (CaptureNoticeRecreated);
// a write that fails closes the capture (CaptureNoticeWriteFailed). Returns 0, or -1 when the
// capture ended here.
int CaptureWrite(const uint8_t* bytes, int count);

// Around the file viewer, the editor and the shell: CaptureSuspend closes an open capture's file;
// CaptureResume opens the file named in the capture name buffer again for appending. A reopen
// that fails ends the capture (CaptureNoticeReopenFailed) and returns -1; otherwise 0. Hold is
// kept across the suspension.
void CaptureSuspend();
int CaptureResume();

// The notice's text for a message box ("File:<name>\r\n..."), "" when there is none; the notice
// is then cleared.
void CaptureTakeNotice(char* text, int size);

// Closes the upload file; the upload has ended.
void UploadClose();
// Both files closed and their names back to the defaults.
void CaptureReset();
