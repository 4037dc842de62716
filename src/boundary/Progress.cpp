// A placement's progress shown on a bar.
#include "boundary/Progress.h"

#include <algorithm>
#include <utility>

namespace sablewren {

namespace {

// Passes a loop's progress on to a bar, dropping values that come within 33 ms of the last one
// shown. Start sets both the maximum and the time from which Reached measures that interval.
constexpr auto kInterval = std::chrono::milliseconds(33);

}  // namespace

Progress::Progress(WindowOperations& window, Clock clock)
    : pb1_(std::make_unique<PB1Bar>(window)), bar_(*pb1_), clock_(std::move(clock)) {}

Progress::Progress(ProgressBar& bar, Clock clock) : bar_(bar), clock_(std::move(clock)) {}

void Progress::Reset() { bar_.SetValue(0); }

void Progress::Start(std::int64_t steps) {
  // A loop of 0 steps still gets a maximum of 1.
  bar_.SetMax(std::max<std::int64_t>(steps, 1));
  lastShown_ = clock_();
}

void Progress::Reached(std::int64_t value) {
  const auto now = clock_();
  if (now - lastShown_ < kInterval) return;
  bar_.SetValue(value);
  lastShown_ = now;
}

void Progress::Finish(std::int64_t steps) {
  // Not throttled: 10 steps end at 9, whatever Reached dropped before.
  if (steps > 0) bar_.SetValue(steps - 1);
}

void Progress::Show() { bar_.Show(); }

}  // namespace sablewren
