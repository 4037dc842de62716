// Picture files laid out as the tools modders use lay them out.
#include "WriterLayouts.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace sablewren {

namespace {

// Builds TGA and DDS files in memory from known pictures, encodes single BC4 and BC7 blocks, and
// recomputes the checksums of a PNG. Pictures stored by channel masks go through PackMasks, and
// DdsFile puts the header before the bytes. KeptByMasks tells what a reader should get back; it
// shares the choice of channels and the rounding with PackMasks, so the two must change together.
// The functions hold no state between calls. TGA and DDS numbers are written low byte first, while
// those of PNG are read and written high byte first.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Checks no bounds: the caller makes sure that four bytes follow `at`.
std::uint32_t Big32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// DDS's flags, written out here on their own.
constexpr std::uint32_t kRgbFlag = 0x40, kLuminanceFlag = 0x20000, kAlphaPixelsFlag = 0x1, kAlphaOnlyFlag = 0x2;

// Repeats the value's bits down the byte: the 3-bit 5 (101) becomes 160, then 180, then 182
// (10110110). `bits` must be from 1 to 8.
std::uint8_t Widen(unsigned v, int bits) {
  unsigned wide = v << (8 - bits);
  for (int s = bits; s < 8; s += bits) wide |= wide >> s;
  return static_cast<std::uint8_t>(wide);
}

// The channel values (red or grey, green, blue, alpha) a layout keeps of a texel, before packing;
// -1 for a channel it lacks.
std::array<int, 4> Channels(const std::uint8_t* t, const MaskLayout& layout) {
  // Alpha counts only when it has both a mask and a flag; a mask alone leaves the texel opaque in
  // KeptByMasks.
  const bool alpha = layout.masks[3] != 0 && (layout.flags & (kAlphaPixelsFlag | kAlphaOnlyFlag)) != 0;
  std::array<int, 4> c{-1, -1, -1, alpha ? t[3] : -1};
  // Luminance is tested before RGB. Its grey takes channel 0, so the first mask places it.
  if ((layout.flags & kLuminanceFlag) != 0) {
    c[0] = t[1];  // green stands for grey
  } else if ((layout.flags & kRgbFlag) != 0) {
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] = layout.masks[static_cast<std::size_t>(i)] != 0 ? t[i] : -1;
  }
  return c;
}

// An 8-bit value narrowed to `bits`, rounded.
std::uint64_t Narrow(int value, int bits) {
  // Adding 127 rounds to the nearest: 5 in five bits is (5 * 31 + 127) / 255 = 1, where a plain
  // shift would give 0. The 64-bit product leaves room for masks of up to 32 bits.
  const std::uint64_t most = (std::uint64_t{1} << bits) - 1;
  return (static_cast<std::uint64_t>(value) * most + 127) / 255;
}

}  // namespace

std::vector<std::uint8_t> TgaFile(const KnownPicture& picture, const TgaLayout& layout) {
  std::vector<std::uint8_t> file(18, 0);
  file[2] = layout.runLength ? 10 : 2;
  // Each side has two bytes, so sizes above 65535 do not fit.
  file[12] = static_cast<std::uint8_t>(picture.width);
  file[13] = static_cast<std::uint8_t>(picture.width >> 8);
  file[14] = static_cast<std::uint8_t>(picture.height);
  file[15] = static_cast<std::uint8_t>(picture.height >> 8);
  file[16] = static_cast<std::uint8_t>(layout.bits);
  // The alpha depth shares this byte with the two direction bits, which must agree with the order
  // in which the loops below take the pixels.
  file[17] = static_cast<std::uint8_t>(layout.alphaBits | (layout.rightToLeft ? 0x10 : 0) | (layout.topFirst ? 0x20 : 0));
  const std::size_t texelBytes = static_cast<std::size_t>(layout.bits / 8);
  for (int row = 0; row < picture.height; ++row) {
    // Without `topFirst` the bottom row is stored first: for a height of 4, row 0 takes y = 3.
    const int y = layout.topFirst ? row : picture.height - 1 - row;
    std::vector<std::vector<std::uint8_t>> texels;
    for (int column = 0; column < picture.width; ++column) {
      const int x = layout.rightToLeft ? picture.width - 1 - column : column;
      const std::uint8_t* t = &picture.rgba[4 * (static_cast<std::size_t>(y) * picture.width + x)];
      // Blue comes first and alpha last, so that cutting the texel to 3 bytes for 24 bits drops
      // just the alpha.
      std::vector<std::uint8_t> texel{t[2], t[1], t[0], t[3]};
      texel.resize(texelBytes);
      texels.push_back(std::move(texel));
    }
    if (!layout.runLength) {
      for (const auto& texel : texels) file.insert(file.end(), texel.begin(), texel.end());
      continue;
    }
    // Runs of two or more equal texels repeated, the others raw, at most 128 to a packet.
    for (std::size_t i = 0; i < texels.size();) {
      // Packets are made row by row, so none crosses into the next row. The texels A A A B C C
      // give 0x82 A, 0x00 B, 0x81 C.
      std::size_t same = 1;
      while (i + same < texels.size() && same < 128 && texels[i + same] == texels[i]) ++same;
      if (same >= 2) {
        file.push_back(static_cast<std::uint8_t>(0x80 | (same - 1)));
        file.insert(file.end(), texels[i].begin(), texels[i].end());
        i += same;
        continue;
      }
      // Grows until the next texel would begin a run, which is left for a repeat packet: B C D D
      // gives a raw packet of two, then a run. The row's last texel has no neighbour to compare
      // and joins the raw packet.
      std::size_t raw = 1;
      while (i + raw < texels.size() && raw < 128 && (i + raw + 1 >= texels.size() || texels[i + raw] != texels[i + raw + 1])) ++raw;
      file.push_back(static_cast<std::uint8_t>(raw - 1));
      for (std::size_t k = 0; k < raw; ++k) file.insert(file.end(), texels[i + k].begin(), texels[i + k].end());
      i += raw;
    }
  }
  std::uint32_t extension = 0;
  if (layout.attributesType) {
    // Taken before the area is added, since the footer must point at its start; an offset of 0
    // means there is none.
    extension = static_cast<std::uint32_t>(file.size());
    std::vector<std::uint8_t> area(495, 0);
    area[0] = 495 & 0xFF;
    area[1] = 495 >> 8;
    area[494] = static_cast<std::uint8_t>(*layout.attributesType);
    file.insert(file.end(), area.begin(), area.end());
  }
  // An attributes type brings the footer with it even when none was asked for, as only the footer
  // tells where the area lies.
  if (layout.footer || layout.attributesType) {
    Put32(file, extension);
    Put32(file, 0);  // no developer area
    static constexpr char kSignature[] = "TRUEVISION-XFILE.";
    file.insert(file.end(), kSignature, kSignature + sizeof kSignature);  // with its NUL
  }
  return file;
}

