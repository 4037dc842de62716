// The names a mistyped one may mean, for a "did you mean": the one rule the command line uses for
// verbs and bitmap names alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sablewren {

// The number of letters to insert, delete or change to make one text the other, counted up to
// `limit` (any larger distance is given as limit + 1).
[[nodiscard]] std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// The names of `names` that `typed` may mean: those that differ from it only in letter case and in
// the separators / and \ (a path typed as a file manager writes it), else the nearest few within
// `edits` letters, nearest first, at most `most` of them; each name once, in the order of `names`
// where they are as near.
[[nodiscard]] std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string_view>& names,
                                                    std::size_t edits, std::size_t most);

}  // namespace sablewren
