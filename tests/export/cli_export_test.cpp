// vantrel-cli's exports, matrix and table input end to end: the built binary
// in a temporary folder, its output against what the core computes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/heat_map_image.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/export/hit_export.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/primers/read_primers.hpp"
#include "tests/support/export_fixtures.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;
using testing::ReadBytes;
using testing::Screen;

// exitCode stays -1 when the process did not exit normally, e.g. when a signal killed it.
struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

class CliExport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so parallel test processes and
        // separate tests do not share files. Anything an earlier run left there is removed first.
        dir_ = fs::temp_directory_path() /
               fmt::format("vantrel-export-test-{}-{}", ::getpid(),
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the CLI with the given arguments (shell words) in the temporary folder.
    Outcome Run(const std::string& args) {
        // stdin comes from /dev/null, so a CLI that reads input cannot hang waiting. stdout and
        // stderr go to files in the folder, are read back as bytes, and are overwritten by every
        // call.
        const std::string command =
            fmt::format("cd '{}' && '{}' {} > out.bin 2> err.txt < /dev/null", dir_.string(),
                        VANTREL_CLI, args);
        const int status = std::system(command.c_str());
        Outcome o;
        // WEXITSTATUS means something only after a normal exit, hence the WIFEXITED check.
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = ReadBytes((dir_ / "out.bin").string());
        o.err = ReadBytes((dir_ / "err.txt").string());
        return o;
    }
    // Single quotes keep a path with spaces or other shell characters as one word.
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
    void Write(const std::string& name, const std::string& content) {
        // Binary mode writes the bytes unchanged, so content with CR or 8-bit bytes reaches the
        // CLI exactly as given.
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) { return ReadBytes((dir_ / name).string()); }

    fs::path dir_;
};

TEST_F(CliExport, TsvIsTheCoresTableOfTheHits) {
    const PrimerList primers = testing::Panel();
    for (const char* screen : {"dimer", "hairpin"}) {
        const auto hits = Screen(primers, 3, std::string_view(screen) == "dimer");
        const Outcome o =
            Run(fmt::format("{} {} -t 3 --format tsv", screen, Quoted(Fixture("panel.txt"))));
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, HitsTsv(hits, primers));
        // The summary on stderr must name the same hit count as the core's run.
        EXPECT_NE(o.err.find(fmt::format(", {} hits", hits.size())), std::string::npos) << o.err;

        // With -o the output goes to the file and stdout stays empty. Three threads must still
        // give byte-for-byte the same TSV.
        const Outcome file = Run(fmt::format("{} {} -t 3 --format tsv -o hits.tsv --threads 3",
                                             screen, Quoted(Fixture("panel.txt"))));
        ASSERT_EQ(file.exitCode, 0) << file.err;
        EXPECT_EQ(file.out, "");
        EXPECT_EQ(Read("hits.tsv"), o.out);
    }
}

TEST_F(CliExport, JsonCarriesTheHitsSettingsAndCounts) {
    const PrimerList primers = testing::Panel();
    const auto hits = Screen(primers, 3, true);
    const Outcome o = Run(fmt::format("dimer {} -t 3.0 --salt 0.05 --temp 40.0 --format json",
                                      Quoted(Fixture("panel.txt"))));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const auto doc = nlohmann::json::parse(o.out);
    ASSERT_EQ(doc["hits"].size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // JSON indices are one-based, while the core's indices are zero-based.
        EXPECT_EQ(doc["hits"][i]["first_index"], hits[i].first + 1);
        EXPECT_EQ(doc["hits"][i]["second_index"], hits[i].second + 1);
        EXPECT_EQ(doc["hits"][i]["offset"], hits[i].offset);
        EXPECT_EQ(doc["hits"][i]["score"], hits[i].score);
        EXPECT_EQ(doc["hits"][i]["paired"], hits[i].paired);
    }
    EXPECT_EQ(doc["counts"]["primers"], 6);
    // 21 comparisons for six primers is 6 * 7 / 2: every pair once, self pairs included.
    EXPECT_EQ(doc["counts"]["comparisons"], 21);
    EXPECT_EQ(doc["counts"]["hits"], hits.size());
    EXPECT_EQ(doc["settings"]["screen"], "dimer");
    EXPECT_EQ(doc["settings"]["primer_file"], Fixture("panel.txt"));
    // The threshold keeps the text "3.0" as typed, while salt is checked by its value.
    EXPECT_EQ(doc["settings"]["threshold"]["text"], "3.0");
    EXPECT_EQ(doc["settings"]["salt"]["value"], 0.05);
    EXPECT_EQ(doc["settings"]["temp"]["text"], "40");  // as the run rewrote it

    // An estimate that the conditions change: the run's own values.
    const Outcome cold =
        Run(fmt::format("dimer {} -t 3 --temp 10 --format json", Quoted(Fixture("panel.txt"))));
    ASSERT_EQ(cold.exitCode, 0);
    // Only the temperature differs from the run above, so the first hit's delta_g must differ.
    // Both runs must have at least one hit.
    EXPECT_NE(nlohmann::json::parse(cold.out)["hits"][0]["delta_g"], doc["hits"][0]["delta_g"]);
}

