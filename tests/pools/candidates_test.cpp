// Reading candidate primer pairs: Boulder-IO records and candidate tables.
#include "core/primers/candidates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/error_codes.hpp"

namespace vantrel {
namespace {

// Three targets as a design tool writes them: two designs for the first (the
// second with a probe), none for the second, one for the third.
constexpr std::string_view kBoulder =
    "SEQUENCE_ID=geneA\n"
    "SEQUENCE_TEMPLATE=ACGTACGTACGTACGTACGTACGTACGTACGTACGT\n"
    "PRIMER_PAIR_NUM_RETURNED=2\n"
    "PRIMER_PAIR_0_PENALTY=0.25\n"
    "PRIMER_LEFT_0_SEQUENCE=ACGTTGCAACGTAGCTAGCA\n"
    "PRIMER_RIGHT_0_SEQUENCE=TTGACCGATGCATGCAAGTC\n"
    "PRIMER_LEFT_0=3,20\n"
    "PRIMER_PAIR_1_PENALTY=1.5\n"
    "PRIMER_LEFT_1_SEQUENCE=GGCATCGATCGATTACGGAT\n"
    "PRIMER_INTERNAL_1_SEQUENCE=CCGATTAGCAGGCTAGGATC\n"
    "PRIMER_RIGHT_1_SEQUENCE=CATGCATTGCAGGCTAGCTA\n"
    "=\n"
    "SEQUENCE_ID=geneB\n"
    "PRIMER_LEFT_NUM_RETURNED=0\n"
    "PRIMER_PAIR_NUM_RETURNED=0\n"
    "=\n"
    "SEQUENCE_ID=geneC\n"
    "PRIMER_PAIR_NUM_RETURNED=1\n"
    "PRIMER_LEFT_0_SEQUENCE=AGCTAGCTTAGCGATCGATG\n"
    "PRIMER_RIGHT_0_SEQUENCE=TTAGGCATCGATCGGCTAAC\n"
    "=\n";

// One fixture covers both outcomes. As written, geneB returned no pair and the whole parse fails.
// With geneB's record cut out, it succeeds. Primers are numbered across the file in record order.
// geneA pair 0 gives 0 and 1, pair 1 gives 2, 3 and 4, and geneC gives 5 and 6, hence candidateOf
// {0,0,1,1,1,2,2}.
TEST(Candidates, BoulderRecordsKeepTheirNumbersAndRefuseFailedTargets) {
    const ReadOptions options;
    auto failed = ParseCandidates(kBoulder, "designs.out", std::nullopt, options);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, kNoCandidates);
    EXPECT_EQ(failed.error().message,
              "\"designs.out\": no candidates for 1 target of 3: \"geneB\"");

