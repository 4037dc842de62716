// Runs a program with arguments and captures what it prints.
#include "RunProgram.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace sablewren {

namespace {

namespace fs = std::filesystem;

// Copies of programs in a folder every user can enter, for runs as another user: the build
// folder may lie where only its owner can (a checkout in /root). Removed when the tests end.
class ReachableCopies {
 public:
  // Runs at normal process exit. The error code overload keeps a failed removal from throwing out
  // of the destructor.
  ~ReachableCopies() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  // Copies each program once and returns the same path afterwards. The lock is held during the
  // copying, so another thread cannot get a path whose file is still half written.
  std::string Of(const std::string& program) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (const auto found = copies_.find(program); found != copies_.end()) return found->second;
    if (folder_.empty()) {
      // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. It makes
      // the folder for its owner alone, hence the wider permissions below.
      std::string pattern = (fs::temp_directory_path() / "sablewren-programs-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      folder_ = pattern;
      fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    // The running number keeps programs of the same file name from different folders apart.
    const fs::path copy = folder_ / (std::to_string(copies_.size()) + "-" + fs::path(program).filename().string());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    // Recorded only once the copy is complete; if a step above throws, the next call tries again.
    return copies_[program] = copy.string();
  }

 private:
  std::mutex mutex_;
  fs::path folder_;
  std::map<std::string, std::string> copies_;
};

ReachableCopies reachable;

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
  RunOptions options;
  options.input = input;
  return RunProgram(program, args, options);
}

ProgramResult RunProgram(const std::string& given, const std::vector<std::string>& args, const RunOptions& options) {
  const std::string& input = options.input;
  const std::optional<RunAs>& as = options.as;
  // Done before the fork, so that the copy is remembered in this process and not just in the
  // child.
  const std::string program = as ? reachable.Of(given) : given;
  const std::optional<std::uint64_t>& addressSpace = options.addressSpace;
  // Close-on-exec, so that programs run at once from several threads each hold only their own.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child leaves only by execv or _exit. A plain exit would run the static destructors here
  // too and delete the copies the parent still uses. Status 126 means the setup failed, 127 that
  // the program could not be started.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    // Replaces the pipe as standard output, so `result.out` stays empty. The file is opened before
    // the user changes, thus with the caller's rights.
    if (!options.stdoutTo.empty()) {
      const int file = ::open(options.stdoutTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0 || ::dup2(file, 1) < 0) ::_exit(126);
    }
    ::dup2(err[1], 2);
    // The user goes last: once root is given up, the process may no longer change its groups.
    if (as && (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0)) ::_exit(126);
    if (addressSpace) {
      const rlimit limit{*addressSpace, *addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    // Set once the user is the other one: set before, setuid would mark the process over its
    // limit and the program would not start.
    if (options.processes) {
      const rlimit limit{*options.processes, *options.processes};
      if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(126);
    }
    // argv[0] is the path actually run, the copy's when running as another user. execv needs the
    // null pointer at the end.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);

  ProgramResult result;
  // Both streams are watched at once: reading one to its end first could hang while the program
  // blocks on a full pipe of the other.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A closed stream has fd -1, which poll skips. Any event leads to a read, because a hang-up
      // can arrive without POLLIN and the end shows only as a read of 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal reports as a shell would: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Returns at once with the process id; waiting for the process is left to the caller. A failed
// start shows only as exit status 127.
int SpawnProgram(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Keeps the program from reading the tests' input or mixing its output with theirs.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace sablewren