std::vector<std::uint8_t> PackMasks(const KnownPicture& picture, const MaskLayout& layout) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const std::array<int, 4> c = Channels(&picture.rgba[i], layout);
    std::uint64_t texel = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t mask = layout.masks[k];
      // A channel the layout lacks leaves its bits 0.
      if (c[k] < 0 || mask == 0) continue;
      // The number of set bits gives the width and the lowest one the shift: 255 under 0x07E0
      // becomes 63 << 5 = 0x07E0. The mask's bits must be adjacent for this to hold.
      texel |= (Narrow(c[k], std::popcount(mask)) << std::countr_zero(mask)) & mask;
    }
    for (int b = 0; b < layout.bits / 8; ++b) out.push_back(static_cast<std::uint8_t>(texel >> (8 * b)));
  }
  return out;
}

KnownPicture KeptByMasks(const KnownPicture& picture, const MaskLayout& layout) {
  KnownPicture kept = picture;
  for (std::size_t i = 0; i < kept.rgba.size(); i += 4) {
    const std::array<int, 4> c = Channels(&picture.rgba[i], layout);
    std::array<int, 4> v{};
    for (std::size_t k = 0; k < 4; ++k) {
      // With five bits, 5 is narrowed to 1 and widened back to 8.
      const int bits = std::popcount(layout.masks[k]);
      // Eight bits or more give the byte back; fewer lose what they cannot hold.
      v[k] = c[k] < 0 ? -1 : bits >= 8 ? c[k] : Widen(static_cast<unsigned>(Narrow(c[k], bits)), bits);
    }
    std::uint8_t* t = &kept.rgba[i];
    if ((layout.flags & kLuminanceFlag) != 0) {
      t[0] = t[1] = t[2] = static_cast<std::uint8_t>(v[0]);
    } else if ((layout.flags & kRgbFlag) == 0) {  // alpha alone
      t[0] = t[1] = t[2] = 255;
    } else {
      // A missing colour reads as 0, while a missing alpha below reads as 255, opaque.
      for (std::size_t k = 0; k < 3; ++k) t[k] = static_cast<std::uint8_t>(v[k] < 0 ? 0 : v[k]);
    }
    t[3] = static_cast<std::uint8_t>(v[3] < 0 ? 255 : v[3]);
  }
  return kept;
}