    std::string text(kBoulder);
    // Erases from geneB's SEQUENCE_ID up to geneC's, so geneB's closing "=" line goes too and the
    // remaining records stay well formed.
    text.erase(text.find("SEQUENCE_ID=geneB"),
               text.find("SEQUENCE_ID=geneC") - text.find("SEQUENCE_ID=geneB"));
    auto set = ParseCandidates(text, "designs.out", std::nullopt, options);
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->format, CandidateFormat::Boulder);
    ASSERT_EQ(set->targets.size(), 2u);
    EXPECT_EQ(set->targets[0].name, "geneA");
    EXPECT_EQ(set->targets[1].name, "geneC");
    EXPECT_FALSE(set->targets[0].hasSpan());  // positions are the template's own
    ASSERT_EQ(set->candidates.size(), 3u);
    // Labels are the pair numbers from the tags, not positions in the set.
    EXPECT_EQ(set->candidates[0].label, "0");
    EXPECT_EQ(set->candidates[1].label, "1");
    EXPECT_DOUBLE_EQ(set->candidates[0].penalty, 0.25);
    EXPECT_DOUBLE_EQ(set->candidates[1].penalty, 1.5);
    // Pair 1 lists its internal primer before its right one in the file, yet its primers come out
    // left, right, internal.
    EXPECT_EQ(set->candidates[1].primers, (std::vector<int>{2, 3, 4}));  // left, right, probe
    EXPECT_EQ(set->primers.names[3], "geneA_1_RIGHT");
    EXPECT_EQ(set->primers.names[4], "geneA_1_INTERNAL");
    // Sites count lines from 1: PRIMER_LEFT_0_SEQUENCE is the fifth line of kBoulder, after the
    // id, template, count and penalty lines.
    EXPECT_EQ(set->primers.sites[0].line, 5u);
    EXPECT_EQ(set->candidateOf, (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(set->targets[0].candidates, (std::vector<int>{0, 1}));
}

// Twelve targets return zero pairs, and "empty" holds only its id, which also counts as a failure:
// 13 of 14. The message quotes the first eight names and counts the other five.
TEST(Candidates, FailedTargetsAreAllNamed) {
    std::string text;
    for (int t = 0; t < 12; ++t)
        text += "SEQUENCE_ID=t" + std::to_string(t) + "\nPRIMER_PAIR_NUM_RETURNED=0\n=\n";
    text += "SEQUENCE_ID=ok\nPRIMER_LEFT_0_SEQUENCE=ACGT\nPRIMER_RIGHT_0_SEQUENCE=TTGA\n=\n";
    text += "SEQUENCE_ID=empty\n=\n";
    auto set = ParseCandidates(text, "x", std::nullopt, {});
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().message,
              "\"x\": no candidates for 13 targets of 14: \"t0\", \"t1\", \"t2\", \"t3\", \"t4\", "
              "\"t5\", \"t6\", \"t7\" and 5 more");
}

// Rows of one candidate need not be adjacent: b's rows are split up by a's. Candidates are
// numbered by first appearance: a/0 is 0, b/x is 1, a/1 is 2. Target a spans from a1F's start 90
// to a0R's end 320.
TEST(Candidates, TablesGiveSpansAndKeepTheirOtherColumns) {
    const std::string tsv =
        "# designs\n"
        "target\tcandidate\tname\tsequence\tpenalty\treference\tstart\tend\tnote\n"
        "a\t0\ta0F\tACGTTGCAACG\t0.5\tchr\t100\t120\tfirst\n"
        "a\t0\ta0R\tTTGACCGATGC\t0.5\tchr\t300\t320\n"
        "b\tx\tbxF\tGGCATCGATCG\t\tchr\t310\t330\tkept\n"
        "a\t1\ta1F\tCATGCATTGCA\t2\tchr\t90\t110\t\n"
        "a\t1\ta1R\tAGCTAGCTTAG\t2\tchr\t280\t301\t\n"
        "b\tx\tbxR\tTTAGGCATCGA\t\tchr\t500\t520\t\n";
    auto set = ParseCandidates(tsv, "c.tsv", std::nullopt, {});
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->format, CandidateFormat::Tsv);
    ASSERT_EQ(set->targets.size(), 2u);
    // The span of every candidate of a target.
    EXPECT_EQ(set->targets[0].start, 90);
    EXPECT_EQ(set->targets[0].end, 320);
    EXPECT_EQ(set->targets[1].start, 310);
    EXPECT_EQ(set->targets[0].candidates, (std::vector<int>{0, 2}));
    EXPECT_DOUBLE_EQ(set->candidates[2].penalty, 2.0);
    // Candidate b/x leaves its penalty cells empty, which reads as 0.
    EXPECT_DOUBLE_EQ(set->candidates[1].penalty, 0.0);
    // Every column past the four required ones is kept, including start and end, which also feed
    // the spans.
    EXPECT_EQ(set->otherColumns,
              (std::vector<std::string>{"penalty", "reference", "start", "end", "note"}));
    // otherCells is indexed by data row, so row 2 is bxF.
    EXPECT_EQ(set->otherCells[2], (std::vector<std::string>{"", "chr", "310", "330", "kept"}));
    // The a0R row stops before the note column, and the missing cell is filled with an empty
    // string.
    EXPECT_EQ(set->otherCells[1].back(), "");  // a short row

