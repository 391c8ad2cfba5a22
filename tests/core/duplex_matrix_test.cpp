// The matrix of the complete estimate's free energies: each cell the pair's
// most stable dimer as the rows write it, the pools and the cut-off applied.
#include "core/analysis/duplex_matrix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/export/matrix_tsv.hpp"

namespace vantrel {
namespace {

// Strong and weak dimers, a self-complementary primer, and one that pairs
// with nothing (no structure at all).
const std::vector<std::string> kPanel = {
    "TGGAAATACCCACAAGTTAATGGTTTAAC",
    "ACACCTGTGCCTGTTAAACCAT",
    "GGCCTCTTTGATGATCTGTGGC",
    "GTACCGCAAAGAGGCCATCATC",
    "AAAAAAAAAA",
    "GAATTCGAATTC",
};

// Reference value for one cell: the pair's complete Any-mode estimate under the same conditions,
// rounded by DgAsWritten, or empty when no structure forms at all. The matrix is expected to hold
// these written hundredths, not the raw doubles.
std::optional<double> Expected(const std::string& a, const std::string& b,
                               const DuplexConditions& c) {
    auto s = ComputeDuplex(a, b, DuplexMode::Any, c);
    EXPECT_TRUE(s.ok());
    if (!s->dg) return std::nullopt;
    return DgAsWritten(*s->dg);
}

TEST(DuplexDgMatrix, EachCellIsThePairsDuplexAsWritten) {
    DuplexConditions pcr;
    pcr.naMolar = 0.05;
    pcr.mgMillimolar = 1.5;
    pcr.dntpMillimolar = 0.2;
    pcr.ctMicromolar = 0.25;
    // Each case sets pools (empty means one pool holding every primer) and an optional cut-off.
    // Each case runs at 1 and 4 threads, so the thread count must not change any cell.
    const struct {
        const char* name;
        std::vector<int> groups;
        std::optional<double> maxDg;
    } cases[] = {
        {"every pair", {}, std::nullopt},
        {"pools", {1, 1, 2, 2, 1, 2}, std::nullopt},
        {"cut-off", {}, -6.0},
        {"pools and cut-off", {0, 1, 0, 1, 0, 1}, -4.5},
    };
    for (const auto& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const auto m = ComputeDuplexDgMatrix(kPanel, c.groups, pcr, c.maxDg, threads);
            ASSERT_TRUE(m.ok()) << m.error().message;
            ASSERT_EQ(m->size(), static_cast<int>(kPanel.size()));
            std::int64_t compared = 0, valued = 0;
            for (int i = 0; i < m->size(); ++i) {
                for (int j = 0; j < m->size(); ++j) {
                    // In "pools", primers 0 and 4 share pool 1 and are compared, while 0 and 2
                    // (pools 1 and 2) are not, so their cells stay empty.
                    const bool together =
                        c.groups.empty() || c.groups[static_cast<std::size_t>(i)] ==
                                                c.groups[static_cast<std::size_t>(j)];
                    EXPECT_EQ(m->Compared(i, j), together) << i << "," << j;
                    // The pair is computed once, the earlier primer's strand first.
                    const auto lo = static_cast<std::size_t>(std::min(i, j));
                    const auto hi = static_cast<std::size_t>(std::max(i, j));
                    // Both (i, j) and (j, i) must equal the value with the lower index's strand
                    // first, so the matrix is symmetric by construction.
                    auto dg = together ? Expected(kPanel[lo], kPanel[hi], pcr) : std::nullopt;
                    // A cut-off empties only values strictly above it. With -6.0, a written -5.5
                    // is dropped and a written -6.0 stays.
                    if (dg && c.maxDg && *dg > *c.maxDg) dg.reset();
                    EXPECT_EQ(m->At(i, j), dg) << i << "," << j;
                    // The totals count the upper triangle with its diagonal, so each unordered
                    // pair counts once. A compared cell whose value the cut-off removed still
                    // counts as compared.
                    if (j >= i) {
                        compared += together;
                        valued += dg.has_value();
                    }
                }
            }
            EXPECT_EQ(m->compared(), compared);
            EXPECT_EQ(m->valued(), valued);
            // Every case must leave some value, so the cell checks are never vacuous.
            EXPECT_GT(valued, 0);
        }
    }
    // The poly-A primer forms nothing with itself.
    const auto m = ComputeDuplexDgMatrix(kPanel, {}, pcr, std::nullopt, 1);
    // The poly-A self cell is compared yet holds nothing, which is distinct from a cell outside
    // the pools.
    EXPECT_FALSE(m->At(4, 4));
    EXPECT_TRUE(m->Compared(4, 4));
}

TEST(DuplexDgMatrix, TsvRowsAndTheRangeOfValues) {
    const std::vector<std::string> panel = {"AGCTTAGGCA", "CGATGCCTTA", "AAAAAAAAAA"};
    PrimerList primers;
    primers.names = {"fwd1", "rev1", "a\tb"};
    primers.sequences = panel;
    // Pools {1, 1, 2} keep the poly-A primer apart from the other two, so its cross cells are
    // never compared.
    const auto m = ComputeDuplexDgMatrix(panel, std::vector<int>{1, 1, 2}, DuplexConditions{},
                                         std::nullopt, 2);
    ASSERT_TRUE(m.ok());
    std::string tsv;
    AppendMatrixTsvHeader(tsv, primers);
    for (int r = 0; r < 3; ++r) AppendDuplexMatrixTsvRow(tsv, *m, primers, r);
    // A tab inside a name is written as backslash-t, and the header opens with an empty cell.
    // Uncompared cells print NA, while a compared cell with no structure (poly-A with itself) is
    // an empty field. Values are written to two decimals and mirrored across the diagonal.
    EXPECT_EQ(tsv,
              "\tfwd1\trev1\ta\\tb\n"
              "fwd1\t-3.64\t-5.16\tNA\n"
              "rev1\t-5.16\t-1.83\tNA\n"
              "a\\tb\tNA\tNA\t\n");
    // The range covers valued cells only, here -5.16 to -1.83, skipping NA and empty cells.
    EXPECT_EQ(m->Lowest(), -5.16);
    EXPECT_EQ(m->Highest(), -1.83);
    const std::vector<std::string> polyA{panel[2]};
    const auto none = ComputeDuplexDgMatrix(polyA, {}, DuplexConditions{}, std::nullopt, 1);
    // A panel whose only cell holds no value has neither a lowest nor a highest value.
    EXPECT_FALSE(none->Lowest() || none->Highest());
}

TEST(DuplexDgMatrix, BadInputIsAnError) {
    // Zero Na+ is refused for the whole matrix with the condition error code.
    DuplexConditions cold;
    cold.naMolar = 0.0;
    EXPECT_EQ(ComputeDuplexDgMatrix(kPanel, {}, cold, std::nullopt, 1).error().code,
              kBadDuplexCondition);
    // The over-long primer is the second, so its one-based position 2 must appear in the message.
    const std::vector<std::string> tooLong = {"ACGT", std::string(kMaxDuplexShorter + 1, 'A')};
    const auto refused = ComputeDuplexDgMatrix(tooLong, {}, DuplexConditions{}, std::nullopt, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("2"), std::string::npos) << refused.error().message;
}

}  // namespace
}  // namespace vantrel
