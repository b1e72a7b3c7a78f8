// The simulated controller's frame: creation, the byte input and the clock, the output paths
// (raw text, command replies, frames that wait for polls), timed events and the test hooks.

#include "sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/internal.h"
#include "sim/store.h"

// Bytes and clock times come in from the owner, and output leaves through SimSendRaw, which calls
// the owner's send callback. SimReceive and SimTick first move the clock and run the events that
// have come due; SimReceive then hands the bytes one by one to the handler for the current state.
// SimReply sends command replies at once or schedules them with SimAfter, while SimPost and
// SimQueueFrame park their frames in pending while HP is on. All of this works on one Sim, whose
// clock, event list and generator state are shared by every path.
static void RunDueEvents(Sim* sim) {
  // Events may schedule further events; take the earliest due one at a time.
  for (;;) {
    auto due = sim->events.end();
    for (auto it = sim->events.begin(); it != sim->events.end(); ++it) {
      // The signed difference keeps the comparison right across the wrap: with now_ms 5 and due_ms
      // 0xFFFFFFFE it is 7, so the event is due.
      if (static_cast<int32_t>(sim->now_ms - it->due_ms) < 0) continue;
      if (due == sim->events.end() || static_cast<int32_t>(it->due_ms - due->due_ms) < 0 ||
          (it->due_ms == due->due_ms && it->order < due->order)) {
        due = it;
      }
    }
    if (due == sim->events.end()) return;
    // The callback is moved out and its entry erased before it runs, because it may call SimAfter,
    // and growing the list could invalidate the iterator.
    std::function<void(Sim*)> run = std::move(due->run);
    sim->events.erase(due);
    run(sim);
  }
}

static void SetNow(Sim* sim, uint32_t now_ms) {
  // The clock only moves forward for the simulation, also across the 32-bit wrap.
  if (static_cast<int32_t>(now_ms - sim->now_ms) > 0) sim->now_ms = now_ms;
}

Sim* SimCreate(SimOptions options) {
  Sim* sim = new Sim;
  sim->options = std::move(options);
  // A xorshift generator that starts at zero stays at zero, so seed 0 is replaced by a fixed
  // nonzero value.
  sim->rng = sim->options.seed != 0 ? sim->options.seed : 0x9E3779B9u;
  // Values are filled in table order, so an index from SimParamFind serves both SimParams and
  // values.
  for (size_t i = 0; i < SimParamCount; ++i) sim->values.emplace_back(SimParams[i].initial);
  SimPacketReset(sim);
  SimRadioReset(sim);
  SimMailStart(sim);
  switch (sim->options.start) {
    case SimPowerOn:
      sim->state = SimAwaitingAutobaud;
      break;
    case SimCommandMode:
      sim->state = SimInCommandMode;
      break;
    case SimHostMode:
      SimEnterHostMode(sim);
      break;
    case SimSilent:
      // Silent, but in host mode underneath: a controller that comes back answers blocks.
      SimEnterHostMode(sim);
      sim->silent = true;
      break;
  }
  SimPacketStart(sim);
  return sim;
}

void SimDestroy(Sim* sim) {
  delete sim;
}

void SimReceive(Sim* sim, const uint8_t* bytes, size_t count, uint32_t now_ms) {
  SetNow(sim, now_ms);
  // Events already due run before the new bytes are handled, so their output comes ahead of any
  // answer to those bytes.
  RunDueEvents(sim);
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    // The state is looked up again for each byte, since one byte can change it. With "*X" the
    // asterisk opens command mode and the X goes to SimCommandByte.
    switch (sim->state) {
      case SimAwaitingAutobaud:
        if (byte == '*') {
          sim->state = SimInCommandMode;
          SimSignOn(sim);
        }
        break;
      case SimInCommandMode:
        SimCommandByte(sim, byte);
        break;
      case SimInHostMode:
        SimHostByte(sim, byte);
        break;
    }
  }
}

void SimTick(Sim* sim, uint32_t now_ms) {
  SetNow(sim, now_ms);
  RunDueEvents(sim);
}

void SimBreak(Sim* sim) {
  switch (sim->state) {
    case SimAwaitingAutobaud:
      break;
    case SimInCommandMode:
      // A break throws away the half-typed line and ends converse before the new prompt appears.
      sim->line.clear();
      sim->converse = false;
      SimSendRaw(sim, "\r\n");
      SimCommandPrompt(sim);
      break;
    case SimInHostMode:
      // The first firmware's way out of host mode.
      SimLeaveHostMode(sim);
      SimSendRaw(sim, "\r\n");
      SimCommandPrompt(sim);
      break;
  }
}

