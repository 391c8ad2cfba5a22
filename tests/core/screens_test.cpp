#include <gtest/gtest.h>

#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"

namespace vantrel {
namespace {

// A hit reduced to what the scans decide.
struct Found {
    HitKind kind;
    int offset, matches, score;
    std::string marker, paired;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Found& f) {
        return os << static_cast<int>(f.kind) << '@' << f.offset << " m" << f.matches << " s"
                  << f.score << " [" << f.marker << "] " << f.paired;
    }
};

std::vector<Found> Reduce(const std::vector<Hit>& hits) {
    std::vector<Found> out;
    for (const Hit& h : hits)
        out.push_back({h.kind, h.offset, h.matches, h.score, h.marker, h.paired});
    return out;
}

TEST(ComparePair, ThreePrimeEndOverlapOfEqualLengthPrimers) {
    // fwd1 AGCTTAGGCA against rev1 CGATGCCTTA: the 3' ends overlap by 7.
    //      3'-ATTCCGTAGC-5'
    //         |x|||||
    //   5'-AGCTTAGGCA-3'
    const PairComparison pc = ComparePair("AGCTTAGGCA", "CGATGCCTTA", 5);
    EXPECT_TRUE(pc.firstGaveS);
    EXPECT_EQ(pc.S, "AGCTTAGGCA");
    EXPECT_EQ(pc.RL, "ATTCCGTAGC");
    EXPECT_EQ(Reduce(pc.hits),
              (std::vector<Found>{{HitKind::ThreePrimeEnd, 7, 6, 5, "|x|||||", "TNAGGCA"}}));
}

TEST(ComparePair, ShorterPrimerInsideLongerOne) {
    //   5'-TTAGCATGCAA-3'
    //         ||||||
    //      3'-CGTACG-5'
    const PairComparison pc = ComparePair("TTAGCATGCAA", "gcatgc", 5);
    EXPECT_FALSE(pc.firstGaveS);
    EXPECT_EQ(pc.S, "GCATGC");
    EXPECT_EQ(pc.RS, "CGTACG");
    EXPECT_EQ(Reduce(pc.hits),
              (std::vector<Found>{{HitKind::Internal, 4, 6, 6, "||||||", "GCATGC"}}));
}

TEST(ComparePair, SelfComplementaryPrimerGivesBothEndKindsAtFullLength) {
    for (double threshold : {0.0, 3.5, 6.0}) {
        const auto hits = Reduce(ComparePair("GAATTC", "GAATTC", threshold).hits);
        ASSERT_EQ(hits.size(), 2u) << threshold;
        EXPECT_EQ(hits[0], (Found{HitKind::FivePrimeEnd, 6, 6, 6, "||||||", "GAATTC"}));
        EXPECT_EQ(hits[1], (Found{HitKind::ThreePrimeEnd, 6, 6, 6, "||||||", "GAATTC"}));
    }
    EXPECT_TRUE(ComparePair("GAATTC", "GAATTC", 6.5).hits.empty());
}

TEST(ComparePair, ScoresEveryPlacementOnceInReportOrder) {
    // With no threshold to speak of every placement is a hit: 2|S| end overlaps
    // and |L|-|S|-1 internal ones, ordered by k (kind 1 before kind 2), then W.
    const auto hits = ComparePair("ACGTAC", "GGTTACGTAA", -100).hits;
    ASSERT_EQ(hits.size(), 2u * 6 + (10 - 6 - 1));
    for (std::size_t k = 1; k <= 6; ++k) {
        EXPECT_EQ(hits[2 * (k - 1)].kind, HitKind::FivePrimeEnd);
        EXPECT_EQ(hits[2 * (k - 1) + 1].kind, HitKind::ThreePrimeEnd);
        EXPECT_EQ(hits[2 * (k - 1)].offset, static_cast<int>(k));
        EXPECT_EQ(hits[2 * (k - 1)].marker.size(), k);
    }
    for (int W = 2; W <= 4; ++W) {
        const Hit& h = hits[static_cast<std::size_t>(12 + W - 2)];
        EXPECT_EQ(h.kind, HitKind::Internal);
        EXPECT_EQ(h.offset, W);
        EXPECT_EQ(h.score, 2 * h.matches - 6);
    }
    // One base longer: no internal placement at all.
    EXPECT_EQ(ComparePair("ACGTAC", "GGTTACG", -100).hits.size(), 12u);
}

TEST(ComparePair, PairingIgnoresCaseButNotWobbleOrForeignLetters) {
    struct Case {
        const char *a, *b;
        int matches;
    };
    // Full-length 5'-end placement of two 4-mers: L[w] faces S[5-w].
    for (const Case& c : {Case{"acgt", "ACGT", 4}, Case{"AAAA", "UUUU", 4}, Case{"GGGG", "TTTT", 0},
                          Case{"NNNN", "NNNN", 0}, Case{"AIAA", "TTTT", 3}}) {
        const auto hits = ComparePair(c.a, c.b, -10).hits;
        const Hit& full = hits[6];
        ASSERT_EQ(full.offset, 4);
        ASSERT_EQ(full.kind, HitKind::FivePrimeEnd);
        EXPECT_EQ(full.matches, c.matches) << c.a << " " << c.b;
    }
}

TEST(ScanFolds, FindsTheStemWithEachLoop) {
    EXPECT_EQ(Reduce(ScanFolds("GCGCAAAAGCGC", 4)),
              (std::vector<Found>{{HitKind::HairpinLoop4, 6, 4, 4, "  ||||", "GCGC"}}));
    EXPECT_EQ(Reduce(ScanFolds("gcgcaaaaagcgc", 4)),
              (std::vector<Found>{{HitKind::HairpinLoop5, 6, 4, 4, "  ||||", "GCGC"}}));
    EXPECT_EQ(ScanFolds("GCGCAAAAGCGC", 3.5).size(), 1u);
    EXPECT_TRUE(ScanFolds("GCGCAAAAGCGC", 4.5).empty());
}

TEST(ScanFolds, FoldGeometry) {
    // Below nine bases there is no fold point.
    EXPECT_TRUE(ScanFolds("ACGTACGT", -100).empty());
    // Nine bases: one fold point, j = 4. Loop 4 compares 2-7 and 1-8, loop 5 2-8 and 1-9.
    const auto nine = ScanFolds("ATGGGGGAT", -100);
    ASSERT_EQ(nine.size(), 2u);
    EXPECT_EQ(Reduce(nine)[0], (Found{HitKind::HairpinLoop4, 4, 0, -2, "  XX", "NN"}));
    EXPECT_EQ(Reduce(nine)[1], (Found{HitKind::HairpinLoop5, 4, 2, 2, "  ||", "AT"}));
    // Unpaired bases between a perfect stem and the primer's end count against it.
    const auto tail = Reduce(ScanFolds("TTTGCGCAAAAGCGCTTT", 1));
    EXPECT_NE(std::find(tail.begin(), tail.end(),
                        Found{HitKind::HairpinLoop4, 9, 4, 1, "  ||||XXX", "GCGCNNN"}),
              tail.end());
    // A foreign character in the 3' arm never pairs.
    const auto foreign = Reduce(ScanFolds("GCGCAAAAGCIC", -10));
    EXPECT_EQ(foreign[4], (Found{HitKind::HairpinLoop4, 6, 3, 2, "  ||X|", "GCNC"}));
}

TEST(ScanFolds, ShorterThreePrimeArmEndsTheStem) {
    // j = 8 in a 13-mer: the 5' arm has 8 positions, the loop-4 3' arm 5.
    const auto hits = ScanFolds("ACGTACGTACGTA", -100);
    const auto last = std::find_if(hits.begin(), hits.end(), [](const Hit& h) {
        return h.offset == 8 && h.kind == HitKind::HairpinLoop4;
    });
    ASSERT_NE(last, hits.end());
    EXPECT_EQ(last->marker.size(), 2u + 3u);
    EXPECT_EQ(last->paired.size(), 3u);
}

}  // namespace
}  // namespace vantrel
