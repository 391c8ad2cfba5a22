// vantrel-cli duplexes and folds end to end: the rows, the cut-off at the
// printed values, the pools, the JSON and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/cli_run.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::CliRunTest;
using test::Outcome;
using test::Slurp;
using test::Split;

// The ARTIC and West Nile pairs of the ntthal fixture, a pair with no
// complement at all and a hairpin.
constexpr const char* kPanel =
    ">nCoV-2019_18_LEFT\nTGGAAATACCCACAAGTTAATGGTTTAAC\n"
    ">nCoV-2019_76_RIGHT\nACACCTGTGCCTGTTAAACCAT\n"
    ">WNV_18_RIGHT\nGGCCTCTTTGATGATCTGTGGC\n"
    ">WNV_28_LEFT\nGTACCGCAAAGAGGCCATCATC\n"
    ">polyA\nAAAAAAAAAA\n"
    ">polyC\nCCCCCCCCCC\n"
    ">stem\nGGGGCCCCAAAAGGGGCCCC\n";
// Seven primers; a full pair listing has 7 × 8 / 2 = 28 rows, each primer paired with itself and
// with every later one.
constexpr int kPanelPrimers = 7;

// The fixture's conditions as options.
constexpr const char* kAt37 = " --salt 0.05 --ct 0.25 --temp 37";
// The 60 °C conditions add magnesium and dNTP to the 37 °C ones; the JSON test reads mg, dntp and
// temp back from them.
constexpr const char* kAt60 = " --salt 0.05 --ct 0.25 --temp 60 --mg 1.5 --dntp 0.2";

// The row counts below rely on Split giving no empty row after the output's final newline.
std::vector<std::vector<std::string>> Rows(const std::string& tsv) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Split(tsv, '\n')) {
        auto fields = Split(line, '\t');
        // A line ending in empty fields: getline drops the last one.
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// ntthal's dg for a pair (or a hairpin, second empty) at a fixture condition.
// Within the complete estimate's agreement (0.2 kcal/mol, 0.5 C).
std::pair<double, double> Ntthal(const std::string& mode, const std::string& temp,
                                 const std::string& first, const std::string& second) {
    // Reads the fixture table afresh on each call, skipping empty lines and those starting with #;
    // the first row whose mode, temperature and two sequences match gives dg and tm from columns 6
    // and 7.
    std::ifstream in(fs::path(std::getenv("VANTREL_FIXTURES")) / "thermo" / "ntthal_values.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = Split(line, '\t');
        if (f.size() >= 7 && f[0] == mode && f[1] == temp && f[4] == first && f[5] == second)
            return {std::stod(f[6]), std::stod(f[7])};
    }
    // With no match the test fails but goes on, with both values zero.
    ADD_FAILURE() << "no fixture value for " << first << " " << second;
    return {};
}

class ThermoCommands : public CliRunTest {
  protected:
    void SetUp() override {
        CliRunTest::SetUp();
        Write("panel.txt", kPanel);
    }
    // Binary mode writes "\n" unchanged, so the command reads exactly the given bytes.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The rows of a run that must succeed, the header checked and dropped.
    std::vector<std::vector<std::string>> Succeed(const std::string& args,
                                                  const std::string& header) {
        // Checks the exit status, then compares the first line, newline included, with header
        // before dropping it.
        const Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        auto rows = Rows(o.out);
        EXPECT_FALSE(rows.empty());
        // An empty output already failed above; returning here keeps the header check from running
        // on nothing.
        if (rows.empty()) return rows;
        EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), header);
        rows.erase(rows.begin());
        return rows;
    }
};

constexpr const char* kPairHeader = "first_name\tsecond_name\tdg\ttm\tstructure\n";
constexpr const char* kFoldHeader = "name\tdg\ttm\tstructure\n";

