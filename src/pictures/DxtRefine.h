// A DXT colour block's endpoints refined after the DXT library's fit, so that colours between the
// 5:6:5 endpoint steps are reached through the interpolated ones: endpoints that mix to the
// block's mean colour tried, then (`stepped`) each endpoint's channels stepped one unit at a time,
// kept only where no channel of the picture gets further from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sablewren {

// Each channel's squared error (red, green, blue), or its change.
using ChannelErrors = std::array<std::int64_t, 3>;

// A colour block the refinement found closer: its 8 bytes, and how much each channel's error
// changed from the fit's (closer in all together, but maybe further in one).
struct RefinedColour {
  std::array<std::uint8_t, 8> block{};
  ChannelErrors change{};
};

// The 8-byte colour block `block` (two 5:6:5 endpoints, then 2-bit indices) of the 16 texels
// `rgba` (r, g, b, a each) that `mask` names (bit i: texel i is in the picture) refined, each
// texel at its nearest colour, where that lowers the squared error of red, green and blue
// together; none where it does not. A DXT1 block in its three-colour mode (transparent
// texels) is left as it is.
[[nodiscard]] std::optional<RefinedColour> RefineColourBlock(const std::uint8_t* rgba, int mask, const std::uint8_t* block,
                                                             bool dxt1, bool stepped);

// A refined block of a row of blocks, and whether to keep it.
struct Refinement {
  std::uint8_t* block = nullptr;  // the colour block it would replace
  RefinedColour refined;
  bool kept = false;
};

// Marks which of a row's refined blocks are kept, so that no channel's error of the row grows:
// every block closer in each channel, then those that trade one channel for the others, the
// largest gains first, while the row's other blocks pay for what they lose.
void KeepWhereNoChannelLoses(std::span<Refinement> row);

}  // namespace sablewren
