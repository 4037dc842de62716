// A placement's progress shown in PB1.
#include "boundary/Progress.h"

#include <algorithm>

namespace sablewren {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(33);

}  // namespace

Progress::Progress(WindowOperations& window, Clock clock) : window_(window), clock_(std::move(clock)) {}

void Progress::Reset() { window_.SetPB1Value(0); }

void Progress::Start(std::int64_t steps) {
  window_.SetPB1Max(std::max<std::int64_t>(steps, 1));
  lastShown_ = clock_();
}

void Progress::Reached(std::int64_t value) {
  const auto now = clock_();
  if (now - lastShown_ < kInterval) return;
  window_.SetPB1Value(value);
  lastShown_ = now;
}

void Progress::Finish(std::int64_t steps) {
  if (steps > 0) window_.SetPB1Value(steps - 1);
}

void Progress::Show() { window_.ShowPB1(); }

}  // namespace sablewren
