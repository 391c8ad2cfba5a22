// vantrel-cli choose end to end: real candidates from a design tool, tables,
// what it refuses, and Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/support/cli_run.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::CliRunTest;
using test::Outcome;
using test::Slurp;
using test::Split;

// SetUp builds the fixture path from the VANTREL_FIXTURES environment variable, which has to be
// set for every test here.
class ChooseCli : public CliRunTest {
  protected:
    void SetUp() override {
        CliRunTest::SetUp();
        ecoli_ =
            (fs::path(std::getenv("VANTREL_FIXTURES")) / "pools" / "ecoli_12.boulder").string();
    }
    std::string ecoli_;  // 12 targets of a bacterial genome, five candidates each
};

// The file holds 12 targets of 2 primers, so with a header that is 25 lines. Each target must
// appear with exactly one candidate, rows in LEFT then RIGHT order, in pool 1 or 2. The summary
// counts 60 candidates (12 × 5) and 120 primers (60 × 2).
TEST_F(ChooseCli, WritesOneCandidatePerTargetWithItsPool) {
    const std::string args = "choose '" + ecoli_ + "' --pools 2 --iterations 400 --threads 1";
    const Outcome o = Run(args);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const auto lines = Split(o.out, '\n');
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "target\tcandidate\tname\tsequence\tpool");
    std::map<std::string, std::set<std::string>> candidates;
    std::map<std::string, int> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = Split(lines[i], '\t');
        ASSERT_EQ(f.size(), 5u) << lines[i];
        candidates[f[0]].insert(f[1]);
        ++rows[f[0]];
        // Comparing strings works here because primer3's labels are single digits.
        EXPECT_TRUE(f[1] >= "0" && f[1] <= "4") << lines[i];  // primer3's numbers
        // rows counts the rows seen so far for the target, so its first row must be LEFT and its
        // second RIGHT.
        EXPECT_EQ(f[2], f[0] + "_" + f[1] + (rows[f[0]] == 1 ? "_LEFT" : "_RIGHT"));
        EXPECT_TRUE(f[4] == "1" || f[4] == "2") << lines[i];
    }
    EXPECT_EQ(candidates.size(), 12u);
    for (const auto& [target, chosen] : candidates) EXPECT_EQ(chosen.size(), 1u) << target;
    EXPECT_NE(o.err.find("12 targets, 60 candidates, 120 candidate primers"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("pool 1: "), std::string::npos);
    EXPECT_NE(o.err.find(" of 12 targets kept their first candidate"), std::string::npos);

    // -o holds the same table; bounded by moves, the run repeats.
    const Outcome toFile = Run(args + " -o chosen.tsv");
    // With -o, stdout stays empty. With one thread and a fixed iteration count, the file must
    // equal the first run's stdout byte for byte.
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(Slurp(dir_ / "chosen.tsv"), o.out);

    // Its own output reads back as candidates: one each, kept where they were.
    const Outcome again = Run("choose chosen.tsv --pools 2 --iterations 400 --threads 1");
    // The input's pool column comes back as an other column, so the header shows pool twice. One
    // candidate per target means all 12 keep their first.
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const auto back = Split(again.out, '\n');
    ASSERT_EQ(back.size(), 25u);
    EXPECT_EQ(back[0], "target\tcandidate\tname\tsequence\tpool\tpool");
    EXPECT_NE(again.err.find("12 of 12 targets kept their first candidate"), std::string::npos);
}

