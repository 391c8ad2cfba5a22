// vantrel-cli end to end: the built binary on small fixtures, in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "report/report_buffer.hpp"
#include "tests/support/cli_run.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::CliRunTest;
using test::Outcome;
using test::Slurp;

class Cli : public CliRunTest {
  protected:
    void SetUp() override {
        CliRunTest::SetUp();
        fixtures_ = fs::path(std::getenv("VANTREL_FIXTURES")) / "cli";
    }
    std::string Fixture(const std::string& name) { return "'" + (fixtures_ / name).string() + "'"; }

    fs::path fixtures_;
};

TEST_F(Cli, PrintsTheReportBufferBytes) {
    const Outcome dimer = Run("dimer " + Fixture("panel.txt") + " --threshold 5");
    ASSERT_EQ(dimer.exitCode, 0) << dimer.err;
    EXPECT_EQ(dimer.out, Slurp(fixtures_ / "dimer-t5.out"));
    EXPECT_EQ(dimer.err, "15 pairs compared, 3 hits\n");

    const Outcome hairpin = Run("hairpin " + Fixture("panel.txt") + " -t 3");
    ASSERT_EQ(hairpin.exitCode, 0) << hairpin.err;
    EXPECT_EQ(hairpin.out, Slurp(fixtures_ / "hairpin-t3.out"));

    // Both engines, any number of threads: the same bytes.
    for (const char* extra : {"--engine reference", "--engine fast --threads 1", "--threads 3"})
        EXPECT_EQ(Run("dimer " + Fixture("panel.txt") + " -t 5 " + extra).out, dimer.out) << extra;
}

TEST_F(Cli, NoHitsIsSuccessWithAnEmptyReport) {
    const Outcome o = Run("dimer " + Fixture("panel.txt") + " --threshold 20");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "15 pairs compared, 0 hits\nNO Primer-Dimer HITS FOR THIS Score NUMBER!!!\n");
    EXPECT_EQ(Run("hairpin " + Fixture("panel.txt") + " -t 20").err,
              "5 primers compared, 0 hits\nNO HAIRPIN HITS FOR THIS Score NUMBER!!!\n");
}

TEST_F(Cli, HeadersOfTheSavedReport) {
    const Outcome data = Run("dimer " + Fixture("panel.txt") + " -t 5 --header save-data --ct 1.0");
    ASSERT_EQ(data.exitCode, 0);
    EXPECT_EQ(data.out,
              "Number of Hits = 3\r\nNumber of Sequences = 5\r\nNa+ = 0.085 Ct = 1.0\r\n"
              "Threshold Score = 5\r\n\r\n" +
                  Slurp(fixtures_ / "dimer-t5.out"));

    // The corrected texts reach the header; messages go to standard error.
    const Outcome as = Run("hairpin " + Fixture("panel.txt") +
                           " -t 3 --header save-as --salt 0 --ct -2 -o saved.txt");
    ASSERT_EQ(as.exitCode, 0) << as.err;
    EXPECT_EQ(as.out, "");
    const std::string header =
        "Number of Hits = 2\r\nNumber of Sequences = 5\r\nNa+ = 0.085 Ct = 1\r\n\r\nhp-4\r\n";
    EXPECT_EQ(Slurp(dir_ / "saved.txt").substr(0, header.size()), header);
    EXPECT_NE(as.err.find("Your salt concentration must be greater than zero!\n"
                          "Note: Salt concentration will be set to 0.085 M for this calculation\n"),
              std::string::npos);
    EXPECT_NE(as.err.find("Total strand concentration must be greater than zero!\n"),
              std::string::npos);
}

