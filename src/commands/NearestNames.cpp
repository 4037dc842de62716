// The names a mistyped one may mean.
#include "commands/NearestNames.h"

#include <algorithm>
#include <unordered_set>

namespace sablewren {

namespace {

// A name as compared when only case and separators differ: ASCII letters in lower case, / as \.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return folded;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  // The length gap is the fewest edits that could ever suffice, so a pair too far apart skips the
  // table. The smaller size is subtracted from the larger because the sizes are unsigned and would
  // wrap.
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > limit) return limit + 1;
  // One row stands in for the whole table: row[j] is the cost of turning the first i letters of
  // `a` into the first j of `b`. From "lst" to "list" the last row ends at 1, the inserted i.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // row[j] still holds the previous row's value here; it must be saved before the overwrite,
      // as the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;  // no later row can come back under it
  }
  return std::min(row[b.size()], limit + 1);
}

std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string_view>& names,
                                      std::size_t edits, std::size_t most) {
  std::vector<std::string> found;
  std::unordered_set<std::string_view> seen;
  const std::string folded = Folded(typed);
  for (const std::string_view name : names) {
    if (name != typed && Folded(name) == folded && seen.insert(name).second) found.emplace_back(name);
  }
  // Matches by case or separator win outright, and neither `edits` nor `most` limits them.
  if (!found.empty()) return found;
  std::vector<std::pair<std::size_t, std::string_view>> near;
  for (const std::string_view name : names) {
    // A distance past `edits` comes back as edits + 1, so the test below drops it.
    const std::size_t distance = EditDistance(folded, Folded(name), edits);
    if (distance <= edits && name != typed && seen.insert(name).second) near.emplace_back(distance, name);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t i = 0; i < near.size() && i < most; ++i) found.emplace_back(near[i].second);
  return found;
}

}  // namespace sablewren
