#include "setup/filesmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "config/colours.h"
#include "config/settings.h"
#include "device/init.h"
#include "setup/config.h"
#include "setup/defaults.h"
#include "setup/macrofile.h"
#include "ui/boxes.h"
#include "ui/fileprompt.h"
#include "ui/menu.h"

static const char* const FilesItems[] = {
    "Save Configuration",
    "Save Parameter Defaults",
    "Load Configuration",
    "Load Parameter Defaults",
    "Set Parameter Default File",
    "Set Macro File",
    "Save Macros",
    "Load Macros",
    "Specify Editor",
    "FAX Program",
    "External Xfer Program",
    "Return To Previous Menu",
};
constexpr int FilesCount = static_cast<int>(std::size(FilesItems));

// Asks for a new name of the defaults or macro file; a non-empty answer becomes the name with
// its extension.
static void SetFileName(char* name, size_t size, const char* mode, const char* kind,
                        const char* extension) {
  char scratch[20];
  std::snprintf(scratch, sizeof scratch, "%s", name);
  FileNamePrompt(12, false, mode, scratch, kind);
  if (scratch[0] == '\0') return;
  NormaliseFileName(scratch, extension);
  size_t n = std::min(std::strlen(scratch), size - 1);
  std::memcpy(name, scratch, n);
  name[n] = '\0';
}

static void CarryOut(int item) {
  switch (item) {
    case 0:
      ConfigSave();
      break;
    case 1:
      if (DefaultsWrite(ProgramConfig.defaults_file) != 0)
        FileErrorBox(FileCanNotBeAssigned, ProgramConfig.defaults_file);
      break;
    case 2:
      ConfigLoad();
      break;
    case 3: {
      DefaultsRejects rejects;
      if (DefaultsRead(ProgramConfig.defaults_file, &rejects) != 0) {
        FileErrorBox(FileCanNotBeFound, ProgramConfig.defaults_file);
      } else {
        DefaultsRejectBox(ProgramConfig.defaults_file, rejects);
        ControllerInit();
      }
      break;
    }
    case 4:
      SetFileName(ProgramConfig.defaults_file, sizeof ProgramConfig.defaults_file, "w", "Default",
                  ".DEF");
      break;
    case 5:
      SetFileName(MacroFileName, sizeof MacroFileName, "wt", "Macro", ".MAC");
      break;
    case 6:
      if (MacrosWrite(MacroFileName) != 0) FileErrorBox(FileCanNotBeAssigned, MacroFileName);
      break;
    case 7:
      if (MacrosRead(MacroFileName) != 0) FileErrorBox(FileCanNotBeFound, MacroFileName);
      break;
    case 8:
      ProgramNamePrompt(ProgramConfig.editor, 65, " Enter Editor Name (Drive:\\path\\editor) ");
      break;
    case 9:
      ProgramNamePrompt(ProgramConfig.fax_program, 11, " Enter FAX Program Name ");
      break;
    case 10:
      ProgramNamePrompt(ProgramConfig.transfer_program, 11, " Enter External Xfer Program Name ");
      break;
    default:
      break;
  }
}

void FilesMenu() {
  int chosen = 0;
  do {
    MenuSpec menu;
    menu.top = 9;
    menu.left = 26;
    menu.count = FilesCount;
    menu.width = 27;
    menu.items = FilesItems;
    menu.text_attr = Colour(SlotSetupText);
    menu.border_attr = Colour(SlotSetupBorder);
    menu.initial = chosen;
    menu.title = " Files Menu ";
    chosen = MenuSelect(menu);
    CarryOut(chosen);
  } while (chosen < FilesCount - 1);
}