// The TSV rows (header first) of the given columns' values.
std::vector<std::vector<std::string>> Rows(const std::string& tsv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(tsv);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

TEST_F(Cli, CutOffsKeepTheRowsWhoseEstimatesPass) {
    // Every placement, then the cut-offs applied by hand to the printed floats.
    const Outcome all = Run("dimer " + Fixture("panel.txt") + " --format tsv --threshold none");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto rows = Rows(all.out);
    ASSERT_GT(rows.size(), 100u);
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) -
                                        rows[0].begin());
    };
    const std::size_t tm = column("tm"), dg = column("delta_g"), score = column("score");
    struct Case {
        std::string options;
        float maxDg, minTm;
        int minScore;
    };
    const float off = 1e30f;
    const std::vector<Case> cases = {
        {"--max-dg -1.47", -1.47f, -off, -1000},  // some rows print exactly this value
        {"--max-dg -2.2", -2.2f, -off, -1000},
        {"--min-tm -40", off, -40.0f, -1000},
        {"--max-dg 0 --min-tm -100 --threshold 2", 0.0f, -100.0f, 2},
        {"--max-dg=-1 --threshold none", -1.0f, -off, -1000},
    };
    for (const Case& c : cases) {
        std::string expected = all.out.substr(0, all.out.find('\n') + 1);
        std::istringstream lines(all.out);
        std::string line;
        std::getline(lines, line);
        for (std::size_t r = 1; std::getline(lines, line); ++r) {
            const auto& row = rows[r];
            if (std::stof(row[dg]) <= c.maxDg && std::stof(row[tm]) >= c.minTm &&
                std::stoi(row[score]) >= c.minScore)
                expected += line + '\n';
        }
        for (const char* engine : {"fast", "reference"}) {
            const Outcome o = Run("dimer " + Fixture("panel.txt") + " --format tsv --engine " +
                                  engine + " " + c.options);
            ASSERT_EQ(o.exitCode, 0) << o.err;
            EXPECT_EQ(o.out, expected) << c.options << " " << engine;
        }
    }

    // The saved header names the cut-offs given, and "none" for any score.
    const Outcome saved =
        Run("dimer " + Fixture("panel.txt") + " --max-dg -1.47 --min-tm -300 --header save-data");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out.substr(0, saved.out.find("\r\n\r\n") + 4),
              "Number of Hits = 12\r\nNumber of Sequences = 5\r\nNa+ = 0.085 Ct = 1.0\r\n"
              "Threshold Score = none\r\nMax dG = -1.47 kcal/mol\r\nMin Tm = -300 C\r\n\r\n");
}

// Mg2+ and dNTP reach the report's estimates as the equivalent Na+ of von
// Ahsen et al. (2001), Na + 120 sqrt(Mg - dNTP) in mM: every output is the run
// at that Na+, the cut-offs included, but for the records, which keep the Na+
// as read and name Mg2+ and dNTP only when given.
TEST_F(Cli, MgAndDntpActAsTheirEquivalentSodium) {
    const auto equivalent = [](double naMolar, double mg, double dntp) {
        std::ostringstream text;
        text << std::setprecision(17)
             << (naMolar * 1000.0 + 120.0 * std::sqrt(std::max(0.0, mg - dntp))) / 1000.0;
        return text.str();
    };
    const struct {
        std::string options;
        std::string salt;
    } cases[] = {
        {"--mg 1.5", equivalent(0.085, 1.5, 0.0)},
        {"--mg 1.5 --dntp 0.2 --salt 0.05", equivalent(0.05, 1.5, 0.2)},
        {"--dntp 0.8 --mg 0.5", equivalent(0.085, 0.5, 0.8)},
        {"--mg 3 --salt 0", equivalent(0.085, 3.0, 0.0)},  // the Na+ replaced first
    };
    const std::string panel = Fixture("panel.txt");
    const std::string runs[] = {
        "dimer " + panel + " -t -3 --format tsv",
        "hairpin " + panel + " -t 3 --format tsv",
        "dimer " + panel + " --max-dg -2.2 --format tsv",
        "hairpin " + panel + " --min-tm 25 --format tsv",
        "matrix " + panel + " --max-dg -2.2",
    };
    for (const auto& c : cases) {
        for (const std::string& run : runs) {
            SCOPED_TRACE(run + " " + c.options);
            const Outcome given = Run(run + " " + c.options);
            ASSERT_EQ(given.exitCode, 0) << given.err;
            EXPECT_EQ(given.out, Run(run + " --salt " + c.salt).out);
        }
    }
    // 1.5 mM Mg2+ moves the estimates and, with them, what a cut-off keeps.
    EXPECT_NE(Run(runs[0] + " --mg 1.5").out, Run(runs[0]).out);
    EXPECT_NE(Run(runs[2] + " --mg 1.5").out, Run(runs[2]).out);

    // The saved header: the Na+ as read, then Mg2+ and dNTP.
    const std::string saved = "dimer " + panel + " -t 5 --header save-data";
    const Outcome header = Run(saved + " --mg 1.5");
    ASSERT_EQ(header.exitCode, 0) << header.err;
    std::string expected = Run(saved + " --salt " + cases[0].salt).out;
    const std::size_t na = expected.find("Na+ = ");
    expected.replace(na, expected.find("\r\n", na) + 2 - na,
                     "Na+ = 0.085 Ct = 1.0\r\nMg2+ = 1.5 mM dNTP = 0 mM\r\n");
    EXPECT_EQ(header.out, expected);
    EXPECT_EQ(Run(saved).out.find("Mg2+"), std::string::npos);

    // The JSON settings likewise.
    const std::string json = "hairpin " + panel + " -t 3 --format json";
    const std::string named = Run(json + " --dntp 0.2").out;
    EXPECT_NE(named.find("\"temp\":{\"text\":\"37.0\",\"value\":37.0},\"mg\":{\"text\":\"0\","
                         "\"value\":0.0},\"dntp\":{\"text\":\"0.2\",\"value\":0.2},"
                         "\"within_pools\""),
              std::string::npos)
        << named;
    EXPECT_EQ(Run(json).out.find("\"mg\""), std::string::npos);

    // A value that is no concentration is refused before the run, naming its
    // option, and leaves the old output as it was.
    const struct {
        std::string options;
        std::string message;
    } refused[] = {
        {"--mg abc", "1101: --mg is not a number: \"abc\""},
        {"--mg -1.5", "1502: --mg must be a number of at least zero (mmol/L)"},
        {"--dntp 0.2mM", "1101: --dntp is not a number: \"0.2mM\""},
    };
    for (const auto& r : refused) {
        for (const char* command : {"dimer ", "hairpin ", "matrix "}) {
            SCOPED_TRACE(command + r.options);
            std::ofstream(dir_ / "old.txt") << "old";
            const Outcome o = Run(command + panel + " " + r.options + " -o old.txt");
            EXPECT_EQ(o.exitCode, 2);
            EXPECT_EQ(o.err, "vantrel-cli: error: " + r.message + "\n");
            EXPECT_EQ(Slurp(dir_ / "old.txt"), "old");
        }
    }
}

