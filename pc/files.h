#pragma once
// The station's files on disk. Only regular files are opened, and an open never blocks (a FIFO or
// a device in a file's place is refused, not waited on). In a directory that other users can
// write (a shared club directory, /tmp), a symlink is followed only when it belongs to this user
// or to the directory's owner, the rule of the kernel's protected_symlinks; a new file is created
// without following any link. Files the program rewrites whole (its settings, the parameter
// defaults, the macros) are replaced in one step: the new contents go to a temporary file in the
// same directory, reach the disk, and the temporary file is renamed over the old one, so a crash,
// a full disk or a signal during the save leaves either the old file or the new one, never half
// of one; a later save removes the temporary files that dead saves left.

#include <cstddef>
#include <cstdio>
#include <string>

// The longest file or program name the operator can type and the settings hold.
constexpr int PathNameMax = 255;
constexpr int PathNameSize = PathNameMax + 1;

// Why a file was not opened, read or written; 0 is success.
enum PcFileResult : int {
  PcFileOk = 0,
  PcFileFailed = -1,       // the system refused (errno tells why)
  PcFileNotRegular = -2,   // a FIFO, a device, a directory ... is in the file's place
  PcFileForeignLink = -3,  // a symlink of another user in a directory others can write
};

// Opens name as fopen does with mode ("r", "r+", "w", "w+", "a", "a+"; a "b" or "t" is ignored,
// every file is binary): only a regular file, without blocking, by the link rule above; a file
// that does not exist is created (for "w" and "a") without following a link. Returns the stream,
// or nullptr with *result (when given) set to the cause.
std::FILE* PcOpenFile(const char* name, const char* mode, int* result = nullptr);

// Replaces (or creates) the file name with size bytes. An existing file keeps its permissions; a
// new one gets the usual ones (0666 less the umask); a link of this user is followed and the file
// it names replaced. Returns 0, or a PcFileResult failure, in which case the old file is unchanged
// and no temporary file is left behind.
int PcReplaceFile(const char* name, const void* bytes, size_t size);

// Appends head and bytes to the file name (created when missing) when the file is new or empty,
// bytes alone otherwise: all of it, or, when it cannot all be written (a full disk), none of it.
// Returns 0, or a PcFileResult failure with the file as it was.
int PcAppendWhole(const char* name, const std::string& head, const std::string& bytes);

// 1 when something (a file, a directory, a link, even a dangling one ...) is at name, 0 when
// nothing is, -1 when it cannot be told (a directory on the way that may not be searched, an I/O
// error).
int PcPathExists(const char* name);

// The size of the regular file name, or -1 when it is not one (or cannot be looked at).
long long PcRegularFileSize(const char* name);

// dir and name joined with one '/' between them; name alone when dir is empty or name is absolute.
std::string PcJoinPath(const std::string& dir, const std::string& name);

// The whole of the regular file name into bytes, when it holds at most limit bytes. Returns 0, or
// a PcFileResult failure (PcFileFailed too when it is larger).
int PcReadFile(const char* name, size_t limit, std::string* bytes);

// The name on disk of one of the station's files with a fixed name (PKDEF_.CFG, PK.MAC, PKMES.1
// ...): name itself when something is there, else an entry of the same directory that differs
// from it in letter case only (files copied from a FAT disk are often in lower case), else name.
std::string PcStationFile(const char* name);
