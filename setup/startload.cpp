/*
 * Reads the saved parameters, initialises the controller and only then deals with a failed read,
 * whose code is held until that point; the macros are read last on every path.
 */
#include "setup/startload.h"

#include "config/settings.h"
#include "device/init.h"
#include "pc/files.h"
#include "setup/configmenu.h"
#include "setup/defaults.h"
#include "setup/filebytes.h"
#include "setup/macrofile.h"
#include "ui/fileprompt.h"

void StartupLoad() {
  DefaultsRejects rejects;
  int read = DefaultsRead(ProgramConfig.defaults_file, &rejects);
  DefaultsRejectBox(ProgramConfig.defaults_file, rejects);
  ControllerInit();
  if (read != 0) {
    // Only an absent file leads to DefaultsWrite, so one that failed to read keeps its contents.
    if (FileExists(PcStationFile(ProgramConfig.defaults_file).c_str())) {
      FileErrorBox(FileCanNotBeFound, ProgramConfig.defaults_file, read);
    } else {
      ConfigurationMenu();
      int written = DefaultsWrite(ProgramConfig.defaults_file);
      if (written != 0) FileErrorBox(FileCanNotBeAssigned, ProgramConfig.defaults_file, written);
    }
  }
  MacrosRead(MacroFileName);
}
