// The map state and console window of one command-line run.
#include "CliSession.h"

// Opens a map through the window's own open command and tells whether that worked. The window's
// mapFile is set before WindowLoad and ClickCommand1 run, and messages go to stderr even on
// success.
bool CliSession::Open(const std::string& mapFile) {
  if (mapFile.empty()) {
    std::fputs("No map was given: the map's path is empty.\n", stderr);
    return false;
  }
  window.mapFile = mapFile;
  WindowLoad(state, window);
  const CommandOutcome outcome = ClickCommand1(state, window);
  PrintLines(stderr, window.TakeMessages());
  return outcome == CommandOutcome::Done;
}

void PrintLines(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::fprintf(stream, "%s\n", line.c_str());
}
