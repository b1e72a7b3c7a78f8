// The text page on the real terminal: the page in memory, painted by the renderer whenever the
// program is about to wait, when it asks, and at a bounded rate while it is busy.

#include "pc/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/page.h"
#include "pc/render.h"

static VideoBuffer Page;
static VideoBuffer Shown;  // what the terminal shows now, when ShownValid
static VideoBuffer Next;
static bool ShownValid = false;
static uint32_t LastPaintMs = 0;
static RenderChange Changes[RenderMaxChanges];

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
}

static bool RoomEnough(int* rows, int* cols) {
  TermSize(rows, cols);
  return *rows >= Page.rows && *cols >= VideoColumns;
}

void ScreenRender() {
  int rows = 0;
  int cols = 0;
  if (!TermActive()) return;
  if (!RoomEnough(&rows, &cols)) {  // the message stays up; the page comes back when it fits
    ShownValid = false;
    return;
  }
  RenderCompose(Page, InputMouse(), &Next);
  Next.cursor_row = std::clamp(Next.cursor_row, 0, Next.rows - 1);
  Next.cursor_col = std::clamp(Next.cursor_col, 0, VideoColumns - 1);
  bool full = !ShownValid;
  size_t count = RenderDiff(Shown, Next, full, Changes);
  if (!full && count == 0 && !RenderCursorChanged(Shown, Next)) return;
  TermPaint(Changes, count, Next.cursor_row, Next.cursor_col,
            RenderCursorStyleOf(Next.cursor_shape), full);
  Shown = Next;
  ShownValid = true;
  LastPaintMs = PcMillis();
}

void ScreenRenderIfDue() {
  if (PcMillis() - LastPaintMs >= RenderIntervalMs) ScreenRender();
}

void ScreenEnsureRoom() {
  int rows = 0;
  int cols = 0;
  if (!TermActive() || SystemTerminating() || RoomEnough(&rows, &cols)) return;
  int shown_rows = -1;
  int shown_cols = -1;
  while (TermActive() && !SystemTerminating() && !RoomEnough(&rows, &cols)) {
    if (rows != shown_rows || cols != shown_cols) {
      char message[160];
      std::snprintf(
          message, sizeof message,
          "VORLANE needs a terminal of at least 80x%d; this one is %dx%d. Make it larger.",
          Page.rows, cols, rows);
      TermShowMessage(message);
      shown_rows = rows;
      shown_cols = cols;
    }
    if (!WaitForInput(RoomPollMs, true)) SystemTerminalLost();
    InputPump(true);  // keys typed at the message are not for the program
    SystemCheckTerminate();
  }
  ShownValid = false;
  ScreenRender();
}
