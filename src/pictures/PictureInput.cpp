// A picture file as an import reads it.
#include "pictures/PictureInput.h"

#include <cstdlib>

// stb_image says nothing of some failures (a zlib block of the reserved type, its first buffer
// not set aside): its allocations note here whether memory ran out, so that the two are told
// apart.
namespace {
thread_local bool stbRanOutOfMemory = false;
void* StbMalloc(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) stbRanOutOfMemory = true;
  return p;
}
void* StbRealloc(void* old, std::size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr && size != 0) stbRanOutOfMemory = true;
  return p;
}
}  // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_MALLOC(size) StbMalloc(size)
#define STBI_REALLOC(old, size) StbRealloc(old, size)
#define STBI_FREE(p) std::free(p)
#include <stb/stb_image.h>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/MapError.h"
#include "map/RawOffset.h"
#include "pictures/ChunkPicture.h"
#include "pictures/DdsHeader.h"
#include "pictures/DdsTexels.h"
#include "pictures/PictureData.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

[[noreturn]] void Refuse(const std::string& shown, const std::string& what) {
  throw MapError(Quoted(shown) + " cannot be imported: " + what + ".");
}

std::string Size(std::int64_t width, std::int64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void RequireSides(const std::string& shown, const std::string& what, std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) Refuse(shown, what + " is " + Size(width, height) + ", with no texels");
  if (width > kLargestSide || height > kLargestSide) {
    Refuse(shown, what + " is " + Size(width, height) + ", and a picture may be at most " + std::to_string(kLargestSide) +
                      " texels a side");
  }
}

void RequireDecodable(const std::string& shown, std::int64_t width, std::int64_t height) {
  const std::int64_t bytes = DecodedBytes(width, height);
  if (bytes > kLargestDecoded) {
    Refuse(shown, "its picture would take " + std::to_string(bytes) + " bytes decoded (" + Size(width, height) +
                      " RGBA texels), more than the " + std::to_string(kLargestDecoded) + " one picture may take");
  }
}