    // The same as CSV, told apart by content or named.
    std::string csv = tsv;
    // Swapping tabs for commas is enough because no cell holds a comma or a quote.
    for (char& c : csv)
        if (c == '\t') c = ',';
    // Runs once with detection and once with Csv named. Both must match the TSV result.
    for (auto format : {std::optional<CandidateFormat>{}, std::optional{CandidateFormat::Csv}}) {
        auto fromCsv = ParseCandidates(csv, "c.csv", format, {});
        ASSERT_TRUE(fromCsv.ok()) << fromCsv.error().message;
        EXPECT_EQ(fromCsv->format, CandidateFormat::Csv);
        EXPECT_EQ(fromCsv->targets, set->targets);
        EXPECT_EQ(fromCsv->candidates, set->candidates);
    }
}

TEST(Candidates, DetectsTheFormatByContent) {
    // Leading blank lines and a UTF-8 byte order mark are skipped before the format is judged. A
    // lone record separator "=" already marks Boulder.
    EXPECT_EQ(DetectCandidateFormat("\n\nSEQUENCE_ID=a\n"), CandidateFormat::Boulder);
    EXPECT_EQ(DetectCandidateFormat("\xEF\xBB\xBFPRIMER_TASK=generic\n"), CandidateFormat::Boulder);
    EXPECT_EQ(DetectCandidateFormat("=\n"), CandidateFormat::Boulder);
    EXPECT_EQ(DetectCandidateFormat("target\tcandidate\tname\tsequence\n"), CandidateFormat::Tsv);
    EXPECT_EQ(DetectCandidateFormat("target,candidate,name,sequence\n"), CandidateFormat::Csv);
    // A comma-separated header stays CSV even when a cell holds an '='.
    EXPECT_EQ(DetectCandidateFormat("target,note=x\n"), CandidateFormat::Csv);
    EXPECT_EQ(ParseCandidateFormat("Boulder"), CandidateFormat::Boulder);
    EXPECT_EQ(ParseCandidateFormat("bed"), std::nullopt);
}

