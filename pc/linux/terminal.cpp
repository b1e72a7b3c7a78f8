// The terminal through ncursesw: taking it over and giving it back, sending the paints that
// pc/paint.cpp builds from the terminal's descriptions, and reading keys, mouse reports and
// resizes. Nothing else in the program includes curses.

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
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pc/keys.h"
#include "pc/padding.h"
#include "pc/paint.h"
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

// The page is painted by pc/paint.cpp, from the terminal's descriptions, into one buffer sent with
// one write per paint; curses takes the terminal over and gives it back, reads the keys, and
// shows the size message. Paints never go through curses' screen. A scroll region a paint left
// set is put back before curses writes and when the terminal is given back.
static Painter Paint;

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
  if (Paint.out.empty()) return;
  WriteAll(Paint.out.data(), Paint.out.size());
  Paint.out.clear();
}

// Sends a control sequence of our own at once.
static void Send(const char* sequence) {
  if (sequence == nullptr) return;
  Paint.out += sequence;
  FlushOut();
}

// The terminal's strings as they are written: without their padding marks (pc/padding.h), kept
// by name for as long as the terminal's description is loaded.
static std::map<std::string, std::string> CapStore;

// A string capability of the loaded description, ready to write (or to fill in, pc/tparm.h), or
// nullptr when the terminal lacks it. Every string this file writes comes from here.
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
  AddEmergency(Paint.caps.se);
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

// The description's strings and flags that the painting uses.
static PaintCaps LoadPaintCaps() {
  PaintCaps caps;
  caps.cup = Capability("cup");
  caps.hpa = Capability("hpa");
  caps.vpa = Capability("vpa");
  caps.cr = Capability("cr");
  caps.cuf = Capability("cuf");
  caps.cub = Capability("cub");
  caps.cuu = Capability("cuu");
  caps.cud = Capability("cud");
  caps.cuf1 = Capability("cuf1");
  caps.cub1 = Capability("cub1");
  caps.cuu1 = Capability("cuu1");
  caps.cud1 = Capability("cud1");
  caps.csr = Capability("csr");
  caps.ind = Capability("ind");
  caps.indn = Capability("indn");
  caps.el = Capability("el");
  caps.clear = Capability("clear");
  caps.civis = Capability("civis");
  caps.cnorm = Capability("cnorm");
  caps.cvvis = Capability("cvvis");
  caps.ss = Capability("Ss");
  caps.se = Capability("Se");
  caps.sgr0 = Capability("sgr0");
  caps.bold = Capability("bold");
  caps.blink = Capability("blink");
  caps.rev = Capability("rev");
  caps.smul = Capability("smul");
  caps.setaf = Capability("setaf");
  caps.setab = Capability("setab");
  caps.bce = tigetflag("bce") > 0;
  caps.last_cell_safe = tigetflag("am") <= 0 || tigetflag("xenl") > 0;
  return caps;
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
  if (Paint.region_top < 0) return;  // none set since the terminal was taken over
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  (void)screen_cols;
  PaintRegionToFull(&Paint, screen_rows);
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
    PaintSetUp(&Paint, LoadPaintCaps(), Colours);
    Paint.out.reserve(16384);  // a paint of text; a full repaint in colour may grow it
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
  Paint.cursor_known = false;  // the first paint sets the page's shape
  curs_set(1);
  clearok(curscr, TRUE);
  erase();
  refresh();
  termios modes;
  const char* ind = Paint.caps.ind;
  Paint.caps.index_keeps_column =
      ind != nullptr && (std::strcmp(ind, "\n") != 0 ||
                         (tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                          ((modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0)));
  PrepareEmergency();
  EmergencyArmed = 1;
  AskForRoom();
  PaintForget(&Paint);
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
  PaintCursorBack(&Paint);  // the paints hid it behind curses' back
  FlushOut();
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

size_t TermPaint(const VideoBuffer& next, const RenderScroll& scroll, VideoCell vacated,
                 const RenderChange* changes, size_t count, RenderCursorStyle cursor, bool clear) {
  if (!Active) return 0;
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  PaintPage(&Paint, next, scroll, vacated, changes, count, cursor, clear, screen_rows, screen_cols);
  size_t bytes = Paint.out.size();
  FlushOut();
  return bytes;
}

VideoCell TermVacatedCell() {
  int screen_rows = 0;
  int screen_cols = 0;
  getmaxyx(stdscr, screen_rows, screen_cols);
  (void)screen_rows;
  return PaintVacatedCell(Paint, screen_cols);
}

bool TermCanScroll() {
  return PaintCanScroll(Paint.caps);
}

bool TermErasesToBlank() {
  return Paint.caps.bce;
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
  PaintForget(&Paint);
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
