/*
 * Checks the primer list reader on literal text and on a real file, and two sequence helpers. The
 * parameterised cases pin down how lines become names and sequences and how they pair up. The
 * other tests cover the default capacity, texts refused as no primer list, errors from opening a
 * file, ReverseSequence and the Pairs rule. Results are compared as name–sequence pairs, built by
 * Primers from the two parallel vectors of a PrimerList.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/primers/read_primers.hpp"
#include "core/primers/reverse.hpp"

namespace vantrel {
namespace {

// Defaulted equality lets a whole expected vector be compared in one EXPECT_EQ.
struct Primer {
    std::string name, sequence;
    friend bool operator==(const Primer&, const Primer&) = default;
};

// Pairs names[i] with sequences[i]. It reads names at every index of sequences, so names must be
// at least as long.
std::vector<Primer> Primers(const PrimerList& list) {
    std::vector<Primer> out;
    for (std::size_t i = 0; i < list.sequences.size(); ++i)
        out.push_back({list.names[i], list.sequences[i]});
    return out;
}

struct ParseCase {
    const char* title;
    std::string text;
    std::vector<Primer> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.title;
}

class ReaderRules : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReaderRules, ClassifiesAndPairsRecords) {
    const auto result = ParsePrimers(GetParam().text, "x.txt");
    ASSERT_TRUE(result.ok()) << result.error().Text();
    EXPECT_EQ(Primers(*result), GetParam().expected);
}

// The cases fix the list rules. A line starting with '>' or '#', after any leading blanks, names
// the next sequence; blanks after the marker stay, trailing blanks go, and only the last of
// several names counts. A sequence with no name before it gets an empty name, and a second
// sequence line is a primer of its own. A comma splits a line into parts, and on a name line the
// parts after the first become sequences. A name with nothing after it is dropped. LF, CRLF and a
// lone CR all end a line.
INSTANTIATE_TEST_SUITE_P(
    Records, ReaderRules,
    ::testing::Values(
        ParseCase{"FourLineExample",
                  ">Fwd-1\r\nACG TTA GGC\r\n#Rev-1\r\nccgatt\r\n",
                  {{"Fwd-1", "ACGTTAGGC"}, {"Rev-1", "ccgatt"}}},
        ParseCase{"SpacesGoCaseStays", ">p1\r\nacg tta\r\n", {{"p1", "acgtta"}}},
        ParseCase{"BlankLinesAndIndentedName", "\r\n   >p1\r\n\r\nACGT\r\n\r\n", {{"p1", "ACGT"}}},
        ParseCase{"LoneMarkerIsEmptyName", "#\r\nACGT\r\n", {{"", "ACGT"}}},
        ParseCase{
            "CommaCutsNameLine", ">p1, forward\r\nACGT\r\n", {{"p1", "forward"}, {"", "ACGT"}}},
        ParseCase{"CommaSeparatedSequences", "ACGT,GGCC\r\n", {{"", "ACGT"}, {"", "GGCC"}}},
        ParseCase{"LastOfSeveralNamesWins", "#a\r\n#b\r\nACGT\r\n", {{"b", "ACGT"}}},
        ParseCase{"TrailingNameDropped", "ACGT\r\n#x\r\n", {{"", "ACGT"}}},
        ParseCase{"SequenceOverTwoLines", ">p\r\nACGT\r\nTTTT\r\n", {{"p", "ACGT"}, {"", "TTTT"}}},
        ParseCase{"BlanksAfterMarkerStayTrailingGo", ">  p 1  \t\r\nACGT\r\n", {{"  p 1", "ACGT"}}},
        ParseCase{"LineEndsLfAndLoneCr", ">a\nAC\r>b\r\nGT", {{"a", "AC"}, {"b", "GT"}}},
        ParseCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF>a\r\nACGT\r\n", {{"a", "ACGT"}}},
        ParseCase{
            "QuotesAndForeignLettersKept", ">\"q\"\r\nAC\"GI\tT\r\n", {{"\"q\"", "AC\"GI\tT"}}}),
    [](const auto& tc) { return std::string(tc.param.title); });

TEST(Reader, CapacityCountsSequencesAndTrailingNames) {
    std::string full;
    for (int i = 0; i < 1500; ++i) full += ">p" + std::to_string(i) + "\r\nACGT\r\n";
    const auto ok = ParsePrimers(full, "full.txt");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->count(), 1500);

    for (const char* extra : {"ACGT\r\n", ">one-too-many\r\n"}) {
        const auto over = ParsePrimers(full + extra, "over.txt");
        ASSERT_FALSE(over.ok()) << extra;
        EXPECT_EQ(over.error().code, kTooManyPrimers);
        EXPECT_NE(over.error().message.find("line 3001"), std::string::npos)
            << over.error().message;
    }
    ReadOptions raised;
    raised.capacity = 1501;
    EXPECT_TRUE(ParsePrimers(full + "ACGT\r\n", "over.txt", PrimerFileFormat::List, raised).ok());
}

TEST(Reader, RefusesWhatIsNoPrimerList) {
    const std::string longest(kMaxSequenceLength, 'A');
    EXPECT_TRUE(ParsePrimers(">big\r\n" + longest, "f").ok());

    struct Bad {
        std::string text;
        int code;
        const char* mentions;
    };
    const std::vector<Bad> cases = {
        {"", kNoSequences, "no primer sequence"},
        {"\r\n   \r\n", kNoSequences, "no primer sequence"},
        {">a\r\n>b\r\n", kNoSequences, "no primer sequence"},
        {">big\r\n" + longest + "A", kSequenceTooLong,
         "line 2: primer 1 \"big\" is 32768 characters"},
        {std::string(">a\r\nAC\0GT\r\n", 11), kNotText, "line 2"},
        {">a\x1b[31m\r\nACGT", kNotText, "line 1: control byte 0x1B at character 3"},
    };
    for (const Bad& bad : cases) {
        const auto result = ParsePrimers(bad.text, "bad.txt");
        ASSERT_FALSE(result.ok()) << bad.text.size();
        EXPECT_EQ(result.error().code, bad.code);
        EXPECT_NE(result.error().message.find(bad.mentions), std::string::npos)
            << result.error().message;
        // Every refusal names the file, whatever the fault.
        EXPECT_NE(result.error().message.find("bad.txt"), std::string::npos);
    }
}

// Opening errors keep the system's errno values, ENOENT for a missing file and EISDIR for a
// directory, and an empty name has a code of its own. The 18-byte file is refused under an 8-byte
// limit but read under the default one, and the result keeps the path as given.
TEST(Reader, FileErrorsNameTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "vantrel-reader-test";
    std::filesystem::create_directories(dir);

    EXPECT_EQ(ReadPrimers("", PrimerFileFormat::List).error().code, kNoFileName);
    const auto missing = ReadPrimers(dir / "missing.txt", PrimerFileFormat::List);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_NE(missing.error().message.find("missing.txt"), std::string::npos);
    EXPECT_EQ(ReadPrimers(dir, PrimerFileFormat::List).error().code, EISDIR);

    const auto big = dir / "big.txt";
    std::ofstream(big) << ">a\r\nACGTACGTACGT\r\n";
    ReadOptions small;
    small.maxFileBytes = 8;
    EXPECT_EQ(ReadPrimers(big, PrimerFileFormat::List, small).error().code, kFileTooLarge);
    const auto read = ReadPrimers(big, PrimerFileFormat::List);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->fileName, big.string());
    std::filesystem::remove_all(dir);
}

TEST(ReverseSequence, ReversesAndNormalisesWithoutComplementing) {
    EXPECT_EQ(ReverseSequence(""), "");
    // Reversal without complement: `acgTx` reversed is `xTgca`, which comes back upper case with x
    // turned into N, `NTGCA`.
    EXPECT_EQ(ReverseSequence("acgTx"), "NTGCA");
    EXPECT_EQ(ReverseSequence(ReverseSequence("acgTx")), "ACGTN");
    // Everything but a base letter becomes N, the space and the digit included, while U is kept;
    // `u 1NIR` gives `NNNNNU`, the same length.
    EXPECT_EQ(ReverseSequence("u 1NIR"), "NNNNNU");
}

TEST(PairingRule, OnlyWatsonCrickAndAU) {
    const std::string bases = "ACGTUNacgtu-";
    int pairs = 0;
    // Of the 144 ordered pairs over these twelve characters, exactly six may pair. The checks
    // below show that both orders of A and U pair, while G–T, U–G, U–U and lower-case a–t do not.
    for (char a : bases)
        for (char b : bases) pairs += Pairs(a, b) ? 1 : 0;
    EXPECT_EQ(pairs, 6);
    EXPECT_TRUE(Pairs('A', 'U') && Pairs('U', 'A') && Pairs('G', 'C') && Pairs('T', 'A'));
    EXPECT_FALSE(Pairs('G', 'T') || Pairs('U', 'G') || Pairs('a', 't') || Pairs('U', 'U'));
}

}  // namespace
}  // namespace vantrel
