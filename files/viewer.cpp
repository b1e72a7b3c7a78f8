#include "files/viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/colours.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "ui/video.h"
#include "ui/window.h"

char ViewLineText[6] = "1";
char ViewSearchText[21] = "";

namespace {

constexpr int NameWidth = 13;
constexpr int NumberColumn = 7;
constexpr int FileLabelColumn = 13;
constexpr int NameColumn = 18;
constexpr uint8_t ArrowUp = 0x18;
constexpr uint8_t ArrowDown = 0x19;
// A search reads the file in blocks of this size and looks at single lines only in a block that
// holds the string somewhere.
constexpr size_t SearchBlockSize = 1 << 20;
// End reads this much of the end of the file to show the last page at once.
constexpr size_t TailBlockSize = 64 * 1024;

// The mouse targets of the status line: first and last column, and the key a left click there is.
struct StatusTarget {
  int first;
  int last;
  uint8_t ascii;
  uint8_t scan;
};
constexpr StatusTarget StatusTargets[] = {
    {32, 35, 0, ScanHome}, {37, 39, 0, ScanEnd}, {41, 44, 0, ScanPgUp},
    {46, 49, 0, ScanPgDn}, {51, 51, 0, ScanUp},  {53, 53, 0, ScanDown},
    {55, 63, 0, ScanF3},   {65, 71, 0, ScanF1},  {73, 75, KeyEsc, 0},
};

const char* const SearchItems[] = {"Search String", "Search Next", "Search Back", "Back"};
enum SearchItem { SearchString, SearchNext, SearchBack, SearchReturn };

struct Viewer {
  std::FILE* file = nullptr;
  LineIndex index;
  long top = 0;
  int rows = 24;
  char name[NameWidth + 1] = "";
  int search_item = 0;
  TextWindow* text_window = nullptr;
  TextWindow* status_window = nullptr;
  // The last page as End shows it before the index has reached the end: the screen lines of the
  // file's last block, from its first line start on. The line number is not known then.
  bool at_tail = false;
  LineIndex tail;
};

// The name after its last directory separator, cut to the status line's field.
void BaseName(const char* path, char* name) {
  const char* base = path;
  for (const char* at = path; *at != '\0'; ++at)
    if (*at == '/' || *at == '\\') base = at + 1;
  std::snprintf(name, NameWidth + 1, "%s", base);
}

// Indexes so far that entry k is known, or the file has ended.
void Need(Viewer* v, long k) {
  if (k < 0) return;
  LineIndexExtend(&v->index, v->file, static_cast<size_t>(k), false);
}

// Indexes the whole file, and what it has grown by since.
void NeedAll(Viewer* v) {
  TextWindow* box = nullptr;
  if (!v->index.complete) {
    box = WinOpen(VidRows() / 2, 32, 1, 16, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
    WinPuts(box, "Reading File...");
    VideoFlush();
  }
  LineIndexExtend(&v->index, v->file, SIZE_MAX, true);
  if (box != nullptr) WinClose(box);
}

long EndEntry(const Viewer& v) {
  return static_cast<long>(LineIndexCount(v.index));
}

// While the page would reach past the end entry, one line back.
void PullBack(Viewer* v) {
  if (v->top <= 0) return;
  Need(v, v->top + v->rows);
  if (!v->index.complete) return;  // the page is full
  long last_top = EndEntry(*v) - v->rows;
  if (v->top > last_top) v->top = std::max(0L, last_top);
}

void PutCells(int row, int col, const char* text, int count, uint8_t attr) {
  VideoBuffer& page = VideoPage();
  for (int i = 0; i < count && col + i < VideoColumns; ++i)
    page.cells[row][col + i] = VideoCell{static_cast<uint8_t>(text[i]), attr};
}

void DrawNumber(const Viewer& v) {
  char number[24];
  int len = v.at_tail ? std::snprintf(number, sizeof number, "----")
                      : std::snprintf(number, sizeof number, "%-4.4ld", v.top + 1);
  char field[48];
  // Up to six digits the label stays; a longer number takes its place.
  if (len <= FileLabelColumn - NumberColumn - 1)
    std::snprintf(field, sizeof field, "%-6sFile:", number);
  else
    std::snprintf(field, sizeof field, "%-11.11s", number);
  PutCells(0, NumberColumn, field, NameColumn - NumberColumn, Colour(SlotBrowseStatus));
}

void DrawStatus(const Viewer& v) {
  char line[2 * VideoColumns];
  std::snprintf(line, sizeof line,
                "Line #:%-4.4ld  File:%-13.13s Home End PgUp PgDn %c %c F3:Search F1:Jump ESC",
                v.top + 1, v.name, ArrowUp, ArrowDown);
  int len = std::min(static_cast<int>(std::strlen(line)), VideoColumns);
  std::memset(line + len, ' ', static_cast<size_t>(VideoColumns - len));
  PutCells(0, 0, line, VideoColumns, Colour(SlotBrowseStatus));
  DrawNumber(v);
}

void DrawPage(Viewer* v) {
  MouseHide();
  DrawNumber(*v);
  if (!v->at_tail) Need(v, v->top + v->rows);
  const LineIndex& index = v->at_tail ? v->tail : v->index;
  long first = v->at_tail ? static_cast<long>(LineIndexCount(v->tail)) - v->rows : v->top;
  uint8_t attr = Colour(SlotBrowseText);
  char text[ScreenLineChars + 1];
  bool ended = false;
  for (int row = 0; row < v->rows; ++row) {
    int len = ended ? -1 : ViewReadLine(v->file, index, static_cast<size_t>(first + row), text);
    if (len < 0) {
      ended = true;
      len = 0;
    }
    PutCells(row + 1, 0, text, len, attr);
    char spaces[VideoColumns];
    std::memset(spaces, ' ', sizeof spaces);
    PutCells(row + 1, len, spaces, VideoColumns - len, attr);
  }
  MouseShow();
}

// The last page from the end of the file alone (see Viewer::tail). False when the file is small,
// or its last block holds no line start, too few lines for a page, or a Ctrl-Z: then the index
// has to get there.
bool TailPage(Viewer* v) {
  if (fseeko(v->file, 0, SEEK_END) != 0) return false;
  off_t size = ftello(v->file);
  if (size <= static_cast<off_t>(TailBlockSize)) return false;
  uint64_t from = static_cast<uint64_t>(size) - TailBlockSize;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[TailBlockSize]);
  if (!block || fseeko(v->file, static_cast<off_t>(from), SEEK_SET) != 0) return false;
  size_t got = std::fread(block.get(), 1, TailBlockSize, v->file);
  const void* lf = std::memchr(block.get(), '\n', got);
  if (lf == nullptr) return false;
  size_t skip = static_cast<size_t>(static_cast<const uint8_t*>(lf) - block.get()) + 1;
  LineIndex tail;
  tail.line_start = tail.scanned = from + skip;
  if (!LineIndexFeed(&tail, block.get() + skip, got - skip, true)) return false;
  if (tail.ended_by_eof || LineIndexCount(tail) < static_cast<size_t>(v->rows)) return false;
  v->tail = std::move(tail);
  v->at_tail = true;
  return true;
}

// Leaves the last page shown from the end of the file for the same page of the index.
void LeaveTail(Viewer* v) {
  if (!v->at_tail) return;
  NeedAll(v);
  v->at_tail = false;
  v->tail = LineIndex{};
  v->top = std::max(0L, EndEntry(*v) - v->rows);
}

// The number at the start of text: an optional sign and the digits after it.
long LeadingNumber(const char* text) {
  const char* at = text;
  while (*at == ' ') ++at;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  long n = 0;
  for (; *at >= '0' && *at <= '9'; ++at) n = n * 10 + (*at - '0');
  return negative ? -n : n;
}

void Jump(Viewer* v) {
  if (PromptText(ViewLineText, 5) == 0) return;  // Esc: no jump
  long n = LeadingNumber(ViewLineText);
  v->top = n >= 1 ? n - 1 : 0;
  PullBack(v);
}

// True when the screen line's bytes (without its line end) hold needle.
bool LineHolds(const uint8_t* line, size_t len, const char* needle, size_t needle_len) {
  if (len > 0 && line[len - 1] == '\n') {
    --len;
    if (len > 0 && line[len - 1] == '\r') --len;
  }
  if (needle_len > len) return false;
  return memmem(line, len, needle, needle_len) != nullptr;
}

// Searches the screen lines from first towards last (inclusive; last may lie before first) and
// returns the first that holds the search string, or -1.
long SearchLines(Viewer* v, long first, long last) {
  size_t needle_len = std::strlen(ViewSearchText);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[SearchBlockSize]);
  if (!block) return -1;
  int step = first <= last ? 1 : -1;
  long k = first;
  while (step > 0 ? k <= last : k >= last) {
    // The lines of one block: from k on (forward) or up to k (backward).
    long lo = k, hi = k;
    uint64_t lo_offset = static_cast<uint64_t>(LineIndexEntry(v->index, static_cast<size_t>(k)));
    uint64_t hi_end = lo_offset + v->index.lengths[static_cast<size_t>(k)];
    if (step > 0) {
      while (hi + 1 <= last &&
             hi_end + v->index.lengths[static_cast<size_t>(hi + 1)] - lo_offset <= SearchBlockSize)
        hi_end += v->index.lengths[static_cast<size_t>(++hi)];
    } else {
      while (lo - 1 >= last &&
             hi_end - (lo_offset - v->index.lengths[static_cast<size_t>(lo - 1)]) <=
                 SearchBlockSize)
        lo_offset -= v->index.lengths[static_cast<size_t>(--lo)];
    }
    size_t span = static_cast<size_t>(hi_end - lo_offset);
    size_t got = 0;
    if (fseeko(v->file, static_cast<off_t>(lo_offset), SEEK_SET) == 0)
      got = std::fread(block.get(), 1, span, v->file);
    if (got == span && memmem(block.get(), span, ViewSearchText, needle_len) != nullptr) {
      // Somewhere in this block: which line, if any, holds it whole.
      long count = hi - lo + 1;
      for (long j = 0; j < count; ++j) {
        long line = step > 0 ? lo + j : hi - j;
        size_t at = 0;
        for (long m = lo; m < line; ++m) at += v->index.lengths[static_cast<size_t>(m)];
        if (LineHolds(block.get() + at, v->index.lengths[static_cast<size_t>(line)], ViewSearchText,
                      needle_len))
          return line;
      }
    }
    k = step > 0 ? hi + 1 : lo - 1;
  }
  return -1;
}

