// A placement's progress shown on a bar (a window's PB1, or the command line's bar on a
// terminal): the maximum and the last value always, the values in between at most about 30 times
// a second, so that millions of steps cost nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "internalize/PlacementProgress.h"

namespace sablewren {

// A bar progress is shown on.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMax(std::int64_t maximum) = 0;
  virtual void SetValue(std::int64_t value) = 0;
  virtual void Show() = 0;
};

class ThrottledProgress : public PlacementProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // On `bar`, which outlives the progress.
  explicit ThrottledProgress(ProgressBar& bar, Clock clock = std::chrono::steady_clock::now);

  void Reset() override;
  void Start(std::int64_t steps) override;
  void Reached(std::int64_t value) override;
  void Finish(std::int64_t steps) override;
  void Show() override;

 private:
  ProgressBar& bar_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace sablewren
