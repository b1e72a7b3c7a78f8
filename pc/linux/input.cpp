// Keys and the mouse on the real terminal: everything the terminal sends is read into queues,
// keys decoded into BIOS pairs, mouse reports kept in order so that no press or release is missed
// between two polls of the program.

#include <deque>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/mouse.h"
#include "pc/mousedrv.h"
#include "pc/system.h"
#include "pc/video.h"

// A pasted text waits here for the program; beyond this much the terminal is flooding and the
// rest is dropped.
static constexpr size_t KeyQueueMax = 65536;

static std::deque<uint32_t> Units;  // read, not yet decoded
// When the terminal was last read. The key and mouse polls of one pass of a loop come
// microseconds apart; one read of the terminal a millisecond serves them all.
static uint32_t LastPumpMs = 0;
static bool Pumped = false;
static uint32_t LastUnitMs = 0;
static std::deque<KeyEvent> Keys;
static MouseQueue Reports;
static MouseDriver Mouse;
static KeyPrefix Prefix;

static void Decode() {
  while (!Units.empty()) {
    uint32_t run[KeySequenceMax];
    size_t count = 0;
    for (auto it = Units.begin(); it != Units.end() && count < KeySequenceMax; ++it) {
      run[count++] = *it;
    }
    bool complete = PcMillis() - LastUnitMs >= KeyPartialTimeoutMs;
    KeyEvent key;
    size_t used = 0;
    KeyDecodeResult result = KeyDecode(run, count, complete, &key, &used);
    if (result == KeyDecodePartial) break;
    if (used == 0) used = 1;  // never stall on input the decoder will not take
    Units.erase(Units.begin(), Units.begin() + static_cast<long>(std::min(used, Units.size())));
    KeyEvent delivered;
    if (result == KeyDecodeYes && KeyPrefixStep(&Prefix, key, &delivered) &&
        Keys.size() < KeyQueueMax)
      Keys.push_back(delivered);
  }
}

bool InputPump(bool discard) {
  LastPumpMs = PcMillis();
  Pumped = true;
  bool arrived = false;
  for (;;) {
    TermInput input = TermRead();
    if (input.kind == TermInputNone) break;
    arrived = true;
    if (input.kind == TermInputUnit) {
      Units.push_back(input.unit);
      LastUnitMs = PcMillis();
    } else if (input.kind == TermInputMouse) {
      Mouse.used = true;
      MouseQueueAdd(&Reports, input.col, input.row, input.pressed, input.released,
                    VideoPage().rows);
    } else if (input.kind == TermInputResize) {
      ScreenInvalidate();
    }
  }
  Decode();
  if (discard) {
    Keys.clear();
    Reports.reports.clear();
  }
  return arrived;
}

bool InputTakeQuitKey() {
  bool quit = false;
  for (const KeyEvent& key : Keys) {
    if (key.ascii == 3 || key.ascii == 27 || key.ascii == 'q' || key.ascii == 'Q') quit = true;
  }
  Keys.clear();
  Reports.reports.clear();
  return quit;
}

void InputNothingWaiting() {
  LastPumpMs = PcMillis();
  Pumped = true;
}

bool InputPumpIfStale() {
  if (Pumped && PcMillis() == LastPumpMs) return false;
  return InputPump(false);
}

bool InputPartialPending(uint32_t* ms_left) {
  if (Units.empty()) return false;
  uint32_t waited = PcMillis() - LastUnitMs;
  *ms_left = waited >= KeyPartialTimeoutMs ? 0 : KeyPartialTimeoutMs - waited;
  return true;
}

const MouseDriver& InputMouse() {
  return Mouse;
}

bool PcKeyPoll(KeyEvent* key) {
  SystemCheckStop();
  SystemCheckTerminate();
  if (!TermActive()) return false;
  ScreenEnsureRoom();
  InputPumpIfStale();
  ScreenRenderIfDue();
  if (Keys.empty()) return false;
  *key = Keys.front();
  Keys.pop_front();
  return true;
}

bool PcKeyWaiting() {
  if (!TermActive()) return false;
  InputPumpIfStale();
  return !Keys.empty();
}

uint16_t PcMouseInt(uint16_t function, uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  Mouse.present = TermActive() && TermMousePresent();
  if (function == 3 && Mouse.present) {
    SystemCheckTerminate();
    InputPumpIfStale();
    MouseQueueTake(&Reports, &Mouse);
    ScreenRenderIfDue();
  }
  return MouseDriverCall(&Mouse, VideoPage().rows, function, bx, cx, dx);
}
