/*
 * Shows the menu in a loop and runs the screen picked, until the choice is one that returns. The
 * choice is kept between passes, so the menu comes back with the item just used highlighted.
 */
#include "setup/configmenu.h"

#include <iterator>

#include "config/colours.h"
#include "setup/colours_menu.h"
#include "setup/filesmenu.h"
#include "setup/screens.h"
#include "ui/menu.h"

// The case numbers in ConfigurationMenu are positions in this list, so both must change together.
static const char* const ConfigurationItems[] = {
    "SETUP Default Parameters",
    "FILES Menu",
    "Set COLOURS",
    "Return To Communications Menu",
};
constexpr int ConfigurationCount = static_cast<int>(std::size(ConfigurationItems));

void ConfigurationMenu() {
  int chosen = 0;
  for (;;) {
    MenuSpec menu;
    menu.top = 10;
    menu.left = 25;
    menu.count = ConfigurationCount;
    menu.width = 30;
    menu.items = ConfigurationItems;
    menu.text_attr = Colour(SlotSetupText);
    menu.border_attr = Colour(SlotSetupBorder);
    menu.initial = chosen;
    menu.title = " Configuration Menu ";
    chosen = MenuSelect(menu);
    switch (chosen) {
      case 0:
        SetupScreens();
        break;
      case 1:
        FilesMenu();
        break;
      case 2:
        ColoursMenu();
        break;
      default:
        return;
    }
  }
}
