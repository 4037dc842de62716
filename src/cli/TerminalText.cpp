// Names from a map printed as text on a terminal.
#include "cli/TerminalText.h"

#include <cstdio>

namespace sablewren {

namespace {

void AppendEscaped(std::string& out, unsigned code) {
  switch (code) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", code);
      out += hex;
    }
  }
}

}  // namespace

std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscaped(out, static_cast<unsigned char>(text[++i]));  // U+0080 to U+009F: C1 controls
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// fputs, not printf: the Windows C runtime's printf writes each call through at once, whatever
// the stream's buffer.
void PrintLine(std::FILE* stream, const std::string& line) {
  std::fputs((TerminalText(line) + "\n").c_str(), stream);
}

}  // namespace sablewren