namespace {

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

// The type the DX10 header gives, which stands for the legacy caps where it is present.
std::uint16_t Dx10Type(const dds::HeaderDx10& dx10, const std::string& shown) {
  const bool cube = (dx10.miscFlag & dds::kMiscTextureCube) != 0;
  if (dx10.arraySize > 1) {  // 0 is read as 1, as Direct3D's readers read it
    Refuse(shown, "its DX10 header gives an array of " + std::to_string(dx10.arraySize) + (cube ? " cube maps" : " pictures") +
                      ", and a chunk holds one");
  }
  switch (dx10.resourceDimension) {
    case dds::kTexture2D: return cube ? PictureTypeCode::kCube : PictureTypeCode::kFlat;
    case dds::kTexture3D: return PictureTypeCode::kVolume;
    case dds::kTexture1D: Refuse(shown, "its DX10 header makes it a 1D texture, and a chunk holds 2D, cube and 3D pictures");
    case dds::kBuffer: Refuse(shown, "its DX10 header makes it a buffer, and a chunk holds 2D, cube and 3D pictures");
    default:
      Refuse(shown, "its DX10 header gives its dimension as " + std::to_string(dx10.resourceDimension) +
                        ", which no chunk holds");
  }
}

// Whether every texel of A8L8 data (grey, then alpha) has its grey as its alpha, as AY8 does.
bool GreyIsAlpha(const std::vector<std::uint8_t>& data) {
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] != data[i + 1]) return false;
  }
  return true;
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
  std::optional<dds::HeaderDx10> dx10;
  if ((header.pixelFormat.flags & dds::kFourCc) != 0 && header.pixelFormat.fourCc == dds::FourCc("DX10")) {
    if (bytes.size() < dataAt + sizeof(dds::HeaderDx10)) Refuse(shown, "its DX10 header is cut short");
    dx10 = FieldsAt<dds::HeaderDx10>(bytes, dataAt);
    dataAt += sizeof(dds::HeaderDx10);
  }
  RequireSides(shown, "its picture", header.width, header.height);
  InputPicture picture;
  picture.width = static_cast<int>(header.width);
  picture.height = static_cast<int>(header.height);
  picture.formats = FormatsOfDds(header.pixelFormat, dx10 ? dx10->dxgiFormat : 0);
  std::optional<DdsTexels> texels;
  if (picture.formats.empty()) {
    const auto dxgi = dx10 ? std::optional(dx10->dxgiFormat) : std::nullopt;
    texels = ReadableTexels(header.pixelFormat, dxgi);
    if (!texels) {
      Refuse(shown, "its format, " + DdsFormatName(header.pixelFormat, dxgi) +
                        ", is none a bitmap chunk holds or Sablewren can read; a PNG of its picture imports");
    }
    picture.formats = {PictureFormatCode::kA8R8G8B8};
    picture.decodedFrom = texels->name;
  }
  if (dx10) {
    picture.type = Dx10Type(*dx10, shown);
  } else if ((header.caps2 & dds::kCaps2Cubemap) != 0) {
    if ((header.caps2 & dds::kCaps2AllFaces) != dds::kCaps2AllFaces) Refuse(shown, "its cube map lacks some of its six faces");
    picture.type = PictureTypeCode::kCube;
  } else if ((header.caps2 & dds::kCaps2Volume) != 0) {
    picture.type = PictureTypeCode::kVolume;
  }
  if (picture.type == PictureTypeCode::kVolume) {
    if (header.depth < 1 || header.depth > 255) Refuse(shown, "its volume has " + std::to_string(header.depth) + " slices");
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
  std::int64_t fileSize = layout.size;  // what the levels take in the file
  if (texels) {
    fileSize = 0;
    for (const PictureLevel& level : layout.stored) fileSize += texels->LevelBytes(level.width, level.height, level.depth);
  }
  if (static_cast<std::int64_t>(bytes.size() - dataAt) < fileSize) {
    Refuse(shown, "its data is " + std::to_string(bytes.size() - dataAt) + " bytes, and its header's picture takes " +
                      std::to_string(fileSize) + ": it is cut short");
  }
  const std::span<const std::uint8_t> data = bytes.subspan(dataAt, static_cast<std::size_t>(fileSize));
  if (!texels) {
    picture.data.assign(data.begin(), data.end());
    if (picture.formats == std::vector<std::uint16_t>{PictureFormatCode::kA8Y8} && GreyIsAlpha(picture.data)) {
      picture.formats.push_back(PictureFormatCode::kAY8);  // as extract writes AY8
    }
    return picture;
  }
  // Decoded level by level (each face's chain in turn, as the file and the packed data keep them),
  // within what one picture may take decoded.
  const int parts = layout.faces * picture.depth;
  RequireDecodable(shown, std::int64_t{picture.width} * parts, picture.height);
  picture.data.resize(static_cast<std::size_t>(layout.size));
  std::size_t at = 0;
  for (const PictureLevel& level : layout.stored) {
    const auto size = static_cast<std::size_t>(texels->LevelBytes(level.width, level.height, level.depth));
    const std::vector<std::uint8_t> decoded = ToA8R8G8B8(*texels, data.subspan(at, size), level.width, level.height, level.depth);
    std::copy(decoded.begin(), decoded.end(), picture.data.begin() + static_cast<std::ptrdiff_t>(level.packed));
    at += size;
  }
  return picture;
}