TEST_F(Cli, ThreePrimeOnlyKeepsTheRowsFlaggedSo) {
    for (const char* screen : {"dimer", "hairpin"}) {
        const std::string base = std::string(screen) + " " + Fixture("panel.txt") + " -t -3";
        const Outcome all = Run(base + " --format tsv");
        ASSERT_EQ(all.exitCode, 0) << all.err;
        std::string expected;
        std::istringstream lines(all.out);
        for (std::string line; std::getline(lines, line);)
            if (expected.empty() || line.find("\ttrue") != std::string::npos)
                expected += line + '\n';
        ASSERT_LT(expected.size(), all.out.size()) << screen;
        EXPECT_EQ(Run(base + " --format tsv --three-prime-only").out, expected) << screen;
    }
}

TEST_F(Cli, PositionFiltersReachEveryOutputAndAreNamedOnlyWhenUsed) {
    const std::string base = "dimer " + Fixture("panel.txt") + " -t -3";
    // Within one base of the 3' end is the 3'-terminal base, in every output.
    for (const char* output : {" --format tsv", " --format json", " --header save-data"}) {
        const Outcome within = Run(base + output + " --three-prime-within 1");
        ASSERT_EQ(within.exitCode, 0) << within.err;
        std::string expected = Run(base + output + " --three-prime-only").out;
        if (std::string(output) == " --format json")
            expected.insert(expected.find("\"salt\""), "\"three_prime_within\":1,");
        if (std::string(output) == " --header save-data")
            expected.insert(expected.find("\r\n\r\n") + 2, "3' end within = 1 bases\r\n");
        EXPECT_EQ(within.out, expected) << output;
    }
    const std::string matrix = "matrix " + Fixture("panel.txt") + " -t -3";
    EXPECT_EQ(Run(matrix + " --three-prime-within 1").out, Run(matrix + " --three-prime-only").out);

    // A wider reach keeps more, never fewer, and one past every primer's
    // length keeps every hit that pairs at all (score 1 or more).
    const std::string paired = "dimer " + Fixture("panel.txt") + " -t 1 --format tsv";
    std::size_t previous = 0;
    for (const int within : {1, 3, 8, 40}) {
        const Outcome o = Run(paired + " --three-prime-within " + std::to_string(within));
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_GE(o.out.size(), previous) << within;
        previous = o.out.size();
    }
    EXPECT_EQ(Run(paired + " --three-prime-within 40").out, Run(paired).out);

    // Tails: hiding the hits in the tails alone drops some, and the saved
    // header and JSON settings say so.
    std::ofstream(dir_ / "amplicon.txt") << ">amp1_LEFT\nACGTTGCAAGGT\n>amp1_RIGHT\nTTAGCATCCAAT\n";
    const std::string tailed = "dimer amplicon.txt -t 3 --tail-left GCGCGCGC --tail-right GCGCGCGC";
    const Outcome all = Run(tailed + " --format tsv");
    const Outcome hidden = Run(tailed + " --format tsv --hide-tail-only");
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_LT(hidden.out.size(), all.out.size());
    EXPECT_NE(Run(tailed + " --hide-tail-only --header save-data")
                  .out.find("Right tail = GCGCGCGC\r\nTail-only hits = hidden\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(Run(tailed + " --format json --hide-tail-only").out.find("\"hide_tail_only\":true"),
              std::string::npos);
    // Without tails nothing lies in tails alone: the same bytes.
    EXPECT_EQ(Run(base + " --hide-tail-only").out, Run(base).out);

    for (const char* bad : {" --three-prime-within 0", " --three-prime-within x"})
        EXPECT_EQ(Run(base + bad).exitCode, 2) << bad;
}

