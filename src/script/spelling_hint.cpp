/*
 * Suggests the nearest known word for a misspelt one. The word and the candidates are compared in
 * upper case by edit distance. The closest candidate within its own allowance is returned in its
 * original spelling.
 */
#include "script/spelling_hint.h"

#include <algorithm>

#include "text/path_text.h"

namespace kest {

namespace {

// Edits between two words, a swap of neighbours counting as one (optimal string alignment). The
// caller folds the case of both.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Without this step the swap in "FIELS" for "FILES" would cost 2 instead of 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string ClosestSpelling(std::string_view word,
                            const std::vector<std::string_view>& candidates) {
    if (word.empty() || word.size() > 64) return std::string();
    // Without regard to the case of ASCII letters.
    const std::string folded = UpperAscii(std::string(word));
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : candidates) {
        // An exact match ends the search, even after a near one was found.
        if (candidate == word) return std::string();
        const std::size_t distance = EditDistance(folded, UpperAscii(std::string(candidate)));
        // A candidate of up to 5 bytes allows 1 edit, one of 9 allows 3.
        const std::size_t allowed = std::max<std::size_t>(1, candidate.size() / 3);
        // On a tie the earlier candidate stays.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

}  // namespace kest