// A chunk's type as it may be shown: its four letters, or their codes where they are no letters.
std::string PngChunkType(std::span<const std::uint8_t> bytes, std::size_t chunk) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string type;
  for (std::size_t i = chunk + 4; i < chunk + 8; ++i) {
    const std::uint8_t c = bytes[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    type += letter ? std::string(1, static_cast<char>(c)) : std::string{'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
  }
  return type;
}

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

// Every chunk of a PNG whole inside the file, up to its IEND, and as it was written (its CRC):
// stb_image sets aside the memory a chunk claims before it reads it (a few bytes claiming
// gigabytes would take them), reads a file cut short between chunks as a chunk of no name, and
// checks no CRC, so that a damaged file would come in as another picture.
void RequirePngWhole(std::span<const std::uint8_t> bytes, const std::string& shown) {
  auto big32 = [&](std::size_t at) {
    return std::int64_t{bytes[at]} << 24 | std::int64_t{bytes[at + 1]} << 16 | std::int64_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  for (std::size_t at = 8;;) {
    if (at + 8 > bytes.size()) {
      Refuse(shown, "its PNG data ends at byte " + std::to_string(bytes.size()) + ", before its IEND chunk: it is cut short");
    }
    const std::int64_t length = big32(at);
    if (length > static_cast<std::int64_t>(bytes.size() - at - 8)) {
      Refuse(shown, "its PNG chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) +
                        " bytes, past the file's end: it is cut short or corrupt");
    }
    const bool end = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
    const std::size_t chunk = at;
    at += 8 + static_cast<std::size_t>(length);
    if (at + 4 > bytes.size()) {  // the chunk's CRC
      Refuse(shown, "its PNG data ends at byte " + std::to_string(bytes.size()) + ", before its IEND chunk: it is cut short");
    }
    // The CRC covers the chunk's type and data.
    const auto crc = static_cast<std::int64_t>(libdeflate_crc32(0, bytes.data() + chunk + 4, at - chunk - 4));
    if (crc != big32(at)) {
      Refuse(shown, "its PNG chunk " + PngChunkType(bytes, chunk) + " at byte " + std::to_string(chunk) +
                        " is damaged: its CRC does not match its bytes");
    }
    at += 4;
    if (end) return;
  }
}

// The fields of a TGA's 18-byte header that stb_image reads, little-endian.
struct TgaHeader {
  int idLength = 0;       // the bytes of the image ID between the header and the data
  int colorMapType = 0;   // 1: indexed, a palette after the ID
  int imageType = 0;      // 8 and above: run-length coded
  int colorMapFirst = 0;  // bytes stb_image skips in front of the palette
  int colorMapLength = 0;
  int colorMapBits = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // of a texel, or of an index into the palette
  int descriptor = 0;    // bits 0-3: alpha bits a texel holds; bit 4: rows right to left; bit 5: top row first
};
constexpr std::size_t kTgaHeaderSize = 18;

TgaHeader ReadTgaHeader(std::span<const std::uint8_t> bytes) {
  auto le16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  TgaHeader tga;
  tga.idLength = bytes[0];
  tga.colorMapType = bytes[1];
  tga.imageType = bytes[2];
  tga.colorMapFirst = le16(3);
  tga.colorMapLength = le16(5);
  tga.colorMapBits = bytes[7];
  tga.width = le16(12);
  tga.height = le16(14);
  tga.bitsPerPixel = bytes[16];
  tga.descriptor = bytes[17];
  return tga;
}

// Whether a TGA's texels hold alpha. A TGA 2.0 file's extension area (found through the footer at
// the file's end) says so in its attributes type: 3 alpha, 4 alpha premultiplied (taken as it is);
// 0 none, 1 and 2 bytes that are no alpha. Where the file has none (or one that does not lie whole
// inside it), the header's alpha bits say it: 0, none. The extension is the later and the more
// specific sign, so where the two disagree it wins.
bool TgaHasAlpha(std::span<const std::uint8_t> bytes, const TgaHeader& tga) {
  static constexpr char kSignature[] = "TRUEVISION-XFILE.";  // with its NUL, the footer's last 18 bytes
  constexpr std::size_t kFooterSize = 26, kExtensionSize = 495, kAttributesType = 494;
  auto le32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
  };
  const std::size_t size = bytes.size();
  if (size >= kTgaHeaderSize + kFooterSize &&
      std::memcmp(bytes.data() + size - sizeof kSignature, kSignature, sizeof kSignature) == 0) {
    const std::size_t extension = le32(size - kFooterSize);
    if (extension >= kTgaHeaderSize && extension + kExtensionSize <= size - kFooterSize &&
        (bytes[extension] | bytes[extension + 1] << 8) == static_cast<int>(kExtensionSize)) {
      const int attributes = bytes[extension + kAttributesType];
      return attributes == 3 || attributes == 4;
    }
  }
  constexpr int kAlphaBits = 0x0F;
  return (tga.descriptor & kAlphaBits) != 0;
}

// The texels as the TGA means them, where stb_image leaves that to its caller: rows stored right
// to left mirrored, and a picture whose file says it has no alpha made opaque (stb_image reads
// the fourth byte of every 32-bit texel as alpha, whatever the file says of it).
void FinishTga(std::vector<std::uint8_t>& rgba, int width, int height, int channels, std::span<const std::uint8_t> bytes,
               const TgaHeader& tga) {
  constexpr int kRightToLeft = 0x10;
  const auto row = static_cast<std::size_t>(width);
  if ((tga.descriptor & kRightToLeft) != 0) {
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
      std::uint8_t* line = rgba.data() + y * row * 4;
      for (std::size_t left = 0, right = row - 1; left < right; ++left, --right) {
        std::swap_ranges(line + 4 * left, line + 4 * left + 4, line + 4 * right);
      }
    }
  }
  const bool alphaRead = channels == 2 || channels == 4;  // grey and alpha, or colour and alpha
  if (alphaRead && !TgaHasAlpha(bytes, tga)) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
}

