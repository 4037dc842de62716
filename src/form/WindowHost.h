// A command's host that is a window: messages in message boxes, progress in PB1, and each stage
// shown as the window's procedures show it (the working caption and height, the map shown
// afresh, the selection disabled, the window put back after a refusal).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "commands/CommandHost.h"
#include "form/WindowOperations.h"
#include "map/MapState.h"

namespace sablewren {

class WindowHost : public CommandHost {
 public:
  // `working`: the caption's text while the command works, before the map's name.
  WindowHost(const MapState& state, WindowOperations& window, std::string working = "Internalizing Bitmap In ")
      : state_(state), window_(window), working_(std::move(working)) {}

  void Tell(const std::string& text) override;
  [[nodiscard]] CommandAnswer Ask(const std::string& question) override;
  [[nodiscard]] std::unique_ptr<PlacementProgress> NewProgress() override;
  void Reached(CommandStage stage) override;

 private:
  const MapState& state_;
  WindowOperations& window_;
  std::string working_;
  WindowHeight heightBefore_ = WindowHeight::Full;  // when the command began its work
};

}  // namespace sablewren
