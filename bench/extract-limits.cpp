// extract-limits MAP --decode-only | --deflate: the limits extract --all is measured against, on
// one thread, printed in seconds: every chunk's full picture read and decoded (--decode-only), or
// that and its rows deflated by libdeflate at level 1 as a PNG's are, with their CRC (--deflate).
// Nothing is written.
#include <libdeflate.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "map/BitmapChunks.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureData.h"

using namespace sablewren;

int main(int argc, char** argv) {
  const bool deflate = argc == 3 && std::string(argv[2]) == "--deflate";
  if (argc != 3 || (!deflate && std::string(argv[2]) != "--decode-only")) {
    std::fprintf(stderr, "usage: extract-limits MAP --decode-only|--deflate\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    const OpenedMap map = ReadMapFile(argv[1]);
    const std::string folder = SharedMapFolder(argv[1]);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::size_t bytes = 0;
    for (const std::size_t entry : BitmapEntries(map.view.tags, map.view.layout.tagCount)) {
      for (const ChunkFields& fields :
           ReadChunkTable(map.file.image(), map.view.tags.tagMetaOffsets[entry], map.view.layout.metaMagic)) {
        const ChunkPicture picture = ReadChunkPicture(map.file.image(), fields.offset);
        const ChunkFields needed = PictureDataOf(picture, fields, 0);
        const ByteImage raw = ReadChunkRaw(map.file.image(), map.file.stamp(), needed,
                                           SharedMapPath(folder, SharedMapName(needed.rawOffset.location())));
        const DecodedPicture decoded = DecodeChunkPicture(picture, raw.bytes(), 0);
        if (!deflate) continue;
        const std::size_t row = static_cast<std::size_t>(decoded.width) * 4;
        std::vector<std::uint8_t> lines((row + 1) * static_cast<std::size_t>(decoded.height));
        for (int y = 0; y < decoded.height; ++y) {  // each row against the one above
          std::uint8_t* line = lines.data() + (row + 1) * static_cast<std::size_t>(y);
          const std::uint8_t* here = decoded.rgba.data() + row * static_cast<std::size_t>(y);
          line[0] = 2;
          for (std::size_t i = 0; i < row; ++i) line[1 + i] = static_cast<std::uint8_t>(here[i] - (y > 0 ? here[i - row] : 0));
        }
        std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, lines.size()));
        const std::size_t size = libdeflate_zlib_compress(compressor, lines.data(), lines.size(), out.data(), out.size());
        bytes += size + libdeflate_crc32(0, out.data(), size) % 2;
      }
    }
    libdeflate_free_compressor(compressor);
    std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fprintf(stderr, "%zu bytes deflated\n", bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "extract-limits: %s\n", e.what());
    return 1;
  }
  return 0;
}
