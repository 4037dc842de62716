// What the user is told when a command fails: the one place that turns any failure into a
// message, and says what was left as it was. The window shows it in a message box, the command
// line on stderr.
#pragma once

#include <exception>
#include <string>

namespace sablewren {

inline constexpr const char* kMapUnchanged = "The map was not changed.";

// What went wrong (a MapError's message; running out of memory; a fault of the program), then
// `unchanged` (none when it is empty), unless the error's message says that itself.
[[nodiscard]] std::string RefusalMessage(const std::exception_ptr& error, const std::string& unchanged = kMapUnchanged);

}  // namespace sablewren
