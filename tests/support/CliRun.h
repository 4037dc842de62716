// What the command line's end-to-end tests share: a run of sablewren-cli (the test's program
// names it as SABLEWREN_CLI), the 4-byte fields and offsets of the maps it writes, read and set
// as a test crafts a map, and PNG files made from or read back into texels.
#pragma once

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "pictures/PictureFiles.h"

namespace sablewren {

#ifdef SABLEWREN_CLI
inline ProgramResult Cli(const std::vector<std::string>& args, const std::string& input = "") {
  return RunProgram(SABLEWREN_CLI, args, input);
}
#endif

// The little-endian 32-bit field at `at` of a file's bytes.
[[nodiscard]] inline std::uint32_t U32(const std::string& bytes, std::int64_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + i)]);
  return v;
}

inline void Set32(std::string& bytes, std::int64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(at + i)] = static_cast<char>(value >> (8 * i));
}

// An offset as the program's messages write it: 0x0001F3A0.
[[nodiscard]] inline std::string Hex(std::int64_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(offset));
  return text;
}

// A PNG of TestPicture(width, height, seed) at `file` (its folder made where missing); its texels.
inline std::vector<std::uint8_t> WritePng(const std::filesystem::path& file, int width, int height, int seed) {
  const KnownPicture picture = TestPicture(width, height, seed);
  const std::vector<std::uint8_t> png = EncodePng(picture.rgba, width, height);
  std::filesystem::create_directories(file.parent_path());
  WriteWholeFile(file, std::string(png.begin(), png.end()));
  return picture.rgba;
}

// The picture a PNG file shows, as RGBA; none (0 by 0) where it is no PNG.
[[nodiscard]] inline KnownPicture ReadPngPicture(const std::filesystem::path& file) {
  const std::string bytes = ReadWholeFile(file);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                                &width, &height, &channels, 4);
  KnownPicture picture{width, height, {}};
  if (pixels != nullptr) picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return picture;
}

}  // namespace sablewren
