// The picture formats and types a bitmap chunk names, by their codes: names, the bytes a texel or
// a block takes, and whether a PNG can show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sablewren {

namespace PictureFormatCode {
inline constexpr std::uint16_t kA8 = 0, kY8 = 1, kAY8 = 2, kA8Y8 = 3, kR5G6B5 = 6, kA1R5G5B5 = 8, kA4R4G4B4 = 9,
                               kX8R8G8B8 = 10, kA8R8G8B8 = 11, kDXT1 = 14, kDXT3 = 15, kDXT5 = 16, kP8Bump = 17,
                               kP8 = 18, kARGBFP32 = 19, kRGBFP32 = 20, kRGBFP16 = 21, kV8U8 = 22, kG8B8 = 23;
}  // namespace PictureFormatCode

namespace PictureTypeCode {
inline constexpr std::uint16_t kFlat = 0, kVolume = 1, kCube = 2;
}  // namespace PictureTypeCode

struct FormatInfo {
  std::uint16_t code;
  const char* name;
  int texelBytes;  // per texel; for a block format, per 4 × 4 block
  bool blocks;     // stored in 4 × 4 blocks (DXT), never swizzled
  bool showable;   // decodable to the 8-bit RGBA of a PNG
};

// The format of a code; nullptr for a code no format has.
[[nodiscard]] const FormatInfo* FindFormat(std::uint16_t code);

// "DXT1", "A8R8G8B8", ..., or "unknown(N)".
[[nodiscard]] std::string FormatName(std::uint16_t code);

// The format whose name is `name` ("DXT5", "a8r8g8b8": case aside); nullopt for none.
[[nodiscard]] std::optional<std::uint16_t> FormatNamed(const std::string& name);

// "2d", "3d", "cube", or "unknown(N)".
[[nodiscard]] std::string PictureTypeName(std::uint16_t type);

}  // namespace sablewren
