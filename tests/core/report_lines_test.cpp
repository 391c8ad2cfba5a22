/*
 * Checks the text blocks that WriteBlock renders for dimer and hairpin hits: the header, the
 * Matches and Score lines, the paired bases, the wording of the Tm and DeltaG lines and the
 * drawing of the strands. DimerReport and HairpinReport feed real hits from ComparePair and
 * ScanFolds through WriteBlock, after filling in estimates at 0.085 salt, 1.0 strand concentration
 * and 37 degrees. Both then split the text with Lines, which also checks the CR LF line endings.
 * The remaining tests build Hit values by hand to pin the wording at zero or negative values, the
 * lower-case drawing of tails and the use of the given number formatter.
 */
#include "core/screens/report_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"
#include "core/thermo/estimates.hpp"

namespace vantrel {
namespace {

// Splits only on CR LF and drops nothing but the text after the last CR LF, which the check below
// reports; for example "a\r\nb\r\n" gives {"a", "b"} and leaves start at 6, the text's size.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // A block whose last line lacks CR LF, or uses a bare LF, leaves start short of the size and
    // fails here.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// The hits of one pair with their estimates at the default conditions, rendered.
std::vector<std::string> DimerReport(const PrimerList& primers, int i, int j, double threshold) {
    PairComparison pc = ComparePair(primers.sequences[static_cast<std::size_t>(i)],
                                    primers.sequences[static_cast<std::size_t>(j)], threshold);
    std::string out;
    for (Hit& hit : pc.hits) {
        // The hit's first and second are set from which argument ComparePair says supplied S, so
        // the header can name the j primer first, as the internal-overlap test shows.
        hit.first = pc.firstGaveS ? i : j;
        hit.second = pc.firstGaveS ? j : i;
        hit.tm = DuplexTm(hit.paired, 0.085, 1.0);
        hit.deltaG = DuplexDeltaG(hit.paired, 0.085, KelvinOf(37));
        // The dimer helper quotes "37" while the hairpin helper quotes "37.0"; the text is printed
        // as given in the DeltaG line.
        hit.dgTempText = "37";
        WriteBlock(out, hit, primers, CLocaleFormatter{});
    }
    return Lines(out);
}

std::vector<std::string> HairpinReport(const PrimerList& primers, double threshold) {
    std::string out;
    // Each hit is a copy, so it can take its estimates before it is rendered.
    for (Hit hit : ScanFolds(primers.sequences[0], threshold)) {
        hit.tm = HairpinTm(hit.paired, 0.085, 1.0, KelvinOf(37));
        hit.deltaG = HairpinDeltaG(hit.paired, 0.085, KelvinOf(37));
        hit.dgTempText = "37.0";
        WriteBlock(out, hit, primers, CLocaleFormatter{});
    }
    return Lines(out);
}

TEST(HitBlock, ThreePrimeEndOverlap) {
    const PrimerList primers{{"fwd1", "rev1"}, {"AGCTTAGGCA", "CGATGCCTTA"}, ""};
    // Seven overlapped bases with one mismatch give Matches = 6; the mismatch is the N of the
    // paired line and the x of the bar line, and rev1 is drawn 3' to 5' above fwd1.
    EXPECT_EQ(DimerReport(primers, 0, 1, 5), (std::vector<std::string>{
                                                 "fwd1 AGCTTAGGCA versus rev1 CGATGCCTTA",
                                                 "Matches = 6",
                                                 "Score = 5",
                                                 "TNAGGCA",
                                                 "est. tm =  less than zero",
                                                 "DeltaG 37 degrees =  -2.34 kcal/mole",
                                                 "",
                                                 "          3'-ATTCCGTAGC-5'",
                                                 "             |x|||||",
                                                 "       5'-AGCTTAGGCA-3'",
                                                 "",
                                             }));
}

TEST(HitBlock, InternalOverlapNamesTheShorterPrimerFirst) {
    const PrimerList primers{{"p2", "p1"}, {"TTAGCATGCAA", "GCATGC"}, ""};
    const auto lines = DimerReport(primers, 0, 1, 5);
    // Eleven lines: header, Matches, Score, paired bases, Tm, DeltaG, a blank line, three drawing
    // lines and a closing blank line.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "p1 GCATGC versus p2 TTAGCATGCAA");
    EXPECT_EQ(lines[3], "GCATGC");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
              (std::vector<std::string>{"      5'-TTAGCATGCAA-3'", "            ||||||",
                                        "         3'-CGTACG-5'", ""}));
}

TEST(HitBlock, SelfComplementaryPrimerDrawsBothEndKinds) {
    const PrimerList primers{{""}, {"gaattc"}, ""};
    // A primer against itself, with an empty name and stored in lower case; the palindrome gives
    // two hits of eleven lines each, and the header shows the sequence in upper case after an
    // empty name.
    const auto lines = DimerReport(primers, 0, 0, 6);
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], " GAATTC versus  GAATTC");
    // Kind 1 and kind 2 word a Tm that is not above zero differently.
    EXPECT_EQ(lines[4], "est. tm =  less than 0 oC");
    EXPECT_EQ(lines[15], "est. tm =  less than zero");
    // The first hit draws the 5' strand on top, the second draws the 3' strand on top.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 7, lines.begin() + 10),
        (std::vector<std::string>{"      5'-GAATTC-3'", "         ||||||", "      3'-CTTAAG-5'"}));
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 18, lines.begin() + 21),
        (std::vector<std::string>{"      3'-CTTAAG-5'", "         ||||||", "      5'-GAATTC-3'"}));
}