void Search(Viewer* v, bool forward) {
  if (ViewSearchText[0] == '\0') return;
  long first = forward ? std::max(v->top + 1, 1L) : v->top - 1;
  if (!forward && first <= 0) return;  // nothing above the second line to search
  TextWindow* box =
      WinOpen(VidRows() / 2, 30, 1, 20, 1, Colour(SlotStatusBorder), Colour(SlotStatusText));
  WinPuts(box, "     Searching");
  VideoFlush();
  long found = -1;
  if (forward) {
    NeedAll(v);
    long last = EndEntry(*v) - 1;
    if (first <= last) found = SearchLines(v, first, last);
  } else {
    found = SearchLines(v, first, 0);
  }
  WinClose(box);
  if (found < 0) {
    MsgBox(Colour(SlotErrorText), Colour(SlotErrorBorder), VidRows() / 2, 36, 2, 22,
           "No Match Found !", nullptr);
    return;
  }
  v->top = found;
  PullBack(v);
}

void SearchMenu(Viewer* v) {
  v->search_item = MenuSelect({.top = 2,
                               .left = 55,
                               .count = 4,
                               .width = 13,
                               .items = SearchItems,
                               .text_attr = Colour(SlotPromptText),
                               .border_attr = Colour(SlotPromptBorder),
                               .bordered = true,
                               .initial = v->search_item});
  switch (v->search_item) {
    case SearchString:
      PromptText(ViewSearchText, 20);
      break;
    case SearchNext:
      Search(v, true);
      break;
    case SearchBack:
      Search(v, false);
      break;
    default:
      break;
  }
}

