// The 4-byte primitives of the map image: read as hex or decimal text, read as 4 characters,
// write 8 hex digits. A position outside the image is a MapError naming it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "file/ByteImage.h"

namespace sablewren {

// r true: bytes sbyte+3 down to sbyte (a little-endian value, most significant digit first).
// ToDec true: the decimal text of those 8 digits instead of the digits.
[[nodiscard]] std::string Load4Hex(const ByteImage& mapBytes, std::int64_t sbyte, bool r, bool ToDec);

// The characters of the bytes at offset+3, +2, +1, +0 (a tag class stored last letter first).
[[nodiscard]] std::string Load4Chars(const ByteImage& mapBytes, std::int64_t offset);

// The text made 8 characters long (leading zeros, or its last 8), then pair 1 at offset, pair 2
// at offset+1 and so on; a pair that is not hex stores 0.
void Write4Hex(ByteImage& mapBytes, std::string_view text, std::int64_t offset);

// The numeric twin of Load4Hex(offset, true, true): the little-endian 32-bit value at offset.
[[nodiscard]] std::uint32_t Load4Value(const ByteImage& mapBytes, std::int64_t offset);

// Stores a number as a little-endian 32-bit value: Write4Hex(SwapHex(DecToHex(number))).
// A number of 2^32 or more keeps only its low 32 bits.
void Store4Value(ByteImage& mapBytes, std::int64_t offset, std::int64_t number);

// Throws the MapError for a damaged map unless bytes [offset, offset + count) lie in the image;
// `what` names the structure, e.g. "the tag index".
void RequireInside(const ByteImage& mapBytes, std::int64_t offset, std::int64_t count, const std::string& what);

}  // namespace sablewren
