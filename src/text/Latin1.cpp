// Bytes of a map as characters (ISO-8859-1 into UTF-8).
#include "text/Latin1.h"

namespace sablewren {

void AppendLatin1(std::string& text, std::uint8_t byte) {
  if (byte < 0x80) {
    text.push_back(static_cast<char>(byte));
  } else {
    text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
}

}  // namespace sablewren
