#include "pc/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How a mode of fopen opens the file.
struct OpenMode {
  int access = O_RDONLY;  // O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND
  bool create = false;
  bool truncate = false;
  const char* stream_mode = "rb";
};

// Tries to take one stat of a file that changes under the program before giving up.
constexpr int OpenAttempts = 4;

bool ParseMode(const char* mode, OpenMode* m) {
  if (mode == nullptr) return false;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      *m = {plus ? O_RDWR : O_RDONLY, false, false, plus ? "r+b" : "rb"};
      return true;
    case 'w':
      *m = {plus ? O_RDWR : O_WRONLY, true, true, plus ? "w+b" : "wb"};
      return true;
    case 'a':
      *m = {(plus ? O_RDWR : O_WRONLY) | O_APPEND, true, false, plus ? "a+b" : "ab"};
      return true;
    default:
      return false;
  }
}

// The directory part of name ("." when there is none) and the rest.
std::string DirectoryOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether the symlink name (its own stat in link) may be followed. In a directory that other users
// can write, only a link of this user or of the directory's owner is: anyone else's may have been
// planted there to make the program read or write a file it never meant to.
bool MayFollow(const char* name, const struct stat& link) {
  struct stat dir;
  if (stat(DirectoryOf(name).c_str(), &dir) != 0) return false;
  if ((dir.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Closes fd, keeping errno as it was.
void CloseKeepingErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Opens name by the rules of the header into *fd. Returns a PcFileResult.
int OpenRegular(const char* name, const OpenMode& m, int* fd) {
  *fd = -1;
  if (name == nullptr || name[0] == '\0') {
    errno = ENOENT;
    return PcFileFailed;
  }
  const int flags = m.access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
    struct stat seen;
    bool fresh = false;
    bool through_link = false;
    int opened = -1;
    if (lstat(name, &seen) != 0) {
      if (errno != ENOENT || !m.create) return PcFileFailed;
      // Nothing there: created new, and O_EXCL never follows a link that appears meanwhile.
      opened = open(name, flags | O_CREAT | O_EXCL, 0666);
      if (opened < 0 && errno == EEXIST) continue;
      fresh = true;
    } else if (S_ISLNK(seen.st_mode)) {
      if (!MayFollow(name, seen)) return PcFileForeignLink;
      struct stat target;
      if (stat(name, &target) == 0 && !S_ISREG(target.st_mode)) return PcFileNotRegular;
      opened = open(name, flags | (m.create ? O_CREAT : 0), 0666);
      through_link = true;
    } else if (!S_ISREG(seen.st_mode)) {
      return PcFileNotRegular;
    } else {
      opened = open(name, flags | O_NOFOLLOW);
      if (opened < 0 && errno == ELOOP) continue;  // turned into a link meanwhile: look again
    }
    if (opened < 0) return PcFileFailed;

    struct stat now;
    if (fstat(opened, &now) != 0) {
      CloseKeepingErrno(opened);
      return PcFileFailed;
    }
    if (!S_ISREG(now.st_mode)) {
      close(opened);
      return PcFileNotRegular;
    }
    if (!fresh && !through_link && (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino)) {
      close(opened);  // replaced between the look and the open: look again
      continue;
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    if (m.truncate && !fresh && ftruncate(opened, 0) != 0) {
      CloseKeepingErrno(opened);
      return PcFileFailed;
    }
    *fd = opened;
    return PcFileOk;
  }
  errno = EAGAIN;
  return PcFileFailed;
}

// Writes all of bytes to fd, across short writes and interruptions.
bool WriteAll(int fd, const char* bytes, size_t size) {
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

// A temporary name beside the file: same directory, hidden, unique to this process and attempt:
// ".<name>.<pid>-<attempt>~".
std::string TemporaryName(const std::string& name, int attempt) {
  size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  return dir + "." + BaseOf(name) + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) +
         "~";
}

// The process number in a temporary name of base ("<pid>-<attempt>~" after ".<base>."), or -1
// when entry is no such name. A process number has at most seven digits (the kernel's pid_max is
// at most 2^22); nine are read at the most, so the number fits a 32-bit long.
long TemporaryOwner(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return -1;
  size_t at = prefix.size();
  long pid = 0;
  size_t digits = 0;
  for (; at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && digits < 9; ++at, ++digits)
    pid = pid * 10 + (entry[at] - '0');
  if (digits == 0 || at >= entry.size() || entry[at] != '-') return -1;
  size_t attempt_digits = 0;
  for (++at; at < entry.size() && entry[at] >= '0' && entry[at] <= '9'; ++at) ++attempt_digits;
  if (attempt_digits == 0 || at + 1 != entry.size() || entry[at] != '~') return -1;
  return pid;
}

// Removes the temporary files of target that saves which are no longer running left behind (a
// save killed before its rename). Another user's files, and those of a save still running, stay.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string base = BaseOf(target);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const long pid = TemporaryOwner(entry->d_name, base);
    if (pid <= 0) continue;
    // This process saves one file at a time, so a name of its own is from a dead namesake.
    if (pid != getpid() && !(kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) continue;
    const std::string path = dir + "/" + entry->d_name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
      continue;
    unlink(path.c_str());
  }
  closedir(listing);
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

std::FILE* PcOpenFile(const char* name, const char* mode, int* result) {
  OpenMode m;
  int fd = -1;
  int outcome = PcFileFailed;
  if (!ParseMode(mode, &m)) {
    errno = EINVAL;
  } else {
    outcome = OpenRegular(name, m, &fd);
  }
  std::FILE* stream = nullptr;
  if (outcome == PcFileOk) {
    stream = fdopen(fd, m.stream_mode);
    if (stream == nullptr) {
      CloseKeepingErrno(fd);
      outcome = PcFileFailed;
    }
  }
  if (result != nullptr) *result = outcome;
  return stream;
}

int PcReplaceFile(const char* name, const void* bytes, size_t size) {
  if (name == nullptr || name[0] == '\0') return PcFileFailed;
  std::string target = name;
  // A link is followed (when the link rule lets it): the file it names is replaced, the link stays.
  struct stat old_stat;
  bool had_old = lstat(name, &old_stat) == 0;
  if (had_old && S_ISLNK(old_stat.st_mode)) {
    if (!MayFollow(name, old_stat)) return PcFileForeignLink;
    char* resolved = realpath(name, nullptr);
    if (resolved == nullptr) return PcFileFailed;
    target = resolved;
    std::free(resolved);
    had_old = lstat(target.c_str(), &old_stat) == 0;
  }
  if (had_old && !S_ISREG(old_stat.st_mode)) return PcFileNotRegular;
  RemoveDeadTemporaries(target);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(target, attempt);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return PcFileFailed;
  }
  if (fd < 0) return PcFileFailed;

  bool ok = WriteAll(fd, static_cast<const char*>(bytes), size);
  if (ok && had_old) ok = fchmod(fd, old_stat.st_mode & 07777) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return PcFileFailed;
  }
  // The rename itself reaches the disk with the directory.
  int dir_fd = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return PcFileOk;
}

int PcAppendWhole(const char* name, const std::string& head, const std::string& bytes) {
  OpenMode m;
  ParseMode("a", &m);
  int fd = -1;
  int outcome = OpenRegular(name, m, &fd);
  if (outcome != PcFileOk) return outcome;
  // Two programs appending to one log take turns, so a record taken back is only ever this one.
  flock(fd, LOCK_EX);
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (ok) {
    const std::string all = info.st_size == 0 ? head + bytes : bytes;
    ok = WriteAll(fd, all.data(), all.size()) && fdatasync(fd) == 0;
    // A record the disk had no room for is taken back whole: the next one must not be glued
    // onto a fragment of it.
    if (!ok) {
      int saved = errno;
      if (ftruncate(fd, info.st_size) == 0) fdatasync(fd);
      errno = saved;
    }
  }
  if (close(fd) != 0) ok = false;
  return ok ? PcFileOk : PcFileFailed;
}

int PcReadFile(const char* name, size_t limit, std::string* bytes) {
  bytes->clear();
  OpenMode m;
  int fd = -1;
  int outcome = OpenRegular(name, m, &fd);
  if (outcome != PcFileOk) return outcome;
  bool ok = true;
  char block[65536];
  for (;;) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (bytes->size() + static_cast<size_t>(got) > limit) {
      ok = false;
      break;
    }
    bytes->append(block, static_cast<size_t>(got));
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok ? PcFileOk : PcFileFailed;
}

int PcPathExists(const char* name) {
  struct stat info;
  if (lstat(name, &info) == 0) return 1;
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

std::string PcStationFile(const char* name) {
  struct stat info;
  if (name == nullptr || name[0] == '\0') return "";
  if (lstat(name, &info) == 0 || errno != ENOENT) return name;
  const std::string whole = name;
  const std::string base = BaseOf(whole);
  DIR* listing = opendir(DirectoryOf(whole).c_str());
  if (listing == nullptr) return whole;
  // Of several spellings the first in byte order, so that every start finds the same one.
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    if (!SameIgnoringCase(entry->d_name, base.c_str())) continue;
    if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
  }
  closedir(listing);
  if (best.empty()) return whole;
  return whole.substr(0, whole.size() - base.size()) + best;
}
