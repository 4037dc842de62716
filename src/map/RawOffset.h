// A chunk's raw offset as the map stores it: its top two bits name the file its raw data lies in
// (this map or one of the three shared maps), its low 30 bits the position inside that file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "map/MapKind.h"

namespace sablewren {

enum class RawLocation { Internal = 0, MainMenu = 1, Shared = 2, SinglePlayerShared = 3 };

class RawOffset {
 public:
  // Positions from this one on carry location bits: a raw offset in this map must stay below it.
  static constexpr std::int64_t kFirstShared = std::int64_t{1} << 30;

  constexpr RawOffset() = default;
  // `self`: the location the map it is read from bears itself (a shared map's; SelfLocation), whose
  // bits name that map's own bytes; Internal for every other map.
  explicit constexpr RawOffset(std::uint32_t stored, RawLocation self = RawLocation::Internal)
      : stored_(stored), self_(self) {}

  [[nodiscard]] constexpr std::uint32_t stored() const { return stored_; }
  // The file the data lies in: Internal for the map's own bytes, whether the bits say 0 or name
  // the map itself.
  [[nodiscard]] constexpr RawLocation location() const {
    const auto named = static_cast<RawLocation>(stored_ >> 30);
    return named == self_ ? RawLocation::Internal : named;
  }
  [[nodiscard]] constexpr bool internal() const { return location() == RawLocation::Internal; }
  [[nodiscard]] constexpr std::int64_t position() const { return stored_ & (kFirstShared - 1); }
  // 8 upper-case hex digits, most significant first: "80015800".
  [[nodiscard]] std::string Hex8() const;

 private:
  std::uint32_t stored_ = 0;
  RawLocation self_ = RawLocation::Internal;
};

// "mainmenu.map", "shared.map", "single_player_shared.map"; empty for Internal.
[[nodiscard]] std::string SharedMapName(RawLocation location);

// The map type a shared map of `location` has in its header: 2 mainmenu.map, 3 shared.map, 4
// single_player_shared.map; nullopt for Internal.
[[nodiscard]] std::optional<std::uint32_t> SharedMapType(RawLocation location);

// The location that names a map of `mapType` itself, the other maps pointing into it through
// these bits: on the Xbox the three shared maps' (types 2 to 4), on the PC shared.map's and
// single_player_shared.map's (whether a PC map points into mainmenu.map is not known); Internal
// for every other map.
[[nodiscard]] RawLocation SharedLocationOf(MapKind kind, std::uint32_t mapType);

}  // namespace sablewren