TEST_F(Cli, TailsScreenLikeTheTailedSequencesWrittenOut) {
    std::ofstream(dir_ / "plain.tsv") << "name\tsequence\n"
                                         "amp1_LEFT\tACGTTGCAAGGT\n"
                                         "amp1_RIGHT\tGGATCCTTAGCA\n"
                                         "probe\tTTTTGGGGCCCC\n";
    std::ofstream(dir_ / "tailed.tsv") << "name\tsequence\n"
                                          "amp1_LEFT\ttcgtcggcACGTTGCAAGGT\n"
                                          "amp1_RIGHT\tgtctcgtgGGATCCTTAGCA\n"
                                          "probe\tTTTTGGGGCCCC\n";
    const Outcome byHand = Run("dimer tailed.tsv -t 3");
    ASSERT_EQ(byHand.exitCode, 0) << byHand.err;
    ASSERT_FALSE(byHand.out.empty());
    const Outcome tailed = Run("dimer plain.tsv -t 3 --tail-left TCGTCGGC --tail-right gtctcgtg");
    ASSERT_EQ(tailed.exitCode, 0) << tailed.err;
    EXPECT_EQ(tailed.out, byHand.out);

    // A tail column gives each primer its own.
    std::ofstream(dir_ / "own.tsv") << "name\tsequence\ttail\n"
                                       "amp1_LEFT\tACGTTGCAAGGT\tTCGTCGGC\n"
                                       "amp1_RIGHT\tGGATCCTTAGCA\tGTCTCGTG\n"
                                       "probe\tTTTTGGGGCCCC\t\n";
    EXPECT_EQ(Run("dimer own.tsv -t 3").out, byHand.out);
    EXPECT_EQ(Run("dimer plain.tsv -t 3 --tail-left AC-GT").exitCode, 2);
}

TEST_F(Cli, DegenerateCodesReadAsTheirBasesWhenAsked) {
    std::ofstream(dir_ / "codes.txt") << ">purines\nAGRRGAGR\n>pyrimidines\nYCTCYYCT\n";
    const Outcome off = Run("dimer codes.txt -t 8");
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(off.out, "");

    // R faces Y (or C, T) at all eight positions of the full overlap: the
    // paired bases are the most stable the codes allow (C over T against R,
    // as G-C stacks hold better), the drawing keeps the codes, and the saved
    // header says how the codes were read and names the tails given.
    const Outcome worst =
        Run("dimer codes.txt -t 8 --degenerate worst-case --header save-data --tail-right GG "
            "--tail-left ''");
    ASSERT_EQ(worst.exitCode, 0) << worst.err;
    EXPECT_TRUE(
        worst.out.starts_with("Number of Hits = 2\r\nNumber of Sequences = 2\r\n"
                              "Na+ = 0.085 Ct = 1.0\r\nThreshold Score = 8\r\n"
                              "Degenerate bases = worst case\r\nRight tail = GG\r\n\r\n"
                              "purines AGRRGAGR versus pyrimidines YCTCYYCT\r\n"
                              "Matches = 8\r\nScore = 8\r\nCCTCCCCT\r\n"))
        << worst.out;
    EXPECT_NE(worst.out.find("3'-RGAGRRGA-5'"), std::string::npos) << worst.out;

    // The same in the matrix and the table.
    EXPECT_EQ(Run("matrix codes.txt -t 8 --degenerate worst-case").out,
              "\tpurines\tpyrimidines\npurines\t\t8\npyrimidines\t8\t\n");
    const Outcome tsv = Run("dimer codes.txt -t 8 --degenerate worst-case --format tsv");
    EXPECT_NE(tsv.out.find("\tCCTCCCCT\t"), std::string::npos) << tsv.out;
    const Outcome json = Run("hairpin codes.txt -t 8 --degenerate worst-case --format json");
    EXPECT_NE(json.out.find("\"degenerate\":\"worst-case\""), std::string::npos) << json.out;

    const Outcome unknown = Run("dimer codes.txt --degenerate best-case");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "");
}

