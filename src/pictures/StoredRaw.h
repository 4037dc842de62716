// A chunk's raw data as its kind of map stores it, and as the picture's layout reads it
// (LayoutOf): the same bytes on the Xbox; on the PC a zlib stream of them, a cube map's faces in
// the PC's order (right, back, left, front, top, bottom, where the Xbox keeps left before back).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pictures/ChunkPicture.h"

namespace sablewren {

// The raw data laid out for the picture: a view of the stored bytes, or the bytes made of them.
struct LaidOutRaw {
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> made;  // holds `bytes` where they had to be made (inflated)
};

// `stored` laid out for `picture`. On the PC, MapError when the stream does not inflate to the
// picture's levels (at least the bytes they take, rows at their pitch; at most their size as
// retail maps pad it), or could not (a picture larger than deflate can make of the stream's bytes:
// checked before any memory is set aside, so that a crafted chunk claims no more than its bytes
// allow).
[[nodiscard]] LaidOutRaw LaidOut(const ChunkPicture& picture, std::span<const std::uint8_t> stored);

// Whether two raw datas, as the kind of map stores them, hold the same picture: each level of each
// face, where the layout of each laid-out size puts it, byte for byte; the padding around them does
// not count. False when either is too short for the picture or cannot be laid out.
[[nodiscard]] bool SamePictureData(const ChunkPicture& picture, std::span<const std::uint8_t> a,
                                   std::span<const std::uint8_t> b);

// The reverse: raw data laid out for `picture` as its kind of map stores it.
[[nodiscard]] std::vector<std::uint8_t> AsStored(const ChunkPicture& picture, std::vector<std::uint8_t> laidOut);

}  // namespace sablewren
