// The terminal through ncursesw: taking it over and giving it back, painting cells of the page,
// and reading keys, mouse reports and resizes. Nothing else in the program includes curses.

#include "pc/linux/terminal.h"

#include <curses.h>  // last: its macros clash with ordinary names
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "pc/keys.h"
#include "pc/padding.h"
#include "pc/termsize.h"

// How long curses waits after an Esc for the rest of a key's sequence. Alt arrives as an Esc in
// front of the key, well within this on a local terminal or SSH.
static constexpr int EscDelayMs = 25;
// Any-motion mouse tracking, so a menu's highlight can follow the pointer without a click.
static constexpr const char* AnyMotionOn = "\033[?1003h";
static constexpr const char* AnyMotionOff = "\033[?1003l";

static SCREEN* Screen = nullptr;
static bool Active = false;
static bool MousePresent = false;
static bool AnyMotion = false;
static RenderColours Colours{0, 0, true};
static RenderCursorStyle CursorShown = RenderCursorUnderline;
static bool CursorKnown = false;  // false until the first paint has set the page's shape
static const char* CursorShapeCap = nullptr;  // DECSCUSR (Ss) where the terminal has it
static const char* CursorResetCap = nullptr;  // Se
static bool CursorShapeUsed = false;
static RenderCursorStyle ShapeSent = RenderCursorUnderline;  // the last shape sent, once used

// For a crash: the tty modes found at start and the bytes that give the terminal back (mouse
// reporting off, attributes and cursor normal, keypad off, the normal screen), made ready while
// the program runs so that the crash handler only has to write them.
static termios FoundModes;
static bool FoundModesKnown = false;
static char EmergencyBytes[512];
static size_t EmergencyLength = 0;
static volatile std::sig_atomic_t EmergencyArmed = 0;
static constexpr const char* MouseModesOff =
    "\033[?1003l\033[?1002l\033[?1000l\033[?1006l\033[?1015l\033[?1005l";

// The page is painted by this file's own output, built from the terminal's descriptions into one
// buffer and sent with one write per paint; curses takes the terminal over and gives it back,
// reads the keys, and shows the size message. Paints never go through curses' screen.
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
  bool bce = false;             // erasing fills with the current background
  bool last_cell_safe = true;   // writing the bottom right cell does not scroll the screen
  std::string sgr[256];         // the look of each attribute, from a plain start
};
static PaintCaps Caps;
static std::string Out;   // one paint's bytes
static int OutAttr = -1;  // the attribute the terminal draws in now; -1 unknown
static int OutRow = -1;   // where the terminal's cursor is; -1 unknown
static int OutCol = -1;
// The scroll region the terminal has now, or -1 when not known. A region set for a scroll stays
// set while the page is painted (the cursor is placed absolutely and never wraps at its foot), so
// that text scrolling in one window does not set it and put it back at every paint; it is put
// back before curses writes and when the terminal is given back.
static int RegionTop = -1;
static int RegionBottom = -1;
// True when an index leaves the cursor in its column (it is a line feed the tty does not turn
// into a return and a line feed, or a sequence of its own).
static bool IndexKeepsColumn = false;

static void MoveTo(int row, int col, int screen_rows);

// A gap of this many unchanged cells on a row is written again rather than moved over.
static constexpr int GapCells = 4;

// Puts the scroll region back to the whole screen, unless it is known to be that.
static void RegionToFull(int screen_rows) {
  if (Caps.csr == nullptr || (RegionTop == 0 && RegionBottom == screen_rows - 1)) return;
  Out += tiparm(Caps.csr, 0, screen_rows - 1);
  RegionTop = 0;
  RegionBottom = screen_rows - 1;
  OutRow = OutCol = -1;
}

// The page needs this much of the terminal; a terminal that takes it is asked for it at start
// and given its own size back at the end.
static constexpr int NeededRows = 25;
static constexpr int NeededCols = 80;
static bool ResizeAsked = false;
static int FoundRows = 0;
static int FoundCols = 0;

// Mouse reports taken from curses, oldest first, not yet handed out.
static constexpr size_t MouseBurstMax = 64;
static std::deque<MEVENT> PendingMouse;

