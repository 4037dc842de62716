// Whether a standard stream is a terminal, for the progress bar and the proper method's question.
#pragma once

#include <cstdio>

namespace sablewren {

[[nodiscard]] bool IsTerminal(std::FILE* stream);

}  // namespace sablewren
