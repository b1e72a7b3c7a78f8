#pragma once
// The " Files Menu ": saving and loading the settings, the parameter defaults and the macros,
// naming the defaults and macro files, and naming the editor, the FAX program and the external
// transfer program. Names hold for the run; "Save Configuration" stores all but the macro file's.

void FilesMenu();