TEST_F(Cli, ErrorsExitWithTwoAndWriteNothing) {
    std::ofstream(dir_ / "old.txt") << "kept";
    std::ofstream(dir_ / "names-only.txt") << ">a\r\n>b\r\n";
    struct Case {
        std::string args;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {"dimer missing.txt -o old.txt", "missing.txt"},
        {"dimer names-only.txt -o old.txt", "holds no primer sequence"},
        {"dimer . -o old.txt", "Is a directory"},
        {"dimer " + Fixture("panel.txt") + " --threshold seven -o old.txt",
         "--threshold is not a number: \"seven\""},
        {"dimer " + Fixture("panel.txt") + " --salt 0,085 -o old.txt", "--salt"},
        {"dimer " + Fixture("panel.txt") + " --temp warm -o old.txt", "--temp"},
        {"dimer " + Fixture("panel.txt") + " --max-dg low -o old.txt",
         "--max-dg is not a number: \"low\""},
        {"dimer " + Fixture("panel.txt") + " --min-tm 45C -o old.txt", "--min-tm"},
        {"dimer " + Fixture("panel.txt") + " --threshold nothing --max-dg -9 -o old.txt",
         "--threshold"},
        {"dimer " + Fixture("panel.txt") + " --max-primers 4 -o old.txt", "more than 4 primers"},
        {"trimer " + Fixture("panel.txt"), "1108: \"trimer\" is not a command"},
        {"dimer " + Fixture("panel.txt") + " --salt abc -o old.txt",
         "1101: --salt is not a number"},
        {"dimer " + Fixture("panel.txt") + " --format tsv --header save-data -o old.txt",
         "1107: --header applies to the report"},
        {"dimer", "primer_file"},
        {"dimer " + Fixture("panel.txt") + " --header full", "--header"},
        // What the option held, escaped and cut short: no escape sequence reaches the terminal.
        {"dimer " + Fixture("panel.txt") + " --threshold \"$(printf '\\033[2J%030000d' 7)\"",
         "--threshold is not a number: \"\\x1B[2J000000000000000000000000000000000000\u2026\" "
         "(30004 bytes)"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.exitCode, 2) << c.args;
        EXPECT_NE(o.err.find(c.mentions), std::string::npos) << c.args << "\n" << o.err;
        EXPECT_EQ(o.out, "") << c.args;
        EXPECT_EQ(Slurp(dir_ / "old.txt"), "kept") << c.args;
    }
}

TEST_F(Cli, OutputFailuresAreReported) {
    const Outcome full = Run("dimer " + Fixture("panel.txt") + " -t 5 -o /dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;

    const Outcome missing = Run("dimer " + Fixture("panel.txt") + " -t 5 -o no/such/dir/out.txt");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("out.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(Cli, HelpAndVersion) {
    const Outcome help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command :
         {"dimer", "hairpin", "matrix", "pools", "merge", "duplexes", "folds"})
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const Outcome version = Run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("vantrel-cli ", 0), 0u) << version.out;
}