// One key of the viewer; false for Esc.
bool ViewKey(Viewer* v, uint8_t ascii, uint8_t scan) {
  if (ascii == KeyEsc) return false;
  if (ascii != 0) return true;
  if (scan != ScanEnd) LeaveTail(v);
  switch (scan) {
    case ScanHome:
      v->top = 0;
      break;
    case ScanEnd:
      if (v->at_tail || (!v->index.complete && TailPage(v))) break;
      NeedAll(v);
      v->top = EndEntry(*v) - v->rows;
      break;
    case ScanUp:
      v->top -= 1;
      break;
    case ScanPgUp:
      v->top -= v->rows;
      break;
    case ScanDown:
      v->top += 1;
      if (v->index.complete) LineIndexExtend(&v->index, v->file, SIZE_MAX, true);
      PullBack(v);
      break;
    case ScanPgDn:
      v->top += v->rows;
      if (v->index.complete) LineIndexExtend(&v->index, v->file, SIZE_MAX, true);
      PullBack(v);
      break;
    case ScanF1:
      Jump(v);
      break;
    case ScanF3:
      SearchMenu(v);
      break;
    default:
      return true;
  }
  if (v->top < 0) v->top = 0;
  DrawPage(v);
  return true;
}

void RunViewer(Viewer* v) {
  uint8_t text_attr = Colour(SlotBrowseText);
  uint8_t status_attr = Colour(SlotBrowseStatus);
  v->text_window = WinOpen(1, 0, v->rows, VideoColumns, 0, text_attr, text_attr);
  v->status_window = WinOpen(0, 0, 1, VideoColumns, 0, status_attr, status_attr);
  MouseHide();
  DrawStatus(*v);
  MouseShow();
  DrawPage(v);
  for (;;) {
    InputTurn turn = InputReadKey();
    uint8_t scan = turn.scan;
    uint8_t ascii = turn.ascii;
    if (ascii == 0 && scan == 0) {
      InputReadMouse(nullptr, &turn);
      if ((turn.pressed & MouseButtonLeft) != 0 && turn.row == 0) {
        for (const StatusTarget& target : StatusTargets) {
          if (turn.col >= target.first && turn.col <= target.last) {
            ascii = target.ascii;
            scan = target.scan;
          }
        }
      }
    }
    if (ascii == 0 && scan == 0) {
      if (v->index.complete) {
        PcIdle(InputIdleMs);
        continue;
      }
      // Nothing to do for the operator: the index goes on by a block, so End and the searches
      // find it ready. Once it is, the last page shown from the end gets its line number.
      LineIndexExtend(&v->index, v->file, LineIndexCount(v->index) + 1, false);
      if (v->index.complete && v->at_tail) {
        LeaveTail(v);
        DrawPage(v);
      }
      continue;
    }
    if (!ViewKey(v, ascii, scan)) break;
  }
  WinClose(v->status_window);
  WinClose(v->text_window);
}

