#include "setup/startload.h"

#include "config/settings.h"
#include "device/init.h"
#include "setup/configmenu.h"
#include "setup/defaults.h"
#include "setup/filebytes.h"
#include "setup/macrofile.h"
#include "ui/fileprompt.h"

void StartupLoad() {
  DefaultsRejects rejects;
  bool read = DefaultsRead(ProgramConfig.defaults_file, &rejects) == 0;
  DefaultsRejectBox(ProgramConfig.defaults_file, rejects);
  ControllerInit();
  if (!read) {
    if (FileExists(ProgramConfig.defaults_file)) {
      FileErrorBox(FileCanNotBeFound, ProgramConfig.defaults_file);
    } else {
      ConfigurationMenu();
      if (DefaultsWrite(ProgramConfig.defaults_file) != 0)
        FileErrorBox(FileCanNotBeAssigned, ProgramConfig.defaults_file);
    }
  }
  MacrosRead(MacroFileName);
}
