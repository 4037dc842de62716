// Replacing a file so that at every instant it holds its old bytes or its new ones, whole: a
// temporary file in the same folder, synced, renamed over the target, the folder synced.
// The program's only platform-specific code lives behind this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

enum class ExistingTarget {
  Replace,      // the target may exist and is replaced
  MustNotExist  // refuse to replace an existing target
};

// Writes `bytes` and then the bytes of `tailFrom` past their length (when it is longer) as the
// new content of `target`: tailFrom = target keeps the target's bytes past the new ones, so it is
// never shortened. A symbolic link is followed and its target replaced, whose permission bits
// and, where the process may set them, owner and group are kept. On any failure the temporary
// file is removed, the target is untouched and a MapError says why; `shown` is the path as the
// user knows it.
void WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         ExistingTarget mode, const std::string& shown, const std::filesystem::path& tailFrom);

// Whether the file's permission bits (or read-only attribute) forbid this process to write it.
// Replacing a file by rename would go past that protection, so a protected file is never saved
// over. Judged by the bits, not by an access test, which root passes whatever they say.
[[nodiscard]] bool IsWriteProtected(const std::filesystem::path& file);
