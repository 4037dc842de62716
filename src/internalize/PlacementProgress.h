// How a placement reports its progress: the window's PB1, or a bar on a terminal. The placement
// reaches the progress bar only through this.
#pragma once

#include <cstdint>

namespace sablewren {

class PlacementProgress {
 public:
  virtual ~PlacementProgress() = default;
  // The bar back at 0.
  virtual void Reset() = 0;
  // A loop of `steps` steps begins: the bar's range (a loop of no steps still gets a range of 1).
  virtual void Start(std::int64_t steps) = 0;
  // The loop has reached step `value`; shown at a throttled rate.
  virtual void Reached(std::int64_t value) = 0;
  // The loop's last step, always shown (nothing for a loop of no steps).
  virtual void Finish(std::int64_t steps) = 0;
  // The bar made visible.
  virtual void Show() = 0;
};

}  // namespace sablewren