bool IsRegularFile(const char* name) {
  return PcRegularFileSize(name) >= 0;
}

}  // namespace

int ViewReadLine(std::FILE* file, const LineIndex& index, size_t k, char* text) {
  text[0] = '\0';
  if (k >= LineIndexCount(index)) return -1;
  int64_t offset = LineIndexEntry(index, k);
  size_t len = index.lengths[k];
  uint8_t bytes[ScreenLineChars + 2];
  if (len > sizeof bytes) len = sizeof bytes;
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
  size_t got = std::fread(bytes, 1, len, file);
  if (got == 0) return -1;  // the file has shrunk since
  size_t shown = 0;
  while (shown < got && shown < static_cast<size_t>(ScreenLineChars) && bytes[shown] != '\r' &&
         bytes[shown] != '\n')
    ++shown;
  std::memcpy(text, bytes, shown);
  text[shown] = '\0';
  return static_cast<int>(shown);
}

int ViewFile(const char* name) {
  if (name == nullptr || name[0] == '\0' || !IsRegularFile(name)) return ViewCannotOpen;
  std::FILE* file = PcOpenFile(name, "rb");
  if (file == nullptr) return ViewCannotOpen;
  // Every read goes to the file itself: a file that changes while it is shown is read as it is
  // now, and the index and the search read in blocks of their own.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::unique_ptr<Viewer> v(new (std::nothrow) Viewer);
  if (!v) {
    std::fclose(file);
    return ViewNoMemory;
  }
  v->file = file;
  v->rows = VidRows() - 1;
  BaseName(name, v->name);
  if (!LineIndexExtend(&v->index, file, static_cast<size_t>(v->rows), false) &&
      LineIndexCount(v->index) == 0 && !v->index.complete) {
    std::fclose(file);
    return ViewNoMemory;
  }
  RunViewer(v.get());
  v.reset();
  std::fclose(file);
  return ViewShown;
}

void ViewerReset() {
  std::snprintf(ViewLineText, sizeof ViewLineText, "1");
  ViewSearchText[0] = '\0';
}