// The spans overlap in three pairs: A (0–300) with B (240–600), B with C (550–900), and C with D
// (850–1200). Four targets of two rows plus a header give 9 lines. The pool column is inserted at
// index 4, ahead of the kept columns.
TEST_F(ChooseCli, ATableKeepsItsColumnsAndOverlappingTargetsApart) {
    // Four targets tiled along one reference, each overlapping the next; the
    // second has two candidates, the first of which dimerises with itself.
    std::ofstream(dir_ / "c.csv")
        << "target,candidate,name,sequence,penalty,reference,start,end,note\n"
           "A,1,A1F,TAGCTAACGTTAGCTATCCA,0.5,chr,0,20,x\n"
           "A,1,A1R,GTCATGCAAGTCAGGTATCA,0.5,chr,280,300,y\n"
           "B,1,B1F,GCGCGAATTCGCGCAAAAAA,0.1,chr,250,270,\n"
           "B,1,B1R,TTTTTTGCGCGAATTCGCGC,0.1,chr,580,600,\n"
           "B,2,B2F,ACTGACTGACCTAGTCAGTA,0.9,chr,240,260,\n"
           "B,2,B2R,CAGTTGACAGTACAGTTGAC,0.9,chr,560,580,\n"
           "C,1,C1F,CCATGACTAGCATCAGTCAT,0.2,chr,550,570,\n"
           "C,1,C1R,GATCAGTTCAGGATCACTTG,0.2,chr,880,900,\n"
           "D,1,D1F,TTCAGGCATACGGATCATGA,0.3,chr,850,870,\n"
           "D,1,D1R,GATTCCAGTAGGCATCACTA,0.3,chr,1180,1200,\n";
    const Outcome o = Run("choose c.csv --pools 2 --iterations 300 --threads 1 -t 6");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("3 overlapping pairs of targets"), std::string::npos) << o.err;
    const auto lines = Split(o.out, '\n');
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "target\tcandidate\tname\tsequence\tpool\tpenalty\treference\tstart\tend\tnote");
    auto first = Split(lines[1], '\t');
    ASSERT_EQ(first.size(), 10u);
    // The chosen pool is masked so the row compares the same whichever pool it got.
    first[4] = "pool";
    EXPECT_EQ(first, (std::vector<std::string>{"A", "1", "A1F", "TAGCTAACGTTAGCTATCCA", "pool",
                                               "0.5", "chr", "0", "20", "x"}));
    std::vector<std::string> poolOf;
    // Every second line is the first row of the next target, A to D, so neighbours in poolOf are
    // the overlapping pairs.
    for (std::size_t i = 1; i < lines.size(); i += 2) poolOf.push_back(Split(lines[i], '\t')[4]);
    EXPECT_NE(poolOf[0], poolOf[1]);
    EXPECT_NE(poolOf[1], poolOf[2]);
    EXPECT_NE(poolOf[2], poolOf[3]);
    // B's second candidate, whose primers do not pair with themselves at 14.
    EXPECT_EQ(Split(lines[3], '\t')[1], "2");
    EXPECT_NE(o.err.find("3 of 4 targets kept their first candidate"), std::string::npos);

    // With one pool the overlaps cannot be kept apart.
    const Outcome one = Run("choose c.csv --pools 1");
    // Overlaps that cannot be kept apart are an input refusal, exit code 2.
    EXPECT_EQ(one.exitCode, 2);
    EXPECT_NE(one.err.find("targets \"A\" and \"B\" overlap one another: they need 2 pools, not 1"),
              std::string::npos)
        << one.err;
}

