// The serial device on Linux: a tty opened raw with termios, held exclusively (TIOCEXCL, flock
// and a UUCP lock file), with one service thread that reads the line into the receive hook and
// writes what the transmit hook gives. The thread sleeps in epoll on the device and a wake pipe;
// it never spins. The program's wait (pc/linux/wait.cpp) reads the line too, as the receiver's
// pace says (pc/serial.h). Bytes damaged on the line are marked by the kernel (PARMRK) and
// decoded here.
// A device named tcp:HOST:PORT is a network server's port instead (pc/linux/net_serial.cpp).

#include "pc/serial.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "pc/clock.h"
#include "pc/linux/backend.h"
#include "pc/linux/baud.h"
#include "pc/linux/net_serial.h"
#include "pc/linux/serial_marks.h"
#include "pc/linux/serial_names.h"
#include "pc/linux/wake.h"
#include "pc/serialdevs.h"

constexpr size_t ReadChunk = 4096;
constexpr size_t WriteChunk = 1024;
constexpr int FinalWriteMs = 200;

// The lock file directories, the traditional one first.
static const char* const LockDirs[] = {"/var/lock", "/run/lock"};

struct SerialLine {
  int fd = -1;
  bool exclusive = false;  // this process set the device's exclusive-use flag
  int wake_read = -1;
  int wake_write = -1;
  int epoll = -1;  // the device and the wake pipe's reading end
  SerialHooks hooks;
  // The receive side: whoever holds in_lock reads the device and hands its bytes over, in order;
  // the service thread, or the program in its wait.
  std::mutex in_lock;
  MarkDecoder decoder;
  std::thread service;
  std::atomic<bool> open{false};
  std::atomic<bool> lost{false};  // the device went away under a reader
  std::atomic<bool> stop{false};
  std::atomic<bool> kick_pending{false};
  // The transmit side: bytes taken from the transmit hook and not yet written, and whether the
  // device took the last write whole. Whoever holds out_lock may take bytes and write them: the
  // service thread, or the program itself when it queued bytes and the device has room (a
  // command then leaves with one write, without waking the thread).
  std::mutex out_lock;
  uint8_t out[WriteChunk] = {};
  size_t out_count = 0;
  size_t out_sent = 0;
  bool writable = true;
  char lock_path[300] = "";  // the lock file this process made; empty for none
  char device[256] = "";     // what the last open opened, its rate and hooks, for a reopen
  int baud = 0;
};
static SerialLine Line;

void SerialLockName(const char* device, char* name, size_t name_len) {
  char* resolved = realpath(device, nullptr);
  const char* rest = resolved != nullptr ? resolved : device;
  if (std::strncmp(rest, "/dev/", 5) == 0) {
    rest += 5;
  } else {
    while (*rest == '/') ++rest;
  }
  size_t at = 0;
  for (; rest[at] != '\0' && at + 1 < name_len; ++at) name[at] = rest[at] == '/' ? '_' : rest[at];
  if (name_len > 0) name[at] = '\0';
  std::free(resolved);
}

