// Bytes of a map as characters (ISO-8859-1 into UTF-8).
#include "text/Latin1.h"

#include <algorithm>

namespace sablewren {

void AppendLatin1(std::string& text, std::uint8_t byte) {
  if (byte < 0x80) {
    text.push_back(static_cast<char>(byte));
  } else {
    // The top two bits go in the lead byte and the low six in the continuation byte: 0xE9 gives
    // 0xC3, 0xA9.
    text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
}

void AppendLatin1(std::string& text, const std::uint8_t* begin, const std::uint8_t* end) {
  const std::uint8_t* ascii = std::find_if(begin, end, [](std::uint8_t byte) { return byte >= 0x80; });
  text.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(ascii - begin));
  // Starts at the first byte of 0x80 or more, so later ASCII also goes singly; does nothing when
  // none was found.
  for (const std::uint8_t* q = ascii; q != end; ++q) AppendLatin1(text, *q);
}

}  // namespace sablewren