// A TGA whose data ends before its picture does: stb_image would fill the texels it cannot read
// (with zeros, or with whatever its memory held) and call the picture whole. Walked as stb_image
// reads it: the ID, an indexed picture's skipped bytes and palette, then the texels, each run of a
// run-length coded one a byte and one texel (repeated) or a byte and its texels.
void RequireTgaWhole(std::span<const std::uint8_t> bytes, const TgaHeader& tga, const std::string& shown) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  auto bytesOf = [](int bits) { return std::int64_t{(bits + 7) / 8}; };  // 15 bits take 2
  std::int64_t at = kTgaHeaderSize + tga.idLength;
  if (tga.colorMapType == 1) at += tga.colorMapFirst + tga.colorMapLength * bytesOf(tga.colorMapBits);
  const std::int64_t texel = bytesOf(tga.bitsPerPixel), texels = std::int64_t{tga.width} * tga.height;
  constexpr int kRunLengthCoded = 8;
  if (tga.imageType < kRunLengthCoded) {
    if (size - at < texels * texel) {
      Refuse(shown, "its data is " + std::to_string(std::max<std::int64_t>(size - at, 0)) + " bytes, and its header's " +
                        Size(tga.width, tga.height) + " picture takes " + std::to_string(texels * texel) + ": it is cut short");
    }
    return;
  }
  auto cutShort = [&] {
    Refuse(shown, "its run-length coded data ends at byte " + std::to_string(size) + ", before its header's " +
                      Size(tga.width, tga.height) + " picture does: it is cut short");
  };
  constexpr int kRepeated = 0x80, kCount = 0x7F;  // a run's first byte: repeated or not, and its texels less one
  for (std::int64_t done = 0; done < texels; ) {
    if (at >= size) cutShort();
    const int run = bytes[static_cast<std::size_t>(at++)];
    const int count = 1 + (run & kCount);
    at += (run & kRepeated) != 0 ? texel : std::min<std::int64_t>(count, texels - done) * texel;
    done += count;
  }
  if (at > size) cutShort();
}

// A PNG's or TGA's size, before anything is decoded: its width may hold a cube map's faces or a
// volume's slices side by side, and is held to kLargestSide where the chunk says how many.
void RequireRgbaSize(const std::string& shown, std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || height > kLargestSide) RequireSides(shown, "its picture", width, height);
  RequireDecodable(shown, width, height);
}

