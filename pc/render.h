#pragma once
// What the terminal shows of the text page, worked out without touching the terminal: the page
// with the mouse pointer drawn in, a band of rows that moved up since the last paint (for the
// terminal's own scrolling), the cells that changed besides, the cursor's look, and how a PC
// attribute maps onto the terminal's colours. The backend only sends the result.

#include <cstddef>
#include <cstdint>

#include "pc/mousedrv.h"
#include "pc/video.h"

// One cell to paint, at (row, col) of the page.
struct RenderChange {
  uint8_t row = 0;
  uint8_t col = 0;
  VideoCell cell;
};
constexpr size_t RenderMaxChanges = VideoMaxRows * VideoColumns;

// next with the pointer's cell drawn in while the driver shows it.
void RenderCompose(const VideoBuffer& page, const MouseDriver& mouse, VideoBuffer* next);

// The cells of next that differ from shown, row by row, into changes (room for RenderMaxChanges);
// returns how many. With full set, or when the row count differs, every cell of next is a change.
size_t RenderDiff(const VideoBuffer& shown, const VideoBuffer& next, bool full,
                  RenderChange* changes);

// A band of whole rows scrolled up by distance rows: after it, rows top .. bottom - distance show
// what rows top + distance .. bottom showed, and the distance rows at its foot are blank.
// distance 0: no scroll.
struct RenderScroll {
  int top = 0;
  int bottom = 0;
  int distance = 0;
  bool operator==(const RenderScroll&) const = default;
};

// The band of shown that moved up in next and saves the most rows from being painted again, or
// no scroll when none saves a row (or the row counts differ). vacated is what the rows at the
// foot of a scrolled band hold on the terminal afterwards.
RenderScroll RenderFindScroll(const VideoBuffer& shown, const VideoBuffer& next, VideoCell vacated);

// Applies scroll to page as the terminal does: the band moves up, its foot is filled with vacated.
void RenderApplyScroll(VideoBuffer* page, const RenderScroll& scroll, VideoCell vacated);

// One paint: the scroll to send first (with can_scroll, unless full) and the cells of next that
// differ from shown after it, into changes (room for RenderMaxChanges); returns how many.
// vacated is the blank a scroll leaves, or null where the terminal leaves none known: every
// cell of a vacated row is then a change. With full set, or when the row count differs, every
// cell of next is a change and nothing scrolls.
size_t RenderPlan(const VideoBuffer& shown, const VideoBuffer& next, bool full, bool can_scroll,
                  const VideoCell* vacated, RenderScroll* scroll, RenderChange* changes);

// The cells of next that differ from shown once scroll is applied to it (vacated as for
// RenderPlan), into changes; returns how many. For a scroll found on other pages (the page without
// the mouse pointer, whose cell stays put while the text moves).
size_t RenderScrolledDiff(const VideoBuffer& shown, const VideoBuffer& next,
                          const RenderScroll& scroll, const VideoCell* vacated,
                          RenderChange* changes);

// The pace of paints in a flood, where each repaints most of a window: the terminal's output is
// held to RenderPaceBytesPerSecond over time by spacing the paints, while a paint after a quiet
// spell (up to RenderPaceBurstBytes of them) goes out at once. Small paints, as text at the line
// rate makes them, are never held back by it.
constexpr uint32_t RenderPaceBytesPerSecond = 24000;
constexpr uint32_t RenderPaceBurstBytes = 16000;  // a few screens drawn whole
struct RenderPace {
  int64_t credit = RenderPaceBurstBytes;  // bytes that may go out now; below 0, owed
  uint32_t at_ms = 0;                     // when credit was last worked out
  bool started = false;
};
// The milliseconds to wait at now_ms before the next paint may go out; 0: now.
uint32_t RenderPaceWait(const RenderPace& pace, uint32_t now_ms);
// A paint of bytes went out at now_ms.
void RenderPaceSpent(RenderPace* pace, uint32_t now_ms, size_t bytes);

// True when the cursor's position or shape differs.
bool RenderCursorChanged(const VideoBuffer& shown, const VideoBuffer& next);

enum RenderCursorStyle { RenderCursorHidden, RenderCursorUnderline, RenderCursorBlock };
// The look of a BIOS cursor shape: bit 13 (0x2000) hides it; a shape that starts in the lower
// half of the cell (0x0607) is an underline, one that starts at the top (0x0007) a block.
RenderCursorStyle RenderCursorStyleOf(uint16_t shape);

// Colour numbers of the terminal (ANSI order: black, red, green, yellow, blue, magenta, cyan,
// white) for the PC's colours (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr short PcToTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How one attribute is shown: colours, the colour pair that holds them, and the effects.
struct RenderStyle {
  short fg = 7;
  short bg = 0;
  int pair = 0;  // 0 is the terminal's own pair for light grey on black
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;
};

// The terminal's colour support: colours and colour pairs it has, or monochrome.
struct RenderColours {
  int colours = 8;
  int pairs = 64;
  bool monochrome = false;
};

// True when the bright PC foregrounds get colours 8 to 15 of their own; otherwise they are bold.
bool RenderBrightColours(const RenderColours& terminal);

// The style of attr: bits 0-2 the colour, bit 3 bright, bits 4-6 the background, bit 7 blink. On a
// monochrome terminal a background shows as reverse video, bright as bold, blue on black as
// underline (as on the monochrome adapter), black on black as nothing.
RenderStyle RenderStyleOf(uint8_t attr, const RenderColours& terminal);
