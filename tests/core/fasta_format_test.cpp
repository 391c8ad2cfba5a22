// FASTA as its writers write it, and the primer list file that looks like it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/primers/read_primers.hpp"

namespace vantrel {
namespace {

Result<PrimerList> Fasta(const std::string& text, const ReadOptions& options = {}) {
    return ParsePrimers(text, "panel.fa", PrimerFileFormat::Fasta, options);
}

TEST(FastaFormat, NamesAreTheHeadersFirstWordAndSequencesSpanLines) {
    const std::string eighty =
        "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT";
    // An 80-nt primer wrapped at 60 as FASTA writers do, a description after
    // a tab, blank lines and a ';' comment between records, lower case kept.
    const std::string text = ">long_primer  an 80-nt primer\n" + eighty.substr(0, 60) + "\n" +
                             eighty.substr(60) + "\n\n;comment\n>p2\tpool 2\nacgt\nTT\r\n>p3\nGGCC";
    const auto list = Fasta(text);
    ASSERT_TRUE(list.ok()) << list.error().Text();
    EXPECT_EQ(list->names, (std::vector<std::string>{"long_primer", "p2", "p3"}));
    EXPECT_EQ(list->sequences, (std::vector<std::string>{eighty, "acgtTT", "GGCC"}));
    EXPECT_TRUE(list->sites.empty());
    EXPECT_TRUE(list->note.empty());

    // The same file read as a primer list: two primers of the long one, the
    // second unnamed (and the comment a third); the note says so.
    const auto asList = ParsePrimers(text, "panel.txt", PrimerFileFormat::List);
    ASSERT_TRUE(asList.ok());
    EXPECT_EQ(asList->count(), 6);
    EXPECT_EQ(asList->names[1], "");
    EXPECT_NE(asList->note.find("\"panel.txt\" looks like FASTA with wrapped sequences: 2 names "
                                "are followed by two or more sequence lines (the first at line 1)"),
              std::string::npos)
        << asList->note;
}

TEST(FastaFormat, RecordsItRefusesNameTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // after the file's name
    };
    const Case cases[] = {
        {"a header with no sequence", ">p1\nACGT\n>p2 nothing here\n>p3\nGG\n",
         ", line 3: the record \"p2\" has no sequence"},
        {"the last header with no sequence", ">p1\nACGT\n\n>p2\n\n",
         ", line 4: the record \"p2\" has no sequence"},
        {"a sequence before any header", "ACGT\n>p1\nACGT\n",
         ", line 1: the sequence \"ACGT\" comes before the first '>' header"},
        {"a digit in a wrapped line", ">p1\nACGT\nAC1T\n",
         ", line 3: the sequence \"AC1T\" holds '1', which is no base letter"},
        {"a wide character", ">p1\nAC\xC3\xA9T\n",
         ", line 2: the sequence \"AC\xC3\xA9T\" holds \"\xC3\xA9\", which is no base letter"},
        {"a C1 control, escaped", ">p1\nAC\xC2\x9BT\n",
         ", line 2: the sequence \"AC\\u009BT\" holds \"\\u009B\", which is no base letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = Fasta(c.text);
        ASSERT_FALSE(list.ok());
        EXPECT_EQ(list.error().code, kBadField);
        EXPECT_EQ(list.error().message.rfind("\"panel.fa\"" + c.message, 0), 0u)
            << list.error().message;
    }
    // A sequence wrapped past the length limit is refused where it begins.
    const std::string half(kMaxSequenceLength / 2 + 1, 'A');
    const auto tooLong = Fasta(">big\n" + half + "\n" + half + "\n");
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error().code, kSequenceTooLong);
    EXPECT_NE(tooLong.error().message.find("line 2: primer 1 \"big\" is 32768 characters long"),
              std::string::npos)
        << tooLong.error().message;
    const auto headersOnly = Fasta(";nothing\n\n");
    ASSERT_FALSE(headersOnly.ok());
    EXPECT_EQ(headersOnly.error().code, kNoSequences);
}

TEST(PrimerListNote, OnlyANameFollowedByTwoOrMoreSequenceLines) {
    const struct {
        const char* text;
        bool noted;
    } cases[] = {
        {">a\nACGT\n>b\nGGCC\n", false},     // one sequence line per name
        {">a\nACGT\nGGCC\n", true},          // wrapped
        {"#a\nACGT\n\nGGCC\nTTAA\n", true},  // a blank line does not end the record
        {"ACGT\nGGCC\nTTAA\n", false},       // no names at all: a plain list
        {">a,ACGT\nGGCC\nTTAA\n", false},    // name and sequence on one line
        {">a\nACGT,GGCC\nTTAA\n", false},    // several records on a line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto list = ParsePrimers(c.text, "l.txt", PrimerFileFormat::List);
        ASSERT_TRUE(list.ok()) << list.error().Text();
        EXPECT_EQ(!list->note.empty(), c.noted) << list->note;
    }
    const auto one = ParsePrimers(">a\nAC\nGT\n", "l.txt", PrimerFileFormat::List);
    EXPECT_NE(one->note.find(": a name is followed by two or more sequence lines (the first at "
                             "line 1), and a primer list reads each such line as a primer of its "
                             "own. Read it as FASTA"),
              std::string::npos)
        << one->note;
}

}  // namespace
}  // namespace vantrel
