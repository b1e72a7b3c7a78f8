#pragma once
// The colour scheme: 21 slots, pairs of interior and border attribute for each kind of window.
// A slot holds a PC text attribute in its low byte (bits 0-3 foreground, 4-6 background).

#include <cstdint>

enum ColourSlot : int {
  SlotSetupText,
  SlotSetupBorder,
  SlotHelpText,
  SlotHelpBorder,
  SlotStatusText,
  SlotStatusBorder,
  SlotRxText,
  SlotTxText,
  SlotEchoedText,
  SlotErrorText,
  SlotErrorBorder,
  SlotPromptText,
  SlotPromptBorder,
  SlotBrowseStatus,
  SlotBrowseText,
  SlotQsoText,
  SlotQsoBorder,
  SlotSearchText,
  SlotSearchBorder,
  SlotLogText,
  SlotLogBorder,
  ColourSlotCount
};

// The scheme in use.
extern uint16_t ColourScheme[ColourSlotCount];
// Slot names as the colours menu shows them (15 characters, blank-filled).
extern const char* const ColourSlotNames[ColourSlotCount];
extern const uint16_t ColourSchemeColour[ColourSlotCount];
extern const uint16_t ColourSchemeMono[ColourSlotCount];

// Puts the built-in scheme for the display kind in use.
void ColourSchemeSelect(bool monochrome);
// Attribute byte of a slot.
inline uint8_t Colour(ColourSlot slot) {
  return static_cast<uint8_t>(ColourScheme[slot] & 0xFF);
}