// curses key codes to named keys, built at start from the terminal's key descriptions.
static std::vector<std::pair<int, uint32_t>> KeyMap;

static void MapKey(int code, TermKeyName name, uint8_t modifiers = 0) {
  if (code > 0) KeyMap.emplace_back(code, TermNamed(name, modifiers));
}

static void BuildKeyMap() {
  KeyMap.clear();
  // kf1-kf12 plain, kf13-kf24 Shift, kf25-kf36 Ctrl, kf37-kf48 Ctrl-Shift, kf49-kf60 Alt.
  static constexpr uint8_t FunctionBanks[] = {0, TermShift, TermCtrl, TermCtrl | TermShift,
                                              TermAlt};
  for (int bank = 0; bank < 5; bank++) {
    for (int n = 0; n < 12; n++) {
      MapKey(KEY_F(bank * 12 + n + 1), TermKeyName(TermF1 + n), FunctionBanks[bank]);
    }
  }
  static constexpr struct {
    int code;
    TermKeyName name;
    uint8_t modifiers;
  } Standard[] = {
      {KEY_HOME, TermHome, 0},
      {KEY_UP, TermUp, 0},
      {KEY_PPAGE, TermPgUp, 0},
      {KEY_LEFT, TermLeft, 0},
      {KEY_RIGHT, TermRight, 0},
      {KEY_END, TermEnd, 0},
      {KEY_DOWN, TermDown, 0},
      {KEY_NPAGE, TermPgDn, 0},
      {KEY_IC, TermIns, 0},
      {KEY_DC, TermDel, 0},
      {KEY_BACKSPACE, TermBackspace, 0},
      {KEY_ENTER, TermEnter, 0},
      {KEY_BTAB, TermBackTab, 0},
      {KEY_A1, TermHome, 0},
      {KEY_A3, TermPgUp, 0},
      {KEY_C1, TermEnd, 0},
      {KEY_C3, TermPgDn, 0},
      {KEY_FIND, TermHome, 0},
      {KEY_SELECT, TermEnd, 0},
      {KEY_SHOME, TermHome, TermShift},
      {KEY_SR, TermUp, TermShift},
      {KEY_SPREVIOUS, TermPgUp, TermShift},
      {KEY_SLEFT, TermLeft, TermShift},
      {KEY_SRIGHT, TermRight, TermShift},
      {KEY_SEND, TermEnd, TermShift},
      {KEY_SF, TermDown, TermShift},
      {KEY_SNEXT, TermPgDn, TermShift},
      {KEY_SIC, TermIns, TermShift},
      {KEY_SDC, TermDel, TermShift},
  };
  for (const auto& key : Standard) MapKey(key.code, key.name, key.modifiers);
  // Modified cursor keys have extended names: kUP5 is Ctrl-Up, kNXT3 Alt-PgDn, and so on, the
  // digit being 1 + (1 Shift, 2 Alt, 4 Ctrl).
  static constexpr struct {
    const char* name;
    TermKeyName key;
  } Extended[] = {
      {"kUP", TermUp},    {"kDN", TermDown}, {"kLFT", TermLeft}, {"kRIT", TermRight},
      {"kHOM", TermHome}, {"kEND", TermEnd}, {"kNXT", TermPgDn}, {"kPRV", TermPgUp},
      {"kIC", TermIns},   {"kDC", TermDel},
  };
  for (const auto& key : Extended) {
    for (int digit = 2; digit <= 8; digit++) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%d", key.name, digit);
      char* sequence = tigetstr(name);
      if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
      int code = key_defined(sequence);
      int bits = digit - 1;
      uint8_t modifiers = static_cast<uint8_t>(
          ((bits & 1) ? TermShift : 0) | ((bits & 2) ? TermAlt : 0) | ((bits & 4) ? TermCtrl : 0));
      MapKey(code, key.key, modifiers);
    }
  }
}

// Writes all of bytes to the terminal, waiting while it is busy.
static void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
    } else if (put < 0 && errno == EAGAIN) {
      pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (put < 0 && errno != EINTR) {
      return;  // the terminal is gone; the input side notices the hang-up
    }
  }
}

