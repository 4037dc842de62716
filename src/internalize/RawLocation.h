// Where a chunk's raw data lies, from its raw offset: the top two bits name the file (this map or
// one of the three shared maps), the low 30 bits give the position inside it.
#pragma once

#include <cstdint>
#include <string>

enum class RawLocation { Internal = 0, MainMenu = 1, Shared = 2, SinglePlayerShared = 3 };

[[nodiscard]] RawLocation LocationOf(std::uint32_t rawOffset);
[[nodiscard]] std::int64_t SourcePosition(std::uint32_t rawOffset);

// "mainmenu.map", "shared.map", "single_player_shared.map"; empty for Internal.
[[nodiscard]] std::string SharedMapName(RawLocation location);

// Positions from this one on carry location bits: a raw offset in this map must stay below it.
inline constexpr std::int64_t kFirstSharedRawOffset = std::int64_t{1} << 30;
