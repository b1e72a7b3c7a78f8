// The two built-in colour schemes and the slot names the colours menu shows.

#include <cstring>

#include "tests/ui/ui_fixture.h"

namespace {

TEST(ColourScheme, MonochromeIsNormalTextButEchoAndErrorBorderBright) {
  ColourSchemeSelect(true);
  // The loop runs over every slot, so a slot added later must be 7 here unless it joins the two
  // exceptions.
  for (int slot = 0; slot < ColourSlotCount; ++slot) {
    bool bright = slot == SlotEchoedText || slot == SlotErrorBorder;
    EXPECT_EQ(ColourScheme[slot], bright ? 15 : 7) << ColourSlotNames[slot];
  }
  // The selected scheme is global state, so this call also leaves the colour scheme in force
  // afterwards.
  ColourSchemeSelect(false);
  EXPECT_EQ(Colour(SlotErrorBorder), 76);
  EXPECT_EQ(Colour(SlotStatusBorder), 56);
  EXPECT_EQ(Colour(SlotPromptText), 18);
  EXPECT_EQ(Colour(SlotSetupText), 3);
}

TEST(ColourScheme, SlotNamesAreFifteenCharacters) {
  for (int slot = 0; slot < ColourSlotCount; ++slot)
    EXPECT_EQ(std::strlen(ColourSlotNames[slot]), 15u) << slot;
  // Trailing blanks pad short names: "Setup text" has 10 characters and gets 5 blanks.
  EXPECT_STREQ(ColourSlotNames[SlotSetupText], "Setup text     ");
  EXPECT_STREQ(ColourSlotNames[SlotLogText], "LOG Text       ");
  EXPECT_STREQ(ColourSlotNames[SlotLogBorder], "Log Border     ");
}

}  // namespace
