/*
 * Runs short dialogues that each open one bordered window, work in it and close it before
 * returning. The prompts copy the caller's text into a static scratch buffer and let LineEdit work
 * on that, because LineEdit empties its buffer on Escape or an empty answer; the caller's text is
 * replaced only for LineEditText. The message box puts its text and footer in the window and
 * leaves the waiting to InputWaitKeyOrFooter.
 */
#include "ui/boxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/colours.h"
#include "pc/files.h"
#include "pc/video.h"
#include "ui/input.h"
#include "ui/lineedit.h"
#include "ui/video.h"
#include "ui/window.h"

constexpr int PromptRow = 9;
constexpr int PromptLongest = static_cast<int>(sizeof PromptScratch) - 2;  // room for a result
constexpr char MsgBoxFooter[] = " Hit any Key to Continue ";

char PromptScratch[122];
// The program-name prompt's own text: a path is longer than any message text.
static char ProgramNameScratch[PathNameSize + 1];
// Two rows of 66 columns hold names of up to 131 characters with a cell to spare; at 132 the
// division in ProgramNamePrompt gives a third row.
constexpr int ProgramNameRows = 2;
constexpr int ProgramNameWidth = 66;

struct PromptTitle {
  int max_len;
  const char* title;
};

static const PromptTitle PromptTitles[] = {
    {4, " Enter SELCAL "},     {7, " Enter SELCAL "},     {5, " Enter Line # "},
    {10, " Enter Call Sign "}, {40, " Enter Call Sign "}, {20, " Enter Search String "},
};
static const char PromptTitleOther[] = " Enter text, use CTRL-P as pass thru ";

// The length must match exactly: 5 gives the line number title, while 6 falls through to the
// general one.
static const char* TitleFor(int max_len) {
  for (const PromptTitle& t : PromptTitles)
    if (t.max_len == max_len) return t.title;
  return PromptTitleOther;
}

LineEditResult PromptEdit(char* buffer, int max_len) {
  max_len = std::clamp(max_len, 1, PromptLongest);
  int height = 1;
  // Short fields get 40 columns so that the longest title still fits. From 25 on the box is one
  // column wider than the field, so 40 characters get 41 columns, and above 75 the field runs over
  // two rows of 78.
  int width = max_len < 25 ? 40 : max_len + 1;
  if (max_len > 75) {
    height = 2;
    width = 78;
  }
  TextWindow* w = WinOpen(PromptRow, (VideoColumns - width) / 2, height, width, 1,
                          Colour(SlotPromptBorder), Colour(SlotPromptText));
  WinTitle(w, TitleFor(max_len));

  std::memset(PromptScratch, ' ', static_cast<size_t>(max_len));
  size_t kept = strnlen(buffer, static_cast<size_t>(max_len));
  std::memcpy(PromptScratch, buffer, kept);
  PromptScratch[kept] = '\0';
  WinGoto(w, 0, 0);
  const LineEditResult result = LineEdit(w, PromptScratch, max_len);
  WinClose(w);

  // The copy takes max_len + 1 bytes however short the answer is, so buffer needs that much room.
  if (result == LineEditText) std::memcpy(buffer, PromptScratch, static_cast<size_t>(max_len) + 1);
  return result;
}

int PromptText(char* buffer, int max_len) {
  // Enter on an empty or blank field counts as answered; only Escape gives 0. The length returned
  // is the clamped one, so a max_len of 200 comes back as 120.
  if (PromptEdit(buffer, max_len) == LineEditCancelled) return 0;
  return std::clamp(max_len, 1, PromptLongest);
}

void ProgramNamePrompt(char* buffer, int max_len, const char* title) {
  max_len = std::clamp(max_len, 1, PathNameMax);
  // Two rows, or as many as the longest name needs without reaching the box's last cell.
  const int rows = std::max(ProgramNameRows, max_len / ProgramNameWidth + 1);
  TextWindow* w = WinOpen(VidRows() / 2, 6, rows, ProgramNameWidth, 1, Colour(SlotPromptBorder),
                          Colour(SlotPromptText));
  WinTitle(w, title);
  size_t kept = strnlen(buffer, static_cast<size_t>(max_len));
  std::memcpy(ProgramNameScratch, buffer, kept);
  ProgramNameScratch[kept] = '\0';
  WinGoto(w, 0, 0);
  if (LineEdit(w, ProgramNameScratch, max_len) == LineEditText)
    std::memcpy(buffer, ProgramNameScratch, std::strlen(ProgramNameScratch) + 1);
  WinClose(w);
}

void MsgBox(uint8_t text_attr, uint8_t border_attr, int top, int left, int height, int width,
            const char* message, const char* title) {
  if (message == nullptr) message = "";
  TextWindow* w = WinOpen(top, left, height, width, 1, border_attr, text_attr);
  WinTitle(w, title);
  // A message with a carriage return has several lines, and centring by its total length would
  // misplace the first, so it starts at the left edge.
  if (std::strchr(message, '\r') != nullptr)
    WinGoto(w, 0, 0);
  else
    WinGoto(w, 0, (width - static_cast<int>(std::strlen(message))) / 2);
  WinPuts(w, message);
  WinFooter(w, MsgBoxFooter);

  // Once the program is ending (a signal, the terminal gone) nobody is left to answer.
  InputWaitKeyOrFooter(w, MsgBoxFooter);
  WinClose(w);
}

void Beep() {
  VideoBeep();
}