// Sends what a paint has put together, in one write.
static void FlushOut() {
  if (Out.empty()) return;
  WriteAll(Out.data(), Out.size());
  Out.clear();
}

// Sends a control sequence of our own at once.
static void Send(const char* sequence) {
  if (sequence == nullptr) return;
  Out += sequence;
  FlushOut();
}

// The terminal's strings as they are written: without their padding marks (pc/padding.h), kept
// by name for as long as the terminal's description is loaded.
static std::map<std::string, std::string> CapStore;

// A string capability of the loaded description, ready to write (or to give tiparm), or nullptr
// when the terminal lacks it. Every string this file writes comes from here.
static const char* Capability(const char* name) {
  auto known = CapStore.find(name);
  if (known != CapStore.end()) return known->second.c_str();
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return CapStore.emplace(name, TermPaddingRemoved(value)).first->second.c_str();
}

// Appends bytes to the crash restore.
static void AddEmergency(const char* bytes) {
  if (bytes == nullptr) return;
  for (const char* at = bytes; *at != '\0'; ++at) {
    if (EmergencyLength + 1 < sizeof EmergencyBytes) EmergencyBytes[EmergencyLength++] = *at;
  }
}

static void PrepareEmergency() {
  EmergencyLength = 0;
  if (MousePresent) AddEmergency(MouseModesOff);
  // The scroll region back to the whole screen (the paints may leave one set), where the
  // terminal takes ANSI sequences.
  const char* csr = Capability("csr");
  if (csr != nullptr && std::strncmp(csr, "\033[", 2) == 0) AddEmergency("\033[r");
  AddEmergency(Capability("sgr0"));
  AddEmergency(CursorResetCap);
  AddEmergency(Capability("cnorm"));
  AddEmergency(Capability("rmkx"));
  AddEmergency(Capability("rmcup"));
}

