#include "core/screens/engine.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>

#include "core/primers/reverse.hpp"
#include "core/screens/fast/diagonal_kernel.hpp"
#include "core/screens/fast/folds.hpp"
#include "core/screens/fast/pair_hits.hpp"
#include "core/screens/fast/planes.hpp"
#include "core/screens/reference/fold_scan.hpp"

namespace vantrel::detail {
namespace {

// The bit-parallel primer-dimer screen. Pairs of primers of at most 64 bases
// (the usual primers) go through the diagonal kernel, which finds the
// placements that reach the threshold for several partners at once; only
// those get their strings built. Longer pairs count the pairs of each
// placement a word at a time.
//
// With free-energy or melting-temperature cut-offs the kernel filters and the
// estimates decide: it counts the stacked steps of every placement, and only
// the placements with at least the steps the cut-offs' bounds ask for get
// their strings built and their estimates computed. Without a minimum score
// that count is the only filter; with one, both counts must say yes.
class FastDimerScanner final : public DimerRowScanner {
  public:
    FastDimerScanner(const PrimerList& primers, const HitRule& rule)
        : panel_(primers),
          leastScore_(LeastScore(rule.threshold)),
          cutOffs_(rule.cutOffs),
          byScore_(!cutOffs_.active() || leastScore_ > -(std::int64_t{1} << 16)),
          narrow_(panel_, leastScore_, 1),
          wide_(panel_, leastScore_, 2),
          narrowSteps_(StepTable(1)),
          wideSteps_(StepTable(2)) {}

    // A stop request is looked at before each block of partners and before
    // each pair that gives hits: a pair without hits leaves no trace in the
    // report, so ending the row before the next pair with hits ends it where
    // a check after every pair would have, as far as anyone can see.
    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        constexpr int kFits = EncodedPanel::kKernelLength;
        const int n = panel_.count();
        const int rowLength = panel_.length(i);
        const bool rowFits = rowLength >= 1 && rowLength <= kFits;
        BlockDiagonals found;
        BlockDiagonals scratch;
        for (int begin = i; begin < n; begin += BlockDiagonals::kPartners) {
            if (begin > i && stop.stop_requested()) return begin;
            const int end = std::min(n, begin + BlockDiagonals::kPartners);
            const LengthRange lengths =
                rowLength + panel_.longestClipped() <= kFits + 1
                    ? LengthRange{panel_.shortestClipped(), panel_.longestClipped()}
                    : RangeOf(begin, end);
            if (!rowFits || lengths.longest < 1) {
                for (int j = begin; j < end; ++j) {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, cutOffs_,
                                            out);
                }
                continue;
            }
            // One word of diagonals when the block's pairs fit it, else two.
            const std::size_t words = rowLength + lengths.longest <= kFits + 1 ? 1 : 2;
            Find(i, rowLength, words, begin, end, found, scratch);
            const auto mark = [&](int j) {
                if (j > i && stop.stop_requested()) return false;
                const auto first = static_cast<std::size_t>(j - begin) * words;
                AppendMarkedPlacements(panel_, RolesOf(panel_, i, j), &found.diagonals[first],
                                       leastScore_, cutOffs_, out);
                return true;
            };
            if (lengths.shortest >= 1 && lengths.longest <= kFits) {
                // Every partner went through the kernel: visit those with hits.
                for (std::size_t w = 0; w < found.withHits.size(); ++w) {
                    for (std::uint64_t bits = found.withHits[w]; bits != 0; bits &= bits - 1) {
                        const int j = begin + static_cast<int>(64 * w) + std::countr_zero(bits);
                        if (!mark(j)) return j;
                    }
                }
                continue;
            }
            const std::uint8_t* clipped = panel_.clippedLengths();
            for (int j = begin; j < end; ++j) {
                const std::uint8_t length = clipped[static_cast<std::size_t>(j)];
                if (length >= 1 && length <= kFits) {
                    const auto bit = static_cast<std::size_t>(j - begin);
                    if (((found.withHits[bit / 64] >> (bit % 64)) & 1) != 0 && !mark(j)) return j;
                } else {
                    if (j > i && stop.stop_requested()) return j;
                    AppendCountedPlacements(panel_, RolesOf(panel_, i, j), leastScore_, cutOffs_,
                                            out);
                }
            }
        }
        return n;
    }

  private:
    struct LengthRange {
        int shortest = 0;
        int longest = 0;
    };

