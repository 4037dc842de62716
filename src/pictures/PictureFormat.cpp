// The picture formats and types a bitmap chunk names.
#include "pictures/PictureFormat.h"

#include <cctype>

#include <array>

namespace sablewren {

namespace {

using namespace PictureFormatCode;

// Lookups go by code, so the order of rows is free, but each code must appear once. A false last
// column makes DecodeLevel and EncodeLevel refuse the format.
constexpr std::array<FormatInfo, 19> kFormats{{
    {kA8, "A8", 1, false, true},
    {kY8, "Y8", 1, false, true},
    {kAY8, "AY8", 1, false, true},
    {kA8Y8, "A8Y8", 2, false, true},
    {kR5G6B5, "R5G6B5", 2, false, true},
    {kA1R5G5B5, "A1R5G5B5", 2, false, true},
    {kA4R4G4B4, "A4R4G4B4", 2, false, true},
    {kX8R8G8B8, "X8R8G8B8", 4, false, true},
    {kA8R8G8B8, "A8R8G8B8", 4, false, true},
    {kDXT1, "DXT1", 8, true, true},
    {kDXT3, "DXT3", 16, true, true},
    {kDXT5, "DXT5", 16, true, true},
    {kP8Bump, "P8-bump", 1, false, false},
    {kP8, "P8", 1, false, false},
    {kARGBFP32, "ARGBFP32", 16, false, false},
    {kRGBFP32, "RGBFP32", 12, false, false},
    {kRGBFP16, "RGBFP16", 6, false, false},
    {kV8U8, "V8U8", 2, false, false},
    {kG8B8, "G8B8", 2, false, false},
}};

}  // namespace

// The pointer is into the constant table, so it stays valid for the whole run and is not to be
// freed.
const FormatInfo* FindFormat(std::uint16_t code) {
  for (const FormatInfo& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

// Never fails on an unknown code, so error messages can name whatever a chunk holds.
std::string FormatName(std::uint16_t code) {
  const FormatInfo* format = FindFormat(code);
  return format != nullptr ? format->name : "unknown(" + std::to_string(code) + ")";
}

std::string PictureTypeName(std::uint16_t type) {
  switch (type) {
    case PictureTypeCode::kFlat: return "2d";
    case PictureTypeCode::kVolume: return "3d";
    case PictureTypeCode::kCube: return "cube";
    default: return "unknown(" + std::to_string(type) + ")";
  }
}

// Both names are raised to upper case, as the table itself has small letters in "P8-bump".
std::optional<std::uint16_t> FormatNamed(const std::string& name) {
  auto upper = [](std::string text) {
    // The cast keeps a negative char away from toupper, whose behaviour is undefined for it.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (std::uint16_t code = 0; code < 256; ++code) {
    // Codes without a format are skipped first, so the text "unknown(4)" does not match code 4.
    if (FindFormat(code) != nullptr && upper(FormatName(code)) == upper(name)) return code;
  }
  return std::nullopt;
}

}  // namespace sablewren
