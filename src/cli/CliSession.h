// The map state and console window of one command-line run, and the open command run on them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleWindow.h"
#include "MapState.h"
#include "WindowEvents.h"

struct CliSession {
  MapState state;
  ConsoleWindow window;

  // The open command on `mapFile`; false (with the message on stderr) when it did not open.
  [[nodiscard]] bool Open(const std::string& mapFile);
};

void PrintLines(std::FILE* stream, const std::vector<std::string>& lines);
