// Whether a standard stream is a terminal, for the progress bar and the proper method's question;
// and what is not one written in large blocks.
#pragma once

#include <cstdio>

namespace sablewren {

[[nodiscard]] bool IsTerminal(std::FILE* stream);

// Gives `stream`, unless it is a terminal, a buffer of its own: to be called before anything is
// written to it.
void BufferUnlessTerminal(std::FILE* stream);

}  // namespace sablewren