std::vector<std::uint8_t> DdsFile(const DdsFileSpec& spec, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> file;
  Put32(file, 0x20534444);  // "DDS "
  Put32(file, 124);
  // The bits for the level count and the depth are set only where those fields matter, though the
  // level count itself is written either way.
  Put32(file, 0x1 | 0x2 | 0x4 | 0x1000 | (spec.levels > 1 ? 0x20000u : 0u) | (spec.volume ? 0x800000u : 0u));
  Put32(file, static_cast<std::uint32_t>(spec.height));
  Put32(file, static_cast<std::uint32_t>(spec.width));
  Put32(file, 0);  // pitch: not given, as many writers leave it
  Put32(file, static_cast<std::uint32_t>(spec.volume ? spec.depth : 0));
  Put32(file, static_cast<std::uint32_t>(spec.levels));
  for (int i = 0; i < 11; ++i) Put32(file, 0);
  Put32(file, 32);
  // With a DXGI format the old pixel description holds only the "DX10" mark, its bits and masks
  // zero; the format itself follows in the extra header.
  Put32(file, spec.dxgi ? 0x4 : spec.pixelFlags);
  Put32(file, spec.dxgi ? 0x30315844 : spec.fourCc);  // "DX10"
  Put32(file, spec.dxgi ? 0 : spec.bits);
  for (const std::uint32_t mask : spec.masks) Put32(file, spec.dxgi ? 0 : mask);
  const bool complex = spec.levels > 1 || spec.cube || spec.volume;
  Put32(file, 0x1000 | (complex ? 0x8u : 0u) | (spec.levels > 1 ? 0x400000u : 0u));
  // A cube without a DXGI format names all six faces here; with one, the extra header's flag says
  // it instead.
  Put32(file, spec.dxgi ? 0 : spec.cube ? 0x200u | 0xFC00u : spec.volume ? 0x200000u : 0u);
  for (int i = 0; i < 3; ++i) Put32(file, 0);
  // These five numbers lie between the 128 bytes of magic and header and the pixel data.
  if (spec.dxgi) {
    Put32(file, *spec.dxgi);
    Put32(file, spec.volume ? 4 : 3);  // 3D or 2D
    Put32(file, spec.cube ? 0x4 : 0);
    Put32(file, spec.arraySize);
    Put32(file, 0);
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

DdsFileSpec MaskDdsSpec(const MaskLayout& layout, int width, int height) {
  DdsFileSpec spec;
  spec.width = width;
  spec.height = height;
  spec.pixelFlags = layout.flags;
  spec.bits = static_cast<std::uint32_t>(layout.bits);
  spec.masks = layout.masks;
  return spec;
}

std::vector<std::uint8_t> MaskDds(const KnownPicture& picture, const MaskLayout& layout) {
  // The data is one level of one face, the picture itself.
  return DdsFile(MaskDdsSpec(layout, picture.width, picture.height), PackMasks(picture, layout));
}

std::array<std::uint8_t, 8> Bc4Block(std::uint8_t red0, std::uint8_t red1, const std::array<int, 16>& indices) {
  std::array<std::uint8_t, 8> block{red0, red1};
  std::uint64_t bits = 0;
  // Sixteen 3-bit indices fill the last six bytes, the first in the lowest bits. Index 5 starts at
  // bit 15, so it spans two bytes.
  for (std::size_t i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(indices[i] & 7) << (3 * i);
  for (std::size_t b = 0; b < 6; ++b) block[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  return block;
}

std::array<std::uint8_t, 16> Bc7Mode6Block(const std::array<std::array<std::uint8_t, 4>, 2>& endpoints,
                                          const std::array<int, 2>& pBits, const std::array<int, 16>& indices) {
  std::array<std::uint8_t, 16> block{};
  int at = 0;
  // Writes the low `count` bits, lowest first, and moves `at` on, so the order of the calls is the
  // block's layout. They add up to 7 + 56 + 2 + 3 + 60 = 128 bits.
  auto put = [&](unsigned value, int count) {
    for (int i = 0; i < count; ++i, ++at) {
      if ((value >> i & 1) != 0) block[static_cast<std::size_t>(at / 8)] |= static_cast<std::uint8_t>(1 << (at % 8));
    }
  };
  put(1u << 6, 7);  // mode 6: six 0 bits, then a 1
  for (std::size_t c = 0; c < 4; ++c) {
    put(endpoints[0][c], 7);
    put(endpoints[1][c], 7);
  }
  put(static_cast<unsigned>(pBits[0]), 1);
  put(static_cast<unsigned>(pBits[1]), 1);
  // The first index must therefore be 0 to 7; a larger one would lose its top bit.
  put(static_cast<unsigned>(indices[0]), 3);  // the anchor's top bit is 0, and not stored
  for (std::size_t i = 1; i < 16; ++i) put(static_cast<unsigned>(indices[i]), 4);
  return block;
}

std::vector<std::uint8_t> WithPngCrcs(std::vector<std::uint8_t> png) {
  // Starts after the 8-byte signature; 12 bytes are the least a chunk takes: length, type and
  // checksum.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = Big32(png, at);
    // A length that runs past the end stops the walk and leaves the rest as it was. The
    // subtraction cannot wrap, as the loop has checked for 12 bytes.
    if (length > png.size() - at - 12) break;
    // The checksum covers the type and the data but not the length. A first chunk with 13 bytes of
    // data has its checksum at 29, and the next chunk starts at 33.
    const std::uint32_t crc = libdeflate_crc32(0, png.data() + at + 4, length + 4);
    for (int i = 0; i < 4; ++i) png[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += length + 12;
  }
  return png;
}

}  // namespace sablewren
