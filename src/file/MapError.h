// The one kind of failure the core reports to the user: a damaged map, a file that cannot be
// read or written, a refused command. Its message says what is wrong in the user's terms.
#pragma once

#include <cstdint>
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

// "The map is damaged or is not a Halo 2 map: <what>."
[[nodiscard]] MapError MapDamaged(const std::string& what);

// What a map shorter than its header's file size is: "it is <length> bytes long, but its header
// gives its size as <fileSize>: it has been cut short".
[[nodiscard]] std::string CutShort(std::int64_t length, std::int64_t fileSize);

// A save that found the map file no longer the one that was read: another program changed,
// replaced or moved it meanwhile.
[[nodiscard]] MapError MapChangedOnDisk();

// An offset as the user reads it in a hex editor: 0x0001F3A0 (at least 8 digits).
[[nodiscard]] std::string HexOffset(std::int64_t offset);

}  // namespace sablewren
