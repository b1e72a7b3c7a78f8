#include "pc/paint.h"

#include <iterator>

#include "pc/cp437.h"
#include "pc/tparm.h"

// A gap of this many unchanged cells on a row is written again rather than moved over.
static constexpr int GapCells = 4;

static void MoveTo(Painter* p, int row, int col, int screen_rows);

static void AddCap(Painter* p, const char* cap) {
  if (cap != nullptr) p->out += cap;
}

void PaintSetUp(Painter* painter, const PaintCaps& caps, RenderColours colours) {
  painter->caps = caps;
  painter->colours = colours;
  for (int attr = 0; attr < 256; attr++) {
    painter->sgr[attr] = PaintSgrOf(caps, colours, static_cast<uint8_t>(attr));
  }
  PaintForget(painter);
}

std::string PaintSgrOf(const PaintCaps& caps, RenderColours colours, uint8_t attr) {
  std::string sgr;
  auto add = [&sgr](const char* cap) {
    if (cap != nullptr) sgr += cap;
  };
  RenderStyle style = RenderStyleOf(attr, colours);
  add(caps.sgr0);
  if (style.bold) add(caps.bold);
  if (style.blink) add(caps.blink);
  if (style.reverse) add(caps.rev);
  if (style.underline) add(caps.smul);
  if (!colours.monochrome) {
    if (caps.setaf != nullptr) sgr += TermExpand(caps.setaf, style.fg);
    if (caps.setab != nullptr) sgr += TermExpand(caps.setab, style.bg);
  }
  return sgr;
}

void PaintForget(Painter* painter) {
  painter->out_attr = painter->out_row = painter->out_col = -1;
  painter->region_top = painter->region_bottom = -1;
}

void PaintRegionToFull(Painter* p, int screen_rows) {
  if (p->caps.csr == nullptr || (p->region_top == 0 && p->region_bottom == screen_rows - 1)) {
    return;
  }
  p->out += TermExpand(p->caps.csr, 0, screen_rows - 1);
  p->region_top = 0;
  p->region_bottom = screen_rows - 1;
  p->out_row = p->out_col = -1;
}

void PaintCursorBack(Painter* p) {
  if (p->shape_used) {
    if (p->caps.se != nullptr) {
      p->out += p->caps.se;
    } else if (p->caps.ss != nullptr) {
      p->out += TermExpand(p->caps.ss, 0);
    }
    p->shape_used = false;
  }
  AddCap(p, p->caps.cnorm);
}

static void ShowCursor(Painter* p, RenderCursorStyle style) {
  if (p->cursor_known && style == p->cursor_shown) return;
  p->cursor_known = true;
  p->cursor_shown = style;
  if (style == RenderCursorHidden) {
    AddCap(p, p->caps.civis);
    return;
  }
  if (p->caps.ss != nullptr) {
    // The shape is sent when it changes; a cursor shown again after a hide keeps the one it had.
    if (!p->shape_used || style != p->shape_sent) {
      p->out +=
          TermExpand(p->caps.ss, style == RenderCursorBlock ? 1 : 3);  // blinking, as on the PC
      p->shape_used = true;
      p->shape_sent = style;
    }
    AddCap(p, p->caps.cnorm);
  } else {
    AddCap(p,
           style == RenderCursorBlock && p->caps.cvvis != nullptr ? p->caps.cvvis : p->caps.cnorm);
  }
}

// True when a line feed from row only moves the cursor down: the row is not the scroll region's
// foot, nor the screen's.
static bool LineFeedMoves(const Painter& p, int row, int screen_rows) {
  return p.region_top >= 0 && row != p.region_bottom && row + 1 < screen_rows;
}

// The shortest of count moves, the first of equals; an empty one is a move the terminal lacks.
// Empty when it has none of them.
static std::string Shortest(const std::string* options, size_t count) {
  const std::string* best = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (!options[i].empty() && (best == nullptr || options[i].size() < best->size())) {
      best = &options[i];
    }
  }
  return best != nullptr ? *best : std::string();
}

// A cursor move with a count, or empty where the terminal lacks it.
static std::string Counted(const char* cap, int n) {
  return cap != nullptr ? TermExpand(cap, n) : std::string();
}

// The moves along the cursor's row from column from (-1: not known) to column to.
static std::string Across(const PaintCaps& caps, int from, int to) {
  std::string options[5];
  if (from == to) return std::string();
  if (from >= 0 && to == from + 1 && caps.cuf1 != nullptr) options[0] = caps.cuf1;
  if (from >= 0 && to == from - 1 && caps.cub1 != nullptr) options[0] = caps.cub1;
  if (from >= 0 && to > from) options[1] = Counted(caps.cuf, to - from);
  if (from >= 0 && to < from) options[1] = Counted(caps.cub, from - to);
  options[2] = Counted(caps.hpa, to);
  if (caps.cr != nullptr) {
    options[3] = caps.cr;
    if (to > 0) {
      std::string right = Counted(caps.cuf, to);
      options[3] = right.empty() ? std::string() : caps.cr + right;
    }
  }
  return Shortest(options, std::size(options));
}

