// A placement's progress shown on a bar.
#include "commands/ThrottledProgress.h"

#include <algorithm>
#include <utility>

namespace sablewren {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(33);

}  // namespace

ThrottledProgress::ThrottledProgress(ProgressBar& bar, Clock clock) : bar_(bar), clock_(std::move(clock)) {}

void ThrottledProgress::Reset() { bar_.SetValue(0); }

void ThrottledProgress::Start(std::int64_t steps) {
  bar_.SetMax(std::max<std::int64_t>(steps, 1));
  lastShown_ = clock_();
}

void ThrottledProgress::Reached(std::int64_t value) {
  const auto now = clock_();
  if (now - lastShown_ < kInterval) return;
  bar_.SetValue(value);
  lastShown_ = now;
}

void ThrottledProgress::Finish(std::int64_t steps) {
  if (steps > 0) bar_.SetValue(steps - 1);
}

void ThrottledProgress::Show() { bar_.Show(); }

}  // namespace sablewren
