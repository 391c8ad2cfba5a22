#include "core/screens/reference/pair_compare.hpp"

#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

// Scores one alignment of `length` positions; `facing(w)` gives, for w from 0,
// the character of L, the character of S it faces and the reference base.
template <class Facing>
void ScoreAlignment(int length, double threshold, const CutOffTest& cutOffs, HitKind kind,
                    int offset, Facing facing, std::vector<Hit>& hits) {
    Hit hit;
    hit.kind = kind;
    hit.offset = offset;
    hit.marker.reserve(static_cast<std::size_t>(length));
    hit.paired.reserve(static_cast<std::size_t>(length));
    for (int w = 0; w < length; ++w) {
        const auto [l, s, reference] = facing(w);
        if (Pairs(l, s)) {
            ++hit.matches;
            ++hit.score;
            hit.marker.push_back('|');
            hit.paired.push_back(reference);
        } else {
            --hit.score;
            hit.marker.push_back('x');
            hit.paired.push_back('N');
        }
    }
    if (hit.score >= threshold && cutOffs.PassesDuplex(hit.paired)) hits.push_back(std::move(hit));
}

struct Facing {
    char l, s, reference;
};

}  // namespace

PairComparison ComparePair(std::string_view first, std::string_view second, double threshold,
                           const CutOffTest& cutOffs) {
    PairComparison pc;
    pc.firstGaveS = !(first.size() > second.size());
    pc.S = UpperCase(pc.firstGaveS ? first : second);
    pc.L = UpperCase(pc.firstGaveS ? second : first);
    pc.RS = ReverseSequence(pc.S);
    pc.RL = ReverseSequence(pc.L);

    const std::string& S = pc.S;
    const std::string& L = pc.L;
    const int s = static_cast<int>(S.size());
    const int l = static_cast<int>(L.size());
    auto at = [](const std::string& x, int i) { return x[static_cast<std::size_t>(i)]; };

    // Phase 1: the overlaps at the ends, by increasing length k.
    for (int k = 1; k <= s; ++k) {
        // 5'-end: L[w] faces S[k+1-w]; the reference strand is L.
        ScoreAlignment(
            k, threshold, cutOffs, HitKind::FivePrimeEnd, k,
            [&](int w) {
                return Facing{at(L, w), at(S, k - 1 - w), at(L, w)};
            },
            pc.hits);
        // 3'-end: L[|L|+1-w] faces S[|S|-k+w]; the reference strand is S.
        ScoreAlignment(
            k, threshold, cutOffs, HitKind::ThreePrimeEnd, k,
            [&](int w) {
                const char sb = at(S, s - k + w);
                return Facing{at(L, l - 1 - w), sb, sb};
            },
            pc.hits);
    }
    // Phase 2: S inside L at offset W; L[W-1+w] faces S[|S|+1-w].
    for (int W = 2; W <= l - s; ++W) {
        ScoreAlignment(
            s, threshold, cutOffs, HitKind::Internal, W,
            [&](int w) {
                const char lb = at(L, W - 1 + w);
                return Facing{lb, at(S, s - 1 - w), lb};
            },
            pc.hits);
    }
    return pc;
}

}  // namespace vantrel
