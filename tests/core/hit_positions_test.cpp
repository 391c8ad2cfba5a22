// Where hits pair, checked against hand-drawn duplexes and against the
// screens themselves.
#include "core/screens/hit_positions.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/analysis/hit_table.hpp"
#include "core/primers/reverse.hpp"
#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"

namespace vantrel {
namespace {

TEST(FacingPositions, ThreePrimeEndOverlapOfTheWorkedExample) {
    const PairComparison pc = ComparePair("AGCTTAGGCA", "CGATGCCTTA", 5);
    ASSERT_EQ(pc.hits.size(), 1u);
    const Hit& hit = pc.hits[0];
    ASSERT_EQ(hit.kind, HitKind::ThreePrimeEnd);
    const std::vector<FacingBases> expected{{4, 10}, {5, 9}, {6, 8}, {7, 7},
                                            {8, 6},  {9, 5}, {10, 4}};
    EXPECT_EQ(FacingPositions(hit, 10, 10), expected);
}

// Every hit of both screens on random sequences: the facing bases pair exactly
// where the marker says so, and the paired string holds the reference base.
TEST(FacingPositions, AgreeWithTheScreensOnRandomSequences) {
    std::mt19937 random(20240611);
    auto sequence = [&](int length) {
        std::string s;
        for (int i = 0; i < length; ++i) s.push_back("ACGT"[random() % 4]);
        return s;
    };
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string a = sequence(6 + static_cast<int>(random() % 20));
        const std::string b = sequence(6 + static_cast<int>(random() % 20));
        const PairComparison pc = ComparePair(a, b, 0);
        for (const Hit& hit : pc.hits) {
            const auto facing =
                FacingPositions(hit, static_cast<int>(pc.S.size()), static_cast<int>(pc.L.size()));
            ASSERT_EQ(facing.size(), hit.marker.size());
            for (std::size_t w = 0; w < facing.size(); ++w) {
                const char s = pc.S[static_cast<std::size_t>(facing[w].first - 1)];
                const char l = pc.L[static_cast<std::size_t>(facing[w].second - 1)];
                EXPECT_EQ(Pairs(l, s), hit.marker[w] == '|')
                    << KindText(hit.kind) << " " << hit.offset;
                const char reference = hit.kind == HitKind::ThreePrimeEnd ? s : l;
                EXPECT_EQ(hit.paired[w], hit.marker[w] == '|' ? reference : 'N');
                ++checked;
            }
        }
        const std::string seq = sequence(9 + static_cast<int>(random() % 25));
        for (const Hit& hit : ScanFolds(seq, -100)) {
            const int n = static_cast<int>(seq.size());
            const auto facing = FacingPositions(hit, n, n);
            for (std::size_t w = 2; w < hit.marker.size(); ++w) {
                const char five = seq[static_cast<std::size_t>(facing[w].first - 1)];
                const char three = seq[static_cast<std::size_t>(facing[w].second - 1)];
                EXPECT_EQ(Pairs(five, three), hit.marker[w] == '|')
                    << KindText(hit.kind) << " " << hit.offset;
                EXPECT_LE(facing[w].second, n);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

struct ThreePrimeCase {
    const char* name;
    const char* first;   // becomes S (the shorter, or the first on a tie)
    const char* second;  // becomes L; empty for a fold of `first`
    double threshold;
    HitKind kind;
    int offset;
    bool expected;
};

// Each case draws its duplex or fold; the flag says whether a '|' holds the
// last base of either primer.
const ThreePrimeCase kThreePrimeCases[] = {
    //       5'-AAAAGGGGGGGG-3'     the 5' ends pair, both 3' ends hang free
    //          ||||
    // 3'-CCCCCCTTTT-5'             S = TTTTCCCCCC read backwards
    {"five-prime ends only", "TTTTCCCCCC", "AAAAGGGGGGGG", 4, HitKind::FivePrimeEnd, 4, false},
    // 3'-GTTTTGCCCCCC-5'     L backwards; its 3' end G faces S's G
    //    x||||x
    // 5'-CCCCGAAAAG-3'       S's 3' end G faces L's G
    {"3'-end overlap, both ends unpaired", "CCCCGAAAAG", "CCCCCCGTTTTG", 2, HitKind::ThreePrimeEnd,
     6, false},
    // as above, but S ends in C, which pairs with L's G
    {"3'-end overlap, S's end paired", "CCCCGAAAAC", "CCCCCCGTTTTG", 3, HitKind::ThreePrimeEnd, 6,
     true},
    // 5'-TTAGCATGCAA-3'
    //       ||||||           S's 3' end C faces L's G at the first mark
    //    3'-CGTACG-5'
    {"internal, S's end paired", "GCATGC", "TTAGCATGCAA", 5, HitKind::Internal, 4, true},
    // 5'-TTAGCATGCAA-3'
    //       x|||||           S's 3' end A faces L's G: unpaired
    //    3'-AGTACG-5'
    {"internal, S's end unpaired", "GCATGA", "TTAGCATGCAA", 3, HitKind::Internal, 4, false},
    // 5'-GAATTC-3'           full length: S's 3' end C faces L's 5' G
    //    ||||||
    // 3'-CTTAAG-5'
    {"full-length self dimer", "GAATTC", "GAATTC", 6, HitKind::FivePrimeEnd, 6, true},
    // 5'-GAAAAC-3'           L = GAAAAC; only L's 3' end C pairs at the last mark
    //    x|||||
    // 3'-ATTTTG-5'           S = GTTTTA read backwards
    {"full length, only L's end paired", "GTTTTA", "GAAAAC", 4, HitKind::FivePrimeEnd, 6, true},
    // fold at j = 6, four-base loop: 5' arm AACGCG, 3' arm AAGCGC, marks at 3..6;
    // position 6 holds base 12, the primer's last
    {"hairpin reaching the 3' end", "GCGCAAAAGCGC", "", 4, HitKind::HairpinLoop4, 6, true},
    {"five-base loop reaching the 3' end", "GCGCAAAAAGCGC", "", 4, HitKind::HairpinLoop5, 6, true},
    // the 3' arm runs three bases past the 5' arm: its end is never compared
    {"hairpin short of the 3' end", "GCGCAAAAGCGCTTT", "", 4, HitKind::HairpinLoop4, 6, false},
    // the last compared pair G (base 1) with A (base 12) does not form
    {"hairpin with its 3' end unpaired", "GCGCAAAAGCGA", "", 2, HitKind::HairpinLoop4, 6, false},
};

TEST(TouchesThreePrimeEnd, HandDrawnCases) {
    for (const ThreePrimeCase& c : kThreePrimeCases) {
        SCOPED_TRACE(c.name);
        PrimerList primers;
        const bool fold = std::string_view(c.second).empty();
        primers.names = fold ? std::vector<std::string>{"p"} : std::vector<std::string>{"s", "l"};
        primers.sequences =
            fold ? std::vector<std::string>{c.first} : std::vector<std::string>{c.first, c.second};
        std::vector<Hit> hits;
        if (fold) {
            hits = ScanFolds(c.first, c.threshold);
        } else {
            PairComparison pc = ComparePair(c.first, c.second, c.threshold);
            ASSERT_TRUE(pc.firstGaveS);
            hits = pc.hits;
            for (Hit& h : hits) h.second = 1;
        }
        const auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) {
            return h.kind == c.kind && h.offset == c.offset;
        });
        ASSERT_NE(it, hits.end()) << "the drawn alignment is no hit";
        EXPECT_EQ(TouchesThreePrimeEnd(*it, primers), c.expected) << it->marker;
    }
}

// Whether a hit lies in the added tails only, on alignments drawn by hand.
// Two primers of ten bases; position 1 is the 5' end, so a tail of t bases
// is positions 1..t.
struct TailCase {
    const char* name;
    std::vector<int> tails;  // per primer; empty: no tails were added
    HitKind kind;
    int offset;
    const char* marker;
    bool expected;
};

const TailCase kTailCases[] = {
    // 5'-end overlap k = 4 pairs S4..S1 with L1..L4: all inside tails of 4
    {"5' ends paired in both tails", {4, 4}, HitKind::FivePrimeEnd, 4, "||||", true},
    // S4 lies past a tail of 3
    {"one paired base past a tail", {3, 4}, HitKind::FivePrimeEnd, 4, "||||", false},
    // ... but where S4 does not pair, the rest still lies in the tails
    {"the base past the tail unpaired", {3, 4}, HitKind::FivePrimeEnd, 4, "x|||", true},
    {"one primer without a tail", {4, 0}, HitKind::FivePrimeEnd, 4, "||||", false},
    {"no tails added", {}, HitKind::FivePrimeEnd, 4, "||||", false},
    {"no paired position", {4, 4}, HitKind::FivePrimeEnd, 4, "xxxx", false},
    // 3'-end overlap k = 4: S7..S10 with L10..L7, the primers' own 3' ends
    {"3' ends, tails of 4", {4, 4}, HitKind::ThreePrimeEnd, 4, "||||", false},
    {"3' ends, whole primers as tails", {10, 10}, HitKind::ThreePrimeEnd, 4, "||||", true},
    // internal at W = 1 with S of ten: S10..S8 against L1..L3
    {"internal, S's 3' end on L's tail", {4, 4}, HitKind::Internal, 1, "|||", false},
    // fold at j = 4, four-base loop: bases 4..2 against 5..7 (the first primer only)
    {"hairpin stem in the tail", {7, 0}, HitKind::HairpinLoop4, 4, "|||", true},
    {"hairpin stem past the tail", {6, 0}, HitKind::HairpinLoop4, 4, "|||", false},
};

TEST(InTailsOnly, HandDrawnCases) {
    for (const TailCase& c : kTailCases) {
        SCOPED_TRACE(c.name);
        const bool fold = IsHairpin(c.kind);
        PrimerList primers;
        primers.names = {"a", "b"};
        primers.sequences = {"gcgcAAAAAA", "gcgcAAAAAA"};
        primers.tailLengths = c.tails;
        Hit hit;
        hit.kind = c.kind;
        hit.first = 0;
        hit.second = fold ? 0 : 1;
        hit.offset = c.offset;
        hit.marker = c.marker;
        EXPECT_EQ(InTailsOnly(hit, primers), c.expected);
        EXPECT_EQ(MakeHitRow(hit, primers).tailOnly, c.expected);
    }
}

// How near a hit pairs to a 3' end, on the primers of kTailCases (ten bases,
// position 10 the 3'-terminal base, at distance 1), and what the position
// filters keep of it.
struct DistanceCase {
    const char* name;
    HitKind kind;
    int offset;
    const char* marker;
    int distance;
};

const DistanceCase kDistanceCases[] = {
    // S4..S1 with L1..L4: the nearest is S4 or L4, seven bases from the end
    {"5' ends", HitKind::FivePrimeEnd, 4, "||||", 7},
    // S7..S10 with L10..L7: both terminal bases
    {"3' ends", HitKind::ThreePrimeEnd, 4, "||||", 1},
    {"3' ends, the terminal pair open", HitKind::ThreePrimeEnd, 4, "x||x", 2},
    {"3' ends, one pair left", HitKind::ThreePrimeEnd, 4, "xx|x", 2},
    // S10..S8 against L1..L3
    {"internal, S's 3' end", HitKind::Internal, 1, "|||", 1},
    {"internal, S's 3' end open", HitKind::Internal, 1, "x||", 2},
    // fold at j = 4: bases 4..2 against 5..7; base 7 is four from the end
    {"hairpin stem", HitKind::HairpinLoop4, 4, "|||", 4},
    {"no paired position", HitKind::ThreePrimeEnd, 4, "xxxx", 0},
};

TEST(ThreePrimeDistance, HandDrawnCasesAndTheFilters) {
    for (const DistanceCase& c : kDistanceCases) {
        SCOPED_TRACE(c.name);
        PrimerList primers;
        primers.names = {"a", "b"};
        primers.sequences = {"gcgcAAAAAA", "gcgcAAAAAA"};
        Hit hit;
        hit.kind = c.kind;
        hit.second = IsHairpin(c.kind) ? 0 : 1;
        hit.offset = c.offset;
        hit.marker = c.marker;
        EXPECT_EQ(ThreePrimeDistance(hit, primers), c.distance);
        EXPECT_EQ(TouchesThreePrimeEnd(hit, primers), c.distance == 1);
        for (const int within : {0, 1, 2, 4, 10}) {
            PositionFilters filters;
            filters.threePrimeWithin = within;
            const bool kept = within == 0 || (c.distance > 0 && c.distance <= within);
            EXPECT_EQ(PassesPositionFilters(filters, hit, primers), kept) << within;
        }
    }
    // Hiding the tail-only hits drops exactly the hits InTailsOnly names,
    // and both filters together keep what passes each.
    for (const TailCase& c : kTailCases) {
        SCOPED_TRACE(c.name);
        PrimerList primers;
        primers.names = {"a", "b"};
        primers.sequences = {"gcgcAAAAAA", "gcgcAAAAAA"};
        primers.tailLengths = c.tails;
        Hit hit;
        hit.kind = c.kind;
        hit.second = IsHairpin(c.kind) ? 0 : 1;
        hit.offset = c.offset;
        hit.marker = c.marker;
        PositionFilters filters;
        filters.hideTailOnly = true;
        EXPECT_EQ(PassesPositionFilters(filters, hit, primers), !c.expected);
        filters.threePrimeWithin = 1;
        EXPECT_EQ(PassesPositionFilters(filters, hit, primers),
                  !c.expected && ThreePrimeDistance(hit, primers) == 1);
    }
}

}  // namespace
}  // namespace vantrel