// Each case must fail with its code. The message must contain the given part, which carries the
// file name, the line and, for tables, the column.
TEST(Candidates, BadInputIsRefusedWithItsLine) {
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::string message;  // a part of it
    };
    const std::string ok = "PRIMER_LEFT_0_SEQUENCE=ACGT\nPRIMER_RIGHT_0_SEQUENCE=TTGA\n";
    const std::string header = "target\tcandidate\tname\tsequence\tstart\tend\n";
    const std::vector<Case> cases{
        {"no TAG=VALUE", "SEQUENCE_ID=a\n" + ok + "garbage\n=\n", kBadField,
         "\"f\", line 4: \"garbage\" is no TAG=VALUE line"},
        {"target twice", "SEQUENCE_ID=a\n" + ok + "=\nSEQUENCE_ID=a\n" + ok + "=\n",
         kTargetRepeated, "line 5: target \"a\" was named before, on line 1"},
        {"tag twice", "SEQUENCE_ID=a\n" + ok + "PRIMER_LEFT_0_SEQUENCE=ACGT\n=\n", kTargetRepeated,
         "line 4: \"PRIMER_LEFT_0_SEQUENCE\" is given twice in one record (first on line 2)"},
        {"no id", ok + "=\n", kMissingColumn, "line 3: the record from line 1 has no SEQUENCE_ID"},
        {"bad penalty", "SEQUENCE_ID=a\nPRIMER_PAIR_0_PENALTY=low\n" + ok + "=\n", kBadField,
         "line 2: the penalty \"low\" is not a number"},
        {"bad base", "SEQUENCE_ID=a\nPRIMER_LEFT_0_SEQUENCE=AC-GT\n=\n", kBadField,
         "line 2: the PRIMER_LEFT_0_SEQUENCE \"AC-GT\" holds '-', which is no base letter"},
        {"hostile target", "SEQUENCE_ID=a\x1b[2Jb\n" + ok + "=\n", kNotText,
         "line 1: control byte 0x1B at character 14"},
        {"hostile name in a table",
         header + "t\xe2\x80\xae"
                  "x\t0\tn\tACGT\t1\t5\nt\xe2\x80\xae"
                  "x\t0\tn\tAC GT\t5\t1\n",
         kBadField, "line 3, column 6: the end 1 is not past the start 5"},
        {"table without its columns", "name\tsequence\nx\tACGT\n", kMissingColumn,
         "line 1: the header row names no target, candidate column"},
        {"empty candidate", header + "t\t\tn\tACGT\t1\t5\n", kBadField,
         "line 2, column 2: the candidate is empty in a row of target \"t\""},
        {"penalties differ", "target,candidate,name,sequence,penalty\nt,0,f,ACGT,1\nt,0,r,ACGT,2\n",
         kBadField, "line 3, column 5: the penalty \"2\" differs from the 1 of another row"},
        {"open quote", "target,candidate,name,sequence\n\"t,0,f,ACGT\n", kBadQuote,
         "line 2, column 1: the quote at character 1 is not closed"},
        {"only failures", "SEQUENCE_ID=a\nPRIMER_PAIR_NUM_RETURNED=0\n=\n", kNoCandidates,
         "no candidates for 1 target of 1: \"a\""},
        {"nothing", "\n\n", kNoSequences, "holds no primer sequence"},
    };
    // Every case goes through format detection under the file name "f".
    for (const Case& c : cases) {
        auto set = ParseCandidates(c.text, "f", std::nullopt, {});
        ASSERT_FALSE(set.ok()) << c.what;
        EXPECT_EQ(set.error().code, c.code) << c.what << ": " << set.error().message;
        EXPECT_NE(set.error().message.find(c.message), std::string::npos)
            << c.what << ": " << set.error().message;
    }
    // A name that reaches a message is quoted with its controls escaped.
    auto hostile = ParseCandidates("target,candidate,name,sequence\n\"a\xe2\x80\xae\",,,\n", "f",
                                   std::nullopt, {});
    ASSERT_FALSE(hostile.ok());
    EXPECT_NE(hostile.error().message.find("\"a\\u202E\""), std::string::npos)
        << hostile.error().message;
}

// Six targets of one pair each make 12 primers. A capacity of 11 is refused and 12 is enough. A
// 20-byte file limit is far below the text's size.
TEST(Candidates, LimitsAreThoseOfPrimerFiles) {
    std::string text;
    for (int t = 0; t < 6; ++t)
        text += "SEQUENCE_ID=t" + std::to_string(t) +
                "\nPRIMER_LEFT_0_SEQUENCE=ACGT\nPRIMER_RIGHT_0_SEQUENCE=TTGA\n=\n";
    ReadOptions options;
    options.capacity = 11;
    auto over = ParseCandidates(text, "f", std::nullopt, options);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().code, kTooManyPrimers);
    options.capacity = 12;
    EXPECT_TRUE(ParseCandidates(text, "f", std::nullopt, options).ok());
    options.maxFileBytes = 20;
    auto large = ParseCandidates(text, "f", std::nullopt, options);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().code, kFileTooLarge);
    // A FIFO is refused at once rather than waited on.
    auto fifo = ReadCandidates("/dev/zero", std::nullopt, {});
    // "/dev/zero" would never reach end of file, so refusing it as not a regular file must happen
    // before any read.
    ASSERT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.error().code, kNotRegularFile);
}

}  // namespace
}  // namespace vantrel
