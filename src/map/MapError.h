// The one kind of failure the core reports to the user: a damaged map, a file that cannot be
// read or written, a refused command. Its message says what is wrong in the user's terms.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class MapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "The map is damaged or is not a Halo 2 map: <what>."
[[nodiscard]] MapError MapDamaged(const std::string& what);

// An offset as the user reads it in a hex editor: 0x0001F3A0 (at least 8 digits).
[[nodiscard]] std::string HexOffset(std::int64_t offset);
