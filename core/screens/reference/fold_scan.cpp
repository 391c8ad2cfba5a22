/*
 * Finds hairpins by folding one sequence at each fold point j and scoring its reversed 5' arm
 * against its 3' arm, once with a four-base and once with a five-base loop. A fold is kept when
 * its score reaches the threshold and its stem passes the cut-offs; ScanFolds gathers the same
 * hits in a vector.
 */
#include "core/screens/reference/fold_scan.hpp"

#include <algorithm>

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

// Scores the 5' arm against one 3' arm over positions 3 .. j (1-based); a
// position past the end of the 3' arm is not compared.
Hit ScoreFold(std::string_view arm5, std::string_view arm3, HitKind kind, int j,
              const PairingRule& pairing, std::vector<BaseSet>& choices) {
    Hit hit;
    hit.kind = kind;
    hit.offset = j;
    // The first two positions of each arm are never compared and show as blanks, and they form the
    // loop: with the four-base loop indices j-2..j+1 (0-based) stay unpaired and k = 2 sets index
    // j-3 against j+2; with the five-base loop it is j-2..j+2, and j-3 against j+3.
    hit.marker = "  ";
    const bool worstCase = pairing.worstCase();
    choices.clear();
    const std::size_t last = std::min(arm5.size(), arm3.size());
    for (std::size_t k = 2; k < last; ++k) {
        const BaseSet bases = worstCase ? PairingBases(arm3[k], arm5[k]) : 0;
        if (worstCase) choices.push_back(bases);
        // Each position adds 1 if it pairs and takes 1 away if not: five compared with four
        // pairing score 3.
        if (worstCase ? bases != 0 : Pairs(arm5[k], arm3[k])) {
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

std::vector<Hit> ScanFolds(std::string_view sequence, double threshold, const CutOffTest& cutOffs,
                           const PairingRule& pairing) {
    std::vector<Hit> hits;
    HitOut out(hits);
    ScanFoldsTo(sequence, 0, threshold, cutOffs, pairing, out);
    return hits;
}

void ScanFoldsTo(std::string_view sequence, int index, double threshold, const CutOffTest& cutOffs,
                 const PairingRule& pairing, HitOut& hits) {
    const int length = static_cast<int>(sequence.size());
    const std::string upper = UpperCase(sequence);
    std::vector<BaseSet> choices4;
    std::vector<BaseSet> choices5;
    const auto keep = [&](Hit& hit, const std::vector<BaseSet>& choices) {
        // The negated test also drops every fold when the threshold is NaN; only a fold that
        // reaches it has its worst-case stem chosen from the recorded base sets, before the
        // cut-off test.
        if (!(hit.score >= threshold)) return;
        if (pairing.worstCase())
            hit.paired =
                MostStableStem(choices, pairing.conditions.naMolar, pairing.conditions.kelvin);
        hit.first = hit.second = index;
        if (cutOffs.PassesHairpin(hit.paired)) hits.push_back(std::move(hit));
    };
    // j >= 4 and length - j >= 5 give each arm at least four bases, so a fold compares two
    // positions or more; a sequence under nine bases gives no folds.
    for (int j = 4; j <= length - 5; ++j) {
        const auto fold = static_cast<std::size_t>(j);
        // Read as codes, the 5' arm keeps its letters; otherwise anything but
        // a base is N, which pairs with nothing either way.
        const std::string arm5 =
            pairing.worstCase()
                ? std::string(upper.rend() - static_cast<std::ptrdiff_t>(fold), upper.rend())
                : ReverseSequence(sequence.substr(0, fold));
        const std::string_view rest(upper);
        Hit loop4 = ScoreFold(arm5, rest.substr(fold), HitKind::HairpinLoop4, j, pairing, choices4);
        Hit loop5 =
            ScoreFold(arm5, rest.substr(fold + 1), HitKind::HairpinLoop5, j, pairing, choices5);
        keep(loop4, choices4);
        keep(loop5, choices5);
    }
}

}  // namespace vantrel
