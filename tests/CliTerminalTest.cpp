// `sablewren-cli` on a terminal, as a user's shell runs it: the progress bar of a placement
// reaches 100% and is gone before the next line, on standard output or standard error.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

struct TerminalRun {
  int status = -1;
  std::string shown;  // every byte it wrote to the terminal
};

// The command line with its standard streams on a pseudo-terminal. With `largestFile`, a file
// written past that size fails the write, as a full disk does.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, std::optional<rlim_t> largestFile = {}) {
  std::vector<char*> argv{const_cast<char*>(SABLEWREN_CLI)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (largestFile) {
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the signal ending the program
      const rlimit limit{*largestFile, *largestFile};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(SABLEWREN_CLI, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the program has closed the terminal's other end
    }
  }
  ::close(terminal);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The lines a terminal shows after these bytes: a carriage return goes back to the line's start,
// ESC [ K clears from there to its end, a newline begins the next line.
std::vector<std::string> LinesShown(const std::string& bytes) {
  std::vector<std::string> lines{""};
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string& line = lines.back();
    if (bytes[i] == '\r') {
      column = 0;
    } else if (bytes[i] == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (bytes.compare(i, 3, "\033[K") == 0) {
      line.resize(column);
      i += 2;
    } else {
      if (column < line.size()) {
        line[column] = bytes[i];
      } else {
        line.push_back(bytes[i]);
      }
      ++column;
    }
  }
  return lines;
}

}  // namespace

TEST(CliTerminal, TheBarReachesAHundredPercentAndIsGoneBeforeTheNextLine) {
  const std::vector<std::string> rifle{"--bitmap", "objects\\weapons\\rifle\\bitmaps\\rifle", "--chunk", "2"};
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool saveFails;
    int status;
    const char* line;  // the line printed after the bar
  } cases[] = {
      {"non-proper, on stdout", {}, false, 0, "Done 0x4000 Bytes Have Been Added To sample At 0x"},
      {"proper, on stdout", {"--method", "proper", "--yes"}, false, 0, "Done 0x4000 Bytes Have Been Added To sample At 0x"},
      {"a refused save, on stderr", {}, true, 1, "Could not save "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
    const std::string before = ReadWholeFile(map);
    std::vector<std::string> args{"internalize", map.string()};
    args.insert(args.end(), rifle.begin(), rifle.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    const TerminalRun run = RunOnTerminal(args, c.saveFails ? std::optional<rlim_t>(before.size()) : std::nullopt);

    EXPECT_EQ(run.status, c.status) << run.shown;
    EXPECT_NE(run.shown.find("] 100%"), std::string::npos) << run.shown;
    bool printed = false;
    for (const std::string& line : LinesShown(run.shown)) {
      EXPECT_NE(line.rfind('[', 0), 0u) << "a bar is left on the terminal: " << line;
      if (line.find(c.line) == std::string::npos) continue;
      EXPECT_EQ(line.rfind(c.line, 0), 0u) << "the line begins after a bar: " << line;
      printed = true;
    }
    EXPECT_TRUE(printed) << run.shown;
    if (c.saveFails) {
      EXPECT_EQ(ReadWholeFile(map), before);
    }
  }
}