// Reads the PID from a lock file (ASCII, as UUCP writes it). 0 when unreadable.
static long LockOwner(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

static bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Takes the lock file for device. Returns 0 (locked, or no writable lock directory: the device
// is then held by TIOCEXCL and flock alone), or -1 with the reason when another live process
// holds the lock.
static int TakeLockFile(const char* device, char* error, size_t error_len) {
  char name[200];
  SerialLockName(device, name, sizeof name);
  for (const char* dir : LockDirs) {
    struct stat info;
    if (stat(dir, &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    char path[300];
    std::snprintf(path, sizeof path, "%s/LCK..%s", dir, name);
    for (int pass = 0; pass < 2; ++pass) {
      int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd >= 0) {
        char text[16];
        int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
        bool written = write(fd, text, static_cast<size_t>(length)) == length;
        close(fd);
        if (!written) {
          unlink(path);
          return 0;
        }
        std::snprintf(Line.lock_path, sizeof Line.lock_path, "%s", path);
        return 0;
      }
      if (errno != EEXIST) return 0;  // the directory is not ours to write: go on without
      long owner = LockOwner(path);
      if (owner == static_cast<long>(getpid())) return 0;
      if (ProcessAlive(owner)) {
        std::snprintf(error, error_len, "cannot open %s: in use by process %ld (lock file %s)",
                      device, owner, path);
        return -1;
      }
      unlink(path);  // stale: its owner is gone
    }
    return 0;
  }
  return 0;
}

static void DropLockFile() {
  if (Line.lock_path[0] == '\0') return;
  if (LockOwner(Line.lock_path) == static_cast<long>(getpid())) unlink(Line.lock_path);
  Line.lock_path[0] = '\0';
}

// The exclusive-use flag belongs to the device, not to this opening: it outlives the close while
// anyone else holds the device open (the simulated controller keeps its pseudo-terminal), and
// would lock out the next program that is not root. So it is cleared before the close.
static void CloseFds() {
  if (Line.fd >= 0) WaitWatchLine(-1);
  if (Line.fd >= 0 && Line.exclusive) ioctl(Line.fd, TIOCNXCL);
  Line.exclusive = false;
  if (Line.fd >= 0) close(Line.fd);
  if (Line.wake_read >= 0) close(Line.wake_read);
  if (Line.wake_write >= 0) close(Line.wake_write);
  if (Line.epoll >= 0) close(Line.epoll);
  Line.fd = Line.wake_read = Line.wake_write = Line.epoll = -1;
}

static void MarkGone() {
  Line.open.store(false);
  Line.lost.store(true);
  PcWake();
}

// Bytes the thread had taken from the transmit hook still go out when the line is closed, as
// long as the device takes them within FinalWriteMs.
static void WriteRest(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    pollfd out = {Line.fd, POLLOUT, 0};
    if (poll(&out, 1, FinalWriteMs) <= 0) return;
    ssize_t put = write(Line.fd, bytes, count);
    if (put < 0 && errno != EAGAIN && errno != EINTR) return;
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
    }
  }
}

// Writes what waits to be sent, taking more from the transmit hook, while the device takes it.
// Call with out_lock held. Returns false when the device failed.
static bool SendWaiting() {
  for (;;) {
    if (Line.out_sent == Line.out_count) {
      Line.out_count = Line.out_sent = 0;
      Line.kick_pending.store(false);
      for (int byte; Line.out_count < WriteChunk && (byte = Line.hooks.tx_next()) != -1;) {
        Line.out[Line.out_count++] = static_cast<uint8_t>(byte);
      }
      if (Line.out_count == 0) return true;
    }
    if (!Line.writable) return true;
    ssize_t put = write(Line.fd, Line.out + Line.out_sent, Line.out_count - Line.out_sent);
    if (put > 0) {
      Line.out_sent += static_cast<size_t>(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
    if (Line.out_sent < Line.out_count) {
      Line.writable = false;  // full: the service thread waits for room
      return true;
    }
  }
}

// Reads what the device has and hands it to the receive hook. Returns the count read, 0 for
// nothing (another reader was first), or -1 when the device went away (unplugged, or the other
// end of a pseudo-terminal closed).
static ssize_t ReadLine() {
  uint8_t in[ReadChunk];
  std::lock_guard<std::mutex> hold(Line.in_lock);
  ssize_t got = read(Line.fd, in, sizeof in);
  if (got > 0) {
    DecodeMarked(Line.decoder, in, static_cast<size_t>(got), Line.hooks.rx_byte);
    return got;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;
}

static SerialPace Pace() {
  return Line.hooks.rx_pace != nullptr ? Line.hooks.rx_pace() : SerialPace{};
}

// What the service thread waits for: input (device_in), output room (device_out), the wake pipe.
struct ServiceSeen {
  bool ok = true;
  bool device_in = false;
  bool device_out = false;
};

// Sleeps until the device has input or (with output) room, or the wake pipe is written. Input
// is watched in the epoll set, exclusively, so that a program waiting on the device too is woken
// alone; room for output is rare and is waited for by poll().
static ServiceSeen WaitService(bool output) {
  ServiceSeen seen;
  if (output) {
    pollfd fds[2] = {{Line.fd, POLLIN | POLLOUT, 0}, {Line.wake_read, POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (ready < 0) {
      seen.ok = errno == EINTR;
      return seen;
    }
    if (fds[1].revents != 0) PipeDrain(Line.wake_read);
    seen.device_in = (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    seen.device_out = (fds[0].revents & POLLOUT) != 0;
    return seen;
  }
  epoll_event events[2];
  int ready = epoll_wait(Line.epoll, events, 2, -1);
  if (ready < 0) {
    seen.ok = errno == EINTR;
    return seen;
  }
  for (int i = 0; i < ready; i++) {
    if (events[i].data.fd == Line.wake_read) {
      PipeDrain(Line.wake_read);
    } else {
      seen.device_in = true;  // input, a hang-up or an error: the read tells which
    }
  }
  return seen;
}

// The service thread: reads the device into the receive hook and writes the transmit hook's bytes
// while the device takes them. Bytes to send are written at once (the device nearly always has
// room); output room is waited for only when it had none. Ends when told to stop or when the
// device goes away.
static void ServiceLine() {
  int gather_ms = 0;  // how long the next bytes gather before the thread reads again
  while (!Line.stop.load() && !Line.lost.load()) {
    bool want_output = false;
    {
      std::lock_guard<std::mutex> hold(Line.out_lock);
      if (!SendWaiting()) {
        MarkGone();
        return;
      }
      want_output = Line.out_sent < Line.out_count;
    }
    ServiceSeen seen;
    if (gather_ms > 0) {
      // The bytes gather in the device while the thread waits for the wake pipe alone (bytes to
      // send, or the stop); then whatever came is read.
      pollfd wake = {Line.wake_read, POLLIN, 0};
      if (poll(&wake, 1, gather_ms) > 0) PipeDrain(Line.wake_read);
      gather_ms = 0;
      seen.device_in = true;
    } else {
      seen = WaitService(want_output);
      if (!seen.ok) {
        MarkGone();
        return;
      }
    }
    if (seen.device_in) {
      ssize_t got = ReadLine();
      if (got < 0) {
        MarkGone();
        return;
      }
      // While the program's waits read the line, the thread keeps its pause even after a read
      // that found nothing because a wait was first.
      const SerialPace pace = Pace();
      if (got > 0 || pace.wait_reads_at_end) gather_ms = pace.gather_ms;
    }
    if (seen.device_out) {
      std::lock_guard<std::mutex> hold(Line.out_lock);
      Line.writable = true;
    }
  }
  if (Line.lost.load()) return;
  std::lock_guard<std::mutex> hold(Line.out_lock);
  WriteRest(Line.out + Line.out_sent, Line.out_count - Line.out_sent);
  Line.out_count = Line.out_sent = 0;
}

bool SerialReadsInWait() {
  return Line.fd >= 0 && Line.open.load() && Pace().gather_ms == 0;
}

bool SerialReadsAtWaitEnd() {
  return Line.fd >= 0 && Line.open.load() && Pace().wait_reads_at_end;
}

void SerialReadInWait() {
  if (ReadLine() < 0) {
    MarkGone();
    PipeWake(Line.wake_write);  // the service thread ends too
  }
}

// True when this process is in group gid, or the user is listed in it (and has only to log in
// again for it to count); the second answer in *listed.
static bool InGroup(gid_t gid, const struct group* entry, bool* listed) {
  *listed = false;
  gid_t groups[256];
  int count = getgroups(256, groups);
  if (getegid() == gid) return true;
  for (int i = 0; i < count; ++i) {
    if (groups[i] == gid) return true;
  }
  const struct passwd* user = getpwuid(geteuid());
  if (user == nullptr) return false;
  if (user->pw_gid == gid) *listed = true;
  for (char* const* member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::strcmp(*member, user->pw_name) == 0) *listed = true;
  }
  return false;
}

void SerialPermissionAdvice(const char* device, char* reason, size_t reason_len) {
  const char* denied = std::strerror(EACCES);
  struct stat info;
  if (stat(device, &info) != 0) {
    std::snprintf(reason, reason_len, "%s", denied);
    return;
  }
  // A group whose members may read and write the device is one to join (dialout on Debian);
  // the group root is not.
  const mode_t group_rw = S_IRGRP | S_IWGRP;
  const struct group* group = getgrgid(info.st_gid);
  if (group != nullptr && info.st_gid != 0 && (info.st_mode & group_rw) == group_rw) {
    bool listed = false;
    if (InGroup(info.st_gid, group, &listed)) {
      std::snprintf(reason, reason_len, "%s", denied);  // something other than its mode
    } else if (listed) {
      std::snprintf(reason, reason_len,
                    "%s; the device belongs to the group %s, which you joined after this login "
                    "began: log in again",
                    denied, group->gr_name);
    } else {
      std::snprintf(reason, reason_len,
                    "%s; the device belongs to the group %s: join it (sudo adduser $USER %s) and "
                    "log in again",
                    denied, group->gr_name, group->gr_name);
    }
    return;
  }
  const struct passwd* owner = getpwuid(info.st_uid);
  if (info.st_uid == 0 || owner == nullptr) {
    std::snprintf(reason, reason_len,
                  "%s; only root can open it (owner root, mode %03o, no group that may use it)",
                  denied, static_cast<unsigned>(info.st_mode & 0777));
  } else {
    std::snprintf(reason, reason_len, "%s; only its owner %s (and root) can open it (mode %03o)",
                  denied, owner->pw_name, static_cast<unsigned>(info.st_mode & 0777));
  }
}

// What kind of thing a path that is not a character device is, for the message.
static const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a character device";
}

static int SetLine(int fd, int baud) {
  speed_t code;
  if (!BaudToCode(baud, &code)) {
    errno = EINVAL;
    return -1;
  }
  termios tio;
  if (tcgetattr(fd, &tio) != 0) return -1;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
  tio.c_iflag |= PARMRK | INPCK;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, code);
  cfsetospeed(&tio, code);
  return tcsetattr(fd, TCSANOW, &tio);
}

int PcSerialOpen(const char* device, int baud, SerialHooks hooks, char* error, size_t error_len) {
  if (error_len > 0) error[0] = '\0';
  PcSerialClose();
  if (NetSerialIsAddress(device)) {
    std::snprintf(Line.device, sizeof Line.device, "%s", device);
    Line.baud = baud;
    Line.hooks = hooks;
    return NetSerialOpen(device, baud, hooks, error, error_len);
  }
  if (hooks.rx_byte == nullptr || hooks.tx_next == nullptr) {
    std::snprintf(error, error_len, "cannot open %s: no driver hooks", device);
    return -1;
  }
  // Only a character device can be a serial line: anything else is refused before it is
  // opened (a file's permissions say nothing about serial ports).
  struct stat info;
  if (stat(device, &info) == 0 && !S_ISCHR(info.st_mode)) {
    std::snprintf(error, error_len, "cannot open %s: not a serial device (%s)", device,
                  KindOf(info.st_mode));
    return -1;
  }
  if (TakeLockFile(device, error, error_len) != 0) return -1;

  auto fail = [&](const char* reason) {
    std::snprintf(error, error_len, "cannot open %s: %s", device, reason);
    CloseFds();
    DropLockFile();
    return -1;
  };
  Line.fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Line.fd < 0 && (errno == EACCES || errno == EPERM)) {
    char reason[240];
    SerialPermissionAdvice(device, reason, sizeof reason);
    return fail(reason);
  }
  if (Line.fd < 0 && errno == EBUSY)
    return fail("in use by another program (it holds it exclusively)");
  if (Line.fd < 0) return fail(std::strerror(errno));
  if (!isatty(Line.fd)) return fail("not a serial device");
  if (flock(Line.fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno));
  }
  if (ioctl(Line.fd, TIOCEXCL) == 0) {
    Line.exclusive = true;
  } else if (errno != ENOTTY && errno != EINVAL) {
    return fail(std::strerror(errno));
  }
  if (SetLine(Line.fd, baud) != 0) {
    if (errno == EINVAL) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "cannot run at %d baud", baud);
      return fail(reason);
    }
    return fail(std::strerror(errno));
  }
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(Line.fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines; that is fine
  tcflush(Line.fd, TCIOFLUSH);       // whatever waited in the device before us is stale

  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::strerror(errno));
  Line.wake_read = wake[0];
  Line.wake_write = wake[1];
  Line.epoll = epoll_create1(EPOLL_CLOEXEC);
  if (Line.epoll < 0) return fail(std::strerror(errno));
  // The program's wait goes on the device's list first, both exclusively, so that a byte wakes
  // the program alone while it waits there. Where either cannot be, the thread reads everything.
  const bool shared = WaitWatchLine(Line.fd);
  epoll_event watch = {};
  watch.events = shared ? EPOLLIN | EPOLLEXCLUSIVE : EPOLLIN;
  watch.data.fd = Line.fd;
  bool watched = epoll_ctl(Line.epoll, EPOLL_CTL_ADD, Line.fd, &watch) == 0;
  if (!watched && shared) {
    WaitWatchLine(-1);
    watch.events = EPOLLIN;
    watched = epoll_ctl(Line.epoll, EPOLL_CTL_ADD, Line.fd, &watch) == 0;
  }
  if (!watched) return fail(std::strerror(errno));
  watch.events = EPOLLIN;
  watch.data.fd = Line.wake_read;
  if (epoll_ctl(Line.epoll, EPOLL_CTL_ADD, Line.wake_read, &watch) != 0) {
    return fail(std::strerror(errno));
  }
  Line.hooks = hooks;
  std::snprintf(Line.device, sizeof Line.device, "%s", device);
  Line.baud = baud;
  Line.stop.store(false);
  Line.kick_pending.store(false);
  Line.out_count = Line.out_sent = 0;
  Line.writable = true;
  Line.decoder = MarkDecoder{};
  Line.open.store(true);
  Line.service = std::thread(ServiceLine);
  return 0;
}

