// A picture file made into a chunk's new raw data and picture fields: as stored where a DDS
// already holds the format and the levels, otherwise decoded, its mip levels made (stb_image_resize,
// in linear light for colour, colour weighted by alpha) and encoded; swizzled where the chunk
// keeps its data swizzled. Nothing here touches a map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures/ChunkPicture.h"
#include "pictures/PictureEncode.h"
#include "pictures/PictureInput.h"

namespace sablewren {

struct ImportOptions {
  std::optional<std::uint16_t> format;  // none: the chunk's present format
  // The mip levels below the full picture: none kept (as many as the chunk has now), or a count
  // (limited by the picture's size; a large count makes the whole chain).
  std::optional<int> mipmaps;
  EncodeQuality quality = EncodeQuality::Normal;
  // A picture whose sides must be powers of two (a swizzled chunk, a cube map) and are not is
  // resized to the nearest ones (kResizeFilter) instead of refused.
  bool resize = false;
  // Not empty: the chunk's layout (its size, depth, format and levels) is kept, and this says why.
  // A picture of another size is resized to the chunk's with `resize`, refused otherwise.
  std::string keepLayout;
  unsigned encodeWorkers = 1;  // threads one level's DXT blocks are encoded on
};

// The filter a resize uses, as the help names it.
inline constexpr const char* kResizeFilter =
    "Mitchell when shrinking, Catmull-Rom when enlarging, in linear light, colour weighted by alpha";

struct ImportedPicture {
  ChunkPicture picture;           // the chunk's new fields
  std::vector<std::uint8_t> raw;  // its new raw data, as the chunk stores it (padded as retail maps pad it)
  bool asStored = false;          // the DDS's data taken as it is
  std::string decodedFrom;        // the DDS format no chunk holds that it was decoded from, if any
};

// A picture that must be resized to go into a chunk: the size of one face or slice as given and as
// it would be written.
struct PictureResize {
  int width = 0, height = 0;
  int toWidth = 0, toHeight = 0;
};

// Whether `input` must be resized to be written in `format` into a chunk that holds `old`: a
// swizzled chunk's and a cube map's sides must be powers of two, and a resize makes them the
// nearest ones (a cube's faces square). None where it goes in at its own size, or cannot go in
// for another reason (PrepareImport says which).
[[nodiscard]] std::optional<PictureResize> NeededResize(const InputPicture& input, const ChunkPicture& old,
                                                        std::uint16_t format);

// The chunk's new data from `input` for a chunk whose picture is `old`. MapError naming `shown`:
// a picture of another type than the chunk's (a cube DDS for a 2D chunk, a PNG of a cube map that
// is not six faces side by side), a format that cannot be written, a side that is not a power of
// two where the chunk is swizzled or a cube map (unless resized), a picture of another size or
// depth than a chunk whose layout is kept (unless resized to it).
[[nodiscard]] ImportedPicture PrepareImport(const InputPicture& input, const ChunkPicture& old,
                                            const ImportOptions& options, const std::string& shown);

}  // namespace sablewren