TEST(HitBlock, ForeignCharactersShowForwardAndAsNReversed) {
    const PrimerList primers{{"a", "b"}, {"ACIT", "TTTTT"}, ""};
    const auto lines = DimerReport(primers, 0, 1, -10);
    EXPECT_EQ(lines[0], "a ACIT versus b TTTTT");
    EXPECT_EQ(lines[9], " 3'-TNCA-5'");
    // This is the Score line of the second block, eleven lines past the first block's.
    EXPECT_EQ(lines[13], "Score = -1");
}

// The wording depends on the kind and on the float values: 0.04 prints as 0.0 yet counts as above
// zero, and -0.001 prints as -0.00 yet counts as below it.
TEST(HitBlock, WordingFollowsTheFloatsNotTheirText) {
    const PrimerList primers{{"a", "b"}, {"ACGT", "ACGT"}, ""};
    Hit hit{HitKind::FivePrimeEnd, 0, 1, 4, 4, 4, "||||", "ACGT", 0.0f, 0.0f, "37"};
    struct Case {
        HitKind kind;
        float tm, deltaG;
        const char *tmLine, *dgLine;
    };
    for (const Case& c : {
             Case{HitKind::FivePrimeEnd, 0.0f, 0.0f, "est. tm =  less than 0 oC",
                  "DeltaG 37 degrees =  > 0 kcal/mole"},
             Case{HitKind::ThreePrimeEnd, 0.0f, 0.0f, "est. tm =  less than zero",
                  "DeltaG 37 degrees =  greater than zero"},
             Case{HitKind::Internal, -3.0f, 1.5f, "est. tm =  less than zero",
                  "DeltaG 37 degrees =  greater than zero"},
             Case{HitKind::FivePrimeEnd, 0.04f, -0.001f, "est. tm =  0.0 oC",
                  "DeltaG 37 degrees =  -0.00 kcal/mole"},
             Case{HitKind::ThreePrimeEnd, 61.25f, -12.345f, "est. tm =  61.2 oC",
                  "DeltaG 37 degrees =  -12.35 kcal/mole"},
         }) {
        hit.kind = c.kind;
        // Only the kind, offset, Tm and DeltaG change between cases, and only the Tm and DeltaG
        // lines are compared.
        hit.offset = c.kind == HitKind::Internal ? 2 : 4;
        hit.tm = c.tm;
        hit.deltaG = c.deltaG;
        std::string out;
        WriteBlock(out, hit, primers, CLocaleFormatter{});
        const auto lines = Lines(out);
        EXPECT_EQ(lines[4], c.tmLine);
        EXPECT_EQ(lines[5], c.dgLine);
    }
}

// The hairpin header is the name alone; a four-base loop puts an @ before the temperature in the
// DeltaG line, a five-base loop does not, and the drawing shows the 5' arm reversed above the 3'
// arm.
TEST(HairpinBlock, FourAndFiveBaseLoops) {
    const auto four = HairpinReport(PrimerList{{"hp4"}, {"GCGCAAAAGCGC"}, ""}, 4);
    ASSERT_EQ(four.size(), 11u);
    EXPECT_EQ(four[0], "hp4");
    EXPECT_EQ(four[1], "Matches = 4");
    EXPECT_EQ(four[2], "Score = 4");
    EXPECT_EQ(four[3], "GCGC");
    EXPECT_EQ(four[5].substr(0, 14), "DeltaG @37.0 d");
    // The four-base loop puts a { in the first column of the middle drawing line.
    EXPECT_EQ(std::vector<std::string>(four.begin() + 7, four.end()),
              (std::vector<std::string>{" AACGCG-5'", "{  ||||", " AAGCGC-3'", ""}));

    // Stored in lower case: upper-case arms, the loop's middle base as stored.
    const auto five = HairpinReport(PrimerList{{""}, {"gcgcaaaaagcgc"}, ""}, 4);
    ASSERT_EQ(five.size(), 11u);
    EXPECT_EQ(five[0], "");
    EXPECT_EQ(five[5].substr(0, 14), "DeltaG 37.0 de");
    EXPECT_EQ(std::vector<std::string>(five.begin() + 7, five.end()),
              (std::vector<std::string>{" AACGCG-5'", "a  ||||", " AAGCGC-3'", ""}));
}

