// Outside programs on Linux: fork and exec without a shell, the child in a process group of its
// own that is the terminal's foreground group while it runs, the wait on a pidfd (or a short poll
// where the kernel has none) that also serves the tick, and the terminal given up and taken back
// around it all.

#include "pc/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/linux/backend.h"
#include "pc/linux/terminal.h"
#include "pc/linux/tick.h"
#include "pc/system.h"

// Without a pidfd the wait looks at the child this often.
static constexpr int ChildPollMs = 50;

static bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string PcFindProgram(const char* name) {
  if (name == nullptr || name[0] == '\0') return std::string();
  if (std::strchr(name, '/') != nullptr) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr && path[0] != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  std::string present;  // a file of that name that cannot be run
  size_t at = 0;
  for (;;) {
    size_t end = dirs.find(':', at);
    std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    struct stat info {};
    if (present.empty() && stat(candidate.c_str(), &info) == 0) present = candidate;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return present;
}

static int ResultOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return PcChildNotFound;
    case EACCES:
    case ENOEXEC:
    case EISDIR:
    case EPERM:
      return PcChildNotExecutable;
    case E2BIG:
      return PcChildArgumentsTooLong;
    case ENOMEM:
    case EAGAIN:
      return PcChildNoMemory;
    default:
      return PcChildFailed;
  }
}

// Gives the terminal's foreground to group; the caller may be in the background then, so the
// stop signal for that is held off meanwhile.
static void ForegroundGroup(int tty, pid_t group) {
  if (tty < 0) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(tty, group);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] static void StartChild(const char* path, char* const* argv, int tty, int report) {
  setpgid(0, 0);
  if (tty >= 0) {
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(tty, getpid());
  }
  // The child starts with every signal as a fresh program has it.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
  }
  stack_t no_stack = {};
  no_stack.ss_flags = SS_DISABLE;
  sigaltstack(&no_stack, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  int error = errno;
  ssize_t written = write(report, &error, sizeof error);
  (void)written;
  _exit(127);
}

// Waits for the child, serving the tick meanwhile. A child stopped by Ctrl-Z has nobody else to
// continue it, so it is continued in the foreground. Returns its wait status.
static int WaitForChild(pid_t pid, int tty) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid) {
      if (!WIFSTOPPED(status)) break;
      ForegroundGroup(tty, pid);
      kill(-pid, SIGCONT);
      continue;
    }
    if (done < 0 && errno != EINTR) break;
    pollfd fds[2] = {{WakeReadFd(), POLLIN, 0}, {pidfd, POLLIN, 0}};
    int ready = poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? 1000 : ChildPollMs);
    if (ready > 0 && fds[0].revents != 0) WakeDrain();
    TickDispatch();
  }
  if (pidfd >= 0) close(pidfd);
  return status;
}

int PcRunChild(const char* const* argv, int* exit_code) {
  *exit_code = 0;
  if (argv == nullptr || argv[0] == nullptr) return PcChildNotFound;
  std::string path = PcFindProgram(argv[0]);
  if (path.empty()) return PcChildNotFound;
  std::vector<char*> args;
  for (const char* const* at = argv; *at != nullptr; ++at) args.push_back(const_cast<char*>(*at));
  args.push_back(nullptr);

  bool screen = TermActive();
  if (screen) PcScreenStop();
  std::fflush(stdout);
  std::fflush(stderr);
  int tty = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;

  int result = PcChildFailed;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result = ResultOfErrno(errno);
  } else {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);  // no handler of ours runs in the child
    pid_t pid = fork();
    if (pid == 0) StartChild(path.c_str(), args.data(), tty, report[1]);
    int fork_error = errno;
    if (pid > 0) {
      setpgid(pid, pid);  // here too, so the group exists whichever side runs first
      ForegroundGroup(tty, pid);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(report[1]);
    if (pid < 0) {
      result = ResultOfErrno(fork_error);
    } else {
      int exec_error = 0;
      ssize_t got;
      do {
        got = read(report[0], &exec_error, sizeof exec_error);
      } while (got < 0 && errno == EINTR);
      int status = WaitForChild(pid, tty);
      if (got == static_cast<ssize_t>(sizeof exec_error)) {
        result = ResultOfErrno(exec_error);
      } else if (WIFSIGNALED(status)) {
        result = PcChildCrashed;
        *exit_code = WTERMSIG(status);
      } else {
        result = PcChildDone;
        *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
      }
    }
    close(report[0]);
  }

  ForegroundGroup(tty, getpgrp());
  if (screen) PcScreenStart();
  return result;
}
