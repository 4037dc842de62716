// Names from a map printed as text on a terminal: a control character in a name (a newline, a
// tab, an escape that would drive the terminal) is shown escaped, so one name stays one line.
#pragma once

#include <cstdio>
#include <string>

namespace sablewren {

// The UTF-8 text with its control characters (U+0000 to U+001F, U+007F to U+009F) shown as \n,
// \t, \r or \xHH; everything else, backslashes included, as it is.
[[nodiscard]] std::string TerminalText(const std::string& text);

// Prints `line` as TerminalText and a newline: every line the command line prints goes through
// here, so a name from a map can neither break a line nor drive the terminal.
void PrintLine(std::FILE* stream, const std::string& line);

}  // namespace sablewren
