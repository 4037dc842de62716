// The order List1 keeps its entries in.
#include "form/List1Order.h"

#include <cstdint>

namespace sablewren {

namespace {

// The code point at `i` (one or two bytes: names come from Latin-1), lower-cased, and its length.
std::uint32_t FoldedAt(std::string_view text, std::size_t& i) {
  std::uint32_t code = static_cast<unsigned char>(text[i++]);
  if ((code & 0xE0) == 0xC0 && i < text.size()) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7)) code += 0x20;
  return code;
}

}  // namespace

bool List1Before(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::uint32_t x = FoldedAt(a, i);
    const std::uint32_t y = FoldedAt(b, j);
    if (x != y) return x < y;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();  // the shorter first
  return a < b;
}

}  // namespace sablewren
