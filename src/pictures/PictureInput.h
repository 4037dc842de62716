// A picture file as an import reads it, recognised by its bytes, not its name: a DDS (its header
// read field by field: the format, the levels, a cube map's faces or a volume's slices, and the
// data as stored), or a PNG or TGA (8-bit, any colour type, read as RGBA by stb_image). Sizes are
// read from the header and checked before any texel is decoded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sablewren {

// The engine's limit of a picture's side, which an import writes at most.
inline constexpr int kLargestImportSide = 4096;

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

// MapError naming `shown` and what is wrong: not a DDS, PNG or TGA; truncated or corrupt; a
// header whose sizes lie; a cube map without all six faces; a picture of no texels or with a
// side longer than kLargestImportSide; a DDS format no chunk format is.
[[nodiscard]] InputPicture ReadPictureFile(std::span<const std::uint8_t> bytes, const std::string& shown);

}  // namespace sablewren
