// The one kind of failure the core reports to the user: a damaged map, a file that cannot be
// read or written, a refused command. Its message says what is wrong in the user's terms.
#pragma once

#include <stdexcept>
#include <string>

namespace sablewren {

class MapError : public std::runtime_error {
 public:
  explicit MapError(const std::string& message, bool saysWhatStays = false)
      : std::runtime_error(message), saysWhatStays_(saysWhatStays) {}
  // The message itself says what was left as it was, so nothing is added to it where it is shown.
  [[nodiscard]] bool saysWhatStays() const noexcept { return saysWhatStays_; }

 private:
  bool saysWhatStays_;
};

// A save that found the map file no longer the one that was read: another program changed,
// replaced or moved it meanwhile.
[[nodiscard]] MapError MapChangedOnDisk();

}  // namespace sablewren
