#include "core/screens/reference/fold_scan.hpp"

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

// Scores the 5' arm against one 3' arm over positions 3 .. j (1-based); a
// position past the end of the 3' arm is not compared.
Hit ScoreFold(std::string_view arm5, std::string_view arm3, HitKind kind, int j) {
    Hit hit;
    hit.kind = kind;
    hit.offset = j;
    hit.marker = "  ";
    const std::size_t last = std::min(arm5.size(), arm3.size());
    for (std::size_t k = 2; k < last; ++k) {
        if (Pairs(arm5[k], arm3[k])) {
            ++hit.matches;
            ++hit.score;
            hit.marker.push_back('|');
            hit.paired.push_back(arm3[k]);
        } else {
            --hit.score;
            hit.marker.push_back('X');
            hit.paired.push_back('N');
        }
    }
    return hit;
}

}  // namespace

std::vector<Hit> ScanFolds(std::string_view sequence, double threshold, const CutOffTest& cutOffs) {
    std::vector<Hit> hits;
    const int length = static_cast<int>(sequence.size());
    const std::string upper = UpperCase(sequence);
    for (int j = 4; j <= length - 5; ++j) {
        const std::string arm5 = ReverseSequence(sequence.substr(0, static_cast<std::size_t>(j)));
        const std::string_view rest(upper);
        Hit loop4 =
            ScoreFold(arm5, rest.substr(static_cast<std::size_t>(j)), HitKind::HairpinLoop4, j);
        Hit loop5 =
            ScoreFold(arm5, rest.substr(static_cast<std::size_t>(j) + 1), HitKind::HairpinLoop5, j);
        if (loop4.score >= threshold && cutOffs.PassesHairpin(loop4.paired))
            hits.push_back(std::move(loop4));
        if (loop5.score >= threshold && cutOffs.PassesHairpin(loop5.paired))
            hits.push_back(std::move(loop5));
    }
    return hits;
}

}  // namespace vantrel