// The moves up or down the cursor's column from row from to row to (from known); *col_lost is
// set when the move may leave the column unknown.
static std::string Along(const Painter& p, int from, int to, int screen_rows, bool* col_lost) {
  *col_lost = false;
  if (from == to) return std::string();
  const PaintCaps& caps = p.caps;
  std::string options[3];
  // The cursor keys stop at the scroll region's margins when they start inside them.
  bool stepping =
      p.region_top >= 0 && (to < from ? from < p.region_top || to >= p.region_top
                                      : from > p.region_bottom || to <= p.region_bottom);
  if (stepping && to == from - 1 && caps.cuu1 != nullptr) options[0] = caps.cuu1;
  if (stepping)
    options[1] = to < from ? Counted(caps.cuu, from - to) : Counted(caps.cud, to - from);
  options[2] = Counted(caps.vpa, to);
  std::string best = Shortest(options, std::size(options));
  // A line feed one row down, where it does not scroll.
  if (to == from + 1 && caps.cud1 != nullptr && LineFeedMoves(p, from, screen_rows)) {
    std::string feed = caps.cud1;
    if (best.empty() || feed.size() < best.size()) {
      // A line feed keeps the column where the tty sends it as it is (as for the index).
      *col_lost = !(feed == "\n" && caps.index_keeps_column);
      return feed;
    }
  }
  return best;
}

// The cursor to row, col by the shortest of the moves the terminal has from where it is.
static void MoveTo(Painter* p, int row, int col, int screen_rows) {
  if (row == p->out_row && col == p->out_col) return;
  std::string best;
  if (p->caps.cup != nullptr) best = TermExpand(p->caps.cup, row, col);
  if (p->out_row >= 0) {
    bool col_lost = false;
    std::string path =
        row == p->out_row ? std::string() : Along(*p, p->out_row, row, screen_rows, &col_lost);
    if (row == p->out_row || !path.empty()) {
      int from = col_lost ? -1 : p->out_col;
      std::string across = Across(p->caps, from, col);
      if (col == from || !across.empty()) {
        path += across;
        if (best.empty() || path.size() < best.size()) best = path;
      }
    }
  }
  p->out += best;
  p->out_row = row;
  p->out_col = col;
}

static void UseAttr(Painter* p, uint8_t attr) {
  if (p->out_attr == attr) return;
  p->out += p->sgr[attr];
  p->out_attr = attr;
}

static void PutCell(Painter* p, const VideoCell& cell) {
  UseAttr(p, cell.attr);
  RenderStyle style = RenderStyleOf(cell.attr, p->colours);
  Cp437AppendUtf8(&p->out, style.invisible ? ' ' : cell.ch);
}

// True when blanks of attr from col to the end of the row may be sent as a clear to the end of
// the line: the terminal erases in the current background, and attr shows nothing on a blank
// but its background.
static bool ClearsAsBlank(const Painter& p, uint8_t attr, int screen_cols) {
  if (p.caps.el == nullptr || !p.caps.bce) return false;
  RenderStyle style = RenderStyleOf(attr, p.colours);
  if (style.reverse || style.underline) return false;
  // A wider terminal clears beyond the page too, which is blank on black there.
  return screen_cols == VideoColumns || style.bg == 0;
}

bool PaintCanScroll(const PaintCaps& caps) {
  return caps.csr != nullptr && caps.ind != nullptr && caps.cup != nullptr;
}

VideoCell PaintVacatedCell(const Painter& p, int screen_cols) {
  // The look the terminal draws in now, when its blanks are what it scrolls in: no change of
  // look is then needed around the scroll.
  if (p.out_attr >= 0 && ClearsAsBlank(p, static_cast<uint8_t>(p.out_attr), screen_cols)) {
    return VideoCell{' ', static_cast<uint8_t>(p.out_attr)};
  }
  return VideoCell{' ', 0x07};
}

// Scrolls the band up with the terminal's scroll region and index, drawing in the look of
// vacated, so that the rows it vacates are its blanks where the terminal erases in the background
// colour. The region stays set for the next scroll of the same band, on terminals where writing
// the last cell of a row does not wrap at once.
static void SendScroll(Painter* p, const RenderScroll& scroll, const VideoCell& vacated,
                       int screen_rows) {
  UseAttr(p, vacated.attr);
  if (p->region_top != scroll.top || p->region_bottom != scroll.bottom) {
    p->out += TermExpand(p->caps.csr, scroll.top, scroll.bottom);
    p->region_top = scroll.top;
    p->region_bottom = scroll.bottom;
    p->out_row = p->out_col = -1;  // setting the region homes the cursor on most terminals
  }
  // The index scrolls when the cursor is on the region's foot, in whatever column.
  if (p->out_row != scroll.bottom) MoveTo(p, scroll.bottom, 0, screen_rows);
  std::string forward;
  for (int line = 0; line < scroll.distance; line++) forward += p->caps.ind;
  if (p->caps.indn != nullptr && scroll.distance > 1) {
    std::string counted = TermExpand(p->caps.indn, scroll.distance);
    if (counted.size() < forward.size()) forward = counted;
  }
  p->out += forward;
  if (!p->caps.index_keeps_column) p->out_col = -1;
  if (!p->caps.last_cell_safe) PaintRegionToFull(p, screen_rows);
}

