// The one place a command's failure becomes a message.
#include "commands/CommandHost.h"

#include <exception>

#include "commands/Refusal.h"

namespace sablewren {

CommandOutcome RunCommand(CommandHost& host, const std::string& unchanged, const std::function<CommandOutcome()>& command) {
  try {
    return command();
  } catch (...) {
    host.Tell(RefusalMessage(std::current_exception(), unchanged));
  }
  return CommandOutcome::Refused;
}

}  // namespace sablewren