TEST_F(ThermoCommands, EveryPairInTheDimerScreensOrderWithNtthalsDg) {
    for (const auto& [conditions, temp] : {std::pair{kAt37, "37"}, std::pair{kAt60, "60"}}) {
        for (const std::string mode : {"any", "end"}) {
            SCOPED_TRACE(std::string(temp) + " " + mode);
            const auto rows =
                Succeed("duplexes panel.txt --mode " + mode + conditions, kPairHeader);
            // 28 rows, in the order the nested loop below spells out: for each primer i, the pairs
            // (i, j) with j from i to the last.
            ASSERT_EQ(rows.size(), std::size_t{kPanelPrimers * (kPanelPrimers + 1) / 2});
            const std::vector<std::string> names = {"nCoV-2019_18_LEFT",
                                                    "nCoV-2019_76_RIGHT",
                                                    "WNV_18_RIGHT",
                                                    "WNV_28_LEFT",
                                                    "polyA",
                                                    "polyC",
                                                    "stem"};
            std::size_t k = 0;
            for (std::size_t i = 0; i < names.size(); ++i)
                for (std::size_t j = i; j < names.size(); ++j, ++k) {
                    ASSERT_EQ(rows[k].size(), 5u);
                    EXPECT_EQ(rows[k][0], names[i]);
                    EXPECT_EQ(rows[k][1], names[j]);
                }
            // Row 2: 18_LEFT x 76_RIGHT; row 15: WNV 18_RIGHT x 28_LEFT.
            for (const auto& [row, first, second] :
                 {std::tuple{std::size_t{1}, "TGGAAATACCCACAAGTTAATGGTTTAAC",
                             "ACACCTGTGCCTGTTAAACCAT"},
                  std::tuple{std::size_t{14}, "GGCCTCTTTGATGATCTGTGGC",
                             "GTACCGCAAAGAGGCCATCATC"}}) {
                // The fixture gives ntthal's values for these two real primer pairs at the same
                // mode and temperature; the tool must agree within 0.2 in dg and 0.5 in tm.
                const auto [dg, tm] = Ntthal(mode, temp, first, second);
                EXPECT_NEAR(std::stod(rows[row][2]), dg, 0.2);
                EXPECT_NEAR(std::stod(rows[row][3]), tm, 0.5);
            }
            // Two decimals, one decimal, the drawing's three lines on one.
            EXPECT_EQ(rows[14][2].size() - rows[14][2].find('.'), 3u);
            EXPECT_EQ(rows[14][3].size() - rows[14][3].find('.'), 2u);
            // The duplex drawing's three lines are joined by ';' in one field.
            EXPECT_EQ(Split(rows[14][4], ';').size(), 3u);
        }
    }
}

TEST_F(ThermoCommands, NoStructureLeavesTheFieldsEmptyAndTheCutOffDropsTheRow) {
    const auto rows = Succeed("duplexes panel.txt" + std::string(kAt37), kPairHeader);
    // A and C pair with neither themselves nor each other, so polyA with polyC has no structure at
    // all.
    const auto polyApolyC = std::find_if(
        rows.begin(), rows.end(), [](const auto& r) { return r[0] == "polyA" && r[1] == "polyC"; });
    ASSERT_NE(polyApolyC, rows.end());
    EXPECT_EQ(*polyApolyC, (std::vector<std::string>{"polyA", "polyC", "", "", ""}));

    // A cut-off of 100 passes every printed value, so the rows it drops are exactly those with no
    // structure, and kept must be shorter.
    const auto kept = Succeed("duplexes panel.txt --max-dg 100" + std::string(kAt37), kPairHeader);
    for (const auto& r : kept) EXPECT_FALSE(r[2].empty()) << r[0] << " " << r[1];
    EXPECT_LT(kept.size(), rows.size());

    // One row per primer in panel order: index 4 is polyA, which has no fold, and index 6 is stem.
    const auto folds = Succeed("folds panel.txt" + std::string(kAt37), kFoldHeader);
    ASSERT_EQ(folds.size(), std::size_t{kPanelPrimers});
    EXPECT_EQ(folds[4], (std::vector<std::string>{"polyA", "", "", ""}));
    EXPECT_EQ(folds[6][0], "stem");
    const auto [dg, tm] = Ntthal("hairpin", "37", "GGGGCCCCAAAAGGGGCCCC", "");
    EXPECT_NEAR(std::stod(folds[6][1]), dg, 0.2);
    EXPECT_NEAR(std::stod(folds[6][2]), tm, 0.5);
    // A fold's structure holds two lines, the sequence and its bracket notation, where a duplex
    // has three.
    EXPECT_EQ(Split(folds[6][3], ';'),
              (std::vector<std::string>{"GGGGCCCCAAAAGGGGCCCC", "(((.(((.....))).)))."}));
}

