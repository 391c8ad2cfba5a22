// The worst-interaction matrix, the per-primer summary and the colour scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/export/hit_export.hpp"
#include "core/export/matrix_tsv.hpp"
#include "tests/support/export_fixtures.hpp"
#include "tests/support/hits.hpp"

namespace vantrel {
namespace {

using testing::Lines;
using testing::Panel;
using testing::Screen;
using testing::Split;

using test::MakeHit;

// Cell by cell against the hits of a real screen of the fixture panel.
TEST(InteractionMatrix, EveryCellIsTheWorstHitOfItsPair) {
    const PrimerList primers = Panel();
    const auto hits = Screen(primers, 3, true);
    // The matrix has one row per primer of the panel and is built from a dimer screen at threshold
    // 3.
    const InteractionMatrix m = BuildInteractionMatrix(primers.count(), hits);
    ASSERT_EQ(m.size(), primers.count());

    int cellsWithHits = 0;
    for (int i = 0; i < m.size(); ++i) {
        for (int j = 0; j < m.size(); ++j) {
            // This is the brute-force reference: the indexes of every hit on the unordered pair
            // {i, j}, in either orientation.
            std::vector<std::size_t> pair;
            for (std::size_t h = 0; h < hits.size(); ++h) {
                if ((hits[h].first == i && hits[h].second == j) ||
                    (hits[h].first == j && hits[h].second == i))
                    pair.push_back(h);
            }
            const PairCell* cell = m.Find(i, j);
            // A pair without hits has no stored cell, and Find returns null for it.
            if (pair.empty()) {
                EXPECT_EQ(cell, nullptr) << i << "," << j;
                continue;
            }
            ++cellsWithHits;
            ASSERT_NE(cell, nullptr) << i << "," << j;
            const PairCell* mirror = m.Find(j, i);
            ASSERT_NE(mirror, nullptr);
            // The column is cleared before comparing, since it is the one field in which cell (i,
            // j) and its mirror (j, i) differ.
            PairCell a = *cell, b = *mirror;
            a.column = b.column = 0;
            EXPECT_EQ(a, b) << "the matrix is symmetric";
            EXPECT_EQ(cell->column, j);
            EXPECT_EQ(cell->hits, static_cast<int>(pair.size()));
            // The best score and the lowest free energy start from the pair's first hit and fold
            // in the rest.
            int best = hits[pair[0]].score;
            float lowest = hits[pair[0]].deltaG;
            for (std::size_t h : pair) {
                best = std::max(best, hits[h].score);
                lowest = std::min(lowest, hits[h].deltaG);
            }
            EXPECT_EQ(cell->worstScore, best);
            EXPECT_EQ(cell->lowestDeltaG, lowest);
            // worstHit indexes the hits vector. The hit it names carries the best score, and
            // worstTm and worstDeltaG come from that same hit, not from the pair's lowest-energy
            // hit.
            const Hit& worst = hits[static_cast<std::size_t>(cell->worstHit)];
            EXPECT_EQ(worst.score, best);
            EXPECT_EQ(cell->worstTm, worst.tm);
            EXPECT_EQ(cell->worstDeltaG, worst.deltaG);
            // lowestDeltaGHit may name a different hit from worstHit. It only has to carry the
            // pair's lowest free energy.
            EXPECT_EQ(hits[static_cast<std::size_t>(cell->lowestDeltaGHit)].deltaG, lowest);
        }
    }
    EXPECT_GE(cellsWithHits, 6);  // the fixture has pairs, self pairs and several hits to a pair
    EXPECT_EQ(m.Find(5, 5), nullptr);  // the poly-C primer meets nothing
}

// Hits 0, 1 and 2 all score 8. Hits 1 and 2 have the lower -5, and hit 1 comes first, so worstHit
// is 1. Hit 3 scores only 6 but holds the lowest free energy, -9, so it is lowestDeltaGHit. Hit 1
// arrives as (1, 0) and still counts toward the same cell, which makes 4 hits.
TEST(InteractionMatrix, TiesGoToTheLowestFreeEnergyThenTheFirstHit) {
    const std::vector<Hit> hits{MakeHit(0, 1, 8, -3.0f), MakeHit(1, 0, 8, -5.0f),
                                MakeHit(0, 1, 8, -5.0f), MakeHit(0, 1, 6, -9.0f)};
    const InteractionMatrix m = BuildInteractionMatrix(2, hits);
    const PairCell* cell = m.Find(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->worstScore, 8);
    EXPECT_EQ(cell->worstHit, 1);
    EXPECT_EQ(cell->lowestDeltaG, -9.0f);
    EXPECT_EQ(cell->lowestDeltaGHit, 3);
    EXPECT_EQ(cell->hits, 4);
    // Cells (0, 1) and (1, 0) both exist here, yet the count is 1, so pairsWithHits counts
    // unordered pairs, not cells.
    EXPECT_EQ(m.pairsWithHits(), 1);
}

// Hits of a pair that arrive apart (a filtered list, another order) give the
// same cells as in report order.
TEST(InteractionMatrixBuilder, OrderOfArrivalDoesNotMatter) {
    // The fixed seed makes the 400 hits repeatable. Scores of 0 to 9 and free energies in steps of
    // 1/7 from 0 down to -7 give many ties to break.
    std::mt19937 random(11);
    std::vector<Hit> hits;
    for (int i = 0; i < 400; ++i) {
        hits.push_back(MakeHit(static_cast<int>(random() % 30), static_cast<int>(random() % 30),
                               static_cast<int>(random() % 10),
                               -static_cast<float>(random() % 50) / 7.0f));
    }
    const InteractionMatrix inOrder = BuildInteractionMatrix(30, hits);
    std::vector<std::size_t> order(hits.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    InteractionMatrixBuilder builder(30);
    // Each hit is added with its index in the original list, so ties still go to the first hit
    // even when the hits arrive shuffled.
    for (std::size_t i : order) builder.Add(hits[i], static_cast<std::int64_t>(i));
    const InteractionMatrix shuffled = std::move(builder).Build();
    for (int r = 0; r < 30; ++r) {
        const auto a = inOrder.Row(r);
        const auto b = shuffled.Row(r);
        // Each row must equal the in-order row element for element, and its cells must be sorted
        // by column.
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "row " << r;
        EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [](const PairCell& x, const PairCell& y) {
            return x.column < y.column;
        }));
    }
}

TEST(InteractionMatrixTsv, CellsAreTheHighestScoresAndEmptyElsewhere) {
    const PrimerList primers = Panel();
    const auto hits = Screen(primers, 3, true);
    const InteractionMatrix m = BuildInteractionMatrix(primers.count(), hits);
    const auto lines = Lines(InteractionMatrixTsv(m, primers));
    // The output has one header line plus one line per primer. The header's first cell is empty
    // and the primer names follow.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(primers.count()) + 1);
    const auto header = Split(lines[0], '\t');
    ASSERT_EQ(header.size(), static_cast<std::size_t>(primers.count()) + 1);
    EXPECT_EQ(header[0], "");
    for (int i = 0; i < primers.count(); ++i) {
        // Names are unescaped before comparing, since the writer escapes characters such as tabs
        // that would break the columns.
        EXPECT_EQ(TsvUnescape(header[static_cast<std::size_t>(i) + 1]),
                  primers.names[static_cast<std::size_t>(i)]);
        const auto row = Split(lines[static_cast<std::size_t>(i) + 1], '\t');
        ASSERT_EQ(row.size(), header.size()) << lines[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(TsvUnescape(row[0]), primers.names[static_cast<std::size_t>(i)]);
        for (int j = 0; j < primers.count(); ++j) {
            const PairCell* cell = m.Find(i, j);
            // A cell holds the pair's worst score in decimal, or nothing when the pair had no hit.
            EXPECT_EQ(row[static_cast<std::size_t>(j) + 1],
                      cell ? std::to_string(cell->worstScore) : "")
                << i << "," << j;
        }
    }
    // The poly-C primer's name holds a tab: escaped, the columns stay.
    EXPECT_NE(lines[0].find("tab\\there"), std::string::npos);
}

TEST(InteractionMatrixTsv, PairsOfTwoTubesSayTheyWereNotCompared) {
    const PrimerList primers = Panel();
    const auto hits = Screen(primers, 3, true);
    const InteractionMatrix m = BuildInteractionMatrix(primers.count(), hits);
    // Every primer in one tube: the same bytes as without tubes.
    const std::vector<int> oneTube(static_cast<std::size_t>(primers.count()), 0);
    EXPECT_EQ(InteractionMatrixTsv(m, primers, oneTube), InteractionMatrixTsv(m, primers));
    // Odd and even primers apart: their cells say NA whatever the screen found
    // there; the others keep their score or stay empty.
    std::vector<int> tubes;
    // Primers alternate between tubes 0 and 1 by index.
    for (int i = 0; i < primers.count(); ++i) tubes.push_back(i % 2);
    const auto lines = Lines(InteractionMatrixTsv(m, primers, tubes));
    const auto plain = Lines(InteractionMatrixTsv(m, primers));
    ASSERT_EQ(lines.size(), plain.size());
    EXPECT_EQ(lines[0], plain[0]);
    int notCompared = 0;
    for (int i = 0; i < primers.count(); ++i) {
        const auto row = Split(lines[static_cast<std::size_t>(i) + 1], '\t');
        const auto was = Split(plain[static_cast<std::size_t>(i) + 1], '\t');
        ASSERT_EQ(row.size(), was.size());
        for (int j = 0; j < primers.count(); ++j) {
            const auto k = static_cast<std::size_t>(j) + 1;
            // Whenever i and j differ in parity, the two primers sit in different tubes and the
            // cell holds kNotCompared. Otherwise the cell is byte for byte what the output without
            // tubes holds.
            EXPECT_EQ(row[k], i % 2 != j % 2 ? std::string(kNotCompared) : was[k]) << i << "," << j;
            notCompared += row[k] == kNotCompared;
        }
    }
    // This guards against a pass where no cross-tube cell was ever checked.
    EXPECT_GT(notCompared, 0);
}

TEST(SummarizePrimers, WorstFirstAndPrimersWithoutHitsLast) {
    PrimerList primers;
    primers.names = {"a", "b", "c", "d", "e"};
    primers.sequences = {"ACGT", "ACGT", "ACGT", "ACGT", "ACGT"};
    // a gets 2 hits, worst score 9, lowest -8. d gets 2 hits, worst 9, lowest -2. b gets 1 hit at
    // 9 and c 1 hit at 4. b's -4 is lower than d's -2, yet b ranks after d, so the hit count
    // outranks the free energy in the order.
    const std::vector<Hit> hits{
        MakeHit(1, 1, 9, -4.0f),  // a self dimer counts once
        MakeHit(0, 3, 9, -2.0f),
        MakeHit(3, 3, 5, -1.0f),
        MakeHit(0, 2, 4, -8.0f),
    };
    const auto summary = SummarizePrimers(primers, hits);
    std::vector<int> order;
    for (const auto& s : summary) order.push_back(s.primer);
    // a and d share the worst score 9 with two hits each: a's lower free energy first.
    EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(summary[0].hits, 2);
    EXPECT_EQ(summary[0].lowestDeltaG, -8.0f);
    EXPECT_EQ(summary[2].hits, 1);
    EXPECT_EQ(summary[2].worstScore, 9);
    // A primer with no hits has no worst score at all and a count of zero.
    EXPECT_EQ(summary[4].worstScore, std::nullopt);
    EXPECT_EQ(summary[4].hits, 0);
}

TEST(SummarizePrimers, CountsTheHitsThatTouchAThreePrimeEnd) {
    const PrimerList primers = Panel();
    const auto hits = Screen(primers, 3, true);
    const auto summary = SummarizePrimers(primers, hits);
    for (const PrimerSummary& s : summary) {
        int expected = 0;
        // Each hit that touches s on either side is counted once, so a self hit adds one, not two.
        for (const Hit& h : hits)
            if ((h.first == s.primer || h.second == s.primer) && TouchesThreePrimeEnd(h, primers))
                ++expected;
        EXPECT_EQ(s.threePrimeEndHits, expected)
            << primers.names[static_cast<std::size_t>(s.primer)];
    }
}

TEST(ColourScale, PaleAtTheMildEndDarkAtTheSevereEnd) {
    // The scale maps 7 to position 0 and 12 to position 1, and clamps values outside that range to
    // the ends.
    const ColourScale scores(7, 12);
    // For the energies the mild end is the higher value. -5 lies at (-5 - -1) / (-9 - -1) = 0.5.
    const ColourScale energies(-1.0, -9.0);  // lower is worse
    EXPECT_EQ(scores.At(7), ColourScale::AtPosition(0));
    EXPECT_EQ(scores.At(12), ColourScale::AtPosition(1));
    EXPECT_EQ(scores.At(3), scores.At(7));  // held at the ends
    EXPECT_EQ(scores.At(40), scores.At(12));
    EXPECT_EQ(energies.At(-9.0), ColourScale::AtPosition(1));
    EXPECT_EQ(energies.At(0.0), ColourScale::AtPosition(0));
    EXPECT_DOUBLE_EQ(energies.Position(-5.0), 0.5);
    // Darker all the way: the sum of the channels falls with the position.
    int previous = 3 * 256;
    // At 101 sampled positions the channel sum must never rise, and no colour may equal
    // kNoHitColour, so empty cells stay distinct from the mildest hit.
    for (int i = 0; i <= 100; ++i) {
        const Rgb c = ColourScale::AtPosition(i / 100.0);
        const int sum = c.r + c.g + c.b;
        EXPECT_LE(sum, previous) << i;
        previous = sum;
        EXPECT_NE(c, kNoHitColour);
    }
}

TEST(ColourScale, TicksAreRoundValuesFromTheMildEnd) {
    struct Case {
        double mild, severe;
        bool integral;
        std::vector<std::string> labels;
    };
    // Ticks start at the first round value from the mild end: 4..40 gives 10, 20, 30, 40. A
    // descending range is labelled downward. Decimals follow the step, so 0.1 steps show one
    // decimal and steps of 5 show none.
    const Case cases[] = {
        {7, 12, true, {"7", "8", "9", "10", "11", "12"}},
        {6, 7, true, {"6", "7"}},
        {4, 40, true, {"10", "20", "30", "40"}},
        {-1.5, -12.3, false, {"-5", "-10"}},
        {0, 0.5, false, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
        {0.4, -0.4, false, {"0.4", "0.2", "0.0", "-0.2", "-0.4"}},
    };
    for (const Case& c : cases) {
        const ColourScale scale(c.mild, c.severe);
        std::vector<std::string> labels;
        for (const LegendTick& t : scale.Ticks(6, c.integral)) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels) << c.mild << " .. " << c.severe;
    }
}

}  // namespace
}  // namespace vantrel
