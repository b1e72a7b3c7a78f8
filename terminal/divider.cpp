/*
 * Builds the three divider texts at compile time from small tables of line runs and words, then
 * publishes them as plain pointers to constant arrays, so nothing has to be set up or freed at run
 * time. DividerWrite puts one of them on the divider row, and MailBye combines that with the state
 * change and command that end a mailbox session.
 */
#include "terminal/divider.h"

#include <cstddef>
#include <cstdint>

#include "link/errors.h"
#include "link/frames.h"
#include "pc/video.h"
#include "terminal/screen.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr char Line = static_cast<char>(0xCD);

// A text of one blank and then runs of double lines and words, 79 characters in all.
struct DividerPiece {
  int lines;
  const char* words;
};

template <size_t N>
constexpr auto BuildDivider(const DividerPiece (&pieces)[N]) {
  struct Text {
    char bytes[80] = {};
  } text;
  // The array starts zeroed, so the text ends in a NUL without one being written. NormalPieces
  // gives 1 blank + 33 lines + 13 characters of words + 32 lines = 79.
  int at = 0;
  text.bytes[at++] = ' ';
  for (const DividerPiece& piece : pieces) {
    for (int i = 0; i < piece.lines; ++i) text.bytes[at++] = Line;
    for (const char* w = piece.words; *w != '\0'; ++w) text.bytes[at++] = *w;
  }
  return text;
}

constexpr DividerPiece NormalPieces[] = {{33, " ESC to Exit "}, {32, ""}};
constexpr DividerPiece MailboxPieces[] = {{4, " PakMail "}, {20, " ESC to Exit "}, {32, ""}};
constexpr DividerPiece SendPieces[] = {
    {4, " PakMail "}, {16, " Enter A ^Z to End Message "}, {22, ""}};

constexpr auto NormalText = BuildDivider(NormalPieces);
constexpr auto MailboxText = BuildDivider(MailboxPieces);
constexpr auto SendText = BuildDivider(SendPieces);

template <size_t N>
constexpr int TextLength(const char (&text)[N]) {
  int n = 0;
  while (n < static_cast<int>(N) && text[n] != '\0') ++n;
  return n;
}
static_assert(TextLength(NormalText.bytes) == 79);
static_assert(TextLength(MailboxText.bytes) == 79);
static_assert(TextLength(SendText.bytes) == 79);

}  // namespace

const char* const DividerNormal = NormalText.bytes;
const char* const DividerMailbox = MailboxText.bytes;
const char* const DividerSend = SendText.bytes;

void DividerWrite(const char* text) {
  if (DividerWindow == nullptr) return;
  WinGoto(DividerWindow, 0, 0);
  WinPuts(DividerWindow, text);
}

void MailBye() {
  MailboxOpen = false;
  int row = 0;
  int col = 0;
  // Read before DividerWrite, which moves the cursor.
  VidGetCursor(&row, &col);
  DividerWrite(DividerNormal);
  VidSetCursor(row, col);
  SendCommandText("B1");
}
