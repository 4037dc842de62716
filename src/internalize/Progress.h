// Progress of a long copy shown in PB1: the maximum and the last value always, the values in
// between at most about 30 times a second, so that millions of steps cost nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "WindowOperations.h"

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit Progress(WindowOperations& window, Clock clock = std::chrono::steady_clock::now);

  // The bar's range becomes 0 to `steps`; a loop of no steps still gets the maximum 1.
  void Start(std::int64_t steps);
  // The loop has reached step `value`; shown if the last showing is a thirtieth of a second ago.
  void Reached(std::int64_t value);
  // The loop's last step, always shown (nothing for a loop of no steps).
  void Finish(std::int64_t steps);

 private:
  WindowOperations& window_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastShown_{};
};