    // The clipped lengths of partners begin .. end - 1.
    [[nodiscard]] LengthRange RangeOf(int begin, int end) const {
        const std::uint8_t* clipped = panel_.clippedLengths();
        std::uint8_t shortest = 255;
        std::uint8_t longest = 0;
        for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j) {
            shortest = std::min(shortest, clipped[j]);
            longest = std::max(longest, clipped[j]);
        }
        return LengthRange{shortest, longest};
    }

    // The least stacked steps per number of facing positions; with no
    // cut-offs nothing reads it.
    [[nodiscard]] NeedTable StepTable(int words) const {
        if (!cutOffs_.active()) return NeedTable(panel_, words, [](int) { return -1; });
        return NeedTable(panel_, words, [this](int k) { return cutOffs_.LeastDuplexSteps(k); });
    }

    // The diagonals of the block that may give hits, and the partners with any.
    void Find(int i, int rowLength, std::size_t words, int begin, int end, BlockDiagonals& found,
              BlockDiagonals& scratch) const {
        const std::uint8_t* codes = panel_.codes(i);
        if (byScore_) {
            if (words == 1)
                FindHitDiagonals(codes, rowLength, panel_, narrow_.row(rowLength), begin, end,
                                 found);
            else
                FindHitDiagonalsWide(codes, rowLength, panel_, wide_.row(rowLength), begin, end,
                                     found);
            if (!cutOffs_.active()) return;
        }
        BlockDiagonals& steps = byScore_ ? scratch : found;
        if (words == 1)
            FindStepDiagonals(codes, rowLength, panel_, narrowSteps_.row(rowLength), begin, end,
                              steps);
        else
            FindStepDiagonalsWide(codes, rowLength, panel_, wideSteps_.row(rowLength), begin, end,
                                  steps);
        if (!byScore_) return;
        const auto partners = static_cast<std::size_t>(end - begin);
        for (std::size_t p = 0; p < partners; ++p) {
            std::uint64_t any = 0;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t& d = found.diagonals[p * words + w];
                d &= steps.diagonals[p * words + w];
                any |= d;
            }
            if (any == 0) found.withHits[p / 64] &= ~(std::uint64_t{1} << (p % 64));
        }
    }

    EncodedPanel panel_;
    std::int64_t leastScore_;
    CutOffTest cutOffs_;
    bool byScore_;      // whether the score filters at all
    NeedTable narrow_;  // one word of diagonals
    NeedTable wide_;    // two words
    NeedTable narrowSteps_;
    NeedTable wideSteps_;
};

// The primers holding degenerate codes, when the rule reads codes as their
// bases; the bit planes know only the concrete bases.
std::vector<bool> DegeneratePrimers(const PrimerList& primers, const HitRule& rule) {
    std::vector<bool> marked;
    if (!rule.pairing.worstCase()) return marked;
    marked.reserve(primers.sequences.size());
    for (const std::string& sequence : primers.sequences)
        marked.push_back(HasDegenerateCode(sequence));
    return marked;
}

