#include "core/screens/fast/folds.hpp"

#include <algorithm>

#include "core/primers/reverse.hpp"

namespace vantrel::detail {
namespace {

// A fold at point j faces base j - k of the primer with base j + k - 1 (the
// four-base loop) or j + k (the five-base loop), for k from 3 to the end of
// the shorter arm (0-based bases).
void AppendFold(const EncodedPanel& panel, int i, int j, HitKind kind, std::int64_t leastScore,
                const CutOffTest& cutOffs, HitOut& out) {
    const int length = panel.length(i);
    const int loopShift = kind == HitKind::HairpinLoop4 ? 0 : 1;
    const int arm3 = length - j - loopShift;
    const int compared = std::min(j, arm3) - 2;
    if (compared < leastScore) return;  // not even a perfect stem would do

    const int first3 = j + 2 + loopShift;   // base of the 3' arm facing k = 3
    const int sum = 2 * j - 1 + loopShift;  // of the two bases that face each other
    // Base b faces base sum - b, which is base b + length - 1 - sum read backward.
    const int pairs =
        CountPairs(panel.forward(i), panel.reverse(i), length - 1 - sum, first3, first3 + compared);
    if (2 * pairs - compared < leastScore) return;

    const std::string_view upper = panel.upper(i);
    Hit hit;
    hit.kind = kind;
    hit.first = hit.second = i;
    hit.offset = j;
    hit.marker.assign(2, ' ');
    hit.paired.reserve(static_cast<std::size_t>(compared));
    for (int b = first3; b < first3 + compared; ++b) {
        const char three = upper[static_cast<std::size_t>(b)];
        if (Pairs(upper[static_cast<std::size_t>(sum - b)], three)) {
            ++hit.matches;
            hit.marker.push_back('|');
            hit.paired.push_back(three);
        } else {
            hit.marker.push_back('X');
            hit.paired.push_back('N');
        }
    }
    hit.score = 2 * hit.matches - compared;
    if (cutOffs.PassesHairpin(hit.paired)) out.push_back(std::move(hit));
}

}  // namespace

void AppendFolds(const EncodedPanel& panel, int i, std::int64_t leastScore,
                 const CutOffTest& cutOffs, HitOut& out) {
    const int length = panel.length(i);
    for (int j = 4; j <= length - 5; ++j) {
        AppendFold(panel, i, j, HitKind::HairpinLoop4, leastScore, cutOffs, out);
        AppendFold(panel, i, j, HitKind::HairpinLoop5, leastScore, cutOffs, out);
    }
}

}  // namespace vantrel::detail
