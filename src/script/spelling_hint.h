// "Did you mean ..." for a word that is almost one the script format knows: a keyword with two
// letters swapped, a root key in lower case, a root key's usual abbreviation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kest {

// The candidate that `word` most likely stands for: the same letters in another case, or at most
// a third of its letters (at least one) changed, added, dropped or swapped. Empty when none is
// that close, or when `word` is a candidate itself.
std::string ClosestSpelling(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace kest
