#pragma once
// The bytes that paint the page on a terminal, built from its description: the capability
// strings (as terminfo names them, padding removed, parameters still to fill in) and a few facts
// about it. A Painter keeps what the terminal shows now (where its cursor is, the look it draws
// in, its scroll region) so that each paint moves the cursor by the shortest way the terminal
// has, changes the look only where it changes, and sets a scroll region only when it differs.
// Rows and columns of the terminal count from 0 at the top left. Nothing here writes: the bytes
// gather in the Painter's out, and the backend sends them.

#include <cstddef>
#include <string>

#include "pc/render.h"

// The terminal's description. A string is nullptr where the terminal lacks it.
struct PaintCaps {
  const char* cup = nullptr;  // cursor to row, column
  const char* hpa = nullptr;  // cursor to a column of its row
  const char* vpa = nullptr;  // cursor to a row, in its column
  const char* cr = nullptr;   // cursor to the start of its row
  const char* cuf = nullptr;  // cursor right, left, up, down n cells (never scrolling)
  const char* cub = nullptr;
  const char* cuu = nullptr;
  const char* cud = nullptr;
  const char* cuf1 = nullptr;  // one cell right, left, up, down (cud1 scrolls at a region's foot)
  const char* cub1 = nullptr;
  const char* cuu1 = nullptr;
  const char* cud1 = nullptr;
  const char* csr = nullptr;    // scroll region
  const char* ind = nullptr;    // index: scrolls the region up at its foot
  const char* indn = nullptr;   // index n lines
  const char* el = nullptr;     // clear to the end of the line
  const char* clear = nullptr;  // clear the screen, cursor home
  const char* civis = nullptr;  // cursor invisible
  const char* cnorm = nullptr;  // cursor normal
  const char* cvvis = nullptr;  // cursor very visible (a block where there is no Ss)
  const char* ss = nullptr;     // cursor shape (DECSCUSR), Ss
  const char* se = nullptr;     // cursor shape back to the terminal's own, Se
  const char* sgr0 = nullptr;   // attributes off
  const char* bold = nullptr;
  const char* blink = nullptr;
  const char* rev = nullptr;
  const char* smul = nullptr;   // underline
  const char* setaf = nullptr;  // foreground, background colour n (ANSI order)
  const char* setab = nullptr;
  bool bce = false;            // erasing fills with the current background
  bool last_cell_safe = true;  // writing the bottom right cell does not scroll the screen
  // An index leaves the cursor in its column (it is a line feed the tty does not turn into a
  // return and a line feed, or a sequence of its own).
  bool index_keeps_column = false;
};

struct Painter {
  PaintCaps caps;
  RenderColours colours{0, 0, true};
  std::string sgr[256];  // the look of each attribute, from a plain start
  std::string out;       // the bytes not yet sent
  int out_attr = -1;     // the attribute the terminal draws in now; -1 unknown
  int out_row = -1;      // where the terminal's cursor is; -1 unknown
  int out_col = -1;
  // The scroll region the terminal has now, or -1 when not known. A region set for a scroll
  // stays set while the page is painted (the cursor is placed absolutely and never wraps at its
  // foot), so that text scrolling in one window does not set it and put it back at every paint.
  int region_top = -1;
  int region_bottom = -1;
  bool cursor_known = false;  // false until a paint has set the page's shape
  RenderCursorStyle cursor_shown = RenderCursorUnderline;
  bool shape_used = false;  // a cursor shape (ss) was sent
  RenderCursorStyle shape_sent = RenderCursorUnderline;
};

// Takes caps and colours and works out the look of every attribute. What the terminal shows is
// then not known.
void PaintSetUp(Painter* painter, const PaintCaps& caps, RenderColours colours);
// The look of attr from a plain start: attributes off, then the effects and colours it needs.
std::string PaintSgrOf(const PaintCaps& caps, RenderColours colours, uint8_t attr);
// Forgets what the terminal shows: its cursor, its look and its scroll region (after others
// wrote to it).
void PaintForget(Painter* painter);
// Puts the scroll region back to the whole screen, unless it is known to be that.
void PaintRegionToFull(Painter* painter, int screen_rows);
// Puts the cursor's shape back where a paint changed it, and shows the cursor.
void PaintCursorBack(Painter* painter);

// True when the terminal can scroll a band of rows (a scroll region and index).
bool PaintCanScroll(const PaintCaps& caps);
// The blank a scroll would leave now in the rows it vacates: the look the terminal draws in.
VideoCell PaintVacatedCell(const Painter& painter, int screen_cols);

// Paints next, which sits at the top left of a terminal of screen_rows by screen_cols: with clear
// set the whole terminal is blanked first, then the band of scroll moves up, its vacated rows
// becoming blanks like vacated (where the terminal erases in the background), then the cells of
// changes are painted and the cursor placed and shown as cursor says.
void PaintPage(Painter* painter, const VideoBuffer& next, const RenderScroll& scroll,
               VideoCell vacated, const RenderChange* changes, size_t count,
               RenderCursorStyle cursor, bool clear, int screen_rows, int screen_cols);