// Paints the changes begin .. end, all of one row of next, on the terminal's row offset rows
// lower (where that row stands before a scroll moves it up). A run of them goes out as one stretch
// of text; a gap of a few unchanged cells is cheaper written again than jumped over.
static void PaintRowChanges(Painter* p, const VideoBuffer& next, const RenderChange* changes,
                            size_t begin, size_t end, int offset, int screen_rows,
                            int screen_cols) {
  if (begin >= end) return;
  int page_row = changes[begin].row;
  int row = page_row + offset;
  size_t last = end - 1;
  // Blanks of one attribute at the row's end, from tail on, may go as one clear.
  size_t tail = end;
  if (changes[last].col == VideoColumns - 1) {
    const VideoCell& blank = changes[last].cell;
    if (blank.ch == ' ' && ClearsAsBlank(*p, blank.attr, screen_cols)) {
      tail = last;
      while (tail > begin && changes[tail - 1].cell == blank &&
             changes[tail - 1].col == changes[tail].col - 1) {
        tail--;
      }
      if (end - tail < 4) tail = end;  // too short to be worth it
    }
  }
  for (size_t at = begin; at < tail; at++) {
    int col = changes[at].col;
    if (p->out_row == row && p->out_col < col && col - p->out_col <= GapCells && p->out_col >= 0) {
      // Rewrite the unchanged cells in between rather than move the cursor over them: next
      // holds what the terminal shows there.
      for (int fill = p->out_col; fill < col; fill++) PutCell(p, next.cells[page_row][fill]);
    } else {
      MoveTo(p, row, col, screen_rows);
    }
    if (row == screen_rows - 1 && col == screen_cols - 1 && !p->caps.last_cell_safe) {
      p->out_row = p->out_col = -1;  // writing there would scroll the whole screen
      continue;
    }
    PutCell(p, changes[at].cell);
    p->out_col = col + 1;
    if (p->out_col >= screen_cols) p->out_row = p->out_col = -1;  // the terminal waits to wrap
  }
  if (tail < end) {
    MoveTo(p, row, changes[tail].col, screen_rows);
    UseAttr(p, changes[tail].cell.attr);
    p->out += p->caps.el;
  }
}

void PaintPage(Painter* p, const VideoBuffer& next, const RenderScroll& scroll, VideoCell vacated,
               const RenderChange* changes, size_t count, RenderCursorStyle cursor, bool clear,
               int screen_rows, int screen_cols) {
  if (clear) {
    // A resize may have put the region back meanwhile, or not: it is set to be known.
    p->region_top = p->region_bottom = -1;
    PaintRegionToFull(p, screen_rows);
    UseAttr(p, 0x07);
    AddCap(p, p->caps.clear);
    p->out_row = p->out_col = -1;
  }
  // The changes of the row the band's foot moves to, when the cursor is on the foot already: they
  // are written there before the scroll (the text goes on where it stands, as a line being
  // received does), the rest after it.
  size_t early = 0;
  size_t early_end = 0;
  bool scrolling = scroll.distance > 0 && PaintCanScroll(p->caps);
  if (scrolling && p->out_row == scroll.bottom && scroll.bottom - scroll.distance >= scroll.top) {
    int moved_foot = scroll.bottom - scroll.distance;
    while (early < count && changes[early].row < moved_foot) early++;
    early_end = early;
    while (early_end < count && changes[early_end].row == moved_foot) early_end++;
    PaintRowChanges(p, next, changes, early, early_end, scroll.distance, screen_rows, screen_cols);
  }
  if (scrolling) SendScroll(p, scroll, vacated, screen_rows);
  // Changes come row by row, left to right.
  for (size_t i = 0; i < count;) {
    if (i == early && early_end > early) {
      i = early_end;
      continue;
    }
    size_t end = i + 1;
    while (end < count && changes[end].row == changes[i].row) end++;
    PaintRowChanges(p, next, changes, i, end, 0, screen_rows, screen_cols);
    i = end;
  }
  ShowCursor(p, cursor);
  if (cursor != RenderCursorHidden) {
    // A cursor a few cells on along the row (after blanks the text left unchanged) is put there
    // by writing those cells again, in the look the terminal has, rather than moved.
    int row = next.cursor_row;
    int col = next.cursor_col;
    bool rewrite = p->out_row == row && p->out_col >= 0 && p->out_col < col &&
                   col - p->out_col <= GapCells && col < screen_cols;
    for (int fill = p->out_col; rewrite && fill < col; fill++) {
      rewrite = next.cells[row][fill].attr == p->out_attr && next.cells[row][fill].ch < 0x80 &&
                next.cells[row][fill].ch >= 0x20 &&
                !RenderStyleOf(next.cells[row][fill].attr, p->colours).invisible;
    }
    if (rewrite) {
      for (int fill = p->out_col; fill < col; fill++) PutCell(p, next.cells[row][fill]);
      p->out_col = col;
    }
    MoveTo(p, row, col, screen_rows);
  }
}
