/*
 * Tests how primer lists are grouped into amplicons. It covers parsing a scheme stem from a primer
 * name, grouping by scheme names, by a final F/R letter or by an amplicon column, and catching two
 * amplicons that share one name, which also makes the pair screen refuse the set. It also checks
 * half-open overlap of spans on one reference, and overlap finding from coordinates or from tiling
 * numbers, with a note when overlaps cannot be known. Last come pool grouping and labels. Fixtures
 * are read from VANTREL_FIXTURES, or from tests/fixtures when that is unset.
 */
#include "core/pools/amplicons.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/common/error_codes.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel {
namespace {

// With VANTREL_FIXTURES unset, Fixture("mpox_60.bed") gives "tests/fixtures/pools/mpox_60.bed".
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VANTREL_FIXTURES");
    return std::string(dir != nullptr ? dir : "tests/fixtures") + "/pools/" + name;
}

// A parse failure fails the test with its message and yields an empty list, so the caller keeps
// running rather than dereferencing an error.
PrimerList Table(std::string_view text, PrimerFileFormat format) {
    auto list = ParsePrimers(text, "t", format);
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().Text());
    return list.ok() ? *list : PrimerList{};
}

// The stem is the part before "_<number>_LEFT" or "_RIGHT", with an optional non-empty alternate
// after a further underscore. The scheme name may itself hold underscores ("a_b_7_RIGHT" gives
// "a_b_7") but must not be empty. The word must be upper case and whole.
TEST(SchemeAmpliconName, RealAndNearNames) {
    struct Case {
        std::string name;
        std::optional<std::string> stem;
    };
    for (const Case& c : std::vector<Case>{
             {"26b5d1c9_2_LEFT_1", "26b5d1c9_2"},
             {"26b5d1c9_14_LEFT_2", "26b5d1c9_14"},
             {"nCoV-2019_1_RIGHT", "nCoV-2019_1"},
             {"nCoV-2019_64_RIGHT_alt4", "nCoV-2019_64"},
             {"WNVUS1_12_RIGHT_1", "WNVUS1_12"},
             {"reference_99_LEFT_1", "reference_99"},
             {"hsp65_1_LEFT_1", "hsp65_1"},
             {"a_b_7_RIGHT", "a_b_7"},
             {"_3_LEFT", std::nullopt},         // no scheme name before the number
             {"scheme_x_LEFT", std::nullopt},   // no number
             {"scheme_3_LEFTY", std::nullopt},  // not the word
             {"scheme_3_LEFT_", std::nullopt},  // an empty alternate
             {"scheme_3_left", std::nullopt},
             {"amp12F", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(SchemeAmpliconName(c.name), c.stem) << c.name;
    }
}

// ampliconOf gives, for each primer row, the index of its amplicon. names lists the amplicons in
// the order they are first met.
struct Grouping {
    std::string name;
    std::string text;
    PrimerFileFormat format;
    std::vector<int> ampliconOf;
    std::vector<std::string> names;
};

// In the F/R case "amp12F" and "amp12R" share the stem "amp12", while "amp3F" has no partner and
// keeps its full name. In the column case the empty value on row 3 falls back to the stem "a_1".
// That makes a new amplicon, because row 1 "a_1_LEFT" was claimed by "A". In the last case the
// value "s_1" and the stem "s_1" stay two amplicons of one name.
TEST(GroupAmplicons, FollowsTheRulesOfEachInput) {
    for (const Grouping& c : std::vector<Grouping>{
             {"scheme names with alternates",
              ">s_1_LEFT_1\nACGT\n>s_1_LEFT_2\nACGT\n>s_2_LEFT_1\nACGT\n>s_1_RIGHT_1\nACGT\n"
              ">s_2_RIGHT_alt\nACGT\n",
              PrimerFileFormat::List,
              {0, 0, 1, 0, 1},
              {"s_1", "s_2"}},
             {"final F and R pair up; a lone one stays itself",
              ">amp12F\nACGT\n>amp12R\nACGT\n>amp3F\nACGT\n>FR\nACGT\n>R\nACGT\n",
              PrimerFileFormat::List,
              {0, 0, 1, 2, 3},
              {"amp12", "amp3F", "FR", "R"}},
             {"no rule: one amplicon each, even with equal names",
              ">x\nACGT\n>x\nACGT\n>fwd\nACGT\n",
              PrimerFileFormat::List,
              {0, 1, 2},
              {"x", "x", "fwd"}},
             {"the amplicon column wins over names where it holds a value",
              "name\tseq\tamplicon\na_1_LEFT\tACGT\tA\nb_9_RIGHT\tACGT\tA\na_1_RIGHT\tACGT\t\n"
              "zF\tACGT\n",
              PrimerFileFormat::Tsv,
              {0, 0, 1, 2},
              {"A", "a_1", "zF"}},
             {"an amplicon value never meets a name stem",
              "Amplicon,Name,Sequence\ns_1,p,ACGT\n,s_1_LEFT,ACGT\n,s_1_RIGHT,ACGT\n",
              PrimerFileFormat::Csv,
              {0, 1, 1},
              {"s_1", "s_1"}},
         }) {
        SCOPED_TRACE(c.name);
        const AmpliconSet set = GroupAmplicons(Table(c.text, c.format));
        EXPECT_EQ(set.ampliconOf, c.ampliconOf);
        std::vector<std::string> names;
        for (const Amplicon& a : set.amplicons) names.push_back(a.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(GroupAmplicons, RealSchemeSpansPoolsAndOverlaps) {
    // The BED fixture holds 60 primers. The first site is checked on its reference, its span 146
    // to 180, its '+' strand and its pool "2".
    auto list = ReadPrimers(Fixture("mpox_60.bed"), PrimerFileFormat::Bed);
    ASSERT_TRUE(list.ok()) << list.error().Text();
    ASSERT_EQ(list->count(), 60);
    EXPECT_EQ(list->sites[0], (PrimerSite{"KJ642613.1_masked", 146, 180, '+', "2", "", 2}));

    const AmpliconSet set = GroupAmplicons(*list);
    // Amplicons 2 to 29 (only the LEFT of 29), alternates in their amplicons.
    ASSERT_EQ(set.amplicons.size(), 28u);
    // gtest builds the streamed message only when the expectation fails, so sharedName is
    // dereferenced only when it holds an error.
    EXPECT_FALSE(set.sharedName) << set.sharedName->Text();
    // Index 12 is amplicon number 14, since numbering starts at 2. Its three primers include an
    // alternate, and its span runs from 4567 to 5059.
    const Amplicon& a14 = set.amplicons[12];
    EXPECT_EQ(a14.name, "26b5d1c9_14");
    EXPECT_EQ(a14.primers.size(), 3u);
    EXPECT_EQ(a14.start, 4567);
    EXPECT_EQ(a14.end, 5059);
    EXPECT_EQ(a14.pool, "2");

    // A tiling scheme: each amplicon overlaps the next, never one of its own pool.
    const auto overlaps = OverlappingAmplicons(set.amplicons);
    // There are 28 amplicons in a tiling, which gives 27 overlapping pairs, one for each
    // consecutive pair. Each pair must be a neighbour, and its two amplicons must sit in different
    // pools.
    ASSERT_EQ(overlaps.size(), 27u);
    for (const auto& [a, b] : overlaps) {
        EXPECT_EQ(b, a + 1);
        EXPECT_NE(set.amplicons[static_cast<std::size_t>(a)].pool,
                  set.amplicons[static_cast<std::size_t>(b)].pool);
    }
    // The pool labels are the two distinct values of the pool field across the fixture.
    EXPECT_EQ(PoolLabels(*list), (std::vector<std::string>{"1", "2"}));
}

TEST(GroupAmplicons, TwoAmpliconsUnderOneNameAreNamed) {
    struct Case {
        const char* name;
        std::string text;
        PrimerFileFormat format;
        const char* says;  // empty: one amplicon, as it should be
    };
    const std::string l1 = "r\t100\t122\ta_1_LEFT_1\t1\t+\tACGT\n";
    const std::string r1 = "r\t400\t422\ta_1_RIGHT_1\t1\t-\tACGT\n";
    // Alternates that overlap, or only touch (the LEFT_2 at 122..140 after LEFT_1 at 100..122),
    // pass as one amplicon. A repeated name, a far-off second forward primer, or a reverse primer
    // on reference "s" is reported. A list file has no coordinates, so its alternates cannot be
    // checked and pass.
    for (const Case& c : std::vector<Case>{
             {"alternates overlap the primer they stand in for",
              l1 + "r\t104\t127\ta_1_LEFT_2\t1\t+\tACGT\n" + r1 +
                  "r\t390\t410\ta_1_RIGHT_alt\t1\t-\tACGT\n",
              PrimerFileFormat::Bed, ""},
             {"alternates that only touch", l1 + "r\t122\t140\ta_1_LEFT_2\t1\t+\tACGT\n" + r1,
              PrimerFileFormat::Bed, ""},
             {"a repeated name", l1 + r1 + "r\t5000\t5022\ta_1_LEFT_1\t1\t+\tACGT\n",
              PrimerFileFormat::Bed,
              "amplicon \"a_1\" has two primers of that name: \"a_1_LEFT_1\" (line 1) and "
              "\"a_1_LEFT_1\" (line 3); two amplicons seem to share the name"},
             {"forward primers apart", l1 + r1 + "r\t5000\t5022\ta_1_LEFT_2\t1\t+\tACGT\n",
              PrimerFileFormat::Bed,
              "amplicon \"a_1\" has forward primers that do not overlap, where an alternate "
              "overlaps the primer it stands in for: \"a_1_LEFT_1\" (line 1) and "
              "\"a_1_LEFT_2\" (line 3)"},
             {"reverse primers on two references",
              l1 + r1 + "s\t400\t422\ta_1_RIGHT_2\t1\t-\tACGT\n", PrimerFileFormat::Bed,
              "amplicon \"a_1\" has reverse primers on two references"},
             {"one amplicon value over a whole table",
              "name\tseq\tamplicon\np1F\tACGT\tX\np1R\tACGT\tX\np1F\tACGT\tX\n",
              PrimerFileFormat::Tsv, "amplicon \"X\" has two primers of that name"},
             {"alternates without coordinates", ">a_1_LEFT\nACGT\n>a_1_LEFT_alt1\nACGT\n",
              PrimerFileFormat::List, ""},
         }) {
        SCOPED_TRACE(c.name);
        const AmpliconSet set = GroupAmplicons(Table(c.text, c.format));
        // An empty expected text means the grouping must report no shared name.
        if (std::string(c.says).empty()) {
            EXPECT_FALSE(set.sharedName) << set.sharedName->Text();
            continue;
        }
        ASSERT_TRUE(set.sharedName);
        EXPECT_EQ(set.sharedName->code, kAmpliconNameShared);
        EXPECT_NE(set.sharedName->message.find(c.says), std::string::npos)
            << set.sharedName->message;
        // No pair screen or split of such a set.
        auto pairs = ScreenAmpliconPairs(Table(c.text, c.format), set, PairScreenOptions{});
        ASSERT_FALSE(pairs.ok());
        EXPECT_EQ(pairs.error().code, kAmpliconNameShared);
    }
}

// Spans are half-open and overlap only on one reference: [0,10) and [10,20) merely touch.
TEST(Overlap, HalfOpenSpansOnOneReference) {
    auto amplicon = [](std::string ref, std::int64_t start, std::int64_t end) {
        Amplicon a;
        a.reference = std::move(ref);
        a.start = start;
        a.end = end;
        return a;
    };
    EXPECT_TRUE(Overlap(amplicon("r", 0, 10), amplicon("r", 9, 20)));
    EXPECT_FALSE(Overlap(amplicon("r", 0, 10), amplicon("r", 10, 20)));  // touching ends
    EXPECT_FALSE(Overlap(amplicon("r", 0, 10), amplicon("s", 5, 20)));
    EXPECT_TRUE(Overlap(amplicon("r", 0, 100), amplicon("r", 20, 30)));  // one inside
    // A default Amplicon has no reference or span, so it overlaps nothing.
    EXPECT_FALSE(Overlap(amplicon("r", 0, 100), Amplicon{}));            // no span
    // Nested and chained spans are all found, not only neighbours.
    const std::vector<Amplicon> spans{amplicon("r", 0, 100), amplicon("r", 10, 20),
                                      amplicon("r", 30, 40), amplicon("r", 35, 120)};
    // All pairs are returned, each as (lower, higher) index in ascending order, not only
    // neighbours. Span 0 holds spans 1 and 2 and overlaps span 3 on 35..100. Span 2 meets span 3
    // on 35..40, while spans 1 and 2 never meet.
    EXPECT_EQ(OverlappingAmplicons(spans),
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {2, 3}}));
}

// The BED fixture rewritten as a TSV with place columns, with or without the
// reference column.
std::string BedAsTsv(const PrimerList& bed, bool withReference) {
    // Without the chrom column the table has starts and ends but no reference. The test below
    // expects such a table to place its amplicons just as the BED does.
    std::string out =
        withReference ? "name\tseq\tpool\tchrom\tstart\tend\n" : "name\tseq\tpool\tstart\tend\n";
    for (std::size_t i = 0; i < bed.names.size(); ++i) {
        const PrimerSite& s = bed.sites[i];
        out += bed.names[i] + '\t' + bed.sequences[i] + '\t' + s.pool + '\t' +
               (withReference ? s.reference + '\t' : "") + std::to_string(s.start) + '\t' +
               std::to_string(s.end) + '\n';
    }
    return out;
}

// The final false turns tiling by number off, so the BED pairs come from coordinates alone.
TEST(FindAmpliconOverlaps, ATableWithCoordinatesOverlapsAsItsBed) {
    auto bed = ReadPrimers(Fixture("mpox_60.bed"), PrimerFileFormat::Bed);
    ASSERT_TRUE(bed.ok()) << bed.error().Text();
    const AmpliconOverlaps fromBed = FindAmpliconOverlaps(*bed, GroupAmplicons(*bed), false);
    ASSERT_EQ(fromBed.pairs.size(), 27u);
    EXPECT_EQ(fromBed.unknown, "");
    for (const bool withReference : {true, false}) {
        SCOPED_TRACE(withReference ? "with a reference column" : "one reference");
        const PrimerList table = Table(BedAsTsv(*bed, withReference), PrimerFileFormat::Tsv);
        const AmpliconSet set = GroupAmplicons(table);
        ASSERT_FALSE(set.sharedName) << set.sharedName->Text();
        const AmpliconOverlaps fromTable = FindAmpliconOverlaps(table, set, false);
        EXPECT_EQ(fromTable.pairs, fromBed.pairs);
        EXPECT_EQ(fromTable.unknown, "");
        // Tiling adds nothing the coordinates did not find.
        EXPECT_EQ(FindAmpliconOverlaps(table, set, true).pairs, fromBed.pairs);
    }
}

// Neighbours are consecutive numbers within one scheme, reported as (lower, higher) amplicon
// index. In the zero-padded case the amplicons are s_02=0, s_10=1, s_01=2 and s_9=3, so 1–2 gives
// (0,2) and 9–10 gives (1,3). A gap from 1 to 3 gives nothing.
TEST(FindAmpliconOverlaps, TilingNeighboursByNumber) {
    struct Case {
        const char* what;
        std::vector<const char*> names;  // a list file of these names
        std::vector<std::pair<int, int>> pairs;
    };
    const Case cases[] = {
        {"consecutive amplicons with alternates",
         {"nCoV-2019_1_LEFT", "nCoV-2019_1_RIGHT", "nCoV-2019_2_LEFT", "nCoV-2019_2_LEFT_alt1",
          "nCoV-2019_2_RIGHT", "nCoV-2019_3_LEFT", "nCoV-2019_3_RIGHT"},
         {{0, 1}, {1, 2}}},
        {"a gap in the numbers", {"s_1_LEFT", "s_1_RIGHT", "s_3_LEFT", "s_3_RIGHT"}, {}},
        {"out of order and zero-padded",
         {"s_02_LEFT", "s_10_LEFT", "s_01_LEFT", "s_9_RIGHT"},
         {{0, 2}, {1, 3}}},
        {"two schemes never neighbour",
         {"a_1_LEFT", "b_2_LEFT", "a_2_RIGHT", "b_3_RIGHT"},
         {{0, 2}, {1, 3}}},
        {"names of no scheme", {"amp1F", "amp1R", "amp2F", "amp2R", "x_1", "x_2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list has names and sequences but no sites, so only tiling can find overlaps.
        PrimerList list;
        for (const char* name : c.names) {
            list.names.emplace_back(name);
            list.sequences.emplace_back("ACGT");
        }
        const AmpliconSet set = GroupAmplicons(list);
        EXPECT_EQ(TilingNeighbours(list, set), c.pairs);
        const AmpliconOverlaps found = FindAmpliconOverlaps(list, set, true);
        EXPECT_EQ(found.pairs, c.pairs);
        // fromTiling counts the pairs that came from tiling, which here is all of them.
        EXPECT_EQ(found.fromTiling, static_cast<std::int64_t>(c.pairs.size()));
        EXPECT_TRUE(FindAmpliconOverlaps(list, set, false).pairs.empty());
    }
}

TEST(FindAmpliconOverlaps, SaysWhenOverlapsCannotBeKnown) {
    struct Case {
        const char* what;
        std::string text;  // a TSV
        bool tiling;
        const char* says;  // a piece of the note; empty: no note
    };
    // This header has start and end but no reference column. The "all placed" case shows that such
    // rows count as having coordinates.
    const std::string header = "name\tseq\tstart\tend\n";
    const Case cases[] = {
        {"no coordinates", "name\tseq\na_1_LEFT\tACGT\na_2_LEFT\tACGT\n", false,
         "no amplicon has coordinates (a reference, a start and an end), so overlapping "
         "amplicons cannot be known and may share a pool"},
        {"no coordinates, tiling", "name\tseq\na_1_LEFT\tACGT\na_2_LEFT\tACGT\n", true,
         "so only the neighbours by number in a scheme's names are taken to overlap"},
        {"tiling without numbers", "name\tseq\np1F\tACGT\np2F\tACGT\n", true,
         "no amplicons are numbered one after the other"},
        {"some without", header + "a\tACGT\t1\t50\nb\tACGT\t\t\nc\tACGT\t\t\n", false,
         "2 of 3 amplicons have no coordinates"},
        {"all placed", header + "a\tACGT\t1\t50\nb\tACGT\t40\t90\n", false, ""},
        {"one amplicon overlaps nothing", "name\tseq\na\tACGT\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrimerList table = Table(c.text, PrimerFileFormat::Tsv);
        // A single amplicon has nothing to overlap, so even without coordinates no note is given.
        // A note is also expected when only some amplicons lack coordinates, as in "2 of 3".
        const AmpliconOverlaps found = FindAmpliconOverlaps(table, GroupAmplicons(table), c.tiling);
        if (std::string(c.says).empty())
            EXPECT_EQ(found.unknown, "");
        else
            EXPECT_NE(found.unknown.find(c.says), std::string::npos) << found.unknown;
    }
}

TEST(PoolGroups, SameValueSameTube) {
    const PrimerList table =
        Table("name\tpool\tseq\na\tp_10\tACGT\nb\tp_2\tACGT\nc\tp_10\tACGT\nd\t\tACGT\n",
              PrimerFileFormat::Tsv);
    // Equal pool values share a group. An empty value gets a group of its own and no label. Labels
    // are ordered so that "p_2" comes before "p_10".
    const auto groups = PoolGroups(table);
    EXPECT_EQ(groups[0], groups[2]);
    EXPECT_NE(groups[0], groups[1]);
    EXPECT_NE(groups[3], groups[0]);
    EXPECT_NE(groups[3], groups[1]);
    EXPECT_EQ(PoolLabels(table), (std::vector<std::string>{"p_2", "p_10"}));
    // A list file has no pool field, so every primer falls in group 0.
    EXPECT_EQ(PoolGroups(Table(">a\nACGT\n>b\nACGT\n", PrimerFileFormat::List)),
              (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace vantrel
