// One level's RGBA texels encoded in a chunk's format.
#include "pictures/PictureEncode.h"

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "file/MapError.h"
#include "pictures/DxtRefine.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

using namespace PictureFormatCode;

// An 8-bit channel narrowed to `bits` bits, to the nearest value: the inverse of widening by
// repeating the bits.
unsigned Narrow(std::uint8_t value, int bits) {
  // `top` is the largest value the bits hold, and adding 127 rounds the division to nearest. For 5
  // bits, 128 gives (3968 + 127) / 255 = 16; Widen makes that 132, which narrows to 16 again.
  const unsigned top = (1u << bits) - 1;
  return (value * top + 127) / 255;
}

// Rec. 601 luma, as the luminance formats keep it.
std::uint8_t Luminance(const std::uint8_t* c) { return static_cast<std::uint8_t>((77 * c[0] + 150 * c[1] + 29 * c[2] + 128) >> 8); }

// The reverse of Texel in the decoder, so the two must agree on byte order and bit positions. `t`
// needs room for one texel of the format; an unlisted format writes nothing.
void PutTexel(std::uint16_t format, const std::uint8_t* c, std::uint8_t* t) {
  auto put16 = [t](unsigned word) {
    t[0] = static_cast<std::uint8_t>(word);
    t[1] = static_cast<std::uint8_t>(word >> 8);
  };
  switch (format) {
    case kA8: t[0] = c[3]; return;
    case kY8:
    case kAY8: t[0] = Luminance(c); return;
    case kA8Y8:
      t[0] = Luminance(c);
      t[1] = c[3];
      return;
    case kR5G6B5: put16(Narrow(c[0], 5) << 11 | Narrow(c[1], 6) << 5 | Narrow(c[2], 5)); return;
    // Alpha has a single bit here, cut at the middle: 127 is stored as 0, and 128 sets the bit,
    // which decodes as 255.
    case kA1R5G5B5: put16((c[3] >= 128 ? 0x8000u : 0u) | Narrow(c[0], 5) << 10 | Narrow(c[1], 5) << 5 | Narrow(c[2], 5)); return;
    case kA4R4G4B4: put16(Narrow(c[3], 4) << 12 | Narrow(c[0], 4) << 8 | Narrow(c[1], 4) << 4 | Narrow(c[2], 4)); return;
    case kX8R8G8B8:
    case kA8R8G8B8:
      t[0] = c[2];
      t[1] = c[1];
      t[2] = c[0];
      t[3] = format == kA8R8G8B8 ? c[3] : 255;
      return;
    default: return;
  }
}

// Only Fast and Best are tested by name; any other quality gets the plain cluster fit. Weighting
// by alpha makes nearly transparent texels count less when the endpoints are chosen.
int SquishFlags(std::uint16_t format, EncodeQuality quality) {
  const int kind = format == kDXT1 ? squish::kDxt1 : format == kDXT3 ? squish::kDxt3 : squish::kDxt5;
  const int fit = quality == EncodeQuality::Fast   ? squish::kColourRangeFit
                  : quality == EncodeQuality::Best ? squish::kColourIterativeClusterFit
                                                   : squish::kColourClusterFit;
  return kind | fit | squish::kWeightColourByAlpha;
}

