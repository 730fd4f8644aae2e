#include "util/desktop_open.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
#endif

namespace tavrel {

#ifdef _WIN32

void openWithDesktop(const std::string& path) {
  if (path.empty()) return;
  ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

#else

namespace {

// Waits for the opener so that it leaves no zombie behind. The opener may run for as long
// as the program it starts (some openers wait for it), so the wait happens on a detached
// thread of its own and the caller returns at once. waitpid names this one child only, so
// no other part of the process (the JVM reaps its own children by their ids) loses a
// child to it. When SIGCHLD is ignored the kernel reaps the child and waitpid returns
// ECHILD, which ends the thread as well.
void reapLater(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread: take the exit status if the opener is already done, else leave it.
    waitpid(pid, nullptr, WNOHANG);
  }
}

}  // namespace

void openWithDesktop(const std::string& path) {
  if (path.empty()) return;
  // xdg-open takes an argument starting with '-' for an option and one starting with a
  // scheme ("http:") for an address; a relative path prefixed with "./" names the same
  // file and is neither.
  std::string argument = path[0] == '/' ? path : "./" + path;
  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  // The opener reads nothing from our standard input, and inherits no other descriptor
  // that was left open without close-on-exec.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // Signals as a fresh program expects them: none blocked, and the ones a host process
  // (the JVM) commonly handles or ignores back at their defaults.
  sigset_t mask;
  sigemptyset(&mask);
  posix_spawnattr_setsigmask(&attributes, &mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGXFSZ}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  // A session of its own: a Ctrl-C or hang-up meant for the application does not reach
  // the program the user opened.
  flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = 0;
  const int started = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started == 0) reapLater(pid);
}

#endif

}  // namespace tavrel