// Each command's help lists the options it takes and none of those it refuses.
TEST_F(Cli, EachCommandListsAndTakesOnlyItsOwnOptions) {
    const struct {
        std::string command;
        std::vector<std::string> lists;
        std::vector<std::string> refuses;  // each given alone: exit 2, the option named
    } cases[] = {
        {"dimer",
         {"--threshold", "--max-dg", "--format", "--header", "--within-pools", "--shard", "--ct"},
         {"--png x.png", "--pools 2", "--mode any"}},
        {"hairpin",
         {"--threshold", "--min-tm", "--format", "--shard", "--threads"},
         {"--within-pools", "--png x.png", "--seed 3"}},
        {"matrix",
         {"--threshold", "--png", "--within-pools", "--shard", "--degenerate"},
         {"--format tsv", "--header save-data", "--by dg"}},
        {"pools",
         {"--pools", "--tail-left", "--tail-right", "--threshold", "--salt", "--by"},
         {"--max-dg -5", "--min-tm 40", "--three-prime-only", "--format tsv", "--shard 1/2",
          "--ct 2", "--degenerate worst-case", "--within-pools", "--header save-data"}},
        {"merge", {"--header", "-o,--output"}, {"--threshold 5", "--pools 2"}},
        {"duplexes", {"--mode", "--mg", "--dntp", "--within-pools"}, {"--threshold 5"}},
        {"folds", {"--mg", "--dntp", "--temp", "--ct"}, {"--mode end", "--within-pools"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome help = Run(c.command + " --help");
        EXPECT_EQ(help.exitCode, 0);
        for (const std::string& option : c.lists)
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        for (const std::string& option : c.refuses) {
            const std::string flag = option.substr(0, option.find(' '));
            EXPECT_EQ(help.out.find(flag + " "), std::string::npos) << flag;
            const std::string args = c.command == "merge"
                                         ? "merge report a b "
                                         : c.command + " " + Fixture("panel.txt") + " ";
            const Outcome o =
                Run(args + option + (c.command == "pools" ? " --pools 2" : "") + " -o old.txt");
            EXPECT_EQ(o.exitCode, 2) << option;
            EXPECT_NE(o.err.find("vantrel-cli: error: 1108: " + c.command + ": "),
                      std::string::npos)
                << o.err;
            EXPECT_NE(o.err.find(flag), std::string::npos) << o.err;
            EXPECT_EQ(o.out, "");
        }
    }
}

// Options written before the command, as older scripts put them, are the command's own.
TEST_F(Cli, OptionsBeforeTheCommandStillCount) {
    const Outcome after = Run("dimer " + Fixture("panel.txt") + " --threshold 5 --format tsv");
    const Outcome before = Run("--threshold 5 --format tsv dimer " + Fixture("panel.txt"));
    EXPECT_EQ(before.exitCode, 0);
    EXPECT_EQ(before.out, after.out);
    EXPECT_NE(after.out, "");
}

// "-" and /dev/stdin read the primers from standard input in any format, named
// so; "-o -" writes to standard output.
TEST_F(Cli, StandardInputAndOutput) {
    // Run's standard input is /dev/null: these feed a file instead.
    auto piped = [&](const std::string& args, const std::string& input) {
        const std::string command = "cd '" + dir_.string() + "' && '" VANTREL_CLI "' " + args +
                                    " > out.bin 2> err.txt < " + input;
        const int status = std::system(command.c_str());
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = Slurp(dir_ / "out.bin");
        o.err = Slurp(dir_ / "err.txt");
        return o;
    };
    const Outcome file = Run("dimer " + Fixture("panel.txt") + " -t 5 --format json");
    for (const std::string source : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(source);
        const Outcome o =
            piped("dimer " + source + " -t 5 --format json -o -", Fixture("panel.txt"));
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_NE(o.out.find("\"primer_file\":\"standard input\""), std::string::npos);
        // The same hits as the file gives.
        EXPECT_EQ(o.out.substr(0, o.out.find("\"settings\"")),
                  file.out.substr(0, file.out.find("\"settings\"")));
    }
    // A table through the pipe, its format given.
    std::ofstream(dir_ / "scheme.bed") << "ref\t0\t20\tamp_1_LEFT\t1\t+\tACGTACGTTTGACCAGGTCA\n"
                                          "ref\t90\t110\tamp_1_RIGHT\t1\t-\tTGACCTGGTCAAACGTACGT\n";
    const Outcome bed = piped("dimer - --input-format bed -t 5 --format tsv", "scheme.bed");
    EXPECT_EQ(bed.exitCode, 0) << bed.err;
    EXPECT_NE(bed.out.find("amp_1_LEFT"), std::string::npos);
    const Outcome empty = piped("dimer -", "/dev/null");
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("1003: "), std::string::npos) << empty.err;
    EXPECT_NE(empty.err.find("standard input"), std::string::npos) << empty.err;
}

// Adapter dimers share the tube too: pools screens its pairs with the tails on.
// The primers hold only A and C, which pair with nothing among them; the
// tails pair with each other.
TEST_F(Cli, PoolsScreensThePairsWithTheirTails) {
    std::ofstream(dir_ / "scheme.bed") << "ref\t0\t20\ta_1_LEFT\t1\t+\tCCACCACCACCACCACCACC\n"
                                          "ref\t90\t110\ta_1_RIGHT\t1\t-\tACCACCACCACCACCACCAC\n"
                                          "ref\t200\t220\tb_2_LEFT\t2\t+\tCACCACCACCACCACCACCA\n"
                                          "ref\t290\t310\tb_2_RIGHT\t2\t-\tCCCACCCACCCACCCACCCA\n";
    const std::string run = "pools scheme.bed --pools 2 --threads 1 --iterations 100 -o out.bed";
    const Outcome plain = Run(run);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.err.find("; 0 primer pairs of different amplicons interact"), std::string::npos)
        << plain.err;
    const Outcome tailed = Run(run + " --tail-left AAAAAAAAAAAA --tail-right TTTTTTTTTTTT");
    EXPECT_EQ(tailed.exitCode, 0) << tailed.err;
    EXPECT_NE(tailed.err.find("; 2 primer pairs of different amplicons interact"),
              std::string::npos)
        << tailed.err;
}

