// Whether a standard stream is a terminal, for the progress bar and the proper method's question.
#pragma once

#include <cstdio>

[[nodiscard]] bool IsTerminal(std::FILE* stream);
