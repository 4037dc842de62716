// The one place a command's failure becomes a message.
#include "commands/CommandHost.h"

#include <exception>

#include "commands/Refusal.h"

namespace sablewren {

void CommandHost::TellBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                            const std::vector<std::string>& closing, const std::function<std::string()>&) {
  for (std::size_t i = 0; i < count; ++i) Tell(line(i));
  for (const std::string& text : closing) Tell(text);
}

CommandOutcome RunCommand(CommandHost& host, const std::string& unchanged, const std::function<CommandOutcome()>& command) {
  try {
    return command();
  } catch (...) {
    host.Tell(RefusalMessage(std::current_exception(), unchanged));
  }
  return CommandOutcome::Refused;
}

}  // namespace sablewren
