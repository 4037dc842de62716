// The one place a command's failure becomes a message.
#include "boundary/CommandHost.h"

#include <exception>

#include "boundary/Refusal.h"

namespace sablewren {

CommandOutcome RunCommand(CommandHost& host, const std::string& unchanged, const std::function<CommandOutcome()>& command) {
  try {
    return command();
  } catch (...) {
    host.Tell(RefusalMessage(std::current_exception(), unchanged), MessageButtons::Ok);
  }
  return CommandOutcome::Refused;
}

}  // namespace sablewren
