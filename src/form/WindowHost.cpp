// A command's host that is a window.
#include "form/WindowHost.h"

#include "form/MapDisplay.h"
#include "commands/ThrottledProgress.h"

namespace sablewren {

namespace {

// The window's PB1 as a bar.
class PB1Bar : public ProgressBar {
 public:
  // Each call goes straight through to the window; holding back rapid updates is left to the
  // ThrottledProgress that PB1Progress puts in front of this bar.
  explicit PB1Bar(WindowOperations& window) : window_(window) {}
  void SetMax(std::int64_t maximum) override { window_.SetPB1Max(maximum); }
  void SetValue(std::int64_t value) override { window_.SetPB1Value(value); }
  void Show() override { window_.ShowPB1(); }

 private:
  WindowOperations& window_;
};

// A placement's progress on PB1, throttled.
class PB1Progress : public PlacementProgress {
 public:
  // bar_ is declared before throttled_, so it is built before throttled_ receives it and outlives
  // it; keep the two members in that order.
  explicit PB1Progress(WindowOperations& window) : bar_(window), throttled_(bar_) {}
  void Reset() override { throttled_.Reset(); }
  void Start(std::int64_t steps) override { throttled_.Start(steps); }
  void Reached(std::int64_t value) override { throttled_.Reached(value); }
  void Finish(std::int64_t steps) override { throttled_.Finish(steps); }
  void Show() override { throttled_.Show(); }

 private:
  PB1Bar bar_;
  ThrottledProgress throttled_;
};

}  // namespace

void WindowHost::Tell(const std::string& text) { (void)window_.ShowMessage(text, MessageButtons::Ok); }

// Any answer other than Yes counts as No, so a command goes on only after an explicit Yes.
CommandAnswer WindowHost::Ask(const std::string& question) {
  return window_.ShowMessage(question, MessageButtons::YesNo) == MessageAnswer::Yes ? CommandAnswer::Yes : CommandAnswer::No;
}

std::unique_ptr<PlacementProgress> WindowHost::NewProgress() { return std::make_unique<PB1Progress>(window_); }

void WindowHost::Reached(CommandStage stage) {
  switch (stage) {
    case CommandStage::AlreadyInternal:
      DisableSelection(window_);
      return;
    case CommandStage::Working:
      // Must be read before SetHeight below, or Failed would put back the working height instead
      // of the one the user had.
      heightBefore_ = window_.Height();
      window_.SetCaption(working_ + state_.layout.mapName + "...");
      window_.SetHeight(WindowHeight::Working);
      return;
    case CommandStage::MapReadAgain:
      // state_ is const here, so the command must have brought it up to date before it reports
      // this stage.
      OpenMap(state_, window_);
      GetTags(state_, window_);
      return;
    case CommandStage::ChunkPlaced:
      // Only the bar goes back to zero; the working height stays, as further chunks may follow.
      window_.SetPB1Value(0);
      return;
    case CommandStage::Finished:
      window_.SetPB1Value(0);
      window_.SetHeight(WindowHeight::Full);
      return;
    case CommandStage::Failed:
      window_.SetPB1Value(0);
      window_.SetCaption(MapCaption(state_.layout.mapName));
      window_.SetHeight(heightBefore_);
      return;
  }
}

}  // namespace sablewren
