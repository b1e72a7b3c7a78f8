/*
 * Replaces, reads and probes files by path through POSIX calls. PcReplaceFile settles the real
 * target first, fills a new file beside it with TemporaryName and WriteAll, and renames it only
 * after permissions, fsync and close have succeeded. PcReadFile checks and reads through one
 * descriptor and gives back the whole content or an empty string. The functions share no state.
 */
#include "pc/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Writes all of bytes to fd, across short writes and interruptions.
static bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A temporary name beside the file: same directory, hidden, unique to this process and attempt.
static std::string TemporaryName(const std::string& name, int attempt) {
  size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + "~";
}

int PcReplaceFile(const char* name, const void* bytes, size_t size) {
  if (name == nullptr || name[0] == '\0') return -1;
  std::string target = name;
  // A link is followed: the file it names is replaced, the link stays.
  struct stat link_stat;
  if (lstat(name, &link_stat) == 0 && S_ISLNK(link_stat.st_mode)) {
    char* resolved = realpath(name, nullptr);
    // A link whose target does not exist ends here too: it is not followed to create the file.
    if (resolved == nullptr) return -1;
    target = resolved;
    std::free(resolved);
  }
  struct stat old_stat;
  bool had_old = stat(target.c_str(), &old_stat) == 0;
  // Renaming over a device or a pipe would put a plain file in its place.
  if (had_old && !S_ISREG(old_stat.st_mode)) return -1;

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(target, attempt);
    // O_EXCL makes open fail with EEXIST instead of reusing a leftover file; only that error moves
    // on to the next attempt number.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;

  bool ok = WriteAll(fd, static_cast<const char*>(bytes), size);
  // fchmod is not subject to the umask, so the old mode is restored exactly; the mask strips the
  // file type bits.
  if (ok && had_old) ok = fchmod(fd, old_stat.st_mode & 07777) == 0;
  // The data must be on disk before the rename, or a crash could leave the new name on incomplete
  // contents.
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return -1;
  }
  // The rename itself reaches the disk with the directory.
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The file is already replaced by now, so a failure here does not change the result.
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return 0;
}

int PcReadFile(const char* name, size_t limit, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; fstat then rejects the
  // pipe.
  int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char block[65536];
  while (ok) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // Tested before appending, so bytes never holds more than limit: with a limit of 100, a file
    // of 100 bytes passes and one of 101 fails.
    if (bytes->size() + static_cast<size_t>(got) > limit) ok = false;
    if (ok) bytes->append(block, static_cast<size_t>(got));
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok ? 0 : -1;
}

int PcPathExists(const char* name) {
  struct stat info;
  if (stat(name, &info) == 0) return 1;
  // ENOTDIR means that a part of the path is a plain file, so nothing can exist below it. stat
  // follows links, so a dangling link also counts as nothing.
  return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

long long PcRegularFileSize(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

std::string PcJoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
