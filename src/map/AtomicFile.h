// Replacing a file so that at every instant it holds its old bytes or its new ones, whole: a
// temporary file in the same folder, synced, renamed over the target, the folder synced. The
// replacement keeps what the file carried: its owner and group, permission bits (setuid and
// setgid included), extended attributes and access control lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "FileStamp.h"

namespace sablewren {

enum class ExistingTarget {
  Replace,      // the target may exist and is replaced
  MustNotExist  // refuse to replace an existing target
};

// Writes `bytes` and then the bytes of `tailFrom` past their length (when it is longer) as the
// new content of `target`: tailFrom = target keeps the target's bytes past the new ones, so it is
// never shortened. A symbolic link is followed and its target replaced. With `expected`, the
// target must still be the file that stamp describes, checked before any work and again just
// before the rename (MapChangedOnDisk otherwise). On any failure the temporary file is removed,
// the target is untouched and a MapError says why; `shown` is the path as the user knows it.
// Returns the stamp of the new file.
FileStamp WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              ExistingTarget mode, const std::string& shown, const std::filesystem::path& tailFrom,
                              const FileStamp* expected = nullptr);

// Refuses (MapChangedOnDisk) a target that is no longer the file `expected` describes: another
// program changed, replaced or moved it.
void RequireStamp(const std::filesystem::path& target, const FileStamp& expected);

// Every check the replacement of an existing target makes before its first write, so that a
// refusal can come before any other work: a regular file the process may write, without other
// hard links (a rename would split them), whose owner and group a replacement made by this
// process can keep, in a folder where a temporary file can be made (one is made and removed).
// A MapError says what stands in the way.
void ProbeReplace(const std::filesystem::path& target, const std::string& shown);

// Whether this process may not write the file: the system's own access test with the effective
// ids (which honours access control lists), and for root, which passes that test whatever the
// bits say, a file without any write bit. Replacing a file by rename would go past that
// protection, so a protected file is never saved over.
[[nodiscard]] bool IsWriteProtected(const std::filesystem::path& file);

}  // namespace sablewren
