// A picture file as an import reads it, recognised by its bytes, not its name: a DDS (its header
// read field by field: the format, the levels, a cube map's faces or a volume's slices, and the
// data as stored, or as A8R8G8B8 where no chunk format holds its texels), or a PNG or TGA (8-bit,
// any colour type, read as RGBA by stb_image, with the CRCs, the TGA's origin and its alpha that
// stb_image leaves aside checked here). Sizes are read from the header and checked, with the
// limits of what extract writes, before any texel is.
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
  // A DDS: the chunk formats its data is stored in (L8 is Y8's and AY8's; A8L8 A8Y8's, and AY8's
  // where each texel's grey is its alpha: see StoredAs); its data packed, as EncodeDds writes it.
  // A PNG or TGA: none, and `data` the full level as RGBA.
  std::vector<std::uint16_t> formats;
  std::vector<std::uint8_t> data;
  // A DDS whose texels no chunk format holds: the format they were decoded from ("R8G8B8",
  // "BC7_UNORM"), into A8R8G8B8, the one format then. Such data is encoded as a PNG's is, never
  // taken as stored.
  std::string decodedFrom;

  [[nodiscard]] bool rgba() const { return formats.empty(); }
};

// The data of `input`, a DDS, as the chunk format `format` (one of its formats) stores it: its own
// bytes, or an A8L8 DDS's as AY8, one byte a texel (made in `scratch`).
[[nodiscard]] std::span<const std::uint8_t> StoredAs(const InputPicture& input, std::uint16_t format,
                                                     std::vector<std::uint8_t>& scratch);

// MapError naming `shown` and what is wrong: not a DDS, PNG or TGA; data that ends before its
// header's picture does, or is corrupt; a PNG chunk whose CRC does not match; a header whose
// sizes lie; a cube map without all six faces; a DX10 header of an array or of a dimension no
// chunk has; a DDS format no chunk format is nor DdsTexels reads (named); a picture outside
// RequireSides (a PNG's or TGA's width aside, which may hold faces or slices side by side:
// PrepareImport checks each) or RequireDecodable. std::bad_alloc when there is not enough memory
// to decode it.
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
