// Whether a standard stream is a terminal, and its buffering when it is not.
#include "cli/Terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sablewren {

#ifdef _WIN32
// A console is what the console's own calls answer for: _isatty holds for any character device,
// NUL among them, which then gets a bar and a write for every character.
bool IsTerminal(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The C runtime leaves a character device unbuffered, as it does a console.
void BufferUnlessTerminal(std::FILE* stream) {
  constexpr std::size_t kBuffer = std::size_t{64} << 10;
  if (!IsTerminal(stream)) (void)std::setvbuf(stream, nullptr, _IOFBF, kBuffer);
}
#else
bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

// The C library buffers whatever is not a terminal already.
void BufferUnlessTerminal(std::FILE*) {}
#endif

}  // namespace sablewren
