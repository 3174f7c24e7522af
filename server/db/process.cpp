/*
 * Starts child processes and collects their exit codes. spawn forks and prepares the child before
 * exec; wait_for reaps it, and run does both. After spawn alone, the caller must reap the pid.
 */
#include "db/process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace norvane::server::db {

std::optional<RunAs> cluster_account() {
  // PostgreSQL refuses to run as root, so only root needs another account.
  if (geteuid() != 0) return std::nullopt;
  struct passwd* account = getpwnam("postgres");
  if (!account)
    throw std::runtime_error("running as root needs the system user \"postgres\" for the database");
  return RunAs{account->pw_uid, account->pw_gid, account->pw_name};
}

pid_t spawn(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // Built before the fork, since allocating in the child could deadlock on a lock another thread
  // held.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // Child: only async-signal-safe calls from here on.
  if (!options.output.empty()) {
    int fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
  }
  int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  if (options.run_as) {
    // Groups go first: after setuid the child may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(options.run_as->gid) != 0 ||
        setuid(options.run_as->uid) != 0)
      _exit(126);
  }
  if (options.die_with_parent) {
    // Set after the account change, which would clear it; the check below catches a parent that
    // died before this call.
    prctl(PR_SET_PDEATHSIG, SIGINT);
    if (getppid() != parent) _exit(1);
  }
  execv(args[0], args.data());
  _exit(127);
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // Death by a signal gives -1, the same as a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& argv, const ProcessOptions& options) {
  return wait_for(spawn(argv, options));
}

}  // namespace norvane::server::db