TEST_F(CliExport, FormatNeverChangesWhichHitsAreFound) {
    const std::string file = Quoted(Fixture("panel.txt"));
    const Outcome report = Run("dimer " + file + " -t 3");
    const Outcome explicitReport = Run("dimer " + file + " -t 3 --format report");
    const Outcome tsv = Run("dimer " + file + " -t 3 --format tsv");
    ASSERT_EQ(report.exitCode, 0);
    // The report is the default format, and stderr is the same whatever the format.
    EXPECT_EQ(explicitReport.out, report.out);
    EXPECT_EQ(explicitReport.err, report.err);
    EXPECT_EQ(tsv.err, report.err);
    // One report block of eleven CR LF lines per row.
    std::size_t lines = 0;
    // Counts CR LF pairs, stepping two bytes past each match.
    for (std::size_t p = report.out.find("\r\n"); p != std::string::npos;
         p = report.out.find("\r\n", p + 2))
        ++lines;
    // The TSV has one header line and then one line per hit, so the report must have eleven lines
    // for each hit.
    EXPECT_EQ(lines, 11 * (testing::Lines(tsv.out).size() - 1));
}

TEST_F(CliExport, MatrixIsTheCoresMatrixOfTheDimerHits) {
    const PrimerList primers = testing::Panel();
    const InteractionMatrix m = BuildInteractionMatrix(primers.count(), Screen(primers, 3, true));
    const Outcome o = Run(fmt::format("matrix {} --threshold 3", Quoted(Fixture("panel.txt"))));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, InteractionMatrixTsv(m, primers));
    // The matrix run must report the same 21 pairs as the dimer screen of this panel.
    EXPECT_NE(o.err.find("21 pairs compared"), std::string::npos) << o.err;

    const Outcome file =
        Run(fmt::format("matrix {} -t 3 -o m.tsv --png m.png", Quoted(Fixture("panel.txt"))));
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(Read("m.tsv"), o.out);

    // A PNG: its signature, then the IHDR chunk with the picture's size, 8-bit RGB.
    const std::string png = Read("m.png");
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: 4 bytes of length, 4 of type,
    // 13 of data and 4 of CRC.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Reads the four bytes at `at` as a big-endian number, which is the byte order of PNG fields.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    // Seven primers: their names fit on the axes.
    const HeatMapLayout layout = HeatMapLayoutFor(HeatMapAxesOf(primers, {}), primers.count());
    EXPECT_TRUE(layout.names);
    const HeatMapGeometry& g = layout.geometry;
    EXPECT_EQ(be32(16), static_cast<std::uint32_t>(g.width));
    EXPECT_EQ(be32(20), static_cast<std::uint32_t>(g.height));
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 2);  // colour type: RGB
    // The file ends with the IEND chunk, whose type sits eight bytes before the end, ahead of the
    // four-byte CRC.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST_F(CliExport, PrimerTablesByExtensionOrByName) {
    const Outcome bed =
        Run(fmt::format("dimer {} -t 5 --format tsv", Quoted(Fixture("wnv_400.bed"))));
    const Outcome list =
        Run(fmt::format("dimer {} -t 5 --format tsv", Quoted(Fixture("wnv_400.txt"))));
    ASSERT_EQ(bed.exitCode, 0) << bed.err;
    // The BED table and the plain list must give byte-identical TSV.
    EXPECT_EQ(bed.out, list.out);
    EXPECT_NE(bed.err.find("21 pairs compared"), std::string::npos) << bed.err;

    // The same table under a name without its extension.
    Write("scheme.dat", ReadBytes(Fixture("wnv_400.bed")));
    // --input-format bed reads a table whose extension names no format.
    const Outcome named = Run("dimer scheme.dat -t 5 --format tsv --input-format bed");
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, bed.out);

    const Outcome csv = Run(fmt::format("hairpin {} -t 0", Quoted(Fixture("primers.csv"))));
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // A CSV table of three primers is read for the hairpin screen.
    EXPECT_NE(csv.err.find("3 primers compared"), std::string::npos) << csv.err;
}

