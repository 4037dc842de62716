// The 4-byte primitives of the map image.
// Each position is tested just before it is used; the first one outside stops the operation.
#include "map/ImageAccess.h"

#include "text/HandleToDec.h"
#include "text/HandleToHex.h"
#include "text/Latin1.h"
#include "file/MapError.h"
#include "map/MapFault.h"

namespace sablewren {

namespace {

// A clause rather than a sentence, since ByteAt and RequireInside both set it in parentheses at
// the end of their messages.
std::string ImageLength(const ByteImage& image) {
  return "it is " + std::to_string(image.size()) + " bytes long";
}

std::uint8_t ByteAt(const ByteImage& image, std::int64_t position) {
  if (position < 0 || static_cast<std::uint64_t>(position) >= image.size()) {
    throw MapDamaged("it has no byte at offset " + HexOffset(position) + " (" + ImageLength(image) + ")");
  }
  return image[static_cast<std::size_t>(position)];
}

// The high four bits go first, so byte 0x4F appends "4F".
void HexPair(std::string& text, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.push_back(kDigits[byte >> 4]);
  text.push_back(kDigits[byte & 0x0F]);
}

// Whether the 4 bytes at `offset` lie inside the image: then they are read at once (a field
// that does not is read byte by byte, so that its error names the first byte outside).
bool Inside4(const ByteImage& image, std::int64_t offset) {
  // The sum is taken unsigned after the sign test, so a huge offset cannot overflow it. In a
  // 10-byte image offset 6 passes and 7 does not.
  return offset >= 0 && static_cast<std::uint64_t>(offset) + 4 <= image.size();
}

}  // namespace

std::string Load4Hex(const ByteImage& mapBytes, std::int64_t sbyte, bool r, bool ToDec) {
  std::string digits;
  // Bytes 78 56 34 12 give "12345678" when r is true and "78563412" when it is false.
  for (int i = 0; i < 4; ++i) HexPair(digits, ByteAt(mapBytes, r ? sbyte + 3 - i : sbyte + i));
  if (!ToDec) return digits;
  return std::to_string(static_cast<std::uint64_t>(HexToDec(digits)));
}

std::string Load4Chars(const ByteImage& mapBytes, std::int64_t offset) {
  std::string text;
  if (Inside4(mapBytes, offset)) {
    mapBytes.Ensure(static_cast<std::size_t>(offset), 4);
    const std::uint8_t* bytes = mapBytes.data() + offset;
    // Walks down from the last byte, so the stored bytes "mtib" read as "bitm".
    for (int i = 3; i >= 0; --i) AppendLatin1(text, bytes[i]);
    return text;
  }
  // The highest byte is tested first: in a 10-byte image a read at offset 8 fails on position 11.
  for (int i = 3; i >= 0; --i) AppendLatin1(text, ByteAt(mapBytes, offset + i));
  return text;
}

void Write4Hex(ByteImage& mapBytes, std::string_view text, std::int64_t offset) {
  // The loop below takes four pairs, so it needs all 8 characters: "1A2" becomes "000001A2" and is
  // stored as 00 00 01 A2.
  const std::string wide = WidenTo8(text);
  for (int i = 0; i < 4; ++i) {
    // Each position is tested just before its own store, so a write that runs past the end has
    // already changed the bytes before it. ImageEdit calls Keep first, which lets Undo restore
    // them.
    const std::int64_t position = offset + i;
    (void)ByteAt(mapBytes, position);
    mapBytes[static_cast<std::size_t>(position)] =
        static_cast<std::uint8_t>(HexToDec(std::string_view(wide).substr(2 * i, 2)));
  }
}

std::uint32_t Load4Value(const ByteImage& mapBytes, std::int64_t offset) {
  std::uint32_t value = 0;
  if (Inside4(mapBytes, offset)) {
    mapBytes.Ensure(static_cast<std::size_t>(offset), 4);
    const std::uint8_t* bytes = mapBytes.data() + offset;
    // Each step moves the earlier bytes up by 8 bits: 78 56 34 12 builds 0x12, 0x1234, 0x123456,
    // then 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
  }
  for (int i = 3; i >= 0; --i) value = (value << 8) | ByteAt(mapBytes, offset + i);
  return value;
}

void Store4Value(ByteImage& mapBytes, std::int64_t offset, std::int64_t number) {
  // The digits come most significant first and Write4Hex stores pairs in text order, so the pairs
  // are swapped: 256 is stored as 00 01 00 00.
  Write4Hex(mapBytes, SwapHex(DecToHex(static_cast<double>(number))), offset);
}

void RequireInside(const ByteImage& mapBytes, std::int64_t offset, std::int64_t count, const std::string& what) {
  // The offset is compared with the size first, so the subtraction cannot wrap, and no sum is
  // formed that a large count could overflow. An empty range exactly at the end passes.
  const bool inside = offset >= 0 && count >= 0 && static_cast<std::uint64_t>(offset) <= mapBytes.size() &&
                      static_cast<std::uint64_t>(count) <= mapBytes.size() - static_cast<std::uint64_t>(offset);
  if (inside) return;
  if (offset < 0) throw MapDamaged(what + " would start at offset " + HexOffset(offset) + ", before the file's start");
  throw MapDamaged(what + " would end at offset " + HexOffset(offset + count) + ", past the file's end (" +
                   ImageLength(mapBytes) + ")");
}

}  // namespace sablewren