// Before each call of stb_image: its reason and the memory note are of that call alone, never of
// an earlier picture's.
void StartStb() {
  stbi__g_failure_reason = nullptr;
  stbRanOutOfMemory = false;
}

// Why stb_image failed, as " (its reason)". Memory that ran out is thrown as too little memory,
// which the refusal says as such; a failure stb_image gives no reason for is the data's.
std::string StbReason() {
  const char* reason = stbi_failure_reason();
  if (stbRanOutOfMemory || (reason != nullptr && std::strcmp(reason, "outofmem") == 0)) throw std::bad_alloc();
  if (reason == nullptr) return " (its data is corrupt)";
  return *reason == '\0' ? std::string() : " (" + std::string(reason) + ")";
}

InputPicture ReadWithStb(std::span<const std::uint8_t> bytes, const std::string& shown) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) Refuse(shown, "it is too large");
  const auto* data = bytes.data();
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  const bool png = LooksLikePng(bytes);
  if (png) {
    // The size from IHDR, read here since stb_image's own header reading refuses a large size
    // without naming it.
    if (bytes.size() >= 24) {
      auto big32 = [&](std::size_t at) {
        return std::int64_t{bytes[at]} << 24 | std::int64_t{bytes[at + 1]} << 16 | std::int64_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
      };
      RequireRgbaSize(shown, big32(16), big32(20));
    }
    RequirePngWhole(bytes, shown);
  }
  const std::optional<TgaHeader> tga = !png && bytes.size() >= kTgaHeaderSize ? std::optional(ReadTgaHeader(bytes)) : std::nullopt;
  // A TGA with a colour map of no entries: stb_image would copy zero bytes into a null palette.
  if (tga && tga->colorMapType == 1 && tga->colorMapLength == 0) Refuse(shown, "its TGA colour map has no entries");
  StartStb();
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    if (png) Refuse(shown, "its PNG header cannot be read" + StbReason());
    Refuse(shown, "it is not a DDS, PNG or TGA picture");
  }
  RequireRgbaSize(shown, width, height);
  if (!png) {  // a TGA, which stb_image reads even where its header is cut short
    if (!tga) Refuse(shown, "its TGA header is cut short");
    RequireTgaWhole(bytes, *tga, shown);
  }
  StartStb();
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4),
                                                         stbi_image_free);
  if (!pixels) Refuse(shown, "its picture cannot be decoded" + StbReason());
  InputPicture picture;
  picture.width = width;
  picture.height = height;
  picture.data.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  if (!png) FinishTga(picture.data, width, height, channels, bytes, *tga);
  return picture;
}

}  // namespace

std::span<const std::uint8_t> StoredAs(const InputPicture& input, std::uint16_t format, std::vector<std::uint8_t>& scratch) {
  if (format != PictureFormatCode::kAY8 || input.formats.front() != PictureFormatCode::kA8Y8) return input.data;
  scratch.resize(input.data.size() / 2);
  for (std::size_t i = 0; i < scratch.size(); ++i) scratch[i] = input.data[2 * i];
  return scratch;
}

InputPicture ReadPictureFile(std::span<const std::uint8_t> bytes, const std::string& shown) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) return ReadDds(bytes, shown);
  return ReadWithStb(bytes, shown);
}

namespace {

// A picture file is at most this long: no chunk's data can be more, since it must lie within the
// first 1 GiB of the file its raw offset names.
constexpr std::int64_t kLargestPictureFile = RawOffset::kFirstShared;

}  // namespace

std::vector<std::uint8_t> ReadPictureBytes(const std::string& path) {
  RequireRegularFile(path);
  std::error_code ec;
  const auto length = std::filesystem::file_size(PathFromUtf8(path), ec);
  if (!ec && length > static_cast<std::uintmax_t>(kLargestPictureFile)) {
    ThrowCannotRead(path, "it is larger than any picture a chunk can hold");
  }
  const auto source = FileSource::Open(path);  // refuses an empty file too
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source->length()));
  source->Read(0, bytes.data(), source->length());
  return bytes;
}

}  // namespace sablewren
