// A DXT colour block's endpoints refined after the DXT library's fit.
#include "pictures/DxtRefine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <utility>
#include <vector>

namespace sablewren {

namespace {

using Rgb = std::array<int, 3>;

constexpr int kTopOf[3] = {31, 63, 31};  // 5:6:5
constexpr int kMostSweeps = 8;

// The endpoint's channels in their stored ranges.
Rgb Channels(unsigned word) {
  return {static_cast<int>((word >> 11) & 31u), static_cast<int>((word >> 5) & 63u), static_cast<int>(word & 31u)};
}

unsigned Word(const Rgb& c) { return static_cast<unsigned>(c[0] << 11 | c[1] << 5 | c[2]); }

// A channel's value widened to 8 bits from its stored range by repeating its bits.
int Widened(int value, int bits) { return value << (8 - bits) | value >> (2 * bits - 8); }

// The four colours a four-colour block's endpoints give, mixed with whole-number division, as
// the DXT library's decoder makes them.
std::array<Rgb, 4> Palette(unsigned c0, unsigned c1) {
  const Rgb a = Channels(c0), b = Channels(c1);
  std::array<Rgb, 4> p{};
  for (int ch = 0; ch < 3; ++ch) {
    const int bits = ch == 1 ? 6 : 5;
    const int x = Widened(a[ch], bits), y = Widened(b[ch], bits);
    p[0][ch] = x;
    p[1][ch] = y;
    p[2][ch] = (2 * x + y) / 3;
    p[3][ch] = (x + 2 * y) / 3;
  }
  return p;
}

// The block's texels that lie in the picture.
struct Texels {
  std::array<Rgb, 16> rgb{};
  std::array<int, 16> at{};  // each one's place in the block
  int count = 0;
};

int Distance(const Rgb& p, const Rgb& t) {
  const int r = p[0] - t[0], g = p[1] - t[1], b = p[2] - t[2];
  return r * r + g * g + b * b;
}

struct Fit {
  unsigned c0 = 0, c1 = 0;
  std::uint32_t indices = 0;
  std::int64_t error = 0;  // squared, of red, green and blue together
};

// Each channel's squared error of the texels at the indices given.
ChannelErrors ErrorsOf(const Texels& t, unsigned c0, unsigned c1, std::uint32_t indices) {
  const std::array<Rgb, 4> palette = Palette(c0, c1);
  ChannelErrors errors{};
  for (int i = 0; i < t.count; ++i) {
    const Rgb& p = palette[(indices >> (2 * t.at[static_cast<std::size_t>(i)])) & 3u];
    for (int ch = 0; ch < 3; ++ch) {
      const int d = p[static_cast<std::size_t>(ch)] - t.rgb[static_cast<std::size_t>(i)][static_cast<std::size_t>(ch)];
      errors[static_cast<std::size_t>(ch)] += d * d;
    }
  }
  return errors;
}

std::int64_t Total(const ChannelErrors& e) { return e[0] + e[1] + e[2]; }

// Endpoints `c0` > `c1` (or equal) with each texel at the nearest of their colours.
Fit Nearest(const Texels& t, unsigned c0, unsigned c1) {
  const std::array<Rgb, 4> palette = Palette(c0, c1);
  const int colours = c0 == c1 ? 1 : 4;  // equal endpoints: index 0, which every mode reads alike
  Fit fit{c0, c1, 0, 0};
  for (int i = 0; i < t.count; ++i) {
    int best = 0;
    int nearest = Distance(palette[0], t.rgb[i]);
    for (int k = 1; k < colours; ++k) {
      const int d = Distance(palette[static_cast<std::size_t>(k)], t.rgb[i]);
      if (d < nearest) {
        nearest = d;
        best = k;
      }
    }
    fit.indices |= static_cast<std::uint32_t>(best) << (2 * t.at[i]);
    fit.error += nearest;
  }
  return fit;
}

// For each 8-bit value, the stored values of two endpoints whose first mix, two thirds of the
// first and one of the second, comes nearest to it in a channel of `bits` bits: of those, the
// two nearest each other, whose other colours stay nearest it too.
struct MixTable {
  std::array<std::pair<int, int>, 256> pair{};
  explicit MixTable(int bits) {
    const int top = (1 << bits) - 1;
    std::array<std::pair<int, int>, 256> off{};  // from the value, and between the two
    off.fill({256, 256});
    for (int x = 0; x <= top; ++x) {
      for (int y = 0; y <= top; ++y) {
        const int mix = (2 * Widened(x, bits) + Widened(y, bits)) / 3;
        for (int v = 0; v < 256; ++v) {
          const std::pair<int, int> here{std::abs(mix - v), std::abs(x - y)};
          if (here < off[static_cast<std::size_t>(v)]) {
            off[static_cast<std::size_t>(v)] = here;
            pair[static_cast<std::size_t>(v)] = {x, y};
          }
        }
      }
    }
  }
};

// Endpoints that mix to the texels' mean colour: for a block of nearly one colour, which the fit
// takes for several and gives endpoints at the steps nearest it, a colour between the steps of
// every channel at once.
std::pair<unsigned, unsigned> MixedToward(const Texels& t) {
  static const MixTable five(5), six(6);
  Rgb a{}, b{};
  for (int ch = 0; ch < 3; ++ch) {
    int sum = 0;
    for (int i = 0; i < t.count; ++i) sum += t.rgb[static_cast<std::size_t>(i)][ch];
    const auto [x, y] = (ch == 1 ? six : five).pair[static_cast<std::size_t>((2 * sum + t.count) / (2 * t.count))];
    a[ch] = x;
    b[ch] = y;
  }
  return {Word(a), Word(b)};
}

// `fit` made `tried` where that is closer.
void KeepCloser(Fit& fit, const Texels& t, unsigned first, unsigned second, bool& moved) {
  if (first < second) std::swap(first, second);  // a four-colour block's first endpoint is the greater
  const Fit tried = Nearest(t, first, second);
  if (tried.error < fit.error) {
    fit = tried;
    moved = true;
  }
}

}  // namespace

std::optional<RefinedColour> RefineColourBlock(const std::uint8_t* rgba, int mask, const std::uint8_t* block, bool dxt1,
                                               bool stepped) {
  const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
  const std::uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | static_cast<std::uint32_t>(block[7]) << 24;
  if (dxt1 && c0 <= c1) {  // three colours and transparency: the fit's own, but for one colour alone
    bool transparent = false;
    for (int i = 0; i < 16; ++i) transparent = transparent || ((indices >> (2 * i)) & 3u) == 3u;
    if (c0 != c1 || transparent) return std::nullopt;
  }
  Texels t;
  for (int i = 0; i < 16; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    t.rgb[static_cast<std::size_t>(t.count)] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
    t.at[static_cast<std::size_t>(t.count++)] = i;
  }
  const ChannelErrors fitted = ErrorsOf(t, c0, c1, indices);
  Fit best{c0, c1, indices, Total(fitted)};
  if (best.error == 0) return std::nullopt;
  bool moved = false;
  const auto [first, second] = MixedToward(t);
  KeepCloser(best, t, first, second, moved);
  for (int sweep = 0; stepped && sweep < kMostSweeps; ++sweep) {
    moved = false;
    for (int end = 0; end < 2; ++end) {
      for (int ch = 0; ch < 3; ++ch) {
        for (const int step : {-1, 1}) {
          Rgb channels = Channels(end == 0 ? best.c0 : best.c1);
          channels[static_cast<std::size_t>(ch)] += step;
          if (channels[static_cast<std::size_t>(ch)] < 0 || channels[static_cast<std::size_t>(ch)] > kTopOf[ch]) continue;
          KeepCloser(best, t, end == 0 ? Word(channels) : best.c0, end == 0 ? best.c1 : Word(channels), moved);
        }
      }
    }
    if (!moved) break;
  }
  if (best.error >= Total(fitted)) return std::nullopt;
  RefinedColour refined;
  refined.block = {static_cast<std::uint8_t>(best.c0), static_cast<std::uint8_t>(best.c0 >> 8), static_cast<std::uint8_t>(best.c1),
                   static_cast<std::uint8_t>(best.c1 >> 8)};
  for (int k = 0; k < 4; ++k) refined.block[static_cast<std::size_t>(4 + k)] = static_cast<std::uint8_t>(best.indices >> (8 * k));
  const ChannelErrors now = ErrorsOf(t, best.c0, best.c1, best.indices);
  for (std::size_t ch = 0; ch < 3; ++ch) refined.change[ch] = now[ch] - fitted[ch];
  return refined;
}

void KeepWhereNoChannelLoses(std::span<Refinement> row) {
  ChannelErrors change{};
  auto keep = [&](Refinement& r) {
    r.kept = true;
    for (std::size_t ch = 0; ch < 3; ++ch) change[ch] += r.refined.change[ch];
  };
  std::vector<Refinement*> trading;  // better in all, worse in a channel
  for (Refinement& r : row) {
    const ChannelErrors& c = r.refined.change;
    if (c[0] <= 0 && c[1] <= 0 && c[2] <= 0) {
      keep(r);
    } else {
      trading.push_back(&r);
    }
  }
  std::stable_sort(trading.begin(), trading.end(),
                   [](const Refinement* a, const Refinement* b) { return Total(a->refined.change) < Total(b->refined.change); });
  for (Refinement* r : trading) {
    const ChannelErrors& c = r->refined.change;
    if (change[0] + c[0] <= 0 && change[1] + c[1] <= 0 && change[2] + c[2] <= 0) keep(*r);
  }
}

}  // namespace sablewren
