// Why a file operation failed, in the words a user reads in a message box.
#pragma once

#include <filesystem>
#include <string>

namespace sablewren {

// "the disk is full", "permission denied", "the file system is read-only", ...
[[nodiscard]] std::string FileReason(int errnum);

// Paths travel through the program as UTF-8 text.
[[nodiscard]] std::filesystem::path PathFromUtf8(const std::string& text);
[[nodiscard]] std::string PathToUtf8(const std::filesystem::path& path);

// "\"<path>\"" for messages.
[[nodiscard]] std::string Quoted(const std::string& path);

}  // namespace sablewren
