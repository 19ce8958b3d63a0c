// Runs a check in a forked child that is an ordinary user: root writes into read-only folders,
// so a test of one must not be root. The child gets dir (chowned to it) as its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/TempDir.h"

// Returns the child's exit code (0 when every check in it held; 100 + the signal that ended it).
inline int InChildWithoutRoot(const TempDir& dir, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (chown(dir.path().c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}
