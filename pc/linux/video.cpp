// The text page on the real terminal: the page in memory, painted by the renderer when the program
// is about to wait and while it is busy, at most every RenderIntervalMs either way and, in a flood
// of text where each paint repaints most of a window, no faster than the terminal's output pace
// allows (rows that scroll past between two paints are never sent), and at once when it asks.

#include "pc/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/page.h"
#include "pc/render.h"

static VideoBuffer Page;
static VideoBuffer Shown;      // what the terminal shows now, when ShownValid
static VideoBuffer ShownPage;  // the page it was painted from, without the mouse pointer
static VideoBuffer Next;
static bool ShownValid = false;
static bool MessageShown = false;  // the size message is on the terminal, as last written
static uint32_t LastPaintMs = 0;
static RenderPace Pace;  // spaces the paints of a flood
static RenderChange Changes[RenderMaxChanges];

// A cursor hidden for a moment (the terminal screens hide it while they write the status box at
// every poll, then put it back) is not worth two messages to the terminal, nor a blink: it is
// hidden there only once the page has kept it hidden this long. A poll keeps it hidden while it
// waits for the controller's answers, which on a busy 9600-baud line come after the text ahead of
// them: well over a tenth of a second at times.
static constexpr uint32_t CursorHideSettleMs = 1000;
static bool HidePending = false;
static uint32_t HideSinceMs = 0;

// How often ScreenEnsureRoom looks at the size again while it waits.
static constexpr int RoomPollMs = 250;

VideoBuffer& VideoPage() {
  return Page;
}

bool VideoMonochrome() {
  if (TermActive()) return TermColours().monochrome;
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

int VideoSetRows(int rows) {
  int available = 25;
  if (TermActive()) {
    int cols = 0;
    TermSize(&available, &cols);
  }
  return PageSetRows(&Page, rows, available);
}

void VideoFlush() {
  ScreenRender();
}

void VideoBeep() {
  TermBell();
}

void ScreenInvalidate() {
  ShownValid = false;
  MessageShown = false;
}

static bool RoomEnough(int* rows, int* cols) {
  TermSize(rows, cols);
  return *rows >= Page.rows && *cols >= VideoColumns;
}

// Paints what changed; with force clear of the interval and of the cursor's settling. Returns the
// milliseconds until it wants to run again, 0 when the terminal shows the page.
static uint32_t Paint(bool force) {
  int rows = 0;
  int cols = 0;
  if (!TermActive()) return 0;
  if (!RoomEnough(&rows, &cols)) {  // the message stays up; the page comes back when it fits
    ShownValid = false;
    return 0;
  }
  RenderCompose(Page, InputMouse(), &Next);
  Next.cursor_row = std::clamp(Next.cursor_row, 0, Next.rows - 1);
  Next.cursor_col = std::clamp(Next.cursor_col, 0, VideoColumns - 1);
  uint32_t now = PcMillis();
  bool cells = !ShownValid || Shown.rows != Next.rows ||
               std::memcmp(Shown.cells, Next.cells, sizeof Next.cells[0] * Next.rows) != 0;
  RenderCursorStyle cursor = RenderCursorStyleOf(Next.cursor_shape);
  if (cursor == RenderCursorHidden && ShownValid &&
      RenderCursorStyleOf(Shown.cursor_shape) != RenderCursorHidden && !force) {
    if (!HidePending) {
      HidePending = true;
      HideSinceMs = now;
    }
    if (now - HideSinceMs < CursorHideSettleMs) {
      // Not yet: the terminal goes on showing the cursor where it is.
      Next.cursor_row = Shown.cursor_row;
      Next.cursor_col = Shown.cursor_col;
      Next.cursor_shape = Shown.cursor_shape;
    }
  } else {
    HidePending = false;
  }
  bool cursor_moved = !ShownValid || RenderCursorChanged(Shown, Next);
  uint32_t settle_left = 0;
  if (HidePending && RenderCursorStyleOf(Next.cursor_shape) != RenderCursorHidden) {
    settle_left = CursorHideSettleMs - (now - HideSinceMs);
  }
  if (!cells && !cursor_moved) return settle_left;
  uint32_t since = now - LastPaintMs;
  if (!force && ShownValid && since < RenderIntervalMs) return RenderIntervalMs - since;
  uint32_t owed = RenderPaceWait(Pace, now);
  if (!force && ShownValid && owed > 0) return owed;
  bool full = !ShownValid;
  RenderScroll scroll;
  size_t count = 0;
  if (full && TermErasesToBlank()) {
    // The terminal is cleared to blanks first: only what differs from them is painted.
    Shown = VideoBuffer{};
    Shown.rows = Next.rows;
    count = RenderDiff(Shown, Next, false, Changes);
  }
  VideoCell vacated = TermVacatedCell();
  if (!(full && TermErasesToBlank())) {
    // Where the terminal does not erase to blanks, the rows a scroll vacates hold no known blank:
    // every cell of them is then painted.
    count = RenderPlan(Shown, Next, full, TermCanScroll(), TermErasesToBlank() ? &vacated : nullptr,
                       &scroll, Changes);
  }
  size_t bytes = TermPaint(Next, scroll, vacated, Changes, count,
                           RenderCursorStyleOf(Next.cursor_shape), full);
  RenderPaceSpent(&Pace, now, bytes);
  Shown = Next;
  ShownPage = Page;
  ShownValid = true;
  LastPaintMs = now;
  return settle_left;
}

void ScreenRender() {
  Paint(true);
}

uint32_t ScreenRenderIfDue() {
  return Paint(false);
}

void ScreenEnsureRoom() {
  int rows = 0;
  int cols = 0;
  if (!TermActive() || SystemTerminating() || RoomEnough(&rows, &cols)) return;
  int shown_rows = -1;
  int shown_cols = -1;
  MessageShown = false;
  while (TermActive() && !SystemTerminating() && !RoomEnough(&rows, &cols)) {
    if (rows != shown_rows || cols != shown_cols || !MessageShown) {
      char message[480];
      std::snprintf(message, sizeof message,
                    "VORLANE needs a terminal of at least 80x%d; this one is %dx%d. Make it "
                    "larger.\n\nMany terminals open at 80x24: drag the window's edge down a "
                    "row, or start the terminal at 80x%d (xterm -geometry 80x%d, "
                    "gnome-terminal --geometry=80x%d, PuTTY: Window, Rows %d; in tmux, a "
                    "taller window).\n\nPress q or Esc to quit.",
                    Page.rows, cols, rows, Page.rows, Page.rows, Page.rows, Page.rows);
      TermShowMessage(message);
      MessageShown = true;
      shown_rows = rows;
      shown_cols = cols;
    }
    if (!WaitForInput(RoomPollMs, true)) SystemTerminalLost();
    InputPump(false);
    bool quit = InputTakeQuitKey();  // other keys typed at the message are not for the program
    SystemCheckStop();
    SystemCheckTerminate();
    if (quit) SystemRequestQuit();
  }
  ShownValid = false;
  ScreenRender();
}
