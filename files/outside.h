#pragma once
// Leaving the program's screens for a while without leaving the program: viewing or editing one of
// the message and note files (or any file), and a shell. The editor is the one in the settings,
// else $VISUAL, else $EDITOR, else nano or vi where installed; its text is split at blanks into the
// program and its arguments, the file is the last argument, and no shell ever sees it. The shell is
// $SHELL, else /bin/sh. While either runs, or the viewer, from a terminal screen (current mode 0 to
// 4), the tick poller keeps polling the controller.

#include <string>
#include <vector>

#include "pc/files.h"

enum OutsideWhat { OutsideView, OutsideEdit };

// The last names typed for viewing and for editing (PathNameMax characters), for the run.
extern char LastViewName[PathNameSize];
extern char LastEditName[PathNameSize];

// The " Specify File to View " or " Specify File to Edit " menu and the viewing or editing of the
// file chosen.
void ViewOrEditFile(int what);
// An interactive shell; exit returns to the program.
void DosShell();

// The editor's program and arguments, without the file; empty when there is none.
std::vector<std::string> EditorCommand();
// The box text for a child that could not be started or that a signal ended (a PcChildResult
// other than done, with that signal), for the program named by command.
std::string ChildErrorText(int result, const std::string& command, int signal_number = 0);

// The last names empty.
void OutsideReset();
