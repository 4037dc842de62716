// A built map written to a fresh folder with its shared maps, opened in a scripted window: the
// starting point of the tests that internalize.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "MapBuilder.h"
#include "map/MapState.h"
#include "ScriptedWindow.h"
#include "TempFolder.h"
#include "form/WindowEvents.h"

namespace sablewren {

struct Workspace {
  explicit Workspace(const MapSpec& spec, const std::string& mapFile = "testmap.map");

  // Selects the bitmap in List1 and the number in Combo1, raising both clicks.
  void Choose(const std::string& bitmap, const std::string& number);
  // Command2 with the method chosen, the shared map answered (nullopt cancels) and, for the
  // proper method, the question answered.
  CommandOutcome Internalize(Control method, std::optional<std::string> sharedMap,
                             MessageAnswer answer = MessageAnswer::Yes);
  [[nodiscard]] std::string SharedPath(RawHome home) const;
  [[nodiscard]] std::string MapFileBytes() const { return ReadWholeFile(mapPath); }

  TempFolder folder;
  BuiltMap built;
  std::filesystem::path mapPath;
  MapState state;
  ScriptedWindow window;
};

// The image's bytes as a string, to compare with a file's.
[[nodiscard]] std::string AsString(const ByteImage& image);

}  // namespace sablewren
