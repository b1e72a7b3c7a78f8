/*
 * Runs a looping menu whose rows pair a label with a function: the chosen row's function runs, the
 * menu reopens on that row, and the last row ends the loop. The functions share the names in
 * ProgramConfig and MacroFileName, which the naming rows change and the load and save rows then
 * use, so a file has to be named before the load or save meant for it. A failed load or save of
 * the defaults or macros ends in an error box.
 */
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

// Asks for a new name of the defaults or macro file (name holds PathNameSize bytes); a non-empty
// answer becomes the name as typed, with the extension when it has none. The field leaves room
// for the extension, so nothing typed is ever cut.
static void SetFileName(char* name, const char* mode, const char* kind, const char* extension) {
  // The prompt works on a copy, so name still holds the old file name when the answer comes back
  // empty.
  char scratch[PathNameSize];
  std::snprintf(scratch, sizeof scratch, "%s", name);
  const int longest = PathNameMax - static_cast<int>(std::strlen(extension));
  FileNamePrompt(longest, false, mode, scratch, kind);
  if (scratch[0] == '\0') return;
  NormaliseFileName(scratch, extension);
  // The count takes in the closing NUL; scratch is as large as name, so the copy fits.
  std::memcpy(name, scratch, std::strlen(scratch) + 1);
}

static void SaveDefaults() {
  if (int result = DefaultsWrite(ProgramConfig.defaults_file); result != 0)
    FileErrorBox(FileCanNotBeAssigned, ProgramConfig.defaults_file, result);
}

static void LoadDefaults() {
  DefaultsRejects rejects;
  if (int result = DefaultsRead(ProgramConfig.defaults_file, &rejects); result != 0) {
    FileErrorBox(FileCanNotBeFound, ProgramConfig.defaults_file, result);
  } else {
    DefaultsRejectBox(ProgramConfig.defaults_file, rejects);
    // Reached only after a successful read, and after the box for the rejects; a failed read
    // leaves the controller alone.
    ControllerInit();
  }
}

static void SaveMacros() {
  if (int result = MacrosWrite(MacroFileName); result != 0)
    FileErrorBox(FileCanNotBeAssigned, MacroFileName, result);
}

// MacrosRead returns a failure before it parses anything, so after the box the macros in memory
// are as they were.
static void LoadMacros() {
  if (int result = MacrosRead(MacroFileName); result != 0)
    FileErrorBox(FileCanNotBeFound, MacroFileName, result);
}

static void SetDefaultsFile() {
  SetFileName(ProgramConfig.defaults_file, "w", "Default", ".DEF");
}

// Only the name changes here; the macros in memory stay until they are loaded from the new file.
static void SetMacroFile() {
  SetFileName(MacroFileName, "wt", "Macro", ".MAC");
}

static void AskEditor() {
  ProgramNamePrompt(ProgramConfig.editor, PathNameMax,
                    " Enter Editor Name (Drive:\\path\\editor) ");
}

static void AskFaxProgram() {
  ProgramNamePrompt(ProgramConfig.fax_program, PathNameMax, " Enter FAX Program Name ");
}

static void AskTransferProgram() {
  ProgramNamePrompt(ProgramConfig.transfer_program, PathNameMax,
                    " Enter External Xfer Program Name ");
}

// Return To Previous Menu must stay the last row, index 11 of 12, because FilesMenu ends on that
// index; new rows go above it.
static constexpr MenuRow FilesRows[] = {
    {.label = "Save Configuration", .action = ConfigSave},
    {.label = "Save Parameter Defaults", .action = SaveDefaults},
    {.label = "Load Configuration", .action = [] { ConfigLoad(); }},
    {.label = "Load Parameter Defaults", .action = LoadDefaults},
    {.label = "Set Parameter Default File", .action = SetDefaultsFile},
    {.label = "Set Macro File", .action = SetMacroFile},
    {.label = "Save Macros", .action = SaveMacros},
    {.label = "Load Macros", .action = LoadMacros},
    {.label = "Specify Editor", .action = AskEditor},
    {.label = "FAX Program", .action = AskFaxProgram},
    {.label = "External Xfer Program", .action = AskTransferProgram},
    {.label = "Return To Previous Menu"},
};
constexpr int FilesCount = static_cast<int>(std::size(FilesRows));
static constexpr auto FilesItems = MenuLabels(FilesRows);

void FilesMenu() {
  int chosen = 0;
  do {
    chosen = MenuSelect({.top = 9,
                         .left = 26,
                         .count = FilesCount,
                         .width = 27,
                         .items = FilesItems.data(),
                         .text_attr = Colour(SlotSetupText),
                         .border_attr = Colour(SlotSetupBorder),
                         .initial = chosen,
                         .title = " Files Menu "});
    MenuRowRun(FilesRows, FilesCount, chosen);
  } while (chosen < FilesCount - 1);
}