bool PcSerialRateSettable() {
  return !NetSerialActive() || NetSerialRateSettable();
}

int PcSerialSetBaud(int baud) {
  if (NetSerialActive()) return NetSerialSetBaud(baud);
  if (Line.fd < 0 || !Line.open.load()) return -1;
  speed_t code;
  if (!BaudToCode(baud, &code)) return -1;
  termios tio;
  if (tcgetattr(Line.fd, &tio) != 0) return -1;
  cfsetispeed(&tio, code);
  cfsetospeed(&tio, code);
  if (tcsetattr(Line.fd, TCSADRAIN, &tio) != 0) return -1;
  Line.baud = baud;
  return 0;
}

void PcSerialClose() {
  NetSerialClose();
  if (Line.service.joinable()) {
    Line.stop.store(true);
    PipeWake(Line.wake_write);
    Line.service.join();
  }
  Line.open.store(false);
  Line.lost.store(false);
  CloseFds();
  DropLockFile();
}

void PcSerialTxKick() {
  if (NetSerialActive()) return NetSerialTxKick();
  if (!Line.open.load()) return;
  {
    // Written at once when the device has room and the service thread is not at it; what does
    // not go out (the device full, a failure for the thread to find) is left to the thread.
    std::unique_lock<std::mutex> hold(Line.out_lock, std::try_to_lock);
    if (hold.owns_lock() && Line.writable && SendWaiting() && Line.out_sent == Line.out_count) {
      return;
    }
  }
  if (Line.kick_pending.exchange(true)) return;
  PipeWake(Line.wake_write);
}

void PcSerialBreak(bool on) {
  if (NetSerialActive()) return NetSerialBreak(on);
  if (Line.fd < 0 || !Line.open.load()) return;
  ioctl(Line.fd, on ? TIOCSBRK : TIOCCBRK);
}

bool PcSerialIsOpen() {
  if (NetSerialActive()) return NetSerialIsOpen();
  return Line.open.load();
}

bool PcSerialLost() {
  return Line.lost.load() || NetSerialLost();
}

int PcSerialReopen(char* error, size_t error_len) {
  char device[sizeof Line.device];
  std::snprintf(device, sizeof device, "%s", Line.device);
  SerialHooks hooks = Line.hooks;
  if (device[0] == '\0') {
    std::snprintf(error, error_len, "no device was open");
    return -1;
  }
  int result = NetSerialIsAddress(device)
                   ? NetSerialReopen(error, error_len)
                   : PcSerialOpen(device, Line.baud, hooks, error, error_len);
  // A failed attempt leaves the loss standing, for the next attempt to clear.
  Line.lost.store(result != 0);
  return result;
}

std::vector<SerialDeviceName> PcSerialDevices() {
  return ListSerialDevices("");
}
