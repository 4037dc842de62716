// A chunk's raw data as its kind of map stores it.
#include "pictures/StoredRaw.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "file/MapError.h"

namespace sablewren {

namespace {

// Deflate makes at most about 1032 bytes of each byte it reads.
constexpr std::int64_t kLargestInflation = 1032;
// zlib's own default: the stored data is written once and read often.
constexpr int kStoredLevel = 6;

// Lets the unique_ptr in LaidOut release the decompressor on each way out, the throws after a
// failed inflation included.
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A cube's faces moved between the order its kind of map stores them in (stored face k is the
// Xbox's face order[k]) and the Xbox's, which the layout reads: `toStored` says which way. Faces
// stand at equal strides.
std::vector<std::uint8_t> FacesReordered(const ChunkPicture& picture, std::vector<std::uint8_t> data, bool toStored) {
  const std::array<int, 6>& order = FieldsOf(picture.kind).cubeFaces;
  // Laid out for the data's actual length, so the stride between faces is that of this data,
  // padding included.
  const PictureLayout layout = LayoutOf(picture, static_cast<std::int64_t>(data.size()));
  // Data that is no cube, or whose order is already 0 to 5, goes back untouched.
  if (layout.faces != 6 || std::is_sorted(order.begin(), order.end())) return data;
  const std::int64_t stride = layout.stored[static_cast<std::size_t>(layout.levels)].offset;  // face 1's first level
  std::vector<std::uint8_t> moved(data.size(), 0);
  for (int k = 0; k < 6; ++k) {
    const int xbox = order[static_cast<std::size_t>(k)];
    // With order[1] = 2, going to stored copies the Xbox's face 2 into place 1, and coming back
    // copies place 1 into face 2. The data must reach six strides, or these copies run past its
    // end.
    const auto from = data.begin() + stride * (toStored ? xbox : k);
    std::copy(from, from + stride, moved.begin() + stride * (toStored ? k : xbox));
  }
  // What follows the sixth face keeps its place, so the length does not change.
  std::copy(data.begin() + stride * 6, data.end(), moved.begin() + stride * 6);
  return moved;
}

}  // namespace

LaidOutRaw LaidOut(const ChunkPicture& picture, std::span<const std::uint8_t> stored) {
  // Here the result only views the caller's bytes, which must outlive it.
  if (!FieldsOf(picture.kind).compressedBitmaps) return {stored, {}};
  const std::int64_t least = LayoutOf(picture).span;
  const std::int64_t most = RawSizeAsMapsHoldIt(picture);
  const auto have = static_cast<std::int64_t>(stored.size());
  // For example, 100 stored bytes can make at most 103,200, so a picture taking 103,201 is refused
  // before the buffer below is allocated.
  if (least > have * kLargestInflation) {
    throw MapError("The chunk's data is " + std::to_string(have) + " bytes of zlib data, which cannot inflate to the " +
                   std::to_string(least) + " bytes its " + DescribePicture(picture) + " picture takes.");
  }
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  if (!d) throw std::bad_alloc();
  std::vector<std::uint8_t> made(static_cast<std::size_t>(most));
  std::size_t got = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(d.get(), stored.data(), stored.size(), made.data(), made.size(), &got);
  // Since `got` is passed, libdeflate reports success even when the stream fills less than the
  // buffer, so a short result has to be caught by comparing with `least`.
  if (result != LIBDEFLATE_SUCCESS || static_cast<std::int64_t>(got) < least) {
    const std::string what = result == LIBDEFLATE_INSUFFICIENT_SPACE ? "to more than the " + std::to_string(most) + " bytes"
                             : result == LIBDEFLATE_SUCCESS          ? "to only " + std::to_string(got) + " of the " +
                                                                            std::to_string(least) + " bytes"
                                                                     : "to the " + std::to_string(least) + " bytes";
    throw MapError("The chunk's " + std::to_string(have) + " bytes of zlib data do not inflate " + what + " its " +
                   DescribePicture(picture) + " picture takes" + (result == LIBDEFLATE_BAD_DATA ? ": they are damaged." : "."));
  }
  // Cut to what was inflated, since the layout depends on the length.
  made.resize(got);
  made = FacesReordered(picture, std::move(made), false);
  LaidOutRaw out;
  out.made = std::move(made);
  // Set after the move, so the view is of out.made's own buffer. Moving the result keeps it valid;
  // a copy's view would still point into the original.
  out.bytes = out.made;
  return out;
}

bool SamePictureData(const ChunkPicture& picture, std::span<const std::uint8_t> storedA, std::span<const std::uint8_t> storedB) {
  LaidOutRaw laidA, laidB;
  try {
    laidA = LaidOut(picture, storedA);
    laidB = LaidOut(picture, storedB);
  } catch (const MapError&) {
    // Only data that cannot be laid out counts as different; std::bad_alloc still reaches the
    // caller.
    return false;
  }
  const std::span<const std::uint8_t> a = laidA.bytes, b = laidB.bytes;
  const PictureLayout inA = LayoutOf(picture, static_cast<std::int64_t>(a.size()));
  const PictureLayout inB = LayoutOf(picture, static_cast<std::int64_t>(b.size()));
  // LaidOut checks no length for data stored uncompressed, so both are checked here before any
  // level is read.
  if (inA.span > static_cast<std::int64_t>(a.size()) || inB.span > static_cast<std::int64_t>(b.size())) return false;
  for (std::size_t i = 0; i < inA.stored.size(); ++i) {
    if (!SameLevel(inA.stored[i], a, inB.stored[i], b)) return false;
  }
  return true;
}

std::vector<std::uint8_t> AsStored(const ChunkPicture& picture, std::vector<std::uint8_t> laidOut) {
  if (!FieldsOf(picture.kind).compressedBitmaps) return laidOut;
  // Faces are moved before compressing, the mirror of LaidOut, which inflates first and then moves
  // them.
  const std::vector<std::uint8_t> faces = FacesReordered(picture, std::move(laidOut), true);
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(kStoredLevel));
  if (!c) throw std::bad_alloc();
  // Sized for the worst case, then cut to the length the compressor returns.
  std::vector<std::uint8_t> stream(libdeflate_zlib_compress_bound(c.get(), faces.size()));
  stream.resize(libdeflate_zlib_compress(c.get(), faces.data(), faces.size(), stream.data(), stream.size()));
  return stream;
}

}  // namespace sablewren