// The cut-off compares the dg as printed: a cut-off equal to a printed value
// keeps that row, one hundredth less drops it.
TEST_F(ThermoCommands, MaxDgIsExactAtThePrintedValues) {
    for (const std::string command : {"duplexes", "folds"}) {
        SCOPED_TRACE(command);
        const std::string header = command == "folds" ? kFoldHeader : kPairHeader;
        const std::size_t dgColumn = command == "folds" ? 1 : 2;
        const auto all = Succeed(command + " panel.txt" + kAt37, header);
        // The distinct non-empty dg texts; at least two are needed so the cut-off is tried at more
        // than one place.
        std::set<std::string> printed;
        for (const auto& r : all)
            if (!r[dgColumn].empty()) printed.insert(r[dgColumn]);
        ASSERT_GE(printed.size(), 2u);
        for (const std::string& value : printed) {
            // Each value is tried as printed and one hundredth below, both formatted with two
            // decimals: for a printed "-5.43" the cuts are "-5.43", which keeps that row, and
            // "-5.44", which drops it.
            for (const double cut : {std::stod(value), std::stod(value) - 0.01}) {
                char cutText[32];
                std::snprintf(cutText, sizeof cutText, "%.2f", cut);
                SCOPED_TRACE(cutText);
                const auto kept =
                    Succeed(command + " panel.txt --max-dg " + cutText + kAt37, header);
                std::vector<std::vector<std::string>> expected;
                for (const auto& r : all)
                    if (!r[dgColumn].empty() && std::stod(r[dgColumn]) <= std::stod(cutText))
                        expected.push_back(r);
                EXPECT_EQ(kept, expected);
            }
        }
    }
}

TEST_F(ThermoCommands, WithinPoolsKeepsSamePoolPairsWithTheirPools) {
    // The pool is in the fifth column: pool 1 holds A_1_LEFT, A_1_RIGHT and A_3_LEFT, pool 2 the
    // two A_2 primers.
    Write("scheme.bed",
          "ref\t10\t39\tA_1_LEFT\t1\t+\tTGGAAATACCCACAAGTTAATGGTTTAAC\n"
          "ref\t200\t222\tA_1_RIGHT\t1\t-\tACACCTGTGCCTGTTAAACCAT\n"
          "ref\t150\t172\tA_2_LEFT\t2\t+\tGGCCTCTTTGATGATCTGTGGC\n"
          "ref\t350\t372\tA_2_RIGHT\t2\t-\tGTACCGCAAAGAGGCCATCATC\n"
          "ref\t300\t320\tA_3_LEFT\t1\t+\tGGGGCCCCAAAAGGGGCCCC\n");
    const auto rows = Succeed("duplexes scheme.bed --within-pools",
                              "first_name\tsecond_name\tdg\ttm\tstructure\tfirst_pool\t"
                              "second_pool\n");
    std::vector<std::vector<std::string>> pairs;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 7u);
        pairs.push_back({r[0], r[1], r[5], r[6]});
    }
    // Pool 1's three primers give 3 × 4 / 2 = 6 pairs and pool 2's two give 3, 9 in all, in the
    // full listing's file order with the cross-pool pairs left out.
    EXPECT_EQ(pairs, (std::vector<std::vector<std::string>>{
                         {"A_1_LEFT", "A_1_LEFT", "1", "1"},
                         {"A_1_LEFT", "A_1_RIGHT", "1", "1"},
                         {"A_1_LEFT", "A_3_LEFT", "1", "1"},
                         {"A_1_RIGHT", "A_1_RIGHT", "1", "1"},
                         {"A_1_RIGHT", "A_3_LEFT", "1", "1"},
                         {"A_2_LEFT", "A_2_LEFT", "2", "2"},
                         {"A_2_LEFT", "A_2_RIGHT", "2", "2"},
                         {"A_2_RIGHT", "A_2_RIGHT", "2", "2"},
                         {"A_3_LEFT", "A_3_LEFT", "1", "1"},
                     }));
    // Without it, every pair and no pool columns.
    EXPECT_EQ(Succeed("duplexes scheme.bed", kPairHeader).size(), 15u);
}

