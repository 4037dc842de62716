// A picture file as an import reads it.
#include "pictures/PictureInput.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "pictures/ChunkPicture.h"
#include "pictures/DdsHeader.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

[[noreturn]] void Refuse(const std::string& shown, const std::string& what) {
  throw MapError(Quoted(shown) + " cannot be imported: " + what + ".");
}

void RequireSize(const std::string& shown, std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) {
    Refuse(shown, "its picture is " + std::to_string(width) + "x" + std::to_string(height) + ", with no texels");
  }
  if (width > kLargestImportSide || height > kLargestImportSide) {
    Refuse(shown, "its picture is " + std::to_string(width) + "x" + std::to_string(height) + ", and a picture may be at most " +
                      std::to_string(kLargestImportSide) + " texels a side");
  }
}

template <typename Fields>
Fields FieldsAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Little-endian 32-bit fields, as the file holds them.
  std::array<std::uint32_t, sizeof(Fields) / 4> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint8_t* b = bytes.data() + at + 4 * i;
    words[i] = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  Fields fields;
  static_assert(std::is_trivially_copyable_v<Fields>);
  std::memcpy(static_cast<void*>(&fields), words.data(), sizeof(Fields));
  return fields;
}

InputPicture ReadDds(std::span<const std::uint8_t> bytes, const std::string& shown) {
  constexpr std::size_t kHeaderAt = 4;
  if (bytes.size() < kHeaderAt + sizeof(dds::Header)) Refuse(shown, "its DDS header is cut short");
  const auto header = FieldsAt<dds::Header>(bytes, kHeaderAt);
  if (header.size != sizeof(dds::Header) || header.pixelFormat.size != sizeof(dds::PixelFormat)) {
    Refuse(shown, "its DDS header gives its size as " + std::to_string(header.size) + " (and its pixel format's as " +
                      std::to_string(header.pixelFormat.size) + "), not 124 (and 32)");
  }
  std::size_t dataAt = kHeaderAt + sizeof(dds::Header);
  std::uint32_t dxgi = 0;
  if ((header.pixelFormat.flags & dds::kFourCc) != 0 && header.pixelFormat.fourCc == dds::FourCc("DX10")) {
    if (bytes.size() < dataAt + sizeof(dds::HeaderDx10)) Refuse(shown, "its DX10 header is cut short");
    dxgi = FieldsAt<dds::HeaderDx10>(bytes, dataAt).dxgiFormat;
    dataAt += sizeof(dds::HeaderDx10);
  }
  RequireSize(shown, header.width, header.height);
  InputPicture picture;
  picture.width = static_cast<int>(header.width);
  picture.height = static_cast<int>(header.height);
  picture.formats = FormatsOfDds(header.pixelFormat, dxgi);
  if (picture.formats.empty()) Refuse(shown, "its DDS pixel format is none a bitmap chunk holds");
  if ((header.caps2 & dds::kCaps2Cubemap) != 0) {
    if ((header.caps2 & dds::kCaps2AllFaces) != dds::kCaps2AllFaces) Refuse(shown, "its cube map lacks some of its six faces");
    picture.type = PictureTypeCode::kCube;
  } else if ((header.caps2 & dds::kCaps2Volume) != 0) {
    if (header.depth < 1 || header.depth > 255) Refuse(shown, "its volume has " + std::to_string(header.depth) + " slices");
    picture.type = PictureTypeCode::kVolume;
    picture.depth = static_cast<int>(header.depth);
  }
  const bool mips = (header.flags & dds::kMipmapCount) != 0 && header.mipmapCount > 1;
  if (header.mipmapCount > 16) Refuse(shown, "it claims " + std::to_string(header.mipmapCount) + " mip levels");
  ChunkPicture chunk;
  chunk.width = static_cast<std::uint16_t>(picture.width);
  chunk.height = static_cast<std::uint16_t>(picture.height);
  chunk.depth = static_cast<std::uint8_t>(picture.depth);
  chunk.type = picture.type;
  chunk.format = picture.formats.front();
  chunk.mipmaps = static_cast<std::uint16_t>(mips ? header.mipmapCount - 1 : 0);
  const PictureLayout layout = LayoutOf(chunk);
  picture.levels = layout.levels;
  if (bytes.size() - dataAt < static_cast<std::size_t>(layout.size)) {
    Refuse(shown, "its data is " + std::to_string(bytes.size() - dataAt) + " bytes, and its header's picture takes " +
                      std::to_string(layout.size) + ": it is cut short");
  }
  picture.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataAt),
                      bytes.begin() + static_cast<std::ptrdiff_t>(dataAt + static_cast<std::size_t>(layout.size)));
  return picture;
}

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

InputPicture ReadWithStb(std::span<const std::uint8_t> bytes, const std::string& shown) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) Refuse(shown, "it is too large");
  const auto* data = bytes.data();
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // The size from the header alone, before anything is decoded: a PNG's IHDR read here, since
  // stb_image's own header reading refuses a large size without naming it.
  if (LooksLikePng(bytes) && bytes.size() >= 24) {
    auto big32 = [&](std::size_t at) {
      return std::int64_t{bytes[at]} << 24 | std::int64_t{bytes[at + 1]} << 16 | std::int64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    RequireSize(shown, big32(16), big32(20));
    // Every chunk inside the file: stb_image sets aside the memory a chunk claims before it reads
    // it, so a few bytes claiming gigabytes would take them.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
      const std::int64_t length = big32(at);
      if (length > static_cast<std::int64_t>(bytes.size() - at - 8)) {
        Refuse(shown, "its PNG chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) +
                          " bytes, past the file's end: it is cut short or corrupt");
      }
      at += 12 + static_cast<std::size_t>(length);
    }
  }
  // A TGA with a colour map of no entries: stb_image would copy zero bytes into a null palette.
  if (!LooksLikePng(bytes) && bytes.size() >= 18 && bytes[1] == 1 && (bytes[5] | bytes[6]) == 0) {
    Refuse(shown, "its TGA colour map has no entries");
  }
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    Refuse(shown, LooksLikePng(bytes) ? std::string("its PNG header cannot be read (") + stbi_failure_reason() + ")"
                                      : "it is not a DDS, PNG or TGA picture");
  }
  RequireSize(shown, width, height);
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                         stbi_image_free);
  if (!pixels) Refuse(shown, std::string("its picture cannot be decoded (") + stbi_failure_reason() + ")");
  InputPicture picture;
  picture.width = width;
  picture.height = height;
  picture.data.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return picture;
}

}  // namespace

InputPicture ReadPictureFile(std::span<const std::uint8_t> bytes, const std::string& shown) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) return ReadDds(bytes, shown);
  return ReadWithStb(bytes, shown);
}

}  // namespace sablewren