// The note of a replaced concentration comes whether or not a hit needed it.
TEST_F(Cli, ReplacedConcentrationIsToldWithOrWithoutHits) {
    for (const std::string threshold : {"5", "40"}) {
        SCOPED_TRACE(threshold);
        const Outcome o = Run("dimer " + Fixture("panel.txt") + " -t " + threshold + " --salt 0");
        EXPECT_EQ(o.exitCode, 0);
        const std::string note = "Note: Salt concentration will be set to 0.085 M";
        const auto first = o.err.find(note);
        EXPECT_NE(first, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(note, first + 1), std::string::npos) << "told twice:\n" << o.err;
    }
}

TEST_F(Cli, OutputThroughADanglingLinkCreatesItsTarget) {
    fs::create_symlink("made.txt", dir_ / "link.txt");
    const Outcome o = Run("dimer " + Fixture("panel.txt") + " --threshold 5 -o link.txt");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(Slurp(dir_ / "made.txt"), Slurp(fixtures_ / "dimer-t5.out"));
}

TEST_F(Cli, HeaderSpoolIsInTmpdir) {
    const std::string args = "dimer " + Fixture("panel.txt") + " --threshold 5 --header save-as";
    const Outcome missing = Run(args, "TMPDIR=/nonexistent/spool");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("/nonexistent/spool"), std::string::npos) << missing.err;

    fs::create_directory(dir_ / "spool");
    const Outcome o = Run(args, "TMPDIR=spool");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("Number of Hits = "), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
}

// A panel whose screen takes a while: long random primers, the reference engine.
std::string SlowPanel() {
    std::string text;
    unsigned state = 7;
    for (int i = 0; i < 1500; ++i) {
        text += ">p" + std::to_string(i) + "\r\n";
        for (int b = 0; b < 60; ++b) {
            state = state * 1103515245u + 12345u;
            text += "ACGT"[(state >> 16) % 4];
        }
        text += "\r\n";
    }
    return text;
}

TEST_F(Cli, TerminatedWhileWritingLeavesTheOldOutput) {
    std::ofstream(dir_ / "slow.txt") << SlowPanel();
    // Ended from outside, by the CPU time limit, by a timer, by the user.
    for (const int signal : {SIGTERM, SIGALRM, SIGXCPU, SIGVTALRM, SIGUSR1, SIGQUIT}) {
        SCOPED_TRACE(::strsignal(signal));
        std::ofstream(dir_ / "out.txt") << "old";
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            ::signal(signal, SIG_DFL);
            sigset_t set;
            ::sigemptyset(&set);
            ::sigaddset(&set, signal);
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(VANTREL_CLI, VANTREL_CLI, "dimer", "slow.txt", "--engine", "reference",
                    "--threshold", "0", "-o", "out.txt", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Once the temporary file is there, the command is writing.
        bool writing = false;
        for (int i = 0; i < 2000 && !writing; ++i) {
            for (const auto& entry : fs::directory_iterator(dir_))
                if (entry.path().filename().string().rfind(".vantrel-save-", 0) == 0)
                    writing = true;
            if (!writing) ::usleep(5000);
        }
        ASSERT_TRUE(writing);
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the screen ended before the signal";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Slurp(dir_ / "out.txt"), "old");
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().rfind(".vantrel-save-", 0),
                      std::string::npos);
    }
}

TEST_F(Cli, OneLongPrimerAtAnyScoreWritesItsWholeReportInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // One long primer at a minimum score every placement reaches: its one
    // pass holds hundreds of megabytes of hits, more than the limit of the
    // address space, yet they reach the report a piece at a time.
    struct Case {
        const char* args;
        std::size_t bases;
        const char* counts;
    };
    const Case cases[] = {
        {"dimer long.txt --threads 1", 6000, "1 pairs compared, 12000 hits"},
        {"dimer long.txt --threads 2 --engine reference", 6000, "1 pairs compared, 12000 hits"},
        {"hairpin long.txt", 16000, "1 primers compared, 31984 hits"},
    };
    std::string firstReport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string longest;
        for (std::size_t i = 0; i < c.bases; ++i) longest += "ACGT"[(i * 7 + i / 5) % 4];
        std::ofstream(dir_ / "long.txt") << ">long\r\n" << longest << "\r\n";
        std::ofstream(dir_ / "report.txt") << "old";
        const std::string command = "cd '" + dir_.string() +
                                    "' && ulimit -v 800000 && '" VANTREL_CLI "' " + c.args +
                                    " --threshold -1000000 -o report.txt > out.bin 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir_ / "err.txt");
        EXPECT_NE(Slurp(dir_ / "err.txt").find(c.counts), std::string::npos)
            << Slurp(dir_ / "err.txt");
        const auto size = std::filesystem::file_size(dir_ / "report.txt");
        EXPECT_GT(size, std::uintmax_t{300} << 20);
        if (c.bases == 6000) {
            // Both engines, one thread and two: the same report.
            const std::string report = Slurp(dir_ / "report.txt");
            if (firstReport.empty()) firstReport = report;
            EXPECT_TRUE(report == firstReport) << "the report differs";
        }
        std::filesystem::remove(dir_ / "report.txt");
    }
}

