// What the two platforms' replacement of a file share: the temporary file's name and folder, the
// target a symbolic link leads to, and the message of a failed save. For AtomicFile's own units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sablewren::atomic_file {

inline constexpr std::size_t kBlock = std::size_t{1} << 20;
inline constexpr std::size_t kPiece = std::size_t{8} << 20;  // read or written by one call
inline constexpr const char* kTempMarker = ".sablewren-";
inline constexpr const char* kTempSuffix = ".tmp";

// "Could not save \"<shown>\": <reason>."
[[noreturn]] void Fail(const std::string& shown, const std::string& reason);

// Why a file with `others` more names is not replaced: the new file would take only one of them.
[[nodiscard]] std::string HardLinksReason(unsigned long long others);

// The file a symbolic link leads to; the path itself when it names nothing yet.
[[nodiscard]] std::filesystem::path ResolveTarget(const std::filesystem::path& target);

// ".<the target's name, cut short>.sablewren-": the start of its temporary files' names.
[[nodiscard]] std::string TempPrefix(const std::filesystem::path& target);

// Whether `name` is the name of a temporary file of a save of any file (.<name>.sablewren-P-N.tmp),
// and then the process id P it bears.
[[nodiscard]] std::optional<unsigned long> TempFilePid(const std::string& name);

// Removes the temporary files that saves killed before their end left in `folder` (each
// platform tells a leftover from a live save its own way).
void RemoveStaleTemps(const std::filesystem::path& folder);

// A temporary file's path, new to this process: <folder>/<prefix><pid>-<counter>.tmp
[[nodiscard]] std::filesystem::path TempPath(const std::filesystem::path& folder, const std::string& prefix,
                                             unsigned long pid);

}  // namespace sablewren::atomic_file
