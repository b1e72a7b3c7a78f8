/*
 * Handles the operator's choice of capture and upload files and feeds the chosen upload out one
 * byte at a time. UploadMenu leaves an open stream in UploadState, UploadNextByte reads it until
 * it returns -1, and UploadStop closes it and reports a read error. CaptureState and UploadState
 * are shared with the callers; a null stream in either means that nothing is open.
 */
#include "terminal/upload.h"

#include <cstdio>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/capture.h"
#include "pc/ascii.h"
#include "pc/files.h"
#include "ui/boxes.h"
#include "ui/fileprompt.h"
#include "ui/menu.h"

namespace {

// Leaves one byte of the name buffer for the terminating NUL.
constexpr int NameLimit = FileNameSize - 1;
constexpr int MessageFileCount = 5;
// The menu index right after the five message files; it has to follow any change in the order of
// UploadItems.
constexpr int FileEntry = 5;

constexpr const char* UploadItems[] = {
    "Message File 1", "Message File 2", "Message File 3",  "Message File 4",
    "Message File 5", "File",           "Previous Screen",
};
static_assert(std::size(UploadItems) == 7);

constexpr const char* MessageFiles[MessageFileCount] = {
    "PKMES.1", "PKMES.2", "PKMES.3", "PKMES.4", "PKMES.5",
};

// The notice box: wide enough for "File:" and a 40-character name, one row per line of text.
constexpr int NoticeWidth = 48;
constexpr int NoticeLeft = (80 - NoticeWidth) / 2;
constexpr int NoticeRows = 4;

// The name of the file being uploaded, for the box when it cannot be read.
char UploadingName[FileNameSize] = "";

}  // namespace

void CaptureKey() {
  if (CaptureState.stream != nullptr) {
    CaptureClose();
    return;
  }
  // Cleared before the prompt, so a new capture never starts on hold.
  CaptureState.hold = false;
  std::FILE* f = FileNamePrompt(NameLimit, true, "wb+", CaptureState.name, "CAPTURE");
  if (f != nullptr) CaptureStart(f);
}

void HoldKey() {
  CaptureToggleHold();
}

void UploadMenu() {
  const int chosen = MenuSelect({.top = 4,
                                 .left = 33,
                                 .count = static_cast<int>(std::size(UploadItems)),
                                 .width = 17,
                                 .items = UploadItems,
                                 .text_attr = Colour(SlotSetupText),
                                 .border_attr = Colour(SlotSetupBorder),
                                 .bordered = true,
                                 .initial = 0,
                                 .title = " Upload Menu "});

  std::FILE* f = nullptr;
  if (chosen >= 0 && chosen < MessageFileCount) {
    // A message file copied from a FAT disk may be in lower case.
    int result = PcFileOk;
    f = PcOpenFile(PcStationFile(MessageFiles[chosen]).c_str(), "rb", &result);
    if (f == nullptr) FileErrorBox(FileCanNotBeFound, MessageFiles[chosen], result);
    std::snprintf(UploadingName, sizeof UploadingName, "%s", MessageFiles[chosen]);
  } else if (chosen == FileEntry) {
    // Read only: a file the operator may not write to can still be sent.
    f = FileNamePrompt(NameLimit, true, "rb", UploadState.name, "UPLOAD");
    std::snprintf(UploadingName, sizeof UploadingName, "%s", UploadState.name);
  }
  // "Previous Screen", a negative menu result and a failed open all end here, leaving an upload
  // that is already open untouched. The old stream is closed only once its replacement is open.
  if (f == nullptr) return;
  UploadClose();
  UploadState.stream = f;
}

int UploadNextByte() {
  if (UploadState.stream == nullptr) return -1;
  const int byte = std::fgetc(UploadState.stream);
  // A read error looks like the end of the file here; UploadStop tells them apart.
  if (byte == EOF) return -1;
  const bool lone_lf = byte == LF && !UploadState.after_cr;
  // Remembers the byte as read, not as returned. Two line feeds in a row therefore both become
  // carriage returns; remembering the converted one would let the second pass as part of a CR LF
  // pair. The flag lives in UploadState because the pair spans two calls.
  UploadState.after_cr = byte == CR;
  return lone_lf ? CR : byte;
}

void UploadStop() {
  if (UploadState.stream == nullptr) return;
  // Asked before UploadClose, since a closed stream can no longer be queried.
  const bool failed = std::ferror(UploadState.stream) != 0;
  UploadClose();
  if (!failed) return;
  char text[FileNameSize + 40];
  std::snprintf(text, sizeof text, "File:%.40s\r\nCan Not Be Read:\r\nUpload Stopped",
                UploadingName);
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), ScreenRows / 2 - 4, NoticeLeft, 3,
         NoticeWidth, text, " Error ");
}

void WithCaptureSuspended(void (*activity)()) {
  CaptureSuspend();
  if (activity != nullptr) activity();
  CaptureResume();
}

bool CaptureNoticeBox() {
  // With nothing to report this returns at once, so a caller can poll it.
  if (CaptureState.notice == CaptureNoticeNone) return false;
  char text[200];
  CaptureTakeNotice(text, sizeof text);
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), ScreenRows / 2 - 4, NoticeLeft, NoticeRows,
         NoticeWidth, text, " Error ");
  return true;
}
