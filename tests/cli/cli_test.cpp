// vantrel-cli end to end: the built binary on small fixtures, in a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/report_buffer.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vantrel-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fixtures_ = fs::path(std::getenv("VANTREL_FIXTURES")) / "cli";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the CLI with the given arguments (shell words) in the temporary folder.
    Outcome Run(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && '" VANTREL_CLI "' " + args +
                                    " > out.bin 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = Slurp(dir_ / "out.bin");
        o.err = Slurp(dir_ / "err.txt");
        return o;
    }
    std::string Fixture(const std::string& name) { return "'" + (fixtures_ / name).string() + "'"; }

    fs::path dir_, fixtures_;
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
        {"dimer " + Fixture("panel.txt") + " --max-primers 4 -o old.txt", "more than 4 primers"},
        {"trimer " + Fixture("panel.txt"), "trimer"},
        {"dimer", "primer_file"},
        {"dimer " + Fixture("panel.txt") + " --header full", "--header"},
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
    EXPECT_NE(help.out.find("--threshold"), std::string::npos);
    const Outcome version = Run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("vantrel-cli ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace vantrel
