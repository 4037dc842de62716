// Runs a program with arguments (no shell), feeding stdin and capturing stdout, stderr and the
// exit status, for the end-to-end tests of the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sablewren {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Another user and group to run the program as (the test must run as root). The program runs
// from a copy in a folder every user can enter, wherever the build lies.
struct RunAs {
  unsigned uid = 65534;
  unsigned gid = 65534;
};

struct RunOptions {
  std::string input;                          // fed to its standard input
  std::optional<RunAs> as;
  std::optional<std::uint64_t> addressSpace;  // the most memory, in bytes, it may map
  std::optional<std::uint64_t> processes;     // the most processes and threads its user may have (as prlimit --nproc)
  std::string stdoutTo;                       // a file for its standard output instead of capturing it
};

[[nodiscard]] ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                       const RunOptions& options);
[[nodiscard]] ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& input = "");

// Starts the program with its output discarded and returns at once with its process id.
[[nodiscard]] int SpawnProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace sablewren