// The bits set in a word, without a call into the compiler's library where
// the build does not assume the processor's own instruction.
inline int BitCount(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// A sequence's bases as four bit planes, 64 positions a word, read forward
// and read backward: whether each position may be A, C, G, and T or U. A
// code sets the planes of all its bases.
struct SetPlanes {
    int words = 0;
    std::array<std::vector<std::uint64_t>, 4> forward, backward;  // A, C, G, T or U

    static SetPlanes Of(const std::vector<BaseSet>& bases) {
        SetPlanes p;
        const auto n = static_cast<int>(bases.size());
        p.words = (n + 63) / 64;
        for (auto& plane : p.forward) plane.assign(static_cast<std::size_t>(p.words), 0);
        for (auto& plane : p.backward) plane.assign(static_cast<std::size_t>(p.words), 0);
        constexpr std::array<BaseSet, 4> kPlaneBases{kBaseA, kBaseC, kBaseG, kBaseT | kBaseU};
        for (int q = 0; q < n; ++q) {
            for (std::size_t b = 0; b < 4; ++b) {
                if ((bases[static_cast<std::size_t>(q)] & kPlaneBases[b]) == 0) continue;
                const auto set = [](std::vector<std::uint64_t>& plane, int at) {
                    plane[static_cast<std::size_t>(at / 64)] |= std::uint64_t{1} << (at % 64);
                };
                set(p.forward[b], q);
                set(p.backward[b], n - 1 - q);
            }
        }
        return p;
    }

    // Bit i set when base from + i of this sequence pairs with base
    // from + i + shift of `other` read backward, for i below count (at most
    // 64): A with T or U, G with C, either way round.
    [[nodiscard]] std::uint64_t PairsWith(const SetPlanes& other, int shift, int from,
                                          int count) const {
        const int start = from + shift;
        if (words == 1 && other.words == 1) {
            // The usual primers: one word each, shifted in place.
            const auto theirs = [&](std::size_t b) {
                const std::uint64_t word = other.backward[b][0];
                if (start >= 64 || start <= -64) return std::uint64_t{0};
                return start >= 0 ? word >> start : word << -start;
            };
            const auto mine = [&](std::size_t b) { return forward[b][0] >> from; };
            const std::uint64_t pairs = (mine(0) & theirs(3)) | (mine(3) & theirs(0)) |
                                        (mine(1) & theirs(2)) | (mine(2) & theirs(1));
            return count >= 64 ? pairs : pairs & ((std::uint64_t{1} << count) - 1);
        }
        const auto mine = [&](std::size_t b) { return Window(forward[b].data(), words, from); };
        const auto theirs = [&](std::size_t b) {
            return Window(other.backward[b].data(), other.words, start);
        };
        const std::uint64_t pairs = (mine(0) & theirs(3)) | (mine(3) & theirs(0)) |
                                    (mine(1) & theirs(2)) | (mine(2) & theirs(1));
        return count >= 64 ? pairs : pairs & ((std::uint64_t{1} << count) - 1);
    }
};

// With codes read as their bases, the pairs with a degenerate primer take the
// reference comparison; every other pair is one of concrete bases, where the
// bit-parallel screen gives the same hits. The hits still come pair by pair
// in report order.
class DegenerateDimerScanner final : public DimerRowScanner {
  public:
    DegenerateDimerScanner(const PrimerList& primers, const HitRule& rule,
                           std::vector<bool> degenerate)
        : rule_(rule),
          leastScore_(LeastScore(rule.threshold)),
          fast_(primers, rule),
          degenerate_(std::move(degenerate)) {
        std::size_t longest = 0;
        for (std::size_t j = 0; j < degenerate_.size(); ++j) {
            if (degenerate_[j]) marked_.push_back(static_cast<int>(j));
            std::vector<BaseSet>& bases = bases_.emplace_back();
            for (char c : primers.sequences[j]) bases.push_back(BasesOf(UpperAscii(c)));
            longest = std::max(longest, bases.size());
            planes_.push_back(SetPlanes::Of(bases));
        }
        for (std::size_t k = 0; k <= longest; ++k)
            leastSteps_.push_back(
                rule_.cutOffs.active() ? rule_.cutOffs.LeastDuplexSteps(static_cast<int>(k)) : 0);
    }

    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        const auto n = static_cast<int>(bases_.size());
        if (degenerate_[static_cast<std::size_t>(i)]) {
            for (int j = i; j < n; ++j) {
                if (j > i && stop.stop_requested()) return j;
                Compare(i, j, out);
            }
            return n;
        }
        // The kernel's hits come by partner: before a hit with a later
        // partner the degenerate partners up to it are compared on their
        // bases, and the kernel's hits with a degenerate partner are left out.
        // Merged piece by piece, a row rich in hits never waits whole.
        auto marked = std::lower_bound(marked_.begin(), marked_.end(), i);
        const auto compareUpTo = [&](int partner) {
            for (; marked != marked_.end() && *marked < partner; ++marked) Compare(i, *marked, out);
        };
        std::vector<Hit> found;
        HitOut kernel(found, [&](std::vector<Hit>& piece) {
            for (Hit& hit : piece) {
                const int partner = hit.first == i ? hit.second : hit.first;
                compareUpTo(partner);
                if (!degenerate_[static_cast<std::size_t>(partner)]) out.push_back(std::move(hit));
            }
        });
        const int next = fast_.ScanRowTo(i, kernel, stop);
        kernel.HandOn();
        compareUpTo(next);
        return next;
    }

  private:
    // The pair's placements, counted on the bases' sets: only those that
    // reach the minimum score and have the stacked steps the cut-offs need
    // get their strings and their most stable bases, as the reference
    // comparison builds them.
    void Compare(int i, int j, HitOut& out) const {
        const bool rowGivesS = !(bases_[static_cast<std::size_t>(i)].size() >
                                 bases_[static_cast<std::size_t>(j)].size());
        const int shorter = rowGivesS ? i : j;
        const int longer = rowGivesS ? j : i;
        const std::vector<BaseSet>& S = bases_[static_cast<std::size_t>(shorter)];
        const std::vector<BaseSet>& L = bases_[static_cast<std::size_t>(longer)];
        const int s = static_cast<int>(S.size());
        const int l = static_cast<int>(L.size());
        const auto at = [](const std::vector<BaseSet>& x, int p) {
            return x[static_cast<std::size_t>(p)];
        };
        // Position w's base of L, the base of S it faces, and whether L is
        // the strand the paired-base string follows.
        const auto facing = [&](HitKind kind, int offset, int w) {
            switch (kind) {
                case HitKind::FivePrimeEnd:
                    return std::tuple{at(L, w), at(S, offset - 1 - w), true};
                case HitKind::ThreePrimeEnd:
                    return std::tuple{at(L, l - 1 - w), at(S, s - offset + w), false};
                default:
                    return std::tuple{at(L, offset - 1 + w), at(S, s - 1 - w), true};
            }
        };
        const SetPlanes& forward = planes_[static_cast<std::size_t>(longer)];
        const SetPlanes& backward = planes_[static_cast<std::size_t>(shorter)];
        std::vector<BaseSet> choices;
        ForEachPlacement(s, l, [&](HitKind kind, int offset, int sum, int k) {
            if (k < leastScore_) return;
            int matches = 0;
            int steps = 0;
            if (k <= 64) {
                // Base p of L faces base p + s + 1 - sum of S read backward.
                const int from = std::max(0, sum - s - 1);
                const std::uint64_t pairs = forward.PairsWith(backward, s + 1 - sum, from, k);
                matches = BitCount(pairs);
                steps = BitCount(pairs & (pairs >> 1));
            } else {
                bool before = false;
                for (int w = 0; w < k; ++w) {
                    const auto [lb, sb, fromL] = facing(kind, offset, w);
                    const bool pairs = PairingBases(lb, sb) != 0;
                    matches += pairs ? 1 : 0;
                    steps += pairs && before ? 1 : 0;
                    before = pairs;
                }
            }
            const int score = 2 * matches - k;
            if (score < leastScore_) return;
            const int need = leastSteps_[static_cast<std::size_t>(k)];
            if (need < 0 || steps < need) return;

            Hit hit;
            hit.kind = kind;
            hit.first = shorter;
            hit.second = longer;
            hit.offset = offset;
            hit.matches = matches;
            hit.score = score;
            choices.resize(static_cast<std::size_t>(k));
            hit.marker.resize(static_cast<std::size_t>(k));
            for (int w = 0; w < k; ++w) {
                const auto [lb, sb, fromL] = facing(kind, offset, w);
                const BaseSet bases = fromL ? PairingBases(lb, sb) : PairingBases(sb, lb);
                choices[static_cast<std::size_t>(w)] = bases;
                hit.marker[static_cast<std::size_t>(w)] = bases != 0 ? '|' : 'x';
            }
            hit.paired = MostStableDuplex(choices, rule_.pairing.conditions.naMolar,
                                          rule_.pairing.conditions.kelvin);
            if (rule_.cutOffs.PassesDuplex(hit.paired)) out.push_back(std::move(hit));
        });
    }

    HitRule rule_;
    std::int64_t leastScore_;
    FastDimerScanner fast_;
    std::vector<bool> degenerate_;
    std::vector<std::vector<BaseSet>> bases_;  // per primer, the bases of each letter
    std::vector<SetPlanes> planes_;
    std::vector<int> leastSteps_;  // per number of facing positions
    std::vector<int> marked_;      // the degenerate primers, in list order
};

