// Reading the start of a large file into memory with several threads at once: the kernel's copying
// and the faulting-in of fresh pages then run on several cores instead of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace sablewren {

// Reads the file's first `count` bytes into `into` and returns how many it read (fewer when the
// file ended first). Small files, and platforms without positional reads, go through `stream`,
// which is open on the same file at its start.
[[nodiscard]] std::int64_t ReadFileStart(const std::filesystem::path& file, std::ifstream& stream, std::uint8_t* into,
                                         std::int64_t count);

}  // namespace sablewren
