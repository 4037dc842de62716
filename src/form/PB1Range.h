// PB1's range in both windows, whose progress bars count in int: a larger range is shown scaled
// down, its values by the same divisor.
#pragma once

#include <climits>
#include <cstdint>

namespace sablewren {

class PB1Range {
 public:
  // The bar's maximum for `maximum` steps; the values that follow are scaled as it is.
  [[nodiscard]] int Maximum(std::int64_t maximum) {
    divisor_ = maximum / INT_MAX + 1;
    return static_cast<int>(maximum / divisor_);
  }
  [[nodiscard]] int Value(std::int64_t value) const { return static_cast<int>(value / divisor_); }

 private:
  std::int64_t divisor_ = 1;
};

}  // namespace sablewren
