/*
 * Shows a short menu over and over, running the action of the row picked each time, until the last
 * row is picked.
 */
#include "setup/configmenu.h"

#include <iterator>

#include "config/colours.h"
#include "setup/colours_menu.h"
#include "setup/filesmenu.h"
#include "setup/screens.h"
#include "ui/menu.h"

// Row order matters: the last row has no action, and its position alone ends the loop below, so a
// new row belongs above it.
static constexpr MenuRow ConfigurationRows[] = {
    {.label = "SETUP Default Parameters", .action = SetupScreens},
    {.label = "FILES Menu", .action = FilesMenu},
    {.label = "Set COLOURS", .action = ColoursMenu},
    {.label = "Return To Communications Menu"},
};
constexpr int ConfigurationCount = static_cast<int>(std::size(ConfigurationRows));
static constexpr auto ConfigurationItems = MenuLabels(ConfigurationRows);

void ConfigurationMenu() {
  // Kept across rounds, so the menu reopens on the row just run.
  int chosen = 0;
  do {
    chosen = MenuSelect({.top = 10,
                         .left = 25,
                         .count = ConfigurationCount,
                         .width = 30,
                         .items = ConfigurationItems.data(),
                         .text_attr = Colour(SlotSetupText),
                         .border_attr = Colour(SlotSetupBorder),
                         .initial = chosen,
                         .title = " Configuration Menu "});
    MenuRowRun(ConfigurationRows, ConfigurationCount, chosen);
  } while (chosen < ConfigurationCount - 1);
}
