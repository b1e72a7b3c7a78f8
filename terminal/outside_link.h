#pragma once
// The outside programs that take the controller's line for themselves: the FAX program of the
// main menu and the external file transfer program of the packet screen. Each is the name in the
// settings (split at blanks into the program and its arguments, no shell) with the serial
// device's path added as the last argument. The line is handed over as the dumb terminal hands
// it to the operator, one step further: the controller leaves host mode and the port is closed,
// so the child can open the device itself; the terminal goes to the child as for the editor.
// Afterwards the port is opened again, the controller is put back into host mode and given the
// host set-up and, when the settings ask for it, the parameter download.

#include <string>
#include <vector>

enum LinkProgram { LinkProgramFax, LinkProgramTransfer };

// Runs the FAX or transfer program. With no program named, or one that cannot be found, started
// or ends by a signal, a box says so; the line is given up only once the program is found, and
// the controller is back in host mode afterwards. Returns the child's PcChildResult, or -1 when
// no program was named.
int RunLinkProgram(int which);

// The argument list RunLinkProgram starts for the settings' text and the device; empty when the
// text names no program.
std::vector<std::string> LinkProgramCommand(const char* setting, const char* device);
