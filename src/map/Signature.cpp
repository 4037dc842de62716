// The map's signature.
#include "Signature.h"

#include <cstring>
#include <string>

#include "FileAccess.h"
#include "ImageAccess.h"
#include "MapError.h"
#include "MapLayout.h"

namespace sablewren {

namespace {

void RequireSignedRange(std::int64_t fileSize, std::int64_t length) {
  if (fileSize < MapHeader::kSize) {
    throw MapDamaged("its header gives its size as " + std::to_string(fileSize) + ", less than its own 2048 bytes");
  }
  if (fileSize > length) {
    throw MapDamaged(CutShort(length, fileSize));
  }
}

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::uint32_t XorWords(std::span<const std::uint8_t> bytes) {
  // 32 bytes at a time into four independent 64-bit lanes held in registers; the lanes and then
  // the halves of a lane fold into one 32-bit word, which is the XOR of the little-endian words.
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  const std::uint8_t* p = bytes.data();
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    a ^= Load64(p + i);
    b ^= Load64(p + i + 8);
    c ^= Load64(p + i + 16);
    d ^= Load64(p + i + 24);
  }
  const std::uint64_t folded = a ^ b ^ c ^ d;
  std::uint32_t result = static_cast<std::uint32_t>(folded) ^ static_cast<std::uint32_t>(folded >> 32);
  for (; i < bytes.size(); ++i) result ^= std::uint32_t{bytes[i]} << (8 * (i % 4));
  return result;
}

std::uint32_t ComputeSignature(const ByteImage& mapBytes, std::int64_t fileSize) {
  RequireSignedRange(fileSize, static_cast<std::int64_t>(mapBytes.size()));
  // Streamed: the bytes an image of a file has not read are read past it, not kept.
  std::uint32_t signature = 0;
  std::size_t at = MapHeader::kSize;
  mapBytes.Stream(at, static_cast<std::size_t>(fileSize) - at, [&](std::span<const std::uint8_t> piece) {
    // A piece that starts inside a word has its bytes one, two or three lanes on: a rotation.
    const unsigned lanes = 8 * static_cast<unsigned>(at % 4);
    const std::uint32_t words = XorWords(piece);
    signature ^= lanes == 0 ? words : (words << lanes) | (words >> (32 - lanes));
    at += piece.size();
  });
  return signature;
}

FileSignature ReadFileSignature(const std::string& path) {
  OpenedFile file = OpenForReading(path);
  ByteImage header(static_cast<std::size_t>(std::min<std::int64_t>(MapHeader::kSize, file.length)));
  file.stream.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  FileSignature s;
  s.fileSize = Load4Value(header, MapHeader::kFileSize);
  s.stored = Load4Value(header, MapHeader::kSignature);
  RequireSignedRange(s.fileSize, file.length);

  // Blocks of a multiple of 4 bytes keep every word whole inside one block; an image's alignment
  // keeps the kernel's copy into it fast.
  ByteImage block(std::size_t{256} << 10);
  for (std::int64_t left = s.fileSize - MapHeader::kSize; left > 0;) {
    const auto want = static_cast<std::streamsize>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    file.stream.read(reinterpret_cast<char*>(block.data()), want);
    if (file.stream.gcount() != want) ThrowCannotRead(path, "it could not be read to its end");
    s.computed ^= XorWords({block.data(), static_cast<std::size_t>(want)});
    left -= want;
  }
  return s;
}

}  // namespace sablewren
