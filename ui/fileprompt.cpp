/*
 * Asks for a file name in a loop that ends only with Escape or an acceptable name. Each pass edits
 * a copy of the name, checks whether the file exists, asks or refuses according to the first
 * letter of the mode, and then opens the file if the caller wants it. A refusal waits for a key
 * and starts the next pass with the name just typed. The error box and the extension helper serve
 * callers that handle names themselves.
 */
#include "ui/fileprompt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "pc/files.h"
#include "ui/boxes.h"
#include "ui/keys.h"
#include "ui/lineedit.h"
#include "ui/video.h"
#include "ui/window.h"

constexpr int PromptRow = 10;
constexpr int PromptWidest = VideoColumns - 2;

// The mode without its text flag: text files are translated by their readers and writers, so
// every file opens in binary.
static void BinaryMode(const char* mode, char* out) {
  // Keeps the first letter and any plus sign, so "wt+" becomes "w+b". The result takes at most
  // four bytes with its NUL, which is the size of the caller's array.
  int n = 0;
  if (mode[0] != '\0') out[n++] = mode[0];
  if (std::strchr(mode, '+') != nullptr) out[n++] = '+';
  out[n++] = 'b';
  out[n] = '\0';
}

// Shows text on the window's row and waits for a key.
static void Refuse(TextWindow* w, const char* text) {
  WinClear(w);
  WinGoto(w, 0, 0);
  WinPuts(w, text);
  uint8_t scan = 0;
  // The key is consumed here, so it does not end up in the name when the prompt starts again.
  KbdRead(&scan);
}

// What the prompt says of a file it could not open.
static const char* OpenFailure(int result) {
  switch (result) {
    case PcFileForeignLink:
      return "Another User's Link: Not Followed";
    default:
      return "Can't open the File";
  }
}

std::FILE* FileNamePrompt(int max_len, bool open_file, const char* mode, char* name,
                          const char* kind) {
  max_len = std::clamp(max_len, 1, PathNameMax);
  // The fixed words of the title take 17 columns, so the box is always one wider than the title
  // unless the cap of 78 cuts it. A longer name widens it: 40 characters after a short kind give
  // 42 columns and one row, 100 give 78 columns and two rows.
  int width = static_cast<int>(std::strlen(kind)) + 18;
  if (max_len > width) width = max_len + 2;
  width = std::min(width, PromptWidest);
  // The field never reaches the last cell of the box, so typing into it never scrolls.
  const int rows = max_len / width + 1;
  TextWindow* w = WinOpen(PromptRow, (VideoColumns - width) / 2, rows, width, 1,
                          Colour(SlotPromptBorder), Colour(SlotPromptText));
  char title[80];
  std::snprintf(title, sizeof title, " Enter %s Filename ", kind);
  WinTitle(w, title);

  char entry[PathNameSize + 1];
  for (;;) {
    WinClear(w);
    size_t kept = strnlen(name, static_cast<size_t>(max_len));
    std::memcpy(entry, name, kept);
    entry[kept] = '\0';
    WinGoto(w, 0, 0);
    if (LineEdit(w, entry, max_len) == LineEditCancelled) {
      WinClose(w);
      return nullptr;
    }
    // LineEdit has emptied entry if Enter came at once or after blanks, and then the old name
    // stands. A typed name is stored before the checks, so a refused one is offered again for
    // correction.
    if (entry[0] != '\0') std::memcpy(name, entry, std::strlen(entry) + 1);

    bool yes = true;
    bool exists = PcPathExists(name) == 1;
    WinClear(w);
    WinGoto(w, 0, 0);
    if (exists && mode[0] == 'w') {
      WinPuts(w, "File Already Exists.\r\n OK to Overwrite ?");
      for (;;) {
        uint8_t scan = 0;
        // Either case of Y and N is taken and other keys, Escape included, are ignored. N leads
        // back to the name field.
        int key = std::toupper(KbdRead(&scan));
        if (key == 'Y' || key == 'N') {
          yes = key == 'Y';
          break;
        }
      }
    } else if (!exists && mode[0] == 'r') {
      Refuse(w, "File Does Not Exist");
      yes = false;
    }

    std::FILE* file = nullptr;
    // With open_file clear an accepted name still leaves the loop, with file null.
    if (yes && open_file) {
      char binary[4];
      BinaryMode(mode, binary);
      int result = PcFileOk;
      file = PcOpenFile(name, binary, &result);
      if (file == nullptr) {
        Refuse(w, OpenFailure(result));
        yes = false;
      }
    }
    if (yes) {
      WinClose(w);
      return file;
    }
  }
}

void FileErrorBox(int kind, const char* name, int result) {
  const char* cause = kind == FileCanNotBeAssigned ? "Can Not Be Assigned" : "Can Not Be Found";
  if (result == PcFileForeignLink) cause = "Another User's Link";
  char message[120];
  // The name is cut to 60 characters, which keeps the longest message at 86 and within the array.
  // The carriage return makes MsgBox start the text at the left edge.
  std::snprintf(message, sizeof message, "File:%.60s\r\n%s", name, cause);
  MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2 - 4, 25, 2, 30, message,
         " Error ");
}

void NormaliseFileName(char* name, const char* extension) {
  TrimRight(name);
  const char* slash = std::strrchr(name, '/');
  const char* last = slash != nullptr ? slash + 1 : name;
  // Searching from the second character of the last part ignores dots in directories and a leading
  // dot: "a.b/club" and ".club" both get the extension. The empty test comes first because last +
  // 1 would lie beyond the NUL.
  if (last[0] == '\0' || std::strchr(last + 1, '.') == nullptr) std::strcat(name, extension);
}