TEST_F(ThermoCommands, JsonCarriesTheTsvRowsWithNullsWhereNoStructure) {
    for (const std::string command : {"duplexes", "folds"}) {
        SCOPED_TRACE(command);
        const std::string header = command == "folds" ? kFoldHeader : kPairHeader;
        const std::size_t dgColumn = command == "folds" ? 1 : 2;
        // The TSV at 60 °C is the reference for the JSON run at the same conditions.
        const auto tsv = Succeed(command + " panel.txt" + kAt60, header);
        const Outcome o = Run(command + " panel.txt --format json" + kAt60);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        const auto doc = nlohmann::json::parse(o.out);
        // The rows sit under a key named after the command, "duplexes" or "folds".
        const auto& rows = doc.at(command);
        ASSERT_EQ(rows.size(), tsv.size());
        for (std::size_t k = 0; k < tsv.size(); ++k) {
            const auto& j = rows[k];
            if (command == "folds") {
                EXPECT_EQ(j.at("name"), tsv[k][0]);
            } else {
                EXPECT_EQ(j.at("first_name"), tsv[k][0]);
                EXPECT_EQ(j.at("second_name"), tsv[k][1]);
            }
            // Where the TSV has empty fields, the JSON must have null for all three values.
            if (tsv[k][dgColumn].empty()) {
                EXPECT_TRUE(j.at("dg").is_null());
                EXPECT_TRUE(j.at("tm").is_null());
                EXPECT_TRUE(j.at("structure").is_null());
                continue;
            }
            // Exact equality: the JSON numbers must be the same rounded values the TSV prints, not
            // more precise ones.
            EXPECT_EQ(j.at("dg").get<double>(), std::stod(tsv[k][dgColumn]));
            EXPECT_EQ(j.at("tm").get<double>(), std::stod(tsv[k][dgColumn + 1]));
            // The TSV's ';'-joined drawing becomes a JSON array of its lines.
            EXPECT_EQ(j.at("structure").get<std::vector<std::string>>(),
                      Split(tsv[k][dgColumn + 2], ';'));
        }
        const auto& settings = doc.at("settings");
        EXPECT_EQ(settings.at("mg"), 1.5);
        EXPECT_EQ(settings.at("dntp"), 0.2);
        EXPECT_EQ(settings.at("temp"), 60.0);
        EXPECT_EQ(doc.at("counts").at("rows"), tsv.size());
    }
}

TEST_F(ThermoCommands, RefusesBadConditionsWithTheirCode) {
    const struct {
        std::string options;
        std::string message;
    } cases[] = {
        {"--mg -1", "1502: --mg must be a number of at least zero"},
        {"--mg 1.5mM", "1101: --mg is not a number: \"1.5mM\""},
        {"--dntp -0.2", "1502: --dntp must be a number of at least zero"},
        {"--salt 0", "1502: --salt must be a number greater than zero"},
        {"--ct x", "1101: --ct is not a number"},
        {"--temp -300", "1502: --temp must be a number above absolute zero"},
        {"--max-dg low", "1101: --max-dg is not a number"},
        {"--tail-right AC-GT", "1031: --tail-right is not a sequence of bases: \"AC-GT\""},
    };
    // Each case runs under both commands.
    for (const std::string command : {"duplexes", "folds"})
        for (const auto& c : cases) {
            SCOPED_TRACE(command + " " + c.options);
            const Outcome o = Run(command + " panel.txt " + c.options);
            EXPECT_EQ(o.exitCode, 2);
            EXPECT_EQ(o.out, "");
            // rfind from position 0 matches only at the start, so the message must begin with the
            // prefix, then the code and text.
            EXPECT_EQ(o.err.rfind("vantrel-cli: error: " + c.message, 0), 0u) << o.err;
        }
}

