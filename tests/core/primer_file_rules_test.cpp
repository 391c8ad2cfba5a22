// The rules every primer file format shares, run against each format: the
// list, BED, TSV, CSV and FASTA must treat the same fault the same way and say so in
// the same words.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/primers/read_primers.hpp"

namespace vantrel {
namespace {

// One primer as the tests write it; name and sequence go into the file unchanged, so a fault can
// be planted in either.
struct Row {
    std::string name, sequence;
};

struct Format {
    const char* title;
    PrimerFileFormat format;
    // The file holding `rows`, each line ended by `eol`.
    std::function<std::string(const std::vector<Row>&, const std::string& eol)> write;
    // The line where primer i (0-based) starts, and where its sequence is.
    std::function<std::size_t(std::size_t)> firstLine, sequenceLine;
};

void PrintTo(const Format& f, std::ostream* os) {
    *os << f.title;
}

// Ends every line with `eol`, the last one included, so the text always ends in a line break; no
// lines give the empty string.
std::string Lines(const std::vector<std::string>& lines, const std::string& eol) {
    std::string text;
    for (const std::string& line : lines) text += line + eol;
    return text;
}

// Each writer puts the sequence where its format reads it: on its own line after a '>' name line
// for List and FASTA, in the seventh tab-separated column for BED, and in a `seq` column after a
// header row for TSV and CSV. The BED coordinates stay 30 to 54 whatever the sequence. The FASTA
// name line carries a description after a blank, which the parsed names must not keep.
const Format kFormats[] = {
    {"List", PrimerFileFormat::List,
     [](const std::vector<Row>& rows, const std::string& eol) {
         std::vector<std::string> lines;
         for (const Row& r : rows) {
             lines.push_back(">" + r.name);
             lines.push_back(r.sequence);
         }
         return Lines(lines, eol);
     },
     [](std::size_t i) { return 2 * i + 1; }, [](std::size_t i) { return 2 * i + 2; }},
    {"Bed", PrimerFileFormat::Bed,
     [](const std::vector<Row>& rows, const std::string& eol) {
         std::vector<std::string> lines;
         for (const Row& r : rows)
             lines.push_back("MN908947.3\t30\t54\t" + r.name + "\t1\t+\t" + r.sequence);
         return Lines(lines, eol);
     },
     [](std::size_t i) { return i + 1; }, [](std::size_t i) { return i + 1; }},
    {"Tsv", PrimerFileFormat::Tsv,
     [](const std::vector<Row>& rows, const std::string& eol) {
         std::vector<std::string> lines{"name\tpool\tseq"};
         for (const Row& r : rows) lines.push_back(r.name + "\t1\t" + r.sequence);
         return Lines(lines, eol);
     },
     [](std::size_t i) { return i + 2; }, [](std::size_t i) { return i + 2; }},
    {"Csv", PrimerFileFormat::Csv,
     [](const std::vector<Row>& rows, const std::string& eol) {
         std::vector<std::string> lines{"name,pool,seq"};
         for (const Row& r : rows) lines.push_back(r.name + ",1," + r.sequence);
         return Lines(lines, eol);
     },
     [](std::size_t i) { return i + 2; }, [](std::size_t i) { return i + 2; }},
    {"Fasta", PrimerFileFormat::Fasta,
     [](const std::vector<Row>& rows, const std::string& eol) {
         std::vector<std::string> lines;
         for (const Row& r : rows) {
             lines.push_back(">" + r.name + " a description");
             lines.push_back(r.sequence);
         }
         return Lines(lines, eol);
     },
     [](std::size_t i) { return 2 * i + 1; }, [](std::size_t i) { return 2 * i + 2; }},
};

class PrimerFileRules : public ::testing::TestWithParam<Format> {
  protected:
    // Every parse uses the file name `panel`, which is why the expected messages below begin with
    // `"panel"`.
    Result<PrimerList> Parse(const std::string& text, const ReadOptions& options = {}) const {
        return ParsePrimers(text, "panel", GetParam().format, options);
    }
};

// The second sequence holds a space and the third is lower case, so the tests see blanks removed
// and letter case kept.
const std::vector<Row> kThree = {{"p1", "ACGTAC"}, {"p2", "GG CCAA"}, {"p3", "ttgca"}};

TEST_P(PrimerFileRules, LineEndsByteOrderMarkAndSpaces) {
    const Format& f = GetParam();
    // Three line endings, each with and without a UTF-8 byte-order mark, give six parses of the
    // same primers per format.
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
            const auto list = Parse(bom + f.write(kThree, eol));
            ASSERT_TRUE(list.ok()) << list.error().Text();
            EXPECT_EQ(list->names, (std::vector<std::string>{"p1", "p2", "p3"}));
            // Spaces in a sequence go, its letter case stays.
            EXPECT_EQ(list->sequences, (std::vector<std::string>{"ACGTAC", "GGCCAA", "ttgca"}));
        }
    }
}

