// The order List1 keeps its entries in, as the platform's sorted list box does: letter case aside
// ("alpha" before "Zeta"), then by the exact text, so that the order is one and the same.
#pragma once

#include <string_view>

namespace sablewren {

// Whether `a` stands before `b`. Texts are UTF-8; ASCII and Latin-1 letters compare without case.
[[nodiscard]] bool List1Before(std::string_view a, std::string_view b);

}  // namespace sablewren