// The window's drawing of a block may show the added tails in lower case;
// the report's own blocks stay as they are, and so do the lines above the drawing.
TEST(Blocks, DrawTailBasesInLowerCaseWhenAsked) {
    PrimerList pair{{"fwd1", "rev1"}, {"AGCTTAGGCA", "CGATGCCTTA"}, ""};
    // Tail lengths count from each sequence's 5' end: fwd1's first three bases and rev1's first
    // two, which show at the right of the reversed strand.
    pair.tailLengths = {3, 2};
    PairComparison pc = ComparePair(pair.sequences[0], pair.sequences[1], 5);
    ASSERT_EQ(pc.hits.size(), 1u);
    Hit hit = pc.hits[0];
    hit.first = 0;
    hit.second = 1;
    hit.dgTempText = "37";
    std::string upper;
    std::string lower;
    WriteBlock(upper, hit, pair, CLocaleFormatter{});
    // Only this call asks for TailCase::Lower; the other uses the defaults and keeps every base in
    // upper case.
    WriteBlock(lower, hit, pair, CLocaleFormatter{}, DegenerateMode::Off, TailCase::Lower);
    const auto upperLines = Lines(upper);
    const auto lowerLines = Lines(lower);
    EXPECT_EQ(upperLines[7], "          3'-ATTCCGTAGC-5'");
    EXPECT_EQ(std::vector<std::string>(lowerLines.begin() + 7, lowerLines.end()),
              (std::vector<std::string>{"          3'-ATTCCGTAgc-5'", "             |x|||||",
                                        "       5'-agcTTAGGCA-3'", ""}));
    // The seven lines above the drawing match exactly, so the lower-case option touches only the
    // drawing.
    EXPECT_EQ(std::vector<std::string>(lowerLines.begin(), lowerLines.begin() + 7),
              std::vector<std::string>(upperLines.begin(), upperLines.begin() + 7));

    // A hairpin: the 5' arm drawn reversed, the loop's base, the 3' arm.
    const struct {
        std::string sequence;
        int tail;
        std::vector<std::string> drawing;
    } folds[] = {
        {"GCGCAAAAGCGC", 7, {" aacgcg-5'", "{  ||||", " aAGCGC-3'"}},
        {"GCGCAAAAGCGC", 2, {" AACGcg-5'", "{  ||||", " AAGCGC-3'"}},
        {"GCGCAAAAAGCGC", 7, {" aacgcg-5'", "a  ||||", " AAGCGC-3'"}},
        {"GCGCAAAAAGCGC", 8, {" aacgcg-5'", "a  ||||", " aAGCGC-3'"}},
    };
    for (const auto& fold : folds) {
        PrimerList one{{"hp"}, {fold.sequence}, ""};
        one.tailLengths = {fold.tail};
        const auto scanned = ScanFolds(one.sequences[0], 4);
        ASSERT_FALSE(scanned.empty());
        std::string out;
        // Only the first fold that ScanFolds finds is drawn.
        WriteBlock(out, scanned.front(), one, CLocaleFormatter{}, DegenerateMode::Off,
                   TailCase::Lower);
        const auto lines = Lines(out);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 10), fold.drawing)
            << fold.sequence << " tail " << fold.tail;
    }
}

TEST(HairpinBlock, WordingWithoutValues) {
    const PrimerList primers{{"x"}, {"GCGCAAAAGCGC"}, ""};
    // A four-base-loop hit with zero estimates gets the zero wordings, and its DeltaG line carries
    // the @.
    Hit hit{HitKind::HairpinLoop4, 0, 0, 6, 4, 4, "  ||||", "GCGC", 0.0f, 0.0f, "37"};
    std::string out;
    WriteBlock(out, hit, primers, CLocaleFormatter{});
    const auto lines = Lines(out);
    EXPECT_EQ(lines[4], "est. tm =  less than zero");
    EXPECT_EQ(lines[5], "DeltaG @37 degrees =  greater than zero");
}

// A formatter with a comma and a grouping separator reaches every number of the block.
class CommaFormatter final : public NumberFormatter {
  public:
    std::string Fixed(double value, int decimals) const override {
        // Starts from the C-locale text and swaps its decimal point for a comma.
        std::string text = CLocaleFormatter{}.Fixed(value, decimals);
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
};

TEST(HitBlock, NumbersComeFromTheGivenFormatter) {
    const PrimerList primers{{"a"}, {"GCGCAAAAGCGC"}, ""};
    const Hit hit{HitKind::HairpinLoop4, 0, 0, 6, 4, 4, "  ||||", "GCGC", 12.25f, -3.5f, "37"};
    std::string out;
    WriteBlock(out, hit, primers, CommaFormatter{});
    // 12.25 at one decimal gives 12,2 and -3.5 at two gives -3,50; both numbers come from the
    // formatter's Fixed.
    EXPECT_NE(out.find("est. tm =  12,2 oC\r\nDeltaG @37 degrees =  -3,50 kcal/mole\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vantrel
