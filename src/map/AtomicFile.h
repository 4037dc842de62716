// Replacing a file so that at every instant it holds its old bytes or its new ones, whole: a
// temporary file in the same folder, synced, renamed over the target, the folder synced.
// The program's only platform-specific code lives behind this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

enum class ExistingTarget {
  KeepTail,     // the target may exist; its bytes past the new content stay (it is never shortened)
  MustNotExist  // refuse to replace an existing target
};

// Writes `bytes` over `target` (a symbolic link is followed and its target replaced), keeping the
// target's permission bits and, where the process may set them, its owner and group. On any
// failure the temporary file is removed, the target is untouched and a MapError says why; `shown`
// is the path as the user knows it.
void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         ExistingTarget mode, const std::string& shown);

// Whether the file's permission bits (or read-only attribute) forbid this process to write it.
// Replacing a file by rename would go past that protection, so a protected file is never saved
// over. Judged by the bits, not by an access test, which root passes whatever they say.
[[nodiscard]] bool IsWriteProtected(const std::filesystem::path& file);