void TermEmergencyRestore() {
  if (EmergencyArmed == 0) return;
  EmergencyArmed = 0;
  size_t done = 0;
  while (done < EmergencyLength) {
    ssize_t put = write(STDOUT_FILENO, EmergencyBytes + done, EmergencyLength - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  if (FoundModesKnown) tcsetattr(STDIN_FILENO, TCSANOW, &FoundModes);
}

// Whether the terminal type is known and can place the cursor anywhere: a terminal that cannot
// (TERM=dumb, a printing terminal) would show nothing of the page. Nothing is written to it.
static bool TerminalUsable(char* error, size_t error_len) {
  const char* term = std::getenv("TERM");
  int status = 0;
  if (term == nullptr || term[0] == '\0' || setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    std::snprintf(error, error_len, "cannot use the terminal type \"%s\" (TERM)", term ? term : "");
    return false;
  }
  bool addressable = Capability("cup") != nullptr;
  del_curterm(cur_term);
  CapStore.clear();
  if (!addressable) {
    std::snprintf(error, error_len,
                  "the terminal type \"%s\" (TERM) cannot place the cursor; VORLANE needs a "
                  "full-screen terminal such as xterm, linux or tmux-256color",
                  term);
    return false;
  }
  return true;
}

static void AddCap(const char* cap) {
  if (cap != nullptr) Out += cap;
}

// The look of attr from a plain start: attributes off, then the effects and colours it needs.
static std::string SgrOf(uint8_t attr) {
  std::string sgr;
  auto add = [&sgr](const char* cap) {
    if (cap != nullptr) sgr += cap;
  };
  RenderStyle style = RenderStyleOf(attr, Colours);
  add(Capability("sgr0"));
  if (style.bold) add(Capability("bold"));
  if (style.blink) add(Capability("blink"));
  if (style.reverse) add(Capability("rev"));
  if (style.underline) add(Capability("smul"));
  if (!Colours.monochrome) {
    const char* setaf = Capability("setaf");
    const char* setab = Capability("setab");
    if (setaf != nullptr) add(tiparm(setaf, style.fg));
    if (setab != nullptr) add(tiparm(setab, style.bg));
  }
  return sgr;
}

static void LoadPaintCaps() {
  Caps.cup = Capability("cup");
  Caps.hpa = Capability("hpa");
  Caps.vpa = Capability("vpa");
  Caps.cr = Capability("cr");
  Caps.cuf = Capability("cuf");
  Caps.cub = Capability("cub");
  Caps.cuu = Capability("cuu");
  Caps.cud = Capability("cud");
  Caps.cuf1 = Capability("cuf1");
  Caps.cub1 = Capability("cub1");
  Caps.cuu1 = Capability("cuu1");
  Caps.cud1 = Capability("cud1");
  Caps.csr = Capability("csr");
  Caps.ind = Capability("ind");
  Caps.indn = Capability("indn");
  Caps.el = Capability("el");
  Caps.clear = Capability("clear");
  Caps.civis = Capability("civis");
  Caps.cnorm = Capability("cnorm");
  Caps.cvvis = Capability("cvvis");
  Caps.bce = tigetflag("bce") > 0;
  Caps.last_cell_safe = tigetflag("am") <= 0 || tigetflag("xenl") > 0;
  for (int attr = 0; attr < 256; attr++) Caps.sgr[attr] = SgrOf(static_cast<uint8_t>(attr));
}

// Asks a terminal that is too small for the page, and known to take the request, for the size.
static void AskForRoom() {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows >= NeededRows && cols >= NeededCols) return;
  TermEnvironment env;
  env.term = std::getenv("TERM");
  env.tmux = std::getenv("TMUX");
  env.sty = std::getenv("STY");
  env.xterm_version = std::getenv("XTERM_VERSION");
  env.vte_version = std::getenv("VTE_VERSION");
  if (!TermTakesResize(env)) return;
  char request[32];
  TermResizeRequest(std::max(rows, NeededRows), std::max(cols, NeededCols), request,
                    sizeof request);
  Send(request);
  ResizeAsked = true;
  FoundRows = rows;
  FoundCols = cols;
}

static void GiveSizeBack() {
  if (!ResizeAsked) return;
  ResizeAsked = false;
  char request[32];
  TermResizeRequest(FoundRows, FoundCols, request, sizeof request);
  Send(request);
}

static void StartColours() {
  const char* no_color = std::getenv("NO_COLOR");
  if (!has_colors() || (no_color != nullptr && no_color[0] != '\0') || start_color() == ERR) {
    Colours = RenderColours{0, 0, true};
    return;
  }
  Colours = RenderColours{COLORS, COLOR_PAIRS, false};
  for (int attr = 0; attr < 0x80; attr++) {
    RenderStyle style = RenderStyleOf(static_cast<uint8_t>(attr), Colours);
    if (style.pair > 0) init_pair(static_cast<short>(style.pair), style.fg, style.bg);
  }
}

static void StartMouse() {
  mouseinterval(0);  // presses and releases as they come, no click detection delay
  // Presses and releases only: with click events in the mask curses folds a press and release
  // that arrive together into one click, and the program would never see the button held.
  mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                   REPORT_MOUSE_POSITION;
  mmask_t got = mousemask(wanted, nullptr);
  MousePresent = got != 0 && has_mouse();
  const char* report = Capability("kmous");
  AnyMotion = MousePresent && report != nullptr && std::strncmp(report, "\033[", 2) == 0;
  if (AnyMotion) Send(AnyMotionOn);
}

// The character set for the terminal: the user's, or C.UTF-8 when theirs is not UTF-8. Only the
// character type is taken from the environment; numbers and times stay in the C locale.
static void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// Before curses writes, and when the terminal is given back: the whole screen is the region.
static void RegionToFullNow() {
  if (RegionTop < 0) return;  // none set since the terminal was taken over
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  (void)screen_cols;
  RegionToFull(screen_rows);
  FlushOut();
}

int TermStart(char* error, size_t error_len) {
  if (Active) return 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::snprintf(error, error_len, "standard input and output must be a terminal");
    return -1;
  }
  if (Screen == nullptr) {
    if (!TerminalUsable(error, error_len)) return -1;
    FoundModesKnown = tcgetattr(STDIN_FILENO, &FoundModes) == 0;
    ChooseLocale();
    Screen = newterm(nullptr, stdout, stdin);
    if (Screen == nullptr) {
      const char* term = std::getenv("TERM");
      std::snprintf(error, error_len, "cannot use the terminal type \"%s\"", term ? term : "");
      return -1;
    }
    set_term(Screen);
    StartColours();
    CursorShapeCap = Capability("Ss");
    CursorResetCap = Capability("Se");
    LoadPaintCaps();
    Out.reserve(16384);  // a paint of text; a full repaint in colour may grow it
  } else {
    reset_prog_mode();
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  if (KeyMap.empty()) BuildKeyMap();  // the key descriptions are known once the keypad is on
  nodelay(stdscr, TRUE);
  set_escdelay(EscDelayMs);
  idlok(stdscr, TRUE);  // let curses scroll the terminal for scrolled text
  StartMouse();
  CursorKnown = false;  // the first paint sets the page's shape
  curs_set(1);
  clearok(curscr, TRUE);
  erase();
  refresh();
  termios modes;
  IndexKeepsColumn =
      Caps.ind != nullptr && (std::strcmp(Caps.ind, "\n") != 0 ||
                              (tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                               ((modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0)));
  PrepareEmergency();
  EmergencyArmed = 1;
  AskForRoom();
  OutAttr = OutRow = OutCol = -1;
  RegionTop = RegionBottom = -1;
  Active = true;
  return 0;
}

void TermStop() {
  if (!Active) return;
  Active = false;
  EmergencyArmed = 0;
  RegionToFullNow();
  GiveSizeBack();
  if (AnyMotion) Send(AnyMotionOff);
  mousemask(0, nullptr);
  if (CursorShapeUsed) {
    if (CursorResetCap != nullptr) {
      Send(CursorResetCap);
    } else if (CursorShapeCap != nullptr) {
      Send(tiparm(CursorShapeCap, 0));
    }
    CursorShapeUsed = false;
  }
  Send(Caps.cnorm);  // the paints hid it behind curses' back
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

bool TermActive() {
  return Active;
}

void TermSize(int* rows, int* cols) {
  if (!Active) {
    *rows = 0;
    *cols = 0;
    return;
  }
  getmaxyx(stdscr, *rows, *cols);
}

RenderColours TermColours() {
  return Colours;
}

bool TermMousePresent() {
  return MousePresent;
}

static void ShowCursor(RenderCursorStyle style) {
  if (CursorKnown && style == CursorShown) return;
  CursorKnown = true;
  CursorShown = style;
  if (style == RenderCursorHidden) {
    AddCap(Caps.civis);
    return;
  }
  if (CursorShapeCap != nullptr) {
    // The shape is sent when it changes; a cursor shown again after a hide keeps the one it had.
    if (!CursorShapeUsed || style != ShapeSent) {
      Out += tiparm(CursorShapeCap, style == RenderCursorBlock ? 1 : 3);  // blinking, as on the PC
      CursorShapeUsed = true;
      ShapeSent = style;
    }
    AddCap(Caps.cnorm);
  } else {
    AddCap(style == RenderCursorBlock && Caps.cvvis != nullptr ? Caps.cvvis : Caps.cnorm);
  }
}

// True when a line feed from row only moves the cursor down: the row is not the scroll region's
// foot, nor the screen's.
static bool LineFeedMoves(int row, int screen_rows) {
  return RegionTop >= 0 && row != RegionBottom && row + 1 < screen_rows;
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
  return cap != nullptr ? std::string(tiparm(cap, n)) : std::string();
}

// The moves along the cursor's row from column from (-1: not known) to column to.
static std::string Across(int from, int to) {
  std::string options[5];
  if (from == to) return std::string();
  if (from >= 0 && to == from + 1 && Caps.cuf1 != nullptr) options[0] = Caps.cuf1;
  if (from >= 0 && to == from - 1 && Caps.cub1 != nullptr) options[0] = Caps.cub1;
  if (from >= 0 && to > from) options[1] = Counted(Caps.cuf, to - from);
  if (from >= 0 && to < from) options[1] = Counted(Caps.cub, from - to);
  options[2] = Counted(Caps.hpa, to);
  if (Caps.cr != nullptr) {
    options[3] = Caps.cr;
    if (to > 0) {
      std::string right = Counted(Caps.cuf, to);
      options[3] = right.empty() ? std::string() : Caps.cr + right;
    }
  }
  return Shortest(options, std::size(options));
}

// The moves up or down the cursor's column from row from to row to (from known); *col_lost is
// set when the move may leave the column unknown.
static std::string Along(int from, int to, int screen_rows, bool* col_lost) {
  *col_lost = false;
  if (from == to) return std::string();
  std::string options[3];
  // The cursor keys stop at the scroll region's margins when they start inside them.
  bool stepping = RegionTop >= 0 && (to < from ? from < RegionTop || to >= RegionTop
                                               : from > RegionBottom || to <= RegionBottom);
  if (stepping && to == from - 1 && Caps.cuu1 != nullptr) options[0] = Caps.cuu1;
  if (stepping)
    options[1] = to < from ? Counted(Caps.cuu, from - to) : Counted(Caps.cud, to - from);
  options[2] = Counted(Caps.vpa, to);
  std::string best = Shortest(options, std::size(options));
  // A line feed one row down, where it does not scroll.
  if (to == from + 1 && Caps.cud1 != nullptr && LineFeedMoves(from, screen_rows)) {
    std::string feed = Caps.cud1;
    if (best.empty() || feed.size() < best.size()) {
      // A line feed keeps the column where the tty sends it as it is (as for the index).
      *col_lost = !(feed == "\n" && IndexKeepsColumn);
      return feed;
    }
  }
  return best;
}

// The cursor to row, col by the shortest of the moves the terminal has from where it is.
static void MoveTo(int row, int col, int screen_rows) {
  if (row == OutRow && col == OutCol) return;
  std::string best;
  if (Caps.cup != nullptr) best = tiparm(Caps.cup, row, col);
  if (OutRow >= 0) {
    bool col_lost = false;
    std::string path = row == OutRow ? std::string() : Along(OutRow, row, screen_rows, &col_lost);
    if (row == OutRow || !path.empty()) {
      int from = col_lost ? -1 : OutCol;
      std::string across = Across(from, col);
      if (col == from || !across.empty()) {
        path += across;
        if (best.empty() || path.size() < best.size()) best = path;
      }
    }
  }
  Out += best;
  OutRow = row;
  OutCol = col;
}

static void UseAttr(uint8_t attr) {
  if (OutAttr == attr) return;
  Out += Caps.sgr[attr];
  OutAttr = attr;
}

static void PutCell(const VideoCell& cell) {
  UseAttr(cell.attr);
  RenderStyle style = RenderStyleOf(cell.attr, Colours);
  Cp437AppendUtf8(&Out, style.invisible ? ' ' : cell.ch);
}

// True when blanks of attr from col to the end of the row may be sent as a clear to the end of
// the line: the terminal erases in the current background, and attr shows nothing on a blank
// but its background.
static bool ClearsAsBlank(uint8_t attr, int screen_cols) {
  if (Caps.el == nullptr || !Caps.bce) return false;
  RenderStyle style = RenderStyleOf(attr, Colours);
  if (style.reverse || style.underline) return false;
  // A wider terminal clears beyond the page too, which is blank on black there.
  return screen_cols == VideoColumns || style.bg == 0;
}

VideoCell TermVacatedCell() {
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  (void)screen_rows;
  // The look the terminal draws in now, when its blanks are what it scrolls in: no change of
  // look is then needed around the scroll.
  if (OutAttr >= 0 && ClearsAsBlank(static_cast<uint8_t>(OutAttr), screen_cols)) {
    return VideoCell{' ', static_cast<uint8_t>(OutAttr)};
  }
  return VideoCell{' ', 0x07};
}

// Scrolls the band up with the terminal's scroll region and index, drawing in the look of
// vacated, so that the rows it vacates are its blanks where the terminal erases in the background
// colour. The region stays set for the next scroll of the same band, on terminals where writing
// the last cell of a row does not wrap at once.
static void SendScroll(const RenderScroll& scroll, const VideoCell& vacated, int screen_rows) {
  UseAttr(vacated.attr);
  if (RegionTop != scroll.top || RegionBottom != scroll.bottom) {
    Out += tiparm(Caps.csr, scroll.top, scroll.bottom);
    RegionTop = scroll.top;
    RegionBottom = scroll.bottom;
    OutRow = OutCol = -1;  // setting the region homes the cursor on most terminals
  }
  // The index scrolls when the cursor is on the region's foot, in whatever column.
  if (OutRow != scroll.bottom) MoveTo(scroll.bottom, 0, screen_rows);
  std::string forward;
  for (int line = 0; line < scroll.distance; line++) forward += Caps.ind;
  if (Caps.indn != nullptr && scroll.distance > 1) {
    std::string counted = tiparm(Caps.indn, scroll.distance);
    if (counted.size() < forward.size()) forward = counted;
  }
  Out += forward;
  if (!IndexKeepsColumn) OutCol = -1;
  if (!Caps.last_cell_safe) RegionToFull(screen_rows);
}

bool TermCanScroll() {
  return Caps.csr != nullptr && Caps.ind != nullptr && Caps.cup != nullptr;
}

bool TermErasesToBlank() {
  return Caps.bce;
}

// Paints the changes begin .. end, all of one row of next, on the terminal's row offset rows
// lower (where that row stands before a scroll moves it up). A run of them goes out as one stretch
// of text; a gap of a few unchanged cells is cheaper written again than jumped over.
static void PaintRowChanges(const VideoBuffer& next, const RenderChange* changes, size_t begin,
                            size_t end, int offset, int screen_rows, int screen_cols) {
  if (begin >= end) return;
  int page_row = changes[begin].row;
  int row = page_row + offset;
  size_t last = end - 1;
  // Blanks of one attribute at the row's end, from tail on, may go as one clear.
  size_t tail = end;
  if (changes[last].col == VideoColumns - 1) {
    const VideoCell& blank = changes[last].cell;
    if (blank.ch == ' ' && ClearsAsBlank(blank.attr, screen_cols)) {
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
    if (OutRow == row && OutCol < col && col - OutCol <= GapCells && OutCol >= 0) {
      // Rewrite the unchanged cells in between rather than move the cursor over them: next
      // holds what the terminal shows there.
      for (int fill = OutCol; fill < col; fill++) PutCell(next.cells[page_row][fill]);
    } else {
      MoveTo(row, col, screen_rows);
    }
    if (row == screen_rows - 1 && col == screen_cols - 1 && !Caps.last_cell_safe) {
      OutRow = OutCol = -1;  // writing there would scroll the whole screen
      continue;
    }
    PutCell(changes[at].cell);
    OutCol = col + 1;
    if (OutCol >= screen_cols) OutRow = OutCol = -1;  // the terminal waits to wrap
  }
  if (tail < end) {
    MoveTo(row, changes[tail].col, screen_rows);
    UseAttr(changes[tail].cell.attr);
    Out += Caps.el;
  }
}

size_t TermPaint(const VideoBuffer& next, const RenderScroll& scroll, VideoCell vacated,
                 const RenderChange* changes, size_t count, RenderCursorStyle cursor, bool clear) {
  if (!Active) return 0;
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  if (clear) {
    // A resize may have put the region back meanwhile, or not: it is set to be known.
    RegionTop = RegionBottom = -1;
    RegionToFull(screen_rows);
    UseAttr(0x07);
    AddCap(Caps.clear);
    OutRow = OutCol = -1;
  }
  // The changes of the row the band's foot moves to, when the cursor is on the foot already: they
  // are written there before the scroll (the text goes on where it stands, as a line being
  // received does), the rest after it.
  size_t early = 0;
  size_t early_end = 0;
  bool scrolling = scroll.distance > 0 && TermCanScroll();
  if (scrolling && OutRow == scroll.bottom && scroll.bottom - scroll.distance >= scroll.top) {
    int moved_foot = scroll.bottom - scroll.distance;
    while (early < count && changes[early].row < moved_foot) early++;
    early_end = early;
    while (early_end < count && changes[early_end].row == moved_foot) early_end++;
    PaintRowChanges(next, changes, early, early_end, scroll.distance, screen_rows, screen_cols);
  }
  if (scrolling) SendScroll(scroll, vacated, screen_rows);
  // Changes come row by row, left to right.
  for (size_t i = 0; i < count;) {
    if (i == early && early_end > early) {
      i = early_end;
      continue;
    }
    size_t end = i + 1;
    while (end < count && changes[end].row == changes[i].row) end++;
    PaintRowChanges(next, changes, i, end, 0, screen_rows, screen_cols);
    i = end;
  }
  ShowCursor(cursor);
  if (cursor != RenderCursorHidden) {
    // A cursor a few cells on along the row (after blanks the text left unchanged) is put there
    // by writing those cells again, in the look the terminal has, rather than moved.
    int row = next.cursor_row;
    int col = next.cursor_col;
    bool rewrite = OutRow == row && OutCol >= 0 && OutCol < col && col - OutCol <= GapCells &&
                   col < screen_cols;
    for (int fill = OutCol; rewrite && fill < col; fill++) {
      rewrite = next.cells[row][fill].attr == OutAttr && next.cells[row][fill].ch < 0x80 &&
                next.cells[row][fill].ch >= 0x20 &&
                !RenderStyleOf(next.cells[row][fill].attr, Colours).invisible;
    }
    if (rewrite) {
      for (int fill = OutCol; fill < col; fill++) PutCell(next.cells[row][fill]);
      OutCol = col;
    }
    MoveTo(row, col, screen_rows);
  }
  size_t bytes = Out.size();
  FlushOut();
  return bytes;
}

void TermShowMessage(const char* message) {
  if (!Active) return;
  RegionToFullNow();
  clearok(curscr, TRUE);  // the paints went past curses: it cannot know what the terminal shows
  erase();
  attrset(A_NORMAL);
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  int row = 0;
  for (const std::string& line : TermWrapLines(message, cols)) {
    if (row >= rows) break;
    mvaddnstr(row++, 0, line.c_str(), cols);
  }
  refresh();
  OutAttr = OutRow = OutCol = -1;
  RegionTop = RegionBottom = -1;
}

void TermBell() {
  if (Active) beep();
}

static TermInput MouseInput(const MEVENT& event) {
  TermInput input;
  input.kind = TermInputMouse;
  input.col = event.x;
  input.row = event.y;
  mmask_t state = event.bstate;
  if (state & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) input.pressed |= 1;
  if (state & (BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) input.released |= 1;
  if (state & (BUTTON3_PRESSED | BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED)) input.pressed |= 2;
  if (state & (BUTTON3_RELEASED | BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED)) input.released |= 2;
  return input;
}

static TermInput TakePendingMouse() {
  TermInput input = MouseInput(PendingMouse.front());
  PendingMouse.pop_front();
  return input;
}

TermInput TermRead() {
  TermInput input;
  if (!Active) return input;
  if (!PendingMouse.empty()) return TakePendingMouse();
  for (;;) {
    wint_t ch = 0;
    int result = get_wch(&ch);
    if (result == ERR) return input;
    if (result != KEY_CODE_YES) {
      input.kind = TermInputUnit;
      input.unit = static_cast<uint32_t>(ch);
      return input;
    }
    int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      input.kind = TermInputResize;
      return input;
    }
    if (code == KEY_MOUSE) {
      // One KEY_MOUSE may stand for several reports that came in together; curses hands them
      // out newest first.
      std::vector<MEVENT> events;
      MEVENT event;
      while (getmouse(&event) == OK && events.size() < MouseBurstMax) events.push_back(event);
      for (auto it = events.rbegin(); it != events.rend(); ++it) PendingMouse.push_back(*it);
      if (!PendingMouse.empty()) return TakePendingMouse();
      continue;
    }
    for (const auto& [key_code, unit] : KeyMap) {
      if (key_code == code) {
        input.kind = TermInputUnit;
        input.unit = unit;
        return input;
      }
    }
    // A key the PC keyboard does not have: dropped, read on.
  }
}

int TermInputFd() {
  return STDIN_FILENO;
}
