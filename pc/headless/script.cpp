// The headless keyboard and mouse: a script of keys, delays, actions and clicks consumed in order,
// and the mouse driver on the state the test sets.

#include "pc/headless/script.h"

#include <deque>
#include <functional>
#include <utility>

#include "pc/headless/headless.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/mouse.h"
#include "pc/mousedrv.h"
#include "pc/video.h"

namespace {

enum EntryKind { EntryKey, EntryDelay, EntryAction, EntryClick };

// One record serves all four kinds: key belongs to EntryKey, delay_ms to EntryDelay, action to
// EntryAction, and buttons, col and row to EntryClick.
struct ScriptEntry {
  EntryKind kind = EntryKey;
  KeyEvent key;
  uint32_t delay_ms = 0;
  std::function<void()> action;
  uint16_t buttons = 0;
  int col = 0;
  int row = 0;
};

}  // namespace

static std::deque<ScriptEntry> Script;
// The head delay started at this time; the head click has shown its press.
static bool HeadStarted = false;
static uint64_t HeadStartMs = 0;
static bool ClickPressShown = false;
static MouseDriver Mouse;

// Entries wait for the program: nothing runs until it next polls or waits.
static void Push(ScriptEntry entry) {
  Script.push_back(std::move(entry));
}

static uint64_t Pops = 0;  // entries taken so far
static uint64_t InputSeen = ~uint64_t{0};

// HeadStarted and ClickPressShown describe the head entry only, so they must be cleared with it,
// or the next delay would count from the old start. Taking an entry also resets the counters that
// detect a stuck program.
static void PopHead() {
  Script.pop_front();
  Pops++;
  HeadStarted = false;
  ClickPressShown = false;
  ScriptNoteProgress();
}

// Works off the entries that need no input call from the program and stops at a key, a click the
// driver can report, or a delay still running. With run_actions false, as on a clock step, it
// stops at an action too. Returns true when at least one entry was taken.
bool ScriptSettle(bool run_actions) {
  bool moved = false;
  while (!Script.empty()) {
    ScriptEntry& head = Script.front();
    if (head.kind == EntryAction) {
      if (!run_actions) break;
      // Moved out and popped before it runs, because the action may itself poll or change the
      // script; left at the head, it would be met again.
      std::function<void()> action = std::move(head.action);
      PopHead();
      moved = true;
      if (action) action();
    } else if (head.kind == EntryDelay) {
      if (!HeadStarted) {
        HeadStarted = true;
        HeadStartMs = ScriptNow();
      }
      // A delay of 30 reached at 500 holds at 529 and ends at 530.
      if (ScriptNow() - HeadStartMs < head.delay_ms) break;
      PopHead();
      moved = true;
    } else if (head.kind == EntryClick && !Mouse.present) {
      PopHead();  // nobody can see a click without a driver
      moved = true;
    } else {
      break;
    }
  }
  return moved;
}

// Makes a delay at the head start over in full from the new time. With the old start kept, a clock
// set back would make the unsigned difference huge and end the delay at once.
void ScriptClockJumped() {
  HeadStarted = false;
}

// Answers true once per new input, so PcIdle returns at once for it the first time and really
// waits afterwards if the program leaves it untaken.
bool ScriptInputArrived() {
  if (Script.empty() || (Script.front().kind != EntryKey && Script.front().kind != EntryClick)) {
    return false;
  }
  // A distinct number for each step of the input: after three pops a fresh head gives 6, and a
  // click whose press was shown gives 7, so the release counts as new input. The initial all-ones
  // value matches no real state.
  uint64_t state = Pops * 2 + (ClickPressShown ? 1 : 0);
  if (state == InputSeen) return false;
  InputSeen = state;
  return true;
}

// Idle time counts towards the stuck limit only when this is true; a running delay is a wait the
// test asked for.
bool ScriptWaitsForProgram() {
  return Script.empty() || Script.front().kind != EntryDelay;
}

void ScriptReset() {
  Script.clear();
  Pops = 0;
  InputSeen = ~uint64_t{0};
  HeadStarted = false;
  ClickPressShown = false;
  Mouse = MouseDriver{};
}

bool PcKeyPoll(KeyEvent* key) {
  ScriptNotePoll();
  SystemDeliverSignal();
  ScriptSettle();
  // A click at the head holds back the keys queued behind it until PcMouseInt has taken it.
  if (Script.empty() || Script.front().kind != EntryKey) return false;
  *key = Script.front().key;
  PopHead();
  return true;
}

// Looks at the head as it stands, without settling the script or counting as a poll.
bool PcKeyWaiting() {
  return !Script.empty() && Script.front().kind == EntryKey;
}

// A queued click takes two calls of function 3: the first reports its buttons and leaves it at the
// head, the second reports the release and pops it. Other functions leave the script alone.
uint16_t PcMouseInt(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  if (function == 3) {
    ScriptNotePoll();
    ScriptSettle();
    if (!Script.empty() && Script.front().kind == EntryClick) {
      const ScriptEntry& click = Script.front();
      MouseDriverMoveTo(&Mouse, click.col, click.row);
      if (!ClickPressShown) {
        Mouse.buttons = click.buttons;
        ClickPressShown = true;
      } else {
        Mouse.buttons = 0;
        PopHead();
      }
    }
  }
  return MouseDriverCall(&Mouse, VideoPage().rows, function, bx, cx, dx);
}

void HeadlessPushKey(KeyEvent key) {
  ScriptEntry entry;
  entry.key = key;
  Push(std::move(entry));
}

void HeadlessPushKeys(const std::string& text) {
  for (char ch : text) HeadlessPushKey(KeyFromAscii(static_cast<uint8_t>(ch)));
}

void HeadlessPushScan(uint8_t scan) {
  HeadlessPushKey(KeyEvent{0, scan});
}

void HeadlessPushDelay(uint32_t ms) {
  ScriptEntry entry;
  entry.kind = EntryDelay;
  entry.delay_ms = ms;
  Push(std::move(entry));
}

void HeadlessPushAction(std::function<void()> action) {
  ScriptEntry entry;
  entry.kind = EntryAction;
  entry.action = std::move(action);
  Push(std::move(entry));
}

// Delays and actions count as well, and a click counts until its release has been reported.
size_t HeadlessPending() {
  return Script.size();
}

// Acts at once, ahead of anything still queued in the script.
void HeadlessMouseState(uint16_t buttons, int col, int row) {
  Mouse.used = true;
  Mouse.buttons = buttons;
  MouseDriverMoveTo(&Mouse, col, row);
}

void HeadlessMouseClick(uint16_t buttons, int col, int row) {
  Mouse.used = true;
  ScriptEntry entry;
  entry.kind = EntryClick;
  entry.buttons = buttons;
  entry.col = col;
  entry.row = row;
  Push(std::move(entry));
}

void HeadlessSetMousePresent(bool present) {
  Mouse.present = present;
}

bool HeadlessMouseVisible() {
  return Mouse.present && Mouse.hide_count == 0;
}