// One slice's DXT blocks, block by block as the DXT library's own image loop does, but on this
// thread alone (that loop starts a team of threads for every call, which fights the callers'
// own workers) or on `workers` threads, each its band of block rows.
void CompressBlocks(const std::uint8_t* rgba, int width, int height, std::uint8_t* blocks, int blockBytes, int flags,
                    EncodeQuality quality, unsigned workers) {
  const int rows = (height + 3) / 4, columns = (width + 3) / 4;
  // Encodes block rows `from` up to but not including `to`. Bands share the source and the output
  // by reference without a lock, which works because each writes only the blocks of its own rows.
  auto band = [&](int from, int to) {
    std::vector<Refinement> refined;
    for (int by = from; by < to; ++by) {
      // Gains and losses are balanced within one row of blocks, so candidates must not carry over.
      // It also means that the split into bands does not affect which ones are kept.
      refined.clear();
      for (int bx = 0; bx < columns; ++bx) {
        std::uint8_t texels[16 * 4] = {};
        int mask = 0;
        for (int py = 0; py < 4; ++py) {
          for (int px = 0; px < 4; ++px) {
            const int x = bx * 4 + px, y = by * 4 + py;
            if (x >= width || y >= height) continue;  // outside the picture: left out of the fit
            std::memcpy(texels + 4 * (4 * py + px), rgba + (static_cast<std::size_t>(y) * width + x) * 4, 4);
            // Texel i of the block is bit i. In a picture 6 wide, a full-height block in the
            // second column has only its two left texels: mask 0x3333.
            mask |= 1 << (4 * py + px);
          }
        }
        std::uint8_t* block = blocks + (static_cast<std::size_t>(by) * columns + bx) * blockBytes;
        squish::CompressMasked(texels, mask, block, flags);
        if (quality == EncodeQuality::Fast) continue;
        // A 16-byte block (DXT3, DXT5) holds its alpha in the first 8 bytes and its colour in the
        // last 8; an 8-byte DXT1 block is all colour.
        std::uint8_t* colour = blockBytes == 8 ? block : block + 8;
        if (auto better = RefineColourBlock(texels, mask, colour, blockBytes == 8, quality == EncodeQuality::Best)) {
          // The fitted block stays in place for now; the candidate replaces it only if the whole
          // row's decision keeps it.
          refined.push_back({colour, *better, false});
        }
      }
      KeepWhereNoChannelLoses(refined);
      for (const Refinement& r : refined) {
        if (r.kept) std::memcpy(r.block, r.refined.block.data(), r.refined.block.size());
      }
    }
  };
  // At least one band and no more than there are block rows: 8 workers on 3 rows make 3 bands.
  const int bands = static_cast<int>(std::min<unsigned>(std::max(workers, 1u), static_cast<unsigned>(rows)));
  if (bands <= 1) {
    band(0, rows);
    return;
  }
  std::vector<std::thread> threads;
  // Reserved before any thread starts, so that adding one never has to grow the vector.
  threads.reserve(static_cast<std::size_t>(bands - 1));
  try {
    // Multiplying before dividing makes the bands meet without gaps: 10 rows in 3 bands split into
    // 0-3, 3-6 and 6-10, the first left to this thread.
    for (int k = 1; k < bands; ++k) threads.emplace_back(band, rows * k / bands, rows * (k + 1) / bands);
  } catch (...) {  // no thread to be had: this one does the rest
    // Starts where the last started thread's band ends. If the second of those two threads fails,
    // one is running, so this thread takes rows 10 * 2 / 3 = 6 to 10, then its own band below.
    band(rows * static_cast<int>(threads.size() + 1) / bands, rows);
  }
  band(0, rows / bands);
  // The threads use this call's locals by reference, so all must end before it returns.
  for (std::thread& t : threads) t.join();
}

}  // namespace

// The same test DecodeLevel makes, so a format can be written exactly when it can be shown.
bool CanEncode(std::uint16_t format) {
  const FormatInfo* info = FindFormat(format);
  return info != nullptr && info->showable;
}

// `rgba` must hold width * height * depth * 4 bytes, slices one after another; this is not
// checked. `workers` matters only for block formats, as other texels are written on the calling
// thread.
std::vector<std::uint8_t> EncodeLevel(std::uint16_t format, std::span<const std::uint8_t> rgba, int width, int height,
                                      int depth, EncodeQuality quality, unsigned workers) {
  if (!CanEncode(format)) throw MapError("A picture cannot be written in the format " + FormatName(format) + ".");
  const FormatInfo& info = *FindFormat(format);
  const auto texels = static_cast<std::size_t>(width) * height;
  if (info.blocks) {
    const auto slice = static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4) * info.texelBytes;
    std::vector<std::uint8_t> blocks(slice * static_cast<std::size_t>(depth));
    // Slices are encoded in turn, and the workers divide the rows within each one.
    for (int z = 0; z < depth; ++z) {
      CompressBlocks(rgba.data() + texels * 4 * z, width, height, blocks.data() + slice * z, info.texelBytes,
                     SquishFlags(format, quality), quality, workers);
    }
    return blocks;
  }
  const auto step = static_cast<std::size_t>(info.texelBytes);
  std::vector<std::uint8_t> out(texels * static_cast<std::size_t>(depth) * step);
  for (std::size_t i = 0; i < texels * depth; ++i) PutTexel(format, rgba.data() + 4 * i, out.data() + i * step);
  return out;
}

}  // namespace sablewren
