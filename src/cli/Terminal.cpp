// Whether a standard stream is a terminal.
#include "Terminal.h"

#ifdef _WIN32
#include <io.h>
bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }
#else
#include <unistd.h>

namespace sablewren {
bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }
#endif

}  // namespace sablewren
