// The parameter tables' invariants: every built-in value fits its place and its limits, each
// mnemonic names one parameter, and a reset puts the built-ins back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "device/incoming.h"
#include "device/params.h"

namespace {

struct Group {
  const char* name;
  const ParamPlace* table;
  int count;
  char (*values)[ValueSize];
};

const Group Groups[] = {
    {"packet", PacketTable, PacketCount, PacketValues},
    {"HF", HfTable, HfCount, HfValues},
    {"FAX", FaxTable, FaxCount, FaxValues},
};

bool InList(const char* const* list, const char* text) {
  for (; *list != nullptr; ++list)
    if (std::strcmp(*list, text) == 0) return true;
  return false;
}

// The number a decimal or hex value reads as; -1 when a character is no digit of its base.
long ReadValue(const char* text, bool hex) {
  long number = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    const char c = *at;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return -1;
    number = number * (hex ? 16 : 10) + digit;
  }
  return number;
}

// Every place of the three groups: its value fills the width its kind gives it, a list value is
// one of the list's entries, a number lies within its limits and fills the width its maximum
// needs; and the current values start as the built-ins.
TEST(ParamTables, BuiltInsFitTheirPlaces) {
  ParamsReset();
  for (const Group& g : Groups) {
    for (int i = 0; i < g.count; ++i) {
      const ParamPlace& p = g.table[i];
      SCOPED_TRACE(std::string(g.name) + " place " + std::to_string(i) + " " + p.name);
      ASSERT_NE(p.builtin, nullptr);
      const int length = static_cast<int>(std::strlen(p.builtin));
      EXPECT_EQ(length, p.width);
      EXPECT_LT(p.width, ValueSize);
      EXPECT_STREQ(g.values[i], p.builtin);
      if (const char* const* list = ParamListOf(p.kind)) {
        EXPECT_TRUE(InList(list, p.builtin));
        for (; *list != nullptr; ++list) EXPECT_EQ(static_cast<int>(std::strlen(*list)), p.width);
      } else if (p.kind == KindDecimal || p.kind == KindHex) {
        EXPECT_LE(p.min, p.max);
        EXPECT_EQ(ParamNumberWidth(p.kind, p.max), p.width);
        const long value = ReadValue(p.builtin, p.kind == KindHex);
        EXPECT_GE(value, p.min);
        EXPECT_LE(value, p.max);
      } else if (p.kind == KindNone) {
        EXPECT_EQ(std::string(p.mnemonic).find_first_not_of(' '), std::string::npos);
      } else {
        EXPECT_EQ(p.kind, KindText);
      }
    }
  }
}

// A mnemonic names one parameter: two characters, used by one place or by a run of places next
// to each other (BEACON and its interval, the four MFILTER bytes), in one group only, and never
// by the message group too.
TEST(ParamTables, MnemonicsNameOneParameterEach) {
  std::map<std::string, std::string> owner;  // mnemonic to where its run is
  for (const Group& g : Groups) {
    std::string previous;
    for (int i = 0; i < g.count; ++i) {
      const ParamPlace& p = g.table[i];
      if (p.kind == KindNone) {
        previous.clear();
        continue;
      }
      const std::string mnemonic = p.mnemonic;
      const std::string here = std::string(g.name) + " place " + std::to_string(i);
      EXPECT_EQ(mnemonic.size(), 2u) << here;
      if (mnemonic == previous) continue;
      auto [at, fresh] = owner.emplace(mnemonic, here);
      EXPECT_TRUE(fresh) << mnemonic << " at " << here << " and at " << at->second;
      previous = mnemonic;
    }
  }
  for (const auto& message : MessageTable) {
    const char* mnemonic = message.mnemonic;
    EXPECT_EQ(std::strlen(mnemonic), 2u) << mnemonic;
    auto [at, fresh] = owner.emplace(mnemonic, "the message group");
    EXPECT_TRUE(fresh) << mnemonic << " in the message group and at " << at->second;
  }
}

// One or more values of each group are overwritten directly, and the second reset must restore
// them all. The first reset only fixes the starting state.
TEST(ParamTables, ResetPutsBackWhatWasChanged) {
  ParamsReset();
  std::strcpy(PacketValues[19], "12");
  std::strcpy(HfValues[0], "300");
  std::strcpy(FaxValues[27], "1B");
  std::strcpy(Messages.unproto, "BEACON");
  std::strcpy(Messages.mto.mode, "Yes ");
  // Shorter than the blank field it replaces, so the reset has to rewrite the slot in full: a
  // terminator left after the fourth character would make the later comparison fail.
  std::strcpy(Messages.mto.calls[3], "W1AW");
  std::strcpy(Messages.navstn_list, "ABC");
  ParamsReset();
  EXPECT_STREQ(PacketValues[19], "03");
  EXPECT_STREQ(HfValues[0], "110");
  EXPECT_STREQ(FaxValues[27], "0D");
  EXPECT_STREQ(Messages.unproto, "CQ");
  EXPECT_STREQ(Messages.mto.mode, "None");
  EXPECT_STREQ(Messages.mto.calls[3], "          ");
  EXPECT_STREQ(Messages.navstn_list, " ");
}

TEST(ParamTables, LimitsByPlace) {
  const struct {
    bool hf;
    int place;
    int max, min;
  } cases[] = {
      {false, 19, 15, 1},   // FRACK
      {false, 38, 255, 0},  // PACLEN
      {false, 26, 7, 1},    // MAXFRAME
      {false, 54, 250, 0},  // BEACON: asked with the mode's place, gives the interval's limits
      {false, 56, 250, 0},  // PACTIME likewise
      {false, 0, 0, 0},     // a switch has none
      {true, 1, 9, 1},      // ADELAY
      {true, 13, 99, 5},    // MSPEED
      {true, 17, 15, 5},    // MWEIGHT
      {true, 0, 0, 0},      // ABAUD is a list
      {true, -1, 0, 0},     // outside the group
      {false, PacketCount, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.hf ? "HF place " : "packet place ") + std::to_string(c.place));
    const ParamLimits limits = (c.hf ? HfLimits : PacketLimits)(c.place);
    EXPECT_EQ(limits.max, c.max);
    EXPECT_EQ(limits.min, c.min);
  }
}

}  // namespace