TEST_F(Cli, OutOfMemoryEndsTheRunWithItsOwnCode) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // Memory that runs out on a worker thread, wherever it runs out there,
    // ends the run with its own code, not an abort or a hang, and the old
    // output stays, with no temporary file beside it. The fast engine's work
    // on a pair of the longest primers takes more than the limit on the
    // thread that scans it; 64 threads on 1500 rows take more than it for
    // their stacks and their rows, and some of them cannot start.
    std::string longest;
    for (std::size_t i = 0; i < 32767; ++i) longest += "ACGT"[(i * 7 + i / 5) % 4];
    std::ofstream(dir_ / "longest.txt") << ">long\r\n" << longest << "\r\n>short\r\nACGTACGT\r\n";
    std::string panel;
    unsigned state = 777;
    for (int p = 0; p < 1500; ++p) {
        panel += ">p" + std::to_string(p) + "\n";
        for (int k = 0; k < 500; ++k) {
            state = state * 1103515245u + 12345u;
            panel += "ACGT"[(state >> 16) % 4];
        }
        panel += "\n";
    }
    std::ofstream(dir_ / "panel.txt") << panel;
    // The duplex free energies' matrix of 16,000 short primers holds 512 MB.
    std::string many;
    for (int p = 0; p < 16000; ++p) {
        many += ">m" + std::to_string(p) + "\n";
        for (int k = 0; k < 20; ++k) {
            state = state * 1103515245u + 12345u;
            many += "ACGT"[(state >> 16) % 4];
        }
        many += "\n";
    }
    std::ofstream(dir_ / "many.txt") << many;
    struct Case {
        const char* args;
        const char* limit;
    };
    const Case cases[] = {
        {"dimer longest.txt --threads 2 --oversubscribe --threshold -1000000", "800000"},
        {"dimer panel.txt --threads 64 --oversubscribe --threshold 3", "400000"},
        {"matrix panel.txt --threads 64 --oversubscribe --threshold 3", "400000"},
        {"matrix many.txt --value duplex-dg --threads 2", "400000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(dir_ / "old.txt") << "kept";
        const std::string command = "cd '" + dir_.string() + "' && ulimit -v " + c.limit +
                                    " && '" VANTREL_CLI "' " + c.args +
                                    " -o old.txt > out.bin 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const std::string err = Slurp(dir_ / "err.txt");
        EXPECT_EQ(WEXITSTATUS(status), 3) << err;
        EXPECT_NE(err.find("vantrel-cli: error: 1103: Out of memory"), std::string::npos) << err;
        EXPECT_EQ(Slurp(dir_ / "old.txt"), "kept");
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_NE(entry.path().filename().string().rfind(".vantrel-", 0), 0u) << entry.path();
    }
}

TEST_F(Cli, ThreadsStopAtTheCoresUnlessAskedForMore) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // 400 primers of 24 pseudo-random bases: rows enough for every thread.
    std::string panel;
    unsigned state = 12345;
    for (int p = 0; p < 400; ++p) {
        panel += ">p" + std::to_string(p) + "\n";
        for (int k = 0; k < 24; ++k) {
            state = state * 1103515245u + 12345u;
            panel += "ACGT"[(state >> 16) % 4];
        }
        panel += "\n";
    }
    std::ofstream(dir_ / "panel.txt") << panel;
    const Outcome one = Run("dimer panel.txt --threads 1 --threshold 6");
    ASSERT_EQ(one.exitCode, 0) << one.err;

    // 1500 threads would reserve 12 GB of stacks, far past the limit; one per
    // core fits, gives the same report, and the note says what happened.
    const std::string command = "cd '" + dir_.string() +
                                "' && ulimit -v 800000 && '" VANTREL_CLI
                                "' dimer panel.txt --threads 1500 --threshold 6 > out.bin 2> "
                                "err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = Slurp(dir_ / "err.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(Slurp(dir_ / "out.bin"), one.out);
    EXPECT_NE(err.find("vantrel-cli: note: --threads 1500 runs "), std::string::npos) << err;
    EXPECT_NE(err.find("--oversubscribe runs 1500"), std::string::npos) << err;

    // Asked for, they all run (one per row here), without a note.
    const Outcome many = Run("dimer panel.txt --threads 1500 --oversubscribe --threshold 6");
    EXPECT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
}

}  // namespace
}  // namespace vantrel
