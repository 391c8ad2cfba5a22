/*
 * Compares two primers by laying the shorter strand S antiparallel against the longer L at every
 * overlap and scoring each alignment base by base. Prepare sorts the pair into S and L, Align
 * walks the end overlaps and then the internal offsets, and ScoreAlignment scores one alignment
 * and puts it in the HitOut when it reaches the threshold and passes the cut-offs.
 */
#include "core/screens/reference/pair_compare.hpp"

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

struct Facing {
    char l, s;
    bool referenceIsL;  // whose base the paired-base string carries
};

// Scores one alignment of `length` positions; `facing(w)` gives, for w from 0,
// the character of L, the character of S it faces and which is the reference.
// The hit is named (sIndex, lIndex).
template <class FacingAt>
void ScoreAlignment(int length, double threshold, const CutOffTest& cutOffs,
                    const PairingRule& pairing, HitKind kind, int offset, FacingAt facing,
                    std::vector<BaseSet>& choices, int sIndex, int lIndex, HitOut& hits) {
    Hit hit;
    hit.kind = kind;
    hit.first = sIndex;
    hit.second = lIndex;
    hit.offset = offset;
    hit.marker.reserve(static_cast<std::size_t>(length));
    hit.paired.reserve(static_cast<std::size_t>(length));
    const bool worstCase = pairing.worstCase();
    // Only in the worst case does each position record the BaseSet that PairingBases gives, and
    // there a position pairs when that set is not empty; otherwise choices is left empty.
    choices.assign(worstCase ? static_cast<std::size_t>(length) : 0, 0);
    for (int w = 0; w < length; ++w) {
        const Facing f = facing(w);
        const char reference = f.referenceIsL ? f.l : f.s;
        bool pairs = false;
        if (worstCase) {
            const BaseSet bases = PairingBases(reference, f.referenceIsL ? f.s : f.l);
            choices[static_cast<std::size_t>(w)] = bases;
            pairs = bases != 0;
        } else {
            pairs = Pairs(f.l, f.s);
        }
        if (pairs) {
            ++hit.matches;
            ++hit.score;
            hit.marker.push_back('|');
            // The paired-base string carries the reference strand's letter: L's for 5'-end and
            // internal hits, S's for 3'-end ones.
            hit.paired.push_back(reference);
        } else {
            --hit.score;
            hit.marker.push_back('x');
            hit.paired.push_back('N');
        }
    }
    // Score is matches minus mismatches, so an alignment of five with four pairs scores 3 and is
    // tested before the worst-case bases are chosen.
    if (!(hit.score >= threshold)) return;
    if (worstCase)
        hit.paired =
            MostStableDuplex(choices, pairing.conditions.naMolar, pairing.conditions.kelvin);
    if (cutOffs.PassesDuplex(hit.paired)) hits.push_back(std::move(hit));
}

PairComparison Prepare(std::string_view first, std::string_view second) {
    PairComparison pc;
    pc.firstGaveS = !(first.size() > second.size());
    pc.S = UpperCase(pc.firstGaveS ? first : second);
    pc.L = UpperCase(pc.firstGaveS ? second : first);
    pc.RS = ReverseSequence(pc.S);
    pc.RL = ReverseSequence(pc.L);
    return pc;
}

void Align(const PairComparison& pc, double threshold, const CutOffTest& cutOffs,
           const PairingRule& pairing, int sIndex, int lIndex, HitOut& out) {
    const std::string& S = pc.S;
    const std::string& L = pc.L;
    const int s = static_cast<int>(S.size());
    const int l = static_cast<int>(L.size());
    auto at = [](const std::string& x, int i) { return x[static_cast<std::size_t>(i)]; };
    std::vector<BaseSet> choices;

    // Phase 1: the overlaps at the ends, by increasing length k.
    for (int k = 1; k <= s; ++k) {
        // 5'-end: L[w] faces S[k+1-w]; the reference strand is L.
        ScoreAlignment(
            k, threshold, cutOffs, pairing, HitKind::FivePrimeEnd, k,
            [&](int w) {
                // For k = 2: L[0] faces S[1] and L[1] faces S[0].
                return Facing{at(L, w), at(S, k - 1 - w), true};
            },
            choices, sIndex, lIndex, out);
        // 3'-end: L[|L|+1-w] faces S[|S|-k+w]; the reference strand is S.
        ScoreAlignment(
            k, threshold, cutOffs, pairing, HitKind::ThreePrimeEnd, k,
            [&](int w) {
                return Facing{at(L, l - 1 - w), at(S, s - k + w), false};
            },
            choices, sIndex, lIndex, out);
    }
    // Phase 2: S inside L at offset W; L[W-1+w] faces S[|S|+1-w].
    for (int W = 2; W <= l - s; ++W) {
        // W runs from 2 to l - s because the alignment at W = 1 equals the 5'-end one at k = s,
        // and the one at W = l - s + 1 equals the 3'-end one at k = s; with equal lengths phase 2
        // is empty. For s = 3, l = 5 only W = 2 remains, S reversed along L[1..3].
        ScoreAlignment(
            s, threshold, cutOffs, pairing, HitKind::Internal, W,
            [&](int w) {
                return Facing{at(L, W - 1 + w), at(S, s - 1 - w), true};
            },
            choices, sIndex, lIndex, out);
    }
}

}  // namespace

PairComparison ComparePair(std::string_view first, std::string_view second, double threshold,
                           const CutOffTest& cutOffs, const PairingRule& pairing) {
    PairComparison pc = Prepare(first, second);
    HitOut out(pc.hits);
    Align(pc, threshold, cutOffs, pairing, 0, 0, out);
    return pc;
}

void ComparePairTo(std::string_view first, std::string_view second, int firstIndex, int secondIndex,
                   double threshold, const CutOffTest& cutOffs, const PairingRule& pairing,
                   HitOut& out) {
    const PairComparison pc = Prepare(first, second);
    // Indices are swapped when the second sequence was the shorter, so hit.first names the primer
    // that gave S and hit.second the one that gave L, as the report draws them.
    Align(pc, threshold, cutOffs, pairing, pc.firstGaveS ? firstIndex : secondIndex,
          pc.firstGaveS ? secondIndex : firstIndex, out);
}

}  // namespace vantrel
