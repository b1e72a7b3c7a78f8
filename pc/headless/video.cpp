// The headless text page: the page lives in memory and is what the tests read back.

#include "pc/video.h"

#include "pc/headless/headless.h"
#include "pc/headless/script.h"
#include "pc/page.h"

// Holds the one page that the program changes through VideoPage and VideoSetRows, with the
// settings and beep count the tests reach through the Headless functions; VideoReset restores all
// of it between runs.
static VideoBuffer Page;
static bool Monochrome = false;
static int MaxRows = VideoMaxRows;
static int Beeps = 0;

void VideoReset() {
  // Assigned in place, so references handed out by VideoPage stay valid and see the fresh page.
  Page = VideoBuffer{};
  Monochrome = false;
  MaxRows = VideoMaxRows;
  Beeps = 0;
}

VideoBuffer& VideoPage() {
  return Page;
}

bool VideoMonochrome() {
  return Monochrome;
}

int VideoSetRows(int rows) {
  return PageSetRows(&Page, rows, MaxRows);
}

// Nothing to paint: readers take the text straight from Page.
void VideoFlush() {}

void VideoBeep() {
  Beeps++;
}

void HeadlessSetMonochrome(bool monochrome) {
  Monochrome = monochrome;
}

void HeadlessSetMaxRows(int rows) {
  // Only two limits exist: anything below VideoMaxRows becomes 25. The page keeps its current rows
  // until the next VideoSetRows.
  MaxRows = rows >= VideoMaxRows ? VideoMaxRows : 25;
}

int HeadlessBeeps() {
  return Beeps;
}

std::string HeadlessRowText(int row) {
  return PageRowText(Page, row);
}

std::string HeadlessScreenText() {
  std::string text;
  for (int row = 0; row < Page.rows; row++) {
    text += PageRowText(Page, row);
    // The last row gets its newline too, so 25 rows give 25 newlines.
    text += '\n';
  }
  return text;
}
