// A picture file as an import reads it, recognised by its bytes, not its name: a DDS (its header
// read field by field: the format, the levels, a cube map's faces or a volume's slices, and the
// data as stored), or a PNG or TGA (8-bit, any colour type, read as RGBA by stb_image). Sizes are
// read from the header and checked, with the limits of what extract writes, before any texel is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sablewren {

struct InputPicture {
  int width = 0;
  int height = 0;
  int depth = 1;           // a volume's slices
  std::uint16_t type = 0;  // PictureTypeCode: 2D, 3D or cube
  int levels = 1;          // the full picture and the mipmaps the file brings
  // A DDS: the chunk formats its data is stored in (Y8 and AY8 share one DDS format); its data
  // packed, as EncodeDds writes it. A PNG or TGA: none, and `data` the full level as RGBA.
  std::vector<std::uint16_t> formats;
  std::vector<std::uint8_t> data;

  [[nodiscard]] bool rgba() const { return formats.empty(); }
};

// MapError naming `shown` and what is wrong: not a DDS, PNG or TGA; data that ends before its
// header's picture does, or is corrupt; a header whose sizes lie; a cube map without all six
// faces; a DX10 header of an array or of a dimension no chunk has; a DDS format no chunk format
// is; a picture outside RequireSides (a PNG's or TGA's width aside, which may hold faces or
// slices side by side: PrepareImport checks each) or RequireDecodable. std::bad_alloc when there
// is not enough memory to decode it.
[[nodiscard]] InputPicture ReadPictureFile(std::span<const std::uint8_t> bytes, const std::string& shown);

// MapError naming `shown` when `what` ("its picture", or each of the faces or slices that stand
// side by side in it), width x height, has no texels or a side longer than kLargestSide.
void RequireSides(const std::string& shown, const std::string& what, std::int64_t width, std::int64_t height);

// MapError naming `shown` when a picture of width x height texels (its faces or slices side by
// side) would take more than kLargestDecoded decoded, as extract refuses to decode it.
void RequireDecodable(const std::string& shown, std::int64_t width, std::int64_t height);

// The bytes of the picture file at `path`. MapError: it is no file, empty, or larger than any
// picture a chunk can hold.
[[nodiscard]] std::vector<std::uint8_t> ReadPictureBytes(const std::string& path);

}  // namespace sablewren
