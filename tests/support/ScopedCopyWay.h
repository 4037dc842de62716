// The way a save copies the old file's bytes, chosen for one test as a user chooses it, and the
// choice before it back when the test ends, whichever way it ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sablewren {

// Every way, most shared first: cloned by the file system, copied by the kernel, read and written.
inline constexpr const char* kCopyWays[] = {"clone", "kernel", "user"};

class ScopedCopyWay {
 public:
  explicit ScopedCopyWay(const std::string& way) {
    if (const char* before = std::getenv(kName)) before_ = before;
    ::setenv(kName, way.c_str(), 1);
  }
  ScopedCopyWay(const ScopedCopyWay&) = delete;
  ScopedCopyWay& operator=(const ScopedCopyWay&) = delete;
  ~ScopedCopyWay() {
    if (before_) {
      ::setenv(kName, before_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "SABLEWREN_COPY";
  std::optional<std::string> before_;
};

}  // namespace sablewren