// Every refusal must exit 2, print nothing on stdout, and leave kept.tsv holding "old". No raw
// 0x1B byte may reach stderr. In none.out, the target with a PRIMER_ERROR counts among the
// failures.
TEST_F(ChooseCli, RefusesWhatItCannotReadAndKeepsTheOldOutput) {
    std::ofstream(dir_ / "failed.out")
        << "SEQUENCE_ID=good\nPRIMER_PAIR_NUM_RETURNED=1\nPRIMER_LEFT_0_SEQUENCE=ACGTAGCTAG\n"
           "PRIMER_RIGHT_0_SEQUENCE=TTGACGATCA\n=\n"
           "SEQUENCE_ID=bad\xe2\x80\xae\nPRIMER_PAIR_NUM_RETURNED=0\n=\n";
    std::ofstream(dir_ / "none.out")
        << "SEQUENCE_ID=good\nPRIMER_PAIR_NUM_RETURNED=1\nPRIMER_LEFT_0_SEQUENCE=ACGTAGCTAG\n"
           "PRIMER_RIGHT_0_SEQUENCE=TTGACGATCA\n=\n"
           "SEQUENCE_ID=lost one\nPRIMER_ERROR=no template\nPRIMER_PAIR_NUM_RETURNED=0\n=\n"
           "SEQUENCE_ID=and this\nPRIMER_PAIR_NUM_RETURNED=0\n=\n";
    // A real FIFO with no writer: opening it for reading would block, so it has to be refused from
    // its file type.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::ofstream(dir_ / "kept.tsv") << "old";
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"none.out --pools 2", 2,
              "1601: \"none.out\": no candidates for 2 targets of 3: \"lost one\", \"and this\""},
             {"failed.out --pools 2", 2, "no candidates for 1 target of 2: \"bad\\u202E\""},
             {"fifo --pools 2", 2, "it is a FIFO, not a regular file"},
             {"/dev/null --pools 2", 2, "it is a character device"},
             {". --pools 2", 2, "Is a directory"},
             {"missing --pools 2", 2, "Cannot open \"missing\""},
             {"'" + ecoli_ + "'", 2, "1108: choose: --pools is required"},
             {"'" + ecoli_ + "' --pools 2 --input-format bed", 2, "--input-format: bed not in"},
             {"'" + ecoli_ + "' --pools 2 --input-format tsv", 2,
              "the header row names no target, candidate, name, sequence column"},
             {"'" + ecoli_ + "' --pools 2 --max-size 5", 2,
              "12 targets do not fit in 2 pools of at most 5"},
             {"'" + ecoli_ + "' --pools 2 --max-primers 100", 2, "more than 100 primers"},
             {"'" + ecoli_ + "' --pools 2 --time nan", 2, "--time is not a number of seconds"},
         }) {
        // The message checks run in this order. --max-size 5 gives room for 10 of 12 targets.
        // --max-primers 100 is below the file's 120 primers. --input-format tsv makes the Boulder
        // text fail as a table header.
        SCOPED_TRACE(c.args);
        const Outcome o = Run("choose " + c.args + " -o kept.tsv");
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x1b'),
                  std::string::npos);  // no raw control byte reaches the terminal
        EXPECT_TRUE(o.out.empty());
        EXPECT_EQ(Slurp(dir_ / "kept.tsv"), "old");
    }
    // An output that cannot be written is a run's failure.
    const Outcome nowhere = Run("choose '" + ecoli_ + "' --pools 2 --iterations 50 -o no/such.tsv");
    // Inputs are all valid here, so the unwritable -o directory is a run failure with exit code 1,
    // unlike the refusals' 2.
    EXPECT_EQ(nowhere.exitCode, 1) << nowhere.err;
    EXPECT_TRUE(nowhere.out.empty());
}

// ChooseSignals starts the CLI as a child so a test can signal it mid-run. Its output goes to
// out.bin and err.txt in dir_, and stdin comes from /dev/null.
class ChooseSignals : public ChooseCli {
  protected:
    pid_t Start(const std::string& args) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // exec makes the shell's process become the CLI, so the pid returned is the one that
            // receives kill.
            const std::string command = "cd '" + dir_.string() + "' && exec '" VANTREL_CLI "' " +
                                        args + " > out.bin 2> err.txt < /dev/null";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // In the child, _exit(127) runs only when execl fails. It skips the parent's atexit
        // handlers and copied stdio buffers.
        return pid;
    }
    // Polls every 10 ms without blocking. Past the deadline it kills the child with SIGKILL, reaps
    // it and returns -1. Otherwise it returns the waitpid status.
    static int WaitFor(pid_t pid, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            ::usleep(10000);
        }
        return status;
    }
    // Rereads err.txt every 10 ms until it holds text, or gives up with false once the time has
    // passed.
    bool SaysSoon(const std::string& text, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (Slurp(dir_ / "err.txt").find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            ::usleep(10000);
        }
        return true;
    }
};

