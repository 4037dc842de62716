// extract-limits MAP --decode-only | --deflate [THREADS] | --write FOLDER: the limits extract
// --all is measured against, printed in seconds: every chunk's full picture read and decoded
// (--decode-only); that and its rows Up-filtered and deflated by libdeflate at the level the
// product's PNGs use, with their CRCs (--deflate), on one thread or shared among THREADS (the
// machine's own scaling of that work, which has nothing to wait for); or that written as the PNG
// files extract --all writes, under the same names in FOLDER, plainly (no temporary file, no
// rename) and made durable by one syncfs of FOLDER's file system at the end (--write).
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "commands/ChunkFileNames.h"
#include "map/BitmapChunks.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/PictureData.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  PutBig32(out, static_cast<std::uint32_t>(size));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBig32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + from, size + 4)));
}

// The PNG of the decoded picture: rows Up-filtered, deflated, framed with their CRCs.
std::vector<std::uint8_t> Png(libdeflate_compressor* compressor, const DecodedPicture& decoded) {
  const std::size_t row = static_cast<std::size_t>(decoded.width) * 4;
  std::vector<std::uint8_t> lines((row + 1) * static_cast<std::size_t>(decoded.height));
  for (int y = 0; y < decoded.height; ++y) {  // each row against the one above
    std::uint8_t* line = lines.data() + (row + 1) * static_cast<std::size_t>(y);
    const std::uint8_t* here = decoded.rgba.data() + row * static_cast<std::size_t>(y);
    line[0] = 2;
    for (std::size_t i = 0; i < row; ++i) line[1 + i] = static_cast<std::uint8_t>(here[i] - (y > 0 ? here[i - row] : 0));
  }
  std::vector<std::uint8_t> deflated(libdeflate_zlib_compress_bound(compressor, lines.size()));
  deflated.resize(libdeflate_zlib_compress(compressor, lines.data(), lines.size(), deflated.data(), deflated.size()));
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(decoded.width));
  PutBig32(header, static_cast<std::uint32_t>(decoded.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());
  PutChunk(png, "IDAT", deflated.data(), deflated.size());
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

void Write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0) {
    throw std::runtime_error("could not write " + file.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[2] : "";
  const bool write = mode == "--write" && argc == 4;
  const bool deflate = mode == "--deflate" || write;
  const unsigned threads = mode == "--deflate" && argc == 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
  if (!(argc == 3 && (mode == "--decode-only" || mode == "--deflate")) && !write && !(mode == "--deflate" && threads >= 1)) {
    std::fprintf(stderr, "usage: extract-limits MAP --decode-only|--deflate [THREADS]|--write FOLDER\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    const OpenedMap map = ReadMapFile(argv[1]);
    const std::string folder = SharedMapFolder(argv[1]);
    // The map's image is read on this thread, as extract --all reads it; the rest on the threads.
    struct Chunk {
      ChunkPicture picture;
      ChunkFields needed;
      std::filesystem::path file;
    };
    std::vector<Chunk> chunks;
    for (const ChunkFile& file : ChunkFilesOf(map.file.image(), map.view.layout, map.view.tags)) {
      const auto table = ReadChunkTable(map.file.image(), map.view.tags.tagMetaOffsets[file.entry], map.view.layout.metaMagic);
      const ChunkFields& fields = table[static_cast<std::size_t>(file.number - 1)];
      const ChunkPicture picture = ReadChunkPicture(map.file.image(), fields.offset);
      chunks.push_back({picture, PictureDataOf(picture, fields, 0), WithEnding(std::filesystem::path(write ? argv[3] : "") / file.name.stem, ".png")});
    }
    std::atomic<std::size_t> bytes{0};
    std::exception_ptr failure;
    std::mutex failing;
    auto share = [&](unsigned first) {
      try {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPngDeflateLevel);
        for (std::size_t i = first; i < chunks.size(); i += threads) {
          const Chunk& chunk = chunks[i];
          const ByteImage raw = ReadChunkRawFromFiles(map.file.image(), map.file.stamp(), chunk.needed,
                                                      SharedMapPath(folder, SharedMapName(chunk.needed.rawOffset.location())));
          const DecodedPicture decoded = DecodeChunkPicture(chunk.picture, raw.bytes(), 0);
          if (!deflate) continue;
          const std::vector<std::uint8_t> png = Png(compressor, decoded);
          bytes += png.size();
          if (write) Write(chunk.file, png);
        }
        libdeflate_free_compressor(compressor);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failing);
        failure = std::current_exception();
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(share, t);
    share(0);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    if (write) {
      const int fd = ::open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("could not sync the file system of " + std::string(argv[3]));
      ::close(fd);
    }
    std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fprintf(stderr, "%zu bytes of PNG\n", bytes.load());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "extract-limits: %s\n", e.what());
    return 1;
  }
  return 0;
}
