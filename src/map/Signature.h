// The map's signature: the XOR of every 32-bit little-endian word from offset 2048 to the end of
// the map (the header's file size), kept little-endian at offset 720. A map changed on the Xbox
// version of the game loads only with its signature right.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "file/AtomicFile.h"
#include "file/ByteImage.h"

namespace sablewren {

// The XOR of the bytes as little-endian 32-bit words; a last partial word counts as if padded
// with zero bytes.
[[nodiscard]] std::uint32_t XorWords(std::span<const std::uint8_t> bytes);

// The signature the image should carry: the words of [2048, fileSize). MapError when the header's
// file size is below 2048 or past the image's end.
[[nodiscard]] std::uint32_t ComputeSignature(const ByteImage& mapBytes, std::int64_t fileSize);

// The header's file size, the signature stored where the map's kind keeps it (720 on the Xbox, 752
// on the PC) and the one the words give. An image of a file is streamed, not held: one pass over
// the file, and no memory.
struct FileSignature {
  std::int64_t at = 0;  // where it is stored
  std::int64_t fileSize = 0;
  std::uint32_t stored = 0;
  std::uint32_t computed = 0;
};
[[nodiscard]] FileSignature ReadSignature(const ByteImage& mapBytes);

// The save's last step that signs the new map in its temporary file: the words [2048, signedEnd)
// of what was written, read back, so the signature is that of the new map exactly, written at
// `signatureAt`.
[[nodiscard]] FinishTemp SignTempFile(std::int64_t signedEnd, std::int64_t signatureAt);

}  // namespace sablewren
