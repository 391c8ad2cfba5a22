/*
 * Checks that writing new pools into a primer table changes only each primer's pool. Each case
 * parses the input, groups its primers into amplicons and hands TableWithPools one zero-based pool
 * per amplicon. The returned text must match the expected bytes, including comments, blank lines,
 * CR LF endings and quoting. Last, the text is parsed again: its sequences must be unchanged, and
 * each primer's pool must read as its amplicon's pool plus one.
 */
#include "core/pools/pool_table.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// One table to rewrite: its text and format, a zero-based pool for each amplicon, and the exact
// text expected back, where each pool shows one higher.
struct Case {
    std::string name;
    std::string input;
    PrimerFileFormat format;
    std::vector<int> poolOf;  // per amplicon, in the order of their first primers
    std::string expected;
};

TEST(TableWithPools, SetsThePoolAndKeepsEveryOtherByte) {
    for (const Case& c : std::vector<Case>{
             {"BED: column 5 replaced, comments and CR LF kept",
              "# scheme\r\nr\t1\t9\ts_1_LEFT\t1\t+\tACGT\r\nr\t50\t60\ts_1_RIGHT\t1\t-\tTTGA\t"
              "pw=1\r\n\r\nr\t40\t49\ts_2_LEFT\tpoolA\t+\tGGCC",
              PrimerFileFormat::Bed,
              {1, 0},
              "# scheme\r\nr\t1\t9\ts_1_LEFT\t2\t+\tACGT\r\nr\t50\t60\ts_1_RIGHT\t2\t-\tTTGA\t"
              "pw=1\r\n\r\nr\t40\t49\ts_2_LEFT\t1\t+\tGGCC"},
             {"TSV with a pool column: filled in, a short row padded",
              "# made by hand\nname\tpool\tseq\tnote\na_1_LEFT\tx\tACGT\tok\na_1_RIGHT\t\tTTGA\n"
              "b\tx\tGGCC\n",
              PrimerFileFormat::Tsv,
              {2, 0},
              "# made by hand\nname\tpool\tseq\tnote\na_1_LEFT\t3\tACGT\tok\na_1_RIGHT\t3\tTTGA\n"
              "b\t1\tGGCC\n"},
             {"TSV without one: added at the end",
              "name\tseq\na\tACGT\nb\tTTGA\n",
              PrimerFileFormat::Tsv,
              {0, 1},
              "name\tseq\tpool\na\tACGT\t1\nb\tTTGA\t2\n"},
             {"CSV: quoted fields stay whole",
              "\"Name\",\"Sequence\",\"Pool\"\n\"x, 1F\",ACGT,\"old\"\n\"x, 1R\",\"TT GA\",\n",
              PrimerFileFormat::Csv,
              {1},
              "\"Name\",\"Sequence\",\"Pool\"\n\"x, 1F\",ACGT,2\n\"x, 1R\",\"TT GA\",2\n"},
             {"CSV with semicolons and no pool column",
              "name;seq\np;ACGT\n",
              PrimerFileFormat::Csv,
              {0},
              "name;seq;pool\np;ACGT;1\n"},
             {"a primer list comes back as a TSV",
              ">amp1F\nACGT\n>amp1R\nTTGA\n>lone\nGGCC\n",
              PrimerFileFormat::List,
              {1, 0},
              "name\tsequence\tamplicon\tpool\namp1F\tACGT\tamp1\t2\namp1R\tTTGA\tamp1\t2\n"
              "lone\tGGCC\tlone\t1\n"},
         }) {
        SCOPED_TRACE(c.name);
        auto primers = ParsePrimers(c.input, "t", c.format);
        ASSERT_TRUE(primers.ok()) << primers.error().Text();
        const AmpliconSet set = GroupAmplicons(*primers);
        // poolOf must hold one entry per amplicon the grouping found, so a grouping that splits or
        // merges amplicons fails here before TableWithPools indexes into poolOf.
        ASSERT_EQ(set.amplicons.size(), c.poolOf.size());
        const std::string out = TableWithPools(c.input, c.format, *primers, set, c.poolOf);
        EXPECT_EQ(out, c.expected);
        // What was written reads back with the same primers and the new pools.
        auto again = ParsePrimers(
            out, "t", c.format == PrimerFileFormat::List ? PrimerFileFormat::Tsv : c.format);
        ASSERT_TRUE(again.ok()) << again.error().Text();
        EXPECT_EQ(again->sequences, primers->sequences);
        for (int i = 0; i < again->count(); ++i) {
            const auto u = static_cast<std::size_t>(i);
            // Pools are zero-based in poolOf and one-based in the text. In the BED case, amplicon
            // 0 has poolOf 1, so both of its primers read back "2".
            EXPECT_EQ(again->sites[u].pool,
                      std::to_string(c.poolOf[static_cast<std::size_t>(set.ampliconOf[u])] + 1));
        }
    }
}

}  // namespace
}  // namespace vantrel
