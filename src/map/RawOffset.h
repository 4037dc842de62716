// A chunk's raw offset as the map stores it: its top two bits name the file its raw data lies in
// (this map or one of the three shared maps), its low 30 bits the position inside that file.
#pragma once

#include <cstdint>
#include <string>

namespace sablewren {

enum class RawLocation { Internal = 0, MainMenu = 1, Shared = 2, SinglePlayerShared = 3 };

class RawOffset {
 public:
  // Positions from this one on carry location bits: a raw offset in this map must stay below it.
  static constexpr std::int64_t kFirstShared = std::int64_t{1} << 30;

  constexpr RawOffset() = default;
  explicit constexpr RawOffset(std::uint32_t stored) : stored_(stored) {}

  [[nodiscard]] constexpr std::uint32_t stored() const { return stored_; }
  [[nodiscard]] constexpr RawLocation location() const { return static_cast<RawLocation>(stored_ >> 30); }
  [[nodiscard]] constexpr bool internal() const { return location() == RawLocation::Internal; }
  [[nodiscard]] constexpr std::int64_t position() const { return stored_ & (kFirstShared - 1); }
  // 8 upper-case hex digits, most significant first: "80015800".
  [[nodiscard]] std::string Hex8() const;

 private:
  std::uint32_t stored_ = 0;
};

// "mainmenu.map", "shared.map", "single_player_shared.map"; empty for Internal.
[[nodiscard]] std::string SharedMapName(RawLocation location);

}  // namespace sablewren
