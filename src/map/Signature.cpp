// The map's signature.
#include "map/Signature.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/MapKind.h"
#include "map/MapLayout.h"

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

FileSignature ReadSignature(const ByteImage& mapBytes) {
  FileSignature s;
  s.at = FieldsOf(KindOf(mapBytes)).signature;  // a PC map keeps its name table's offset at the Xbox's 720
  s.fileSize = Load4Value(mapBytes, MapHeader::kFileSize);
  s.stored = Load4Value(mapBytes, s.at);
  s.computed = ComputeSignature(mapBytes, s.fileSize);
  return s;
}

FinishTemp SignTempFile(std::int64_t signedEnd, std::int64_t signatureAt) {
  return [signedEnd, signatureAt](const ReadTemp& read, const WriteTemp& write, std::string& why) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::uint32_t signature = 0;
    std::vector<std::uint8_t> block(kBlock);
    for (std::int64_t at = MapHeader::kSize; at < signedEnd;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(signedEnd - at, kBlock));
      const std::int64_t got = read(block.data(), want, at);
      if (got <= 0) {
        why = "the new map could not be read back to sign it";
        return false;
      }
      signature ^= XorWords({block.data(), static_cast<std::size_t>(got)});
      at += got;
    }
    std::uint8_t stored[4];
    for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::uint8_t>(signature >> (8 * i));
    return write(stored, 4, signatureAt);
  };
}

}  // namespace sablewren
