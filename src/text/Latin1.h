// Bytes of a map as characters: each byte is the ISO-8859-1 character of the same code.
// The program's texts are UTF-8, so a byte of 128 or more becomes two bytes of text.
#pragma once

#include <cstdint>
#include <string>

namespace sablewren {

void AppendLatin1(std::string& text, std::uint8_t byte);
// The bytes [begin, end) one after another; a run of ASCII, the usual name, in one append.
void AppendLatin1(std::string& text, const std::uint8_t* begin, const std::uint8_t* end);

}  // namespace sablewren