void SimSendRaw(Sim* sim, const std::string& bytes) {
  // Returning here leaves at_line_start as it was, so it describes the last text that was really
  // sent.
  if (sim->silent || bytes.empty() || !sim->options.send) return;
  sim->at_line_start = bytes.back() == '\n';
  sim->radio_text_last = false;
  sim->options.send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string SimEncodeFrame(uint8_t control, const std::string& data) {
  std::string frame;
  frame += static_cast<char>(SOH);
  frame += static_cast<char>(control);
  for (char c : data) {
    uint8_t byte = static_cast<uint8_t>(c);
    // Data A, ETB, B is framed as SOH, control, A, DLE, ETB, B, ETB, so a bare ETB can only mean
    // the end. The control byte itself is not escaped.
    if (byte == SOH || byte == DLE || byte == ETB) frame += static_cast<char>(DLE);
    frame += c;
  }
  frame += static_cast<char>(ETB);
  return frame;
}

void SimReply(Sim* sim, uint8_t control, const std::string& mnemonic, const std::string& data) {
  if (sim->drop_replies > 0) {
    --sim->drop_replies;
    return;
  }
  std::string frame = SimEncodeFrame(control, mnemonic + data);
  // Replies keep their order: one never overtakes one that is still being delayed.
  uint32_t due = sim->now_ms + sim->reply_delay_ms;
  // If a reply is due at 1500 and the delay is then set to 0, a reply made at 1200 also becomes
  // due at 1500. Event order then settles the tie.
  if (static_cast<int32_t>(sim->last_reply_due - due) > 0) due = sim->last_reply_due;
  if (due == sim->now_ms) {
    SimSendRaw(sim, frame);
    return;
  }
  sim->last_reply_due = due;
  // The closure holds its own copy of the frame, and silence is tested when it leaves, not when it
  // was scheduled.
  SimAfter(sim, due - sim->now_ms, [frame](Sim* s) { SimSendRaw(s, frame); });
}

void SimPost(Sim* sim, uint8_t control, const std::string& data) {
  if (sim->state == SimInCommandMode) {
    SimCommandText(sim, control, data);
    return;
  }
  // While autobaud is awaited there is nobody to read the frame, so it is dropped.
  if (sim->state != SimInHostMode) return;
  std::string frame = SimEncodeFrame(control, data);
  if (!SimSwitchOn(sim, "HP")) {
    SimSendRaw(sim, frame);
    return;
  }
  // Monitored traffic is what a full buffer gives up; everything else is kept.
  if (sim->pending.size() >= SimMaxPending && control == 0x3F) return;
  // Past that the controller's memory is full: it stops taking in anything new.
  if (sim->pending.size() >= SimMaxPendingAll) return;
  sim->pending.push_back(std::move(frame));
}

void SimAfter(Sim* sim, uint32_t delay_ms, std::function<void(Sim*)> run) {
  // The order number keeps events with equal due times in the order they were scheduled. A delay
  // must stay below 2^31 ms for the signed comparison in RunDueEvents to hold.
  sim->events.push_back(SimEvent{sim->now_ms + delay_ms, sim->event_order++, std::move(run)});
}

uint32_t SimRandom(Sim* sim, uint32_t below) {
  // xorshift32: small, fast and the same on every platform.
  uint32_t x = sim->rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  sim->rng = x;
  // The generator advances even when below is 0; otherwise the result lies from 0 to below - 1.
  return below == 0 ? 0 : x % below;
}

bool SimTrafficDelay(const Sim* sim, uint32_t interval_ms, uint32_t* delay_ms) {
  // With traffic off, delay_ms is left untouched, so callers must test the result. Otherwise 1000
  // ms at speed 3 gives 333, and never less than 1.
  if (sim->options.traffic_speed <= 0) return false;
  *delay_ms =
      std::max<uint32_t>(1, interval_ms / static_cast<uint32_t>(sim->options.traffic_speed));
  return true;
}

const std::string& SimValue(const Sim* sim, const char* mnemonic) {
  // The result is a reference, so the empty string for unknown mnemonics has to outlive the call.
  static const std::string None;
  int index = SimParamFind(mnemonic);
  return index < 0 ? None : sim->values[static_cast<size_t>(index)];
}

bool SimSwitchOn(const Sim* sim, const char* mnemonic) {
  return SimValue(sim, mnemonic) == "Y";
}

int SimNumber(const Sim* sim, const char* mnemonic) {
  long number = 0;
  return SimParseNumber(SimValue(sim, mnemonic), &number) ? static_cast<int>(number) : 0;
}

std::string SimLineFeeds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A lone CR gains an LF, also at the end of the text, while an existing CR LF pair is left
    // alone.
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}

std::string SimClockText(const Sim* sim, uint32_t at_ms) {
  if (!sim->clock_set) return "--:--:--";
  // Times before the clock was set count back from it.
  int64_t seconds =
      sim->clock_minutes * 60 + static_cast<int32_t>(at_ms - sim->clock_set_ms) / 1000;
  // A time far enough before the clock was set would go below zero, so it stops at 00:00:00. With
  // clock_minutes 600 and 90000 ms elapsed, the result is 10:01:30.
  seconds = std::max<int64_t>(seconds, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

void SimQueueFrame(Sim* sim, uint8_t control, const uint8_t* data, size_t count) {
  std::string frame =
      SimEncodeFrame(control, std::string(reinterpret_cast<const char*>(data), count));
  if (sim->state == SimInHostMode && !SimSwitchOn(sim, "HP")) {
    SimSendRaw(sim, frame);
  } else {
    // Unlike SimPost, this keeps the frame in every state and applies no size limit.
    sim->pending.push_back(std::move(frame));
  }
}

void SimForceError(Sim* sim, const char* mnemonic, uint8_t code) {
  if (mnemonic == nullptr || std::strlen(mnemonic) != 2) return;
  sim->forced.push_back(SimForced{mnemonic, code});
}

void SimDelayReplies(Sim* sim, uint32_t delay_ms) {
  sim->reply_delay_ms = delay_ms;
}

void SimDropReplies(Sim* sim, int count) {
  // The count replaces any earlier one, and a negative count means none.
  sim->drop_replies = std::max(0, count);
}

void SimSetSilent(Sim* sim, bool silent) {
  sim->silent = silent;
}

SimState SimCurrentState(const Sim* sim) {
  return sim->state;
}

std::string SimParamValue(const Sim* sim, const char* mnemonic) {
  return SimValue(sim, mnemonic);
}

int SimTerminalBaud(const Sim* sim) {
  return sim->terminal_baud;
}