class FastFoldScanner final : public FoldScanner {
  public:
    FastFoldScanner(const PrimerList& primers, const HitRule& rule)
        : primers_(primers),
          rule_(rule),
          panel_(primers),
          leastScore_(LeastScore(rule.threshold)),
          degenerate_(DegeneratePrimers(primers, rule)) {}

    void ScanPrimerTo(int i, HitOut& out) const override {
        if (!degenerate_.empty() && degenerate_[static_cast<std::size_t>(i)]) {
            ScanFoldsTo(primers_.sequences[static_cast<std::size_t>(i)], i, rule_.threshold,
                        rule_.cutOffs, rule_.pairing, out);
            return;
        }
        AppendFolds(panel_, i, leastScore_, rule_.cutOffs, out);
    }

  private:
    const PrimerList& primers_;
    HitRule rule_;
    EncodedPanel panel_;
    std::int64_t leastScore_;
    std::vector<bool> degenerate_;
};

}  // namespace

std::unique_ptr<DimerRowScanner> MakeFastDimerScanner(const PrimerList& primers,
                                                      const HitRule& rule) {
    std::vector<bool> degenerate = DegeneratePrimers(primers, rule);
    if (std::find(degenerate.begin(), degenerate.end(), true) != degenerate.end())
        return std::make_unique<DegenerateDimerScanner>(primers, rule, std::move(degenerate));
    return std::make_unique<FastDimerScanner>(primers, rule);
}

std::unique_ptr<FoldScanner> MakeFastFoldScanner(const PrimerList& primers, const HitRule& rule) {
    return std::make_unique<FastFoldScanner>(primers, rule);
}

}  // namespace vantrel::detail