TEST_P(PrimerFileRules, EachFaultIsRefusedInTheSameWords) {
    const Format& f = GetParam();
    ReadOptions two;
    two.capacity = 2;
    ReadOptions tiny;
    tiny.maxFileBytes = 20;
    const std::string longest(kMaxSequenceLength, 'A');
    // These two parses sit just inside the limits: the longest allowed sequence, and exactly
    // `capacity` primers. Each fault below therefore goes one step past a limit that was just met.
    EXPECT_TRUE(Parse(f.write({{"big", longest}}, "\n")).ok());
    EXPECT_TRUE(Parse(f.write({{"a", "AC"}, {"b", "GT"}}, "\n"), two).ok());

    struct Case {
        const char* what;
        std::string text;
        ReadOptions options;
        int code;
        std::string message;  // the whole message after the file's name
    };
    // Each expected message is the text after the quoted file name, and the check below needs it
    // at the very start. The NUL string is built with an explicit length so the literal is not cut
    // at the NUL. For List, `kThree` writes 33 bytes, so its size message reads `"panel" is 33
    // bytes long; a primer file may hold at most 20`.
    const Case cases[] = {
        {"control byte in a name",
         f.write({{"p\x07", "ACGT"}}, "\n"),
         {},
         kNotText,
         fmt::format(", line {}: control byte 0x07 at character", f.firstLine(0))},
        {"NUL in a sequence",
         f.write({{"p", std::string("AC\0GT", 5)}}, "\n"),
         {},
         kNotText,
         fmt::format(", line {}: control byte 0x00 at character", f.sequenceLine(0))},
        {"one primer too many", f.write(kThree, "\n"), two, kTooManyPrimers,
         fmt::format(", line {}: more than 2 primers; the limit is 2", f.firstLine(2))},
        {"sequence too long",
         f.write({{"big", longest + "A"}}, "\n"),
         {},
         kSequenceTooLong,
         fmt::format(", line {}", f.sequenceLine(0))},
        {"file too large", f.write(kThree, "\n"), tiny, kFileTooLarge,
         " is " + std::to_string(f.write(kThree, "\n").size()) +
             " bytes long; a primer file may hold at most 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = Parse(c.text, c.options);
        ASSERT_FALSE(list.ok());
        EXPECT_EQ(list.error().code, c.code);
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(list.error().message.rfind("\"panel\"" + c.message, 0), 0u)
            << list.error().message;
    }
    // One character past the limit gives 32768, and the message names the primer by its 1-based
    // number and its name.
    const auto tooLong = Parse(f.write({{"big", longest + "A"}}, "\n"));
    EXPECT_NE(tooLong.error().message.find(
                  ": primer 1 \"big\" is 32768 characters long; the limit is 32767"),
              std::string::npos)
        << tooLong.error().message;
    // With no rows, List, FASTA and BED give the empty text and TSV and CSV a header-only file;
    // every one must give kNoSequences.
    const auto none = Parse(f.write({}, "\n"));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().code, kNoSequences);
    EXPECT_EQ(none.error().message.rfind("\"panel\" holds no primer sequence", 0), 0u)
        << none.error().message;
}

TEST_P(PrimerFileRules, MessagesQuoteWhatTheyFoundCutShort) {
    const Format& f = GetParam();
    // A name of a million characters, bytes that are no UTF-8 and a C1
    // control, on a primer refused for its length.
    const std::string name = "\xFF\xC2\x9B" + std::string(1'000'000, 'n');
    // The name is 1,000,003 bytes: the three odd bytes and a million 'n's.
    const auto list = Parse(f.write({{name, std::string(kMaxSequenceLength + 1, 'A')}}, "\n"));
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().code, kSequenceTooLong);
    const std::string& message = list.error().message;
    EXPECT_LT(message.size(), 300u) << message.size();
    EXPECT_NE(message.find("\"\\xFF\\u009Bnnn"), std::string::npos) << message;
    EXPECT_NE(message.find("\u2026\" (1000003 bytes)"), std::string::npos) << message;
}

// Each test runs once per entry of kFormats, and the lambda makes the title the instance name, so
// a failure ends in /Csv or /Bed.
INSTANTIATE_TEST_SUITE_P(EveryFormat, PrimerFileRules, ::testing::ValuesIn(kFormats),
                         [](const auto& tc) { return std::string(tc.param.title); });

}  // namespace
}  // namespace vantrel
