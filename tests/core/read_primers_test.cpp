// Primer tables as design tools write them: BED, TSV and CSV.
#include "core/primers/read_primers.hpp"

#include <gtest/gtest.h>

#include "tests/support/export_fixtures.hpp"

namespace vantrel {
namespace {

using testing::Fixture;

// The format comes from the last extension, in any letter case, and a name without a known
// extension falls back to List. So `x.bed.txt` and `panel.fa.txt` are List, a dot in a directory
// name is ignored, and a name that is only `.bed` counts as having no extension.
TEST(PrimerFileFormat, ByNameAndByExtension) {
    const std::pair<const char*, PrimerFileFormat> paths[] = {
        {"scheme.bed", PrimerFileFormat::Bed},   {"SCHEME.BED", PrimerFileFormat::Bed},
        {"dir.v2/x.tsv", PrimerFileFormat::Tsv}, {"x.Csv", PrimerFileFormat::Csv},
        {"x.txt", PrimerFileFormat::List},       {"primers", PrimerFileFormat::List},
        {"x.bed.txt", PrimerFileFormat::List},   {".bed", PrimerFileFormat::List},
        {"panel.fa", PrimerFileFormat::Fasta},   {"panel.FASTA", PrimerFileFormat::Fasta},
        {"panel.fna", PrimerFileFormat::Fasta},  {"panel.fa.txt", PrimerFileFormat::List},
    };
    for (const auto& [path, format] : paths) EXPECT_EQ(FormatForPath(path), format) << path;
    // FormatName and ParsePrimerFileFormat round-trip every format. The parse ignores case and
    // gives nullopt for an unknown name.
    for (const auto format : {PrimerFileFormat::List, PrimerFileFormat::Bed, PrimerFileFormat::Tsv,
                              PrimerFileFormat::Csv, PrimerFileFormat::Fasta}) {
        EXPECT_EQ(ParsePrimerFileFormat(FormatName(format)), format);
    }
    EXPECT_EQ(ParsePrimerFileFormat("BED"), PrimerFileFormat::Bed);
    EXPECT_EQ(ParsePrimerFileFormat("xlsx"), std::nullopt);
}

TEST(ReadPrimers, TheSourceTablesOfTheRealPanels) {
    // With nullopt the format comes from the extension, and the returned fileName is the path
    // exactly as passed.
    auto tsv = ReadPrimers(Fixture("ncov2019_v3.tsv"), std::nullopt);
    ASSERT_TRUE(tsv.ok()) << tsv.error().Text();
    EXPECT_EQ(tsv->names, (std::vector<std::string>{"nCoV-2019_1_LEFT", "nCoV-2019_1_RIGHT",
                                                    "nCoV-2019_2_LEFT", "nCoV-2019_2_RIGHT",
                                                    "nCoV-2019_3_LEFT", "nCoV-2019_3_RIGHT"}));
    EXPECT_EQ(tsv->sequences[0], "ACCAACCAACTTTCGATCTCTTGT");
    EXPECT_EQ(tsv->sequences[5], "AAGGTGTCTGCAATTCATAGCTCT");
    EXPECT_EQ(tsv->fileName, Fixture("ncov2019_v3.tsv"));

    auto mpox = ReadPrimers(Fixture("mpox_400.bed"), std::nullopt);  // opens with a '#' line
    ASSERT_TRUE(mpox.ok()) << mpox.error().Text();
    ASSERT_EQ(mpox->count(), 4);
    EXPECT_EQ(mpox->names[0], "26b5d1c9_2_LEFT_1");
    EXPECT_EQ(mpox->sequences[0], "CCCTACATGGATTTTACAGATCATTTATATTCCA");

    // The BED source and the primer list made from it give the same list.
    auto bed = ReadPrimers(Fixture("wnv_400.bed"), std::nullopt);
    auto list = ReadPrimers(Fixture("wnv_400.txt"), std::nullopt);
    ASSERT_TRUE(bed.ok()) << bed.error().Text();
    ASSERT_TRUE(list.ok()) << list.error().Text();
    EXPECT_EQ(bed->names, list->names);
    EXPECT_EQ(bed->sequences, list->sequences);
    EXPECT_EQ(bed->count(), 6);
}

TEST(ReadPrimers, CsvWithQuotedFields) {
    // The fixture's names hold a comma and quotes, so quoted CSV fields keep both.
    auto csv = ReadPrimers(Fixture("primers.csv"), std::nullopt);
    ASSERT_TRUE(csv.ok()) << csv.error().Text();
    EXPECT_EQ(csv->names, (std::vector<std::string>{"fwd, 1", "rev1", "say \"hi\""}));
    // Spaces go, letter case stays, as in the primer list file.
    EXPECT_EQ(csv->sequences, (std::vector<std::string>{"AGCTTAGGCA", "cgatgccttA", "GAATTC"}));

    // A header split by semicolons makes ';' the separator. So `60,5` stays one field and the
    // quoted `p;2` keeps its semicolon; `id` serves as the name column, and `Sequence` matches
    // despite its capital.
    auto semicolons = ParsePrimers("id;Sequence;tm\np1;ACGT;60,5\n\"p;2\";TTGCA;61,0\n", "s.csv",
                                   PrimerFileFormat::Csv);
    ASSERT_TRUE(semicolons.ok()) << semicolons.error().Text();
    EXPECT_EQ(semicolons->names, (std::vector<std::string>{"p1", "p;2"}));
    EXPECT_EQ(semicolons->sequences, (std::vector<std::string>{"ACGT", "TTGCA"}));
}

TEST(ReadPrimers, HeaderWordsInAnyCaseAndTheBestNameColumn) {
    struct Case {
        const char* header;
        const char* row;
        const char* name;
        const char* sequence;
    };
    // Name and sequence columns are found by header word, in any case, with an underscore or a
    // space, quoted, padded with blanks or in any position. `primer` counts as a name, and where
    // both `name` and `id` appear, `name` is chosen. Blanks around fields go, and so do spaces
    // inside a sequence.
    const Case cases[] = {
        {"name\tseq", "a\tACGT", "a", "ACGT"},
        {"Primer_Name\tPRIMER_SEQUENCE", "a\tACGT", "a", "ACGT"},
        {"Primer Name\tPrimer Sequence", "a\tACGT", "a", "ACGT"},
        {"pool\tsequence\tprimer", "1\tACGT\ta", "a", "ACGT"},
        {"id\tseq\tname", "7\tACGT\ta", "a", "ACGT"},  // "name" over "id"
        {"\"name\"\t\"seq\"", "\"a\"\tACGT", "a", "ACGT"},
        {" ID \t Seq ", " a \t AC GT ", "a", "ACGT"},
    };
    for (const Case& c : cases) {
        auto list = ParsePrimers(fmt::format("{}\r\n{}\r\n", c.header, c.row), "t.tsv",
                                 PrimerFileFormat::Tsv);
        ASSERT_TRUE(list.ok()) << c.header << ": " << list.error().Text();
        EXPECT_EQ(list->names, std::vector<std::string>{c.name}) << c.header;
        EXPECT_EQ(list->sequences, std::vector<std::string>{c.sequence}) << c.header;
    }
    // A byte-order mark, comment lines before the header and blank lines.
    auto list = ParsePrimers("\xEF\xBB\xBF# made by hand\n\nname,seq\n\np,ACGT\n", "t.csv",
                             PrimerFileFormat::Csv);
    ASSERT_TRUE(list.ok()) << list.error().Text();
    EXPECT_EQ(list->count(), 1);
}

struct ErrorCase {
    const char* what;
    PrimerFileFormat format;
    std::string text;
    int code;
    const char* message;  // a piece of the message
};

TEST(ReadPrimers, ErrorsNameTheFileLineAndColumn) {
    using F = PrimerFileFormat;
    // Messages give the quoted file name, the 1-based line and, for a field, its 1-based column. A
    // BED line needs seven tab-separated columns, so six columns fail at column 7. A BED header
    // without '#' fails on its start column. A bad sequence is quoted with its first offending
    // character named: `60.5` fails on '6', and a tab is shown escaped. An empty file and a
    // header-only file are refused in different words. Start and end must be whole numbers that
    // fit, with the end past the start, and a place needs both a start and a reference.
    const ErrorCase cases[] = {
        {"BED line of six columns", F::Bed, "chr\t1\t20\tp1\t1\t+\n", kMissingColumn,
         "\"t\", line 1, column 7: the line has 6 columns"},
        {"BED header without '#'", F::Bed, "chrom\tstart\tend\tname\tpool\tstrand\tseq\n",
         kBadField, "line 1, column 2: the start coordinate \"start\" is not a whole number"},
        {"BED end coordinate", F::Bed, "# scheme\nchr\t1\tx\tp\t1\t+\tACGT\n", kBadField,
         "line 2, column 3"},
        {"BED empty sequence", F::Bed, "chr\t1\t5\tp\t1\t+\t\n", kBadField,
         "line 1, column 7: the sequence is empty"},
        {"BED digit in the sequence", F::Bed, "chr\t1\t5\tp\t1\t+\tAC5T\n", kBadField,
         "line 1, column 7: the sequence \"AC5T\" holds '5'"},
        {"BED separated by blanks", F::Bed, "chr 1 5 p 1 + ACGT\n", kMissingColumn,
         "separated by tabs"},
        {"TSV without a sequence column", F::Tsv, "name\tpool\np\t1\n", kMissingColumn,
         "line 1: the header row names no sequence column"},
        {"TSV without either column", F::Tsv, "a\tb\n", kMissingColumn,
         "names no name or sequence columns"},
        {"TSV row too short", F::Tsv, "name\tpool\tseq\np1\t1\n", kMissingColumn,
         "line 2, column 3: the row has 2 columns; \"seq\" is column 3"},
        {"TSV sequence swapped with a number", F::Tsv, "name\tseq\np1\t60.5\n", kBadField,
         "line 2, column 2: the seq \"60.5\" holds '6'"},
        // A tab inside a CSV field is quoted escaped, never raw.
        {"CSV tab in the sequence", F::Csv, "name,seq\np,AC\tGT\n", kBadField,
         "line 2, column 2: the seq \"AC\\x09GT\" holds \"\\x09\", which is no base letter"},
        {"CSV quote not closed", F::Csv, "name,seq\n\"p1,ACGT\n", kBadQuote,
         "line 2, column 1: the quote at character 1 is not closed"},
        {"CSV text after the quote", F::Csv, "name,seq\np1,\"AC\"GT\n", kBadQuote,
         "line 2, column 2: text follows the closing quote"},
        {"control byte", F::Csv, "name,seq\np\x01,ACGT\n", kNotText, "line 2: control byte 0x01"},
        {"header only", F::Csv, "name,seq\n", kNoSequences, "\"t\" holds no primer sequence"},
        {"empty file", F::Tsv, "", kNoSequences, "holds no primer sequence (and no header row)"},
        {"TSV start that is no number", F::Tsv, "name\tseq\tstart\tend\np\tACGT\t-5\t9\n",
         kBadField, "line 2, column 3: the start \"-5\" is not a whole number from 0 to"},
        {"TSV end past what a number holds", F::Tsv,
         "name\tseq\tstart\tend\np\tACGT\t5\t99999999999999999999999\n", kBadField,
         "line 2, column 4: the end \"99999999999999999999999\" is not a whole number"},
        {"TSV end without its start", F::Tsv, "name\tseq\tstart\tend\np\tACGT\t\t9\n", kBadField,
         "line 2, column 3: the start is empty where the end is given"},
        {"CSV end not past the start", F::Csv, "name,seq,start,end\np,ACGT,20,20\n", kBadField,
         "line 2, column 4: the end 20 is not past the start 20 (the end is exclusive"},
        {"CSV empty reference", F::Csv, "name,seq,reference,start,end\np,ACGT,,1,9\n", kBadField,
         "line 2, column 3: the reference is empty where a start and an end are given"},
        {"sequence too long", F::Tsv,
         "name\tseq\np\t" + std::string(kMaxSequenceLength + 1, 'A') + "\n", kSequenceTooLong,
         "line 2, column 2: primer 1 \"p\" is 32768 characters long"},
    };
    // Each case gives only a piece of the message, so it is searched for anywhere in the text.
    for (const ErrorCase& c : cases) {
        const auto list = ParsePrimers(c.text, "t", c.format);
        ASSERT_FALSE(list.ok()) << c.what;
        EXPECT_EQ(list.error().code, c.code) << c.what << ": " << list.error().message;
        EXPECT_NE(list.error().message.find(c.message), std::string::npos)
            << c.what << ": " << list.error().message;
    }
}

TEST(ReadPrimers, PlacesInBedsConvention) {
    struct Case {
        const char* what;
        PrimerFileFormat format;
        const char* text;
        struct Place {
            std::string reference;
            std::int64_t start;
            std::int64_t end;
        };
        std::vector<Place> sites;
    };
    using F = PrimerFileFormat;
    // A place is a reference, a start and an exclusive end, as in BED. The chrom or reference,
    // start and end columns may come in any order. With no reference column the reference is
    // empty. A start column without an end column is not read as a place. A row with empty or
    // missing start and end has no place, shown as -1 and -1 with an empty reference, even where
    // chrom is given.
    const Case cases[] = {
        {"reference, start and end",
         F::Tsv,
         "name\tseq\treference\tstart\tend\na\tACGT\tMN908947.3\t30\t54\n",
         {{"MN908947.3", 30, 54}}},
        {"chrom, and columns in any order",
         F::Csv,
         "Chrom,End,name,Start,seq\nr,9,a,0,ACGT\n",
         {{"r", 0, 9}}},
        {"no reference column: one reference",
         F::Tsv,
         "name\tseq\tstart\tend\na\tACGT\t7\t30\n",
         {{"", 7, 30}}},
        {"a start without an end is another table's column",
         F::Tsv,
         "name\tseq\tchrom\tstart\na\tACGT\tr\t5\n",
         {{"", -1, -1}}},
        {"empty start and end: no place",
         F::Csv,
         "name,seq,chrom,start,end\na,ACGT,r,1,9\nb,ACGT,,,\nc,ACGT,r\n",
         {{"r", 1, 9}, {"", -1, -1}, {"", -1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = ParsePrimers(c.text, "t", c.format);
        ASSERT_TRUE(list.ok()) << list.error().Text();
        // sites holds one entry per primer, including primers with no place.
        ASSERT_EQ(list->sites.size(), c.sites.size());
        for (std::size_t i = 0; i < c.sites.size(); ++i) {
            EXPECT_EQ(list->sites[i].reference, c.sites[i].reference);
            EXPECT_EQ(list->sites[i].start, c.sites[i].start);
            EXPECT_EQ(list->sites[i].end, c.sites[i].end);
        }
    }
}

TEST(ReadPrimers, TheLimitsOfThePrimerListFile) {
    ReadOptions two;
    two.capacity = 2;
    const auto tooMany =
        ParsePrimers("name,seq\na,AC\nb,GT\nc,TT\n", "t", PrimerFileFormat::Csv, two);
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().code, kTooManyPrimers);
    EXPECT_NE(tooMany.error().message.find("line 4: more than 2 primers"), std::string::npos)
        << tooMany.error().message;
    EXPECT_TRUE(ParsePrimers("name,seq\na,AC\nb,GT\n", "t", PrimerFileFormat::Csv, two).ok());

    ReadOptions small;
    small.maxFileBytes = 10;
    // The text is 16 bytes, over the limit of 10.
    const auto large = ParsePrimers("name,seq\na,ACGT\n", "t", PrimerFileFormat::Csv, small);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().code, kFileTooLarge);
}

TEST(ReadPrimers, AnExplicitFormatWinsOverTheExtension) {
    // The BED file read as TSV: its first line is taken for the header.
    const auto asTsv = ReadPrimers(Fixture("wnv_400.bed"), PrimerFileFormat::Tsv);
    ASSERT_FALSE(asTsv.ok());
    EXPECT_EQ(asTsv.error().code, kMissingColumn);
    EXPECT_NE(asTsv.error().message.find("wnv_400.bed\", line 1"), std::string::npos)
        << asTsv.error().message;

    // The primer list file stays what it was, whatever its name.
    const auto list = ReadPrimers(Fixture("panel.txt"), PrimerFileFormat::List);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->count(), 6);

    // A missing file is refused, and the message names it.
    const auto missing = ReadPrimers(Fixture("no-such-file.tsv"), std::nullopt);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2);
    EXPECT_NE(missing.error().message.find("no-such-file.tsv"), std::string::npos);

    // Fixture with an empty name, read as CSV, must fail.
    const auto directory = ReadPrimers(testing::Fixture(""), PrimerFileFormat::Csv);
    EXPECT_FALSE(directory.ok());
}

}  // namespace
}  // namespace vantrel
