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

// Asks for a new name of the defaults or macro file (name holds PathNameSize bytes); a non-empty
// answer becomes the name as typed, with the extension when it has none. The field leaves room
// for the extension, so nothing typed is ever cut.
static void SetFileName(char* name, const char* mode, const char* kind, const char* extension) {
  char scratch[PathNameSize];
  std::snprintf(scratch, sizeof scratch, "%s", name);
  const int longest = PathNameMax - static_cast<int>(std::strlen(extension));
  FileNamePrompt(longest, false, mode, scratch, kind);
  if (scratch[0] == '\0') return;
  NormaliseFileName(scratch, extension);
  std::memcpy(name, scratch, std::strlen(scratch) + 1);
}

static void CarryOut(int item) {
  switch (item) {
    case 0:
      ConfigSave();
      break;
    case 1:
      if (int result = DefaultsWrite(ProgramConfig.defaults_file); result != 0)
        FileErrorBox(FileCanNotBeAssigned, ProgramConfig.defaults_file, result);
      break;
    case 2:
      ConfigLoad();
      break;
    case 3: {
      DefaultsRejects rejects;
      if (int result = DefaultsRead(ProgramConfig.defaults_file, &rejects); result != 0) {
        FileErrorBox(FileCanNotBeFound, ProgramConfig.defaults_file, result);
      } else {
        DefaultsRejectBox(ProgramConfig.defaults_file, rejects);
        ControllerInit();
      }
      break;
    }
    case 4:
      SetFileName(ProgramConfig.defaults_file, "w", "Default", ".DEF");
      break;
    case 5:
      SetFileName(MacroFileName, "wt", "Macro", ".MAC");
      break;
    case 6:
      if (int result = MacrosWrite(MacroFileName); result != 0)
        FileErrorBox(FileCanNotBeAssigned, MacroFileName, result);
      break;
    case 7:
      if (int result = MacrosRead(MacroFileName); result != 0)
        FileErrorBox(FileCanNotBeFound, MacroFileName, result);
      break;
    case 8:
      ProgramNamePrompt(ProgramConfig.editor, PathNameMax,
                        " Enter Editor Name (Drive:\\path\\editor) ");
      break;
    case 9:
      ProgramNamePrompt(ProgramConfig.fax_program, PathNameMax, " Enter FAX Program Name ");
      break;
    case 10:
      ProgramNamePrompt(ProgramConfig.transfer_program, PathNameMax,
                        " Enter External Xfer Program Name ");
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