// `targets` targets of two candidates of random 22-mers: 4 x `targets`
// primers, whose pair screen takes seconds at a few thousand targets.
std::string BigCandidates(int targets) {
    // The header has no span columns, so no targets overlap. A fixed seed makes the same file on
    // every run. Bases come from bit 16 and above because the low bits of this recurrence repeat
    // with short periods.
    std::string tsv = "target\tcandidate\tname\tsequence\n";
    unsigned state = 2024;
    for (int t = 0; t < targets; ++t)
        for (int c = 0; c < 2; ++c)
            for (const char* end : {"F", "R"}) {
                std::string sequence;
                for (int k = 0; k < 22; ++k) {
                    state = state * 1103515245u + 12345u;
                    sequence += "ACGT"[(state >> 16) % 4];
                }
                tsv += "t" + std::to_string(t) + "\t" + std::to_string(c) + "\tt" +
                       std::to_string(t) + "_" + std::to_string(c) + end + "\t" + sequence + "\n";
            }
    return tsv;
}

// 2000 targets give 8000 primers. If "interact" is not on stderr after 300 ms, the screen is still
// running when SIGINT lands. SIGINT must end the run with 130 and leave chosen.tsv as it was.
TEST_F(ChooseSignals, CtrlCInThePairScreenEndsItWithNothingWritten) {
    std::ofstream(dir_ / "big.tsv") << BigCandidates(2000);
    std::ofstream(dir_ / "chosen.tsv") << "old";
    const pid_t pid = Start("choose big.tsv --pools 2 -o chosen.tsv");
    ::usleep(300000);
    ASSERT_EQ(Slurp(dir_ / "err.txt").find("interact"), std::string::npos)
        << "the pair screen ended before the signal";
    ::kill(pid, SIGINT);
    const int status = WaitFor(pid, 10);
    ASSERT_NE(status, -1) << "Ctrl-C did not end the pair screen";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(Slurp(dir_ / "err.txt").find("interrupted during the screen of the candidate"),
              std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "chosen.tsv"), "old");

    // --time holds the pair screen too.
    const Outcome timed = Run("choose big.tsv --pools 2 --time 0.5 -o chosen.tsv");
    // Running out of --time during the pair screen is a run failure, exit code 1, and -o is
    // untouched.
    EXPECT_EQ(timed.exitCode, 1);
    EXPECT_NE(timed.err.find("did not end within --time 0.5 s"), std::string::npos) << timed.err;
    EXPECT_EQ(Slurp(dir_ / "chosen.tsv"), "old");
#if !defined(__SANITIZE_ADDRESS__)
    // Memory that runs out anywhere is said as such, and -o stays as it was.
    const std::string command = "cd '" + dir_.string() +
                                "' && ulimit -v 200000 && '" VANTREL_CLI
                                "' choose big.tsv --pools 2 --threads 2 -o chosen.tsv "
                                "2> err.txt";
    // Skipped under AddressSanitizer, whose large reserved address space would break the virtual
    // memory limit. Running out of memory must give exit code 3 and leave -o unchanged.
    const int limited = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(limited));
    EXPECT_EQ(WEXITSTATUS(limited), 3) << Slurp(dir_ / "err.txt");
    EXPECT_NE(Slurp(dir_ / "err.txt").find("1103: Out of memory"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ / "chosen.tsv"), "old");
#endif
}

// The "interact" line shows the pair screen is over. The signal then lands 200 ms into a search
// that --time 600 would keep going. That interruption exits 0, says "stopped", and writes the full
// 25-line table.
TEST_F(ChooseSignals, CtrlCInTheSearchWritesTheBestChoiceSoFar) {
    std::ofstream(dir_ / "chosen.tsv") << "old";
    const pid_t pid = Start("choose '" + ecoli_ + "' --pools 3 --time 600 -o chosen.tsv");
    ASSERT_TRUE(SaysSoon("primer pairs of different candidates interact", 60));
    ::usleep(200000);
    ::kill(pid, SIGINT);
    const int status = WaitFor(pid, 10);
    ASSERT_NE(status, -1) << "Ctrl-C did not end the search";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir_ / "err.txt");
    EXPECT_NE(Slurp(dir_ / "err.txt").find(", stopped"), std::string::npos);
    EXPECT_EQ(Split(Slurp(dir_ / "chosen.tsv"), '\n').size(), 25u);
}

}  // namespace
}  // namespace vantrel
