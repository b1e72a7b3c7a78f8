#pragma once
// Files the program rewrites whole (its settings, the parameter defaults, the macros). A file is
// replaced in one step: the new contents go to a temporary file in the same directory, reach the
// disk, and the temporary file is renamed over the old one, so a crash, a full disk or a signal
// during the save leaves either the old file or the new one, never half of one.

#include <cstddef>

// Replaces (or creates) the file name with size bytes. An existing file keeps its permissions; a
// new one gets the usual ones (0666 less the umask). Returns 0, or -1 when the file could not be
// written, in which case the old file is unchanged and no temporary file is left behind.
int PcReplaceFile(const char* name, const void* bytes, size_t size);
