// A command's host that is a window.
#include "boundary/WindowHost.h"

#include "boundary/MapDisplay.h"
#include "boundary/ThrottledProgress.h"

namespace sablewren {

// Turns a command's messages, progress and stages into operations on a window. Working keeps the
// window's height before changing it, and Failed puts that height back, so Failed relies on
// Working having come first.
MessageAnswer WindowHost::Tell(const std::string& text, MessageButtons buttons) {
  return window_.ShowMessage(text, buttons);
}

std::unique_ptr<PlacementProgress> WindowHost::NewProgress() { return std::make_unique<ThrottledProgress>(window_); }

void WindowHost::Reached(CommandStage stage) {
  switch (stage) {
    case CommandStage::AlreadyInternal:
      DisableSelection(window_);
      return;
    case CommandStage::Working:
      // Must be read before SetHeight below replaces it.
      heightBefore_ = window_.Height();
      window_.SetCaption(working_ + state_.layout.mapName + "...");
      window_.SetHeight(WindowHeight::Working);
      return;
    case CommandStage::MapReadAgain:
      OpenMap(state_, window_);
      GetTags(state_, window_);
      return;
    case CommandStage::ChunkPlaced:
      // Only the bar is emptied between chunks; caption and height stay as Working set them.
      window_.SetPB1Value(0);
      return;
    case CommandStage::Finished:
      window_.SetPB1Value(0);
      window_.SetHeight(WindowHeight::Full);
      return;
    case CommandStage::Failed:
      window_.SetPB1Value(0);
      // Undoes both changes made by Working, the caption and the height.
      window_.SetCaption(MapCaption(state_.layout.mapName));
      window_.SetHeight(heightBefore_);
      return;
  }
}

}  // namespace sablewren