// The matrix of --value duplex-dg holds in each cell the dg column of the
// pair's duplexes row (mode any), whichever order the pair is read in, at the
// same conditions, cut-off, tails and pools.
TEST_F(ThermoCommands, DuplexDgMatrixHoldsEachPairsDuplexesValue) {
    // The same scheme as above, except that A_3_LEFT is the polyA sequence instead of the hairpin.
    Write("scheme.bed",
          "ref\t10\t39\tA_1_LEFT\t1\t+\tTGGAAATACCCACAAGTTAATGGTTTAAC\n"
          "ref\t200\t222\tA_1_RIGHT\t1\t-\tACACCTGTGCCTGTTAAACCAT\n"
          "ref\t150\t172\tA_2_LEFT\t2\t+\tGGCCTCTTTGATGATCTGTGGC\n"
          "ref\t350\t372\tA_2_RIGHT\t2\t-\tGTACCGCAAAGAGGCCATCATC\n"
          "ref\t300\t320\tA_3_LEFT\t1\t+\tAAAAAAAAAA\n");
    // The runs vary conditions, cut-off, threads, tails and pools; each matrix is checked against
    // duplexes run with the same options.
    const std::string runs[] = {
        "panel.txt",
        std::string("panel.txt") + kAt60,
        "panel.txt --max-dg -6.5 --threads 2",
        "panel.txt --tail-left GGCCA --tail-right TTGGCC --mg 2",
        "scheme.bed --within-pools",
        "scheme.bed --within-pools --max-dg -3" + std::string(kAt37),
    };
    for (const std::string& run : runs) {
        SCOPED_TRACE(run);
        const bool pools = run.find("--within-pools") != std::string::npos;
        const std::string header =
            pools ? "first_name\tsecond_name\tdg\ttm\tstructure\tfirst_pool\tsecond_pool\n"
                  : kPairHeader;
        const auto pairs = Succeed("duplexes " + run, header);
        // The pairs compared: every pair, or those of one pool.
        const auto compared = Succeed("duplexes " + run.substr(0, run.find(" --max-dg")), header);
        const Outcome o = Run("matrix " + run + " --value duplex-dg");
        ASSERT_EQ(o.exitCode, 0) << o.err;
        const auto rows = Rows(o.out);
        ASSERT_GT(rows.size(), 1u);
        // The header row: a corner cell, then the primer names, which also label the rows below in
        // the same order.
        const std::vector<std::string>& names = rows[0];
        const std::size_t n = names.size() - 1;
        ASSERT_EQ(rows.size(), n + 1);
        // Column index of a name among the header's names, the corner cell left out.
        const auto at = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(names.begin() + 1, names.end(), name) -
                                            names.begin() - 1);
        };
        // Cells start as "NA" for pairs never compared (those across pools), become "" for
        // compared pairs, then take the duplexes dg text for pairs that passed the cut-off,
        // written in both orders so the matrix is symmetric.
        std::vector<std::vector<std::string>> expected(n, std::vector<std::string>(n, "NA"));
        for (const auto& r : compared)
            expected[at(r[0])][at(r[1])] = expected[at(r[1])][at(r[0])] = "";
        for (const auto& r : pairs)
            expected[at(r[0])][at(r[1])] = expected[at(r[1])][at(r[0])] = r[2];
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(rows[i + 1].size(), n + 1);
            EXPECT_EQ(rows[i + 1][0], names[i + 1]);
            for (std::size_t j = 0; j < n; ++j)
                EXPECT_EQ(rows[i + 1][j + 1], expected[i][j])
                    << names[i + 1] << " x " << names[j + 1];
        }
        // Rows with a dg; with a cut-off that is every row, without one the rows with no structure
        // are left out.
        std::size_t valued = 0;
        for (const auto& r : pairs) valued += !r[2].empty();
        // After a note on the threads, where the machine has fewer cores.
        EXPECT_TRUE(o.err.ends_with(std::to_string(compared.size()) + " pairs compared, " +
                                    std::to_string(valued) + " with a value\n"))
            << o.err;
    }
    // Its picture goes beside it, as the score matrix's does.
    const Outcome drawn = Run("matrix panel.txt --value duplex-dg --png map.png -o map.tsv");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    // Bytes 1 to 3 of every PNG file's signature spell "PNG".
    EXPECT_EQ(Slurp(dir_ / "map.png").substr(1, 3), "PNG");
    // The score, as given or by default, is the matrix as it was.
    EXPECT_EQ(Run("matrix panel.txt --value score").out, Run("matrix panel.txt").out);
}

