/*
 * Holds the built-in colour tables and the scheme in use. ColourSchemeSelect overwrites the whole
 * of ColourScheme from one of the two constant tables, so changes made to single slots before the
 * call are lost.
 */
#include "config/colours.h"

#include <algorithm>
#include <iterator>

// The entries follow the order of ColourSlot, as do the tables below, so a new slot needs its
// entry at the same place in each. Slot 10, for example, is "Error Border" here and 76 in the
// colour scheme: 4 << 4 | 12, background 4 and foreground 12.
const char* const ColourSlotNames[ColourSlotCount] = {
    "Setup text     ", "Setup Border   ", "Help Text      ", "Help Border    ", "Status Text    ",
    "Status Border  ", "Rx Text        ", "Tx Text        ", "Echoed Text    ", "Error Text     ",
    "Error Border   ", "Prompt Text    ", "Prompt Border  ", "Browse Status  ", "Browse Text    ",
    "QSO Text       ", "QSO Border     ", "Search Text    ", "Search Border  ", "LOG Text       ",
    "Log Border     ",
};

// Attribute = background << 4 | foreground, in slot order.
const uint16_t ColourSchemeColour[ColourSlotCount] = {
    3, 33, 43, 32, 48, 56, 2, 3, 6, 4, 76, 18, 27, 32, 23, 3, 33, 3, 33, 3, 33,
};

// A monochrome screen knows only normal (7) and bright (15) text.
const uint16_t ColourSchemeMono[ColourSlotCount] = {
    7, 7, 7, 7, 7, 7, 7, 7, 15, 7, 15, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
};

static_assert(std::size(ColourSlotNames) == ColourSlotCount);
static_assert(std::size(ColourSchemeColour) == ColourSlotCount);
static_assert(std::size(ColourSchemeMono) == ColourSlotCount);

// The colour scheme until start-up has looked at the display.
uint16_t ColourScheme[ColourSlotCount] = {
    3, 33, 43, 32, 48, 56, 2, 3, 6, 4, 76, 18, 27, 32, 23, 3, 33, 3, 33, 3, 33,
};

void ColourSchemeSelect(bool monochrome) {
  const uint16_t* scheme = monochrome ? ColourSchemeMono : ColourSchemeColour;
  std::copy(scheme, scheme + ColourSlotCount, ColourScheme);
}