TEST_F(CliExport, BadUsageAndBadInputExitWithTwoAndKeepTheOldOutput) {
    const std::string panel = Quoted(Fixture("panel.txt"));
    Write("bad.csv", "name,seq\n\"p1,ACGT\n");
    Write("old.tsv", "old");
    const std::pair<std::string, std::string> cases[] = {
        {"dimer " + panel + " --format xml -o old.tsv", "--format"},
        {"matrix " + panel + " --format tsv -o old.tsv",
         "1108: matrix: The following arguments were not expected: tsv --format"},
        {"dimer " + panel + " --png m.png -o old.tsv",
         "1108: dimer: The following arguments were not expected: m.png --png"},
        {"dimer " + panel + " --format json --header save-data -o old.tsv",
         "1107: --header applies to the report, not to json"},
        {"matrix " + panel + " --header save-as -o old.tsv", "--header"},
        {"dimer " + panel + " --input-format xls -o old.tsv", "--input-format"},
        {"matrix missing.tsv -o old.tsv", "Cannot open \"missing.tsv\""},
        {"dimer bad.csv --format tsv -o old.tsv", "\"bad.csv\", line 2, column 1"},
        {"matrix " + panel + " --input-format csv -o old.tsv", "line 1: the header row names no"},
        {"matrix " + panel + " -t x -o old.tsv", "--threshold is not a number"},
        {"matrix " + panel + " --max-primers 3 -o old.tsv", "more than 3 primers"},
    };
    // Each case must exit with 2, name its problem on stderr, print nothing and leave old.tsv as
    // it was. Bad arguments or bad input therefore never overwrite an earlier result.
    for (const auto& [args, message] : cases) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 2) << args << "\n" << o.err;
        EXPECT_NE(o.err.find(message), std::string::npos) << args << "\n" << o.err;
        EXPECT_EQ(o.out, "") << args;
        EXPECT_EQ(Read("old.tsv"), "old") << args;
    }
    // The --png case is refused as well, so no image may have been written.
    EXPECT_FALSE(fs::exists(dir_ / "m.png"));
}

TEST_F(CliExport, UnwritableOutputExitsWithOne) {
    const std::string panel = Quoted(Fixture("panel.txt"));
    // no-dir does not exist in the folder, so no output file can be opened there. The exit code
    // must be 1 and stderr must name the path.
    for (const std::string& args :
         {"matrix " + panel + " -o no-dir/m.tsv", "matrix " + panel + " --png no-dir/m.png",
          "dimer " + panel + " --format json -o no-dir/h.json"}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 1) << args << "\n" << o.err;
        EXPECT_NE(o.err.find("no-dir"), std::string::npos) << o.err;
    }
}

TEST_F(CliExport, HelpNamesTheNewChoices) {
    const Outcome help = Run("--help");
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("matrix"), std::string::npos);
    const Outcome dimer = Run("dimer --help");
    ASSERT_EQ(dimer.exitCode, 0);
    // The dimer help must list the format options and each of the choices named here.
    for (const char* word : {"--format", "--input-format", "tsv", "json", "bed", "csv"})
        EXPECT_NE(dimer.out.find(word), std::string::npos) << word;
    EXPECT_NE(Run("matrix --help").out.find("--png"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
