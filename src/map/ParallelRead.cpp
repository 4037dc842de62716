// Reading the start of a large file with several threads at once (POSIX pread on one descriptor,
// so every piece comes from the same file); elsewhere one stream reads it all.
#include "ParallelRead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sablewren {

namespace {

constexpr std::int64_t kMinPiece = std::int64_t{32} << 20;
constexpr unsigned kMaxThreads = 8;

std::int64_t ReadByStream(std::ifstream& stream, std::uint8_t* into, std::int64_t count) {
  stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
  return static_cast<std::int64_t>(stream.gcount());
}

#ifndef _WIN32
// Whether bytes [from, to) of the descriptor's file were all read.
bool ReadPiece(int fd, std::uint8_t* into, std::int64_t from, std::int64_t to) {
  while (from < to) {
    const ssize_t got = ::pread(fd, into + from, static_cast<std::size_t>(to - from), static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    from += got;
  }
  return true;
}
#endif

}  // namespace

std::int64_t ReadFileStart([[maybe_unused]] const std::filesystem::path& file, std::ifstream& stream,
                           std::uint8_t* into, std::int64_t count) {
#ifndef _WIN32
  const auto pieces = static_cast<unsigned>(
      std::min<std::int64_t>({count / kMinPiece, std::max(1U, std::thread::hardware_concurrency()), kMaxThreads}));
  if (pieces >= 2) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      const std::int64_t piece = (count + pieces - 1) / pieces;
      std::atomic<bool> whole{true};
      auto read = [&](unsigned i) {
        const std::int64_t from = i * piece;
        if (!ReadPiece(fd, into, from, std::min(count, from + piece))) whole = false;
      };
      std::vector<std::thread> helpers;
      helpers.reserve(pieces);  // before any thread starts: only starting one may fail below
      unsigned i = 1;
      try {
        for (; i < pieces; ++i) helpers.emplace_back(read, i);
      } catch (const std::system_error&) {
        for (; i < pieces; ++i) read(i);  // no more threads to be had: this one reads the rest
      }
      read(0);
      for (auto& helper : helpers) helper.join();
      ::close(fd);
      // The file ended early: the stream finds out exactly where.
      return whole ? count : ReadByStream(stream, into, count);
    }
  }
#endif
  return ReadByStream(stream, into, count);
}

}  // namespace sablewren