// What only the screen's scores read, and conditions the complete estimate
// cannot use, are refused before the file is read; the old output stays.
TEST_F(ThermoCommands, DuplexDgMatrixRefusesWhatDoesNotApply) {
    const struct {
        std::string options;
        std::string message;
    } cases[] = {
        {"--threshold 5",
         "1107: --threshold applies to the screen's scores, not to the duplex-dg matrix"},
        {"--min-tm 20", "1107: --min-tm applies to the screen's scores"},
        {"--degenerate worst-case", "1107: --degenerate applies to the screen's scores"},
        {"--three-prime-only", "1107: --three-prime-only applies to the screen's scores"},
        {"--three-prime-within 3", "1107: --three-prime-within applies to the screen's scores"},
        {"--hide-tail-only", "1107: --hide-tail-only applies to the screen's scores"},
        {"--engine reference", "1107: --engine applies to the screen's scores"},
        {"--shard 1/2", "1107: --shard applies to the screen's scores"},
        {"--salt 0", "1502: --salt must be a number greater than zero (mol/L)"},
        {"--mg -1", "1502: --mg must be a number of at least zero (mmol/L)"},
        {"--max-dg low", "1101: --max-dg is not a number: \"low\""},
        {"--tail-left AC-GT", "1031: --tail-left is not a sequence of bases: \"AC-GT\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // out.tsv holds "old" before each case, so each refusal is seen to leave it.
        Write("out.tsv", "old");
        const Outcome o = Run("matrix panel.txt " + c.options + " --value duplex-dg -o out.tsv");
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.err.rfind("vantrel-cli: error: " + c.message, 0), 0u) << o.err;
        EXPECT_EQ(Slurp(dir_ / "out.tsv"), "old");
    }
    // dg is no value the matrix accepts, and dimer takes no --value at all; both refusals name the
    // option.
    const Outcome other = Run("matrix panel.txt --value dg");
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("--value"), std::string::npos) << other.err;
    const Outcome dimer = Run("dimer panel.txt --value duplex-dg");
    EXPECT_EQ(dimer.exitCode, 2);
    EXPECT_NE(dimer.err.find("--value"), std::string::npos) << dimer.err;
}

