// A placement's progress shown in PB1: the maximum and the last value always, the values in
// between at most about 30 times a second, so that millions of steps cost nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "internalize/PlacementProgress.h"
#include "boundary/WindowOperations.h"

namespace sablewren {

class Progress : public PlacementProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit Progress(WindowOperations& window, Clock clock = std::chrono::steady_clock::now);

  void Reset() override;
  void Start(std::int64_t steps) override;
  void Reached(std::int64_t value) override;
  void Finish(std::int64_t steps) override;
  void Show() override;

 private:
  WindowOperations& window_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace sablewren
