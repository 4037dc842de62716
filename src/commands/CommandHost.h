// What a command (one chunk, or the batch) reports to whoever runs it, a window or the command
// line: it tells and asks, shows its progress, and names the stages it passes through. A window
// turns the stages into its caption, heights and controls (WindowHost); the command line has
// nothing to turn them into.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandOutcome.h"
#include "internalize/PlacementProgress.h"

namespace sablewren {

enum class CommandStage {
  AlreadyInternal,  // the chunk's data already lies in the map
  Working,          // checked and read: the data is about to be placed
  MapReadAgain,     // the state's view of the map was read again from its image
  ChunkPlaced,      // one chunk of the batch placed
  Finished,         // the chunk placed, saved and reported
  Failed,           // refused after Working: everything goes back as it was before Working
};

// How the user answered a command's question.
enum class CommandAnswer { Yes, No };

class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // A message for the user.
  virtual void Tell(const std::string& text) = 0;
  // A question answered Yes or No (the proper method's, a replacement's).
  [[nodiscard]] virtual CommandAnswer Ask(const std::string& question) = 0;
  // The progress of one placement.
  [[nodiscard]] virtual std::unique_ptr<PlacementProgress> NewProgress() = 0;
  virtual void Reached(CommandStage stage) = 0;
  // A batch's lines: `count` of them made by `line`, one a chunk or block placed, then the lines
  // that close it; `sum` makes the line that sums the placed ones up. Each is told by default; a
  // host may tell the sum and the closing lines instead.
  virtual void TellBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                         const std::vector<std::string>& closing, const std::function<std::string()>& sum);
};

// The one place a command's failure becomes a message: `command` run, and any failure told to
// the host as a refusal (RefusalMessage, then `unchanged`).
CommandOutcome RunCommand(CommandHost& host, const std::string& unchanged, const std::function<CommandOutcome()>& command);

}  // namespace sablewren