// A run that fails, before the rows or part-way through them (two strands
// past the programme's length limit), leaves the file -o names as it was.
TEST_F(ThermoCommands, OutputFileStaysIntactOnError) {
    // The short primer comes first, so short × short is made before the first pair with a long
    // strand fails.
    const std::string longA(70, 'A');
    const std::string longT(70, 'T');
    Write("long.txt", ">short\nACGTACGTAC\n>longA\n" + longA + "\n>longT\n" + longT + "\n");
    Write("out.tsv", "the old rows\n");
    // One failure at option checking, one partway through the rows, one from a condition folds
    // rejects (--ct 0).
    for (const std::string args :
         {"duplexes panel.txt --mg -1 -o out.tsv", "duplexes long.txt -o out.tsv",
          "folds panel.txt --ct 0 -o out.tsv"}) {
        SCOPED_TRACE(args);
        const Outcome o = Run(args);
        EXPECT_NE(o.exitCode, 0);
        EXPECT_NE(o.err.find("vantrel-cli: error: "), std::string::npos);
        EXPECT_EQ(Slurp(dir_ / "out.tsv"), "the old rows\n");
    }
    // Besides the inputs, out.tsv, out.bin and err.txt, nothing may remain: no temporary output
    // from the failures.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"err.txt", "long.txt", "out.bin", "out.tsv", "panel.txt"}));

    // With -o, standard output stays empty and the file starts with the header.
    const Outcome ok = Run("duplexes panel.txt -o out.tsv");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(Slurp(dir_ / "out.tsv").rfind(kPairHeader, 0), 0u);
}

// More pairs than the run lists at once: every pair once, in the dimer
// screen's order, the same whatever the threads.
TEST_F(ThermoCommands, ThreadsKeepTheRowOrder) {
    std::string text;
    const char bases[] = "ACGT";
    // A fixed linear congruential generator seeded with 12345 gives the same 380 primers of 20
    // bases every time; bits 16 and 17 of each state pick the base.
    unsigned state = 12345;
    constexpr int kPrimers = 380;
    for (int p = 0; p < kPrimers; ++p) {
        text += ">p" + std::to_string(p) + "\n";
        for (int k = 0; k < 20; ++k) {
            state = state * 1103515245u + 12345u;
            text += bases[(state >> 16) & 3];
        }
        text += "\n";
    }
    Write("random.txt", text);
    const Outcome one = Run("duplexes random.txt --threads 1");
    const Outcome two = Run("duplexes random.txt --threads 2");
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto rows = Rows(one.out);
    // 380 × 381 / 2 = 72390 pairs plus the header line.
    ASSERT_EQ(rows.size(), 1u + kPrimers * (kPrimers + 1) / 2);
    std::size_t k = 1;
    for (int i = 0; i < kPrimers; ++i)
        for (int j = i; j < kPrimers; ++j, ++k)
            ASSERT_EQ(rows[k][0] + " " + rows[k][1],
                      "p" + std::to_string(i) + " p" + std::to_string(j));
    // Two threads must give byte for byte the rows of one.
    EXPECT_EQ(one.out, two.out);
}

// Ended from outside while it computes, a run leaves the old file of -o and
// no temporary file.
TEST_F(ThermoCommands, TerminatedRunLeavesTheOldOutput) {
    std::string text;
    // 1500 primers make 1500 × 1501 / 2 = 1125750 pairs, enough work for the run to be still
    // computing when the signal comes.
    for (int p = 0; p < 1500; ++p)
        text += ">p" + std::to_string(p) + "\nACGTTGCAACGTAGCTAGCTAGGCTA\n";
    Write("large.txt", text);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Write("out.tsv", "old");
        // Flushing stdio before fork keeps pending output from being written twice, once by the
        // child.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        // The child runs the command in dir_ with the signal's default action restored, so an
        // inherited ignore cannot keep it alive, and with its output discarded; _exit(127) keeps
        // any failure from returning into the test.
        if (pid == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(127);
            ::signal(signal, SIG_DFL);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(VANTREL_CLI, VANTREL_CLI, "duplexes", "large.txt", "-o", "out.tsv",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Polls every 5 ms, up to 2000 times (about 10 s), for a ".vantrel-save-" file, which
        // shows the run has begun writing its output; only then is it signalled.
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
        // A normal exit would mean the signal came too late to show anything.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal";
        EXPECT_EQ(Slurp(dir_ / "out.tsv"), "old");
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().rfind(".vantrel-save-", 0),
                      std::string::npos);
    }
}

}  // namespace
}  // namespace vantrel
