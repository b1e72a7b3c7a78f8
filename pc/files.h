#pragma once
// Files the program rewrites whole (its settings, the parameter defaults, the macros). A file is
// replaced in one step: the new contents go to a temporary file in the same directory, reach the
// disk, and the temporary file is renamed over the old one, so a crash, a full disk or a signal
// during the save leaves either the old file or the new one, never half of one.

#include <cstddef>
#include <string>

// Replaces (or creates) the file name with size bytes. An existing file keeps its permissions; a
// new one gets the usual ones (0666 less the umask). Returns 0, or -1 when the file could not be
// written, in which case the old file is unchanged and no temporary file is left behind.
int PcReplaceFile(const char* name, const void* bytes, size_t size);

// 1 when something (a file, a directory, ...) is at name, 0 when nothing is, -1 when it cannot be
// told (a directory on the way that may not be searched, an I/O error).
int PcPathExists(const char* name);

// The size of the regular file name, or -1 when it is not one (or cannot be looked at).
long long PcRegularFileSize(const char* name);

// dir and name joined with one '/' between them; name alone when dir is empty or name is absolute.
std::string PcJoinPath(const std::string& dir, const std::string& name);

// The whole of the regular file name into bytes, when it holds at most limit bytes. Returns 0, or
// -1 when it is not a regular file, cannot be read or is larger.
int PcReadFile(const char* name, size_t limit, std::string* bytes);
