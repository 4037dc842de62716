// libFuzzer target: any bytes as a picture file to import, through the reader (DDS, PNG, TGA)
// and the preparation of new data for chunks of every type and several formats; a PNG again with
// its CRCs made to match, so that what the reader's CRC check refuses reaches the decoder too.
// Every input must end in a picture or a clear refusal (MapError): a crash, a sanitizer report
// or any other exception stops the fuzzer.
#include <algorithm>
#include <cstdint>
#include <span>

#include "WriterLayouts.h"
#include "file/MapError.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureImport.h"
#include "pictures/PictureInput.h"

using namespace sablewren;

namespace {

void Fuzz(std::span<const std::uint8_t> bytes) {
  InputPicture input;
  try {
    input = ReadPictureFile(bytes, "fuzz.pic");
  } catch (const MapError&) {
    return;
  }
  // The reader takes any size up to the limit; the preparation is fuzzed on small pictures, where
  // each input stays fast (a 4096x4096 encode takes seconds under the sanitizers).
  if (std::int64_t{input.width} * input.height > 256 * 256) return;
  using namespace PictureFormatCode;
  const struct {
    std::uint16_t type, format, flags;
    std::uint8_t depth;
  } chunks[] = {{PictureTypeCode::kFlat, kDXT5, 0x2, 1}, {PictureTypeCode::kFlat, kA8R8G8B8, 0x8, 1},
                {PictureTypeCode::kCube, kR5G6B5, 0x8, 1}, {PictureTypeCode::kVolume, kA8Y8, 0, 2},
                {PictureTypeCode::kFlat, kA8, 0x10, 1}};  // linear: rows at their pitch
  for (const auto& c : chunks) {
    ChunkPicture old;
    old.width = 8;
    old.height = 8;
    old.depth = c.depth;
    old.type = c.type;
    old.format = c.format;
    old.flags = c.flags;
    old.mipmaps = 2;
    for (const bool resize : {false, true}) {  // sides that are not powers of two refused, or resized
      try {
        ImportOptions options;
        options.quality = EncodeQuality::Fast;
        options.resize = resize;
        (void)PrepareImport(input, old, options, "fuzz.pic");
      } catch (const MapError&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Fuzz(bytes);
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  if (size > sizeof kPng && std::equal(kPng, kPng + sizeof kPng, data)) Fuzz(WithPngCrcs({bytes.begin(), bytes.end()}));
  return 0;
}
