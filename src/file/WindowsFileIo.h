// What the Windows units of the file floor share: positioned reads and writes of a file handle
// (the counterparts of pread and pwrite), the stamp of an open handle, and the words for a
// Windows error code.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "file/FileStamp.h"

namespace sablewren {

[[nodiscard]] FileStamp StampOfHandle(HANDLE handle);

// The words FileReason gives, for a Windows error code (GetLastError), so that a message reads
// alike on every platform; the system's own text, in its style, for the codes without a
// counterpart.
[[nodiscard]] std::string WindowsFileReason(unsigned long error);

}  // namespace sablewren

namespace sablewren::windows_io {

// ReadFile and WriteFile take at most a DWORD of bytes; a GiB at a time stays well inside it.
inline constexpr std::size_t kLargestCall = std::size_t{1} << 30;

inline OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// How many bytes were read at `offset` (0 at the end of the file), or -1 with GetLastError set.
inline std::int64_t ReadAt(HANDLE in, std::uint8_t* into, std::size_t size, std::int64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!ReadFile(in, into, static_cast<DWORD>(std::min(size, kLargestCall)), &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

// All `size` bytes written at `offset`; false with GetLastError set when a write fails.
inline bool WriteAt(HANDLE out, const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    if (!WriteFile(out, data, static_cast<DWORD>(std::min(size, kLargestCall)), &written, &at) || written == 0) {
      return false;
    }
    data += written;
    size -= written;
    offset += written;
  }
  return true;
}

}  // namespace sablewren::windows_io
