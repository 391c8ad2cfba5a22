// vantrel-cli pools and --within-pools end to end, on a real scheme.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/primers/read_primers.hpp"
#include "tests/support/cli_run.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::CliRunTest;
using test::Outcome;
using test::Slurp;
using test::Split;

// Runs the CLI on one BED scheme, found under the folder named by the VANTREL_FIXTURES environment
// variable.
class PoolsCli : public CliRunTest {
  protected:
    void SetUp() override {
        CliRunTest::SetUp();
        wnv_ = (fs::path(std::getenv("VANTREL_FIXTURES")) / "pools" / "wnv_400.bed").string();
    }
    std::string wnv_;
};

TEST_F(PoolsCli, WithinPoolsIsTheFullScreenFiltered) {
    const Outcome full = Run("dimer '" + wnv_ + "' --threshold 4 --format tsv");
    const Outcome within = Run("dimer '" + wnv_ + "' --threshold 4 --format tsv --within-pools");
    ASSERT_EQ(full.exitCode, 0) << full.err;
    ASSERT_EQ(within.exitCode, 0) << within.err;
    auto primers = ReadPrimers(wnv_, PrimerFileFormat::Bed);
    ASSERT_TRUE(primers.ok());
    // Maps a one-based primer index, as printed in the first and third columns, to that primer's
    // pool in the scheme.
    const auto pool = [&](const std::string& index) {
        return primers->sites[static_cast<std::size_t>(std::stoi(index) - 1)].pool;
    };
    std::string filtered;
    for (const std::string& line : Split(full.out, '\n')) {
        const auto fields = Split(line, '\t');
        // Keeps the header row and every pair whose two primers share a pool; the result is what
        // --within-pools should print once its pool columns are removed.
        if (fields[0] != "first_index" && pool(fields[0]) != pool(fields[2])) continue;
        filtered += line + '\n';
    }
    // The same rows, each with its primers' pools in two more columns.
    std::string withoutPools;
    for (const std::string& line : Split(within.out, '\n')) {
        const auto fields = Split(line, '\t');
        // The twelve columns of the full screen plus first_pool and second_pool.
        ASSERT_EQ(fields.size(), 14u) << line;
        if (fields[0] == "first_index") {
            EXPECT_EQ(fields[12] + ' ' + fields[13], "first_pool second_pool");
        } else {
            EXPECT_EQ(fields[12], pool(fields[0]));
            EXPECT_EQ(fields[13], pool(fields[2]));
        }
        // Cuts off the last two tab-separated fields. The inner rfind finds the last tab and the
        // outer one finds the tab before it, so "a\tb\t1\t2" becomes "a\tb".
        withoutPools += line.substr(0, line.rfind('\t', line.rfind('\t') - 1)) + '\n';
    }
    EXPECT_EQ(withoutPools, filtered);
    const Outcome json = Run("dimer '" + wnv_ + "' --threshold 4 --format json --within-pools");
    // JSON output gains the pool fields only under --within-pools.
    EXPECT_NE(json.out.find("\"first_pool\":\"1\",\"second_pool\":\"1\""), std::string::npos);
    EXPECT_EQ(Run("dimer '" + wnv_ + "' --threshold 4 --format json").out.find("first_pool"),
              std::string::npos);
    EXPECT_LT(within.out.size(), full.out.size());
    // 38 primers in each pool: 2 x 741 pairs of the 2926.
    EXPECT_NE(full.err.find("2926 pairs compared"), std::string::npos) << full.err;
    EXPECT_NE(within.err.find("1482 pairs compared"), std::string::npos) << within.err;

    // The report and the matrix take the option too; the hairpin screen has no pairs.
    const Outcome report = Run("dimer '" + wnv_ + "' --within-pools");
    const Outcome matrix = Run("matrix '" + wnv_ + "' --within-pools");
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(matrix.exitCode, 0);
    // Exit code 2, as for the other refused arguments in these tests.
    EXPECT_EQ(Run("hairpin '" + wnv_ + "' --within-pools").exitCode, 2);
}

TEST_F(PoolsCli, WritesTheSchemeBackWithNewPools) {
    const std::string args =
        "pools '" + wnv_ + "' --pools 3 --iterations 3000 --seed 5 --threads 2";
    const Outcome first = Run(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The same seed and options must give byte-identical output, even with two threads.
    const Outcome second = Run(args);
    EXPECT_EQ(first.out, second.out);

    const auto in = Split(Slurp(wnv_), '\n');
    const auto out = Split(first.out, '\n');
    // The written scheme keeps every line of the input in order, so rows pair up by position.
    ASSERT_EQ(in.size(), out.size());
    std::map<std::string, std::string> poolOfAmplicon;
    for (std::size_t i = 0; i < in.size(); ++i) {
        auto a = Split(in[i], '\t');
        auto b = Split(out[i], '\t');
        ASSERT_EQ(a.size(), b.size());
        const std::string pool = b[4];
        EXPECT_TRUE(pool == "1" || pool == "2" || pool == "3") << out[i];
        // Copies the new pool into the input row, so any other changed field makes the two rows
        // differ.
        a[4] = b[4];
        EXPECT_EQ(a, b);  // only the pool changed
        // Both primers of an amplicon in one pool.
        const std::string amplicon = b[3].substr(
            0, b[3].find("_LEFT") != std::string::npos ? b[3].find("_LEFT") : b[3].find("_RIGHT"));
        // try_emplace stores the first primer's pool and then leaves it alone; every later primer
        // of that amplicon must match it.
        auto [it, added] = poolOfAmplicon.try_emplace(amplicon, pool);
        EXPECT_EQ(it->second, pool) << amplicon;
    }
    // The summary on standard error has one line per pool and the worst score.
    for (const char* line : {"pool 1: ", "pool 2: ", "pool 3: ", "worst score "})
        EXPECT_NE(first.err.find(line), std::string::npos) << first.err;

    const Outcome toFile = Run(args + " -o split.bed");
    EXPECT_EQ(toFile.exitCode, 0);
    // -o writes into the test folder the same text that otherwise goes to standard output.
    EXPECT_EQ(Slurp(dir_ / "split.bed"), first.out);
}

TEST_F(PoolsCli, ASchemeWithoutCoordinatesIsSaidAndTilingKeepsNeighboursApart) {
    // The first 16 amplicons of a tiling scheme's TSV, alternates among them: names and
    // pools, no places.
    const std::string tsv =
        (fs::path(std::getenv("VANTREL_FIXTURES")) / "pools" / "ncov_v3_20.tsv").string();
    const std::string args = "pools '" + tsv + "' --pools 2 --iterations 2000 --threads 1";
    const Outcome blind = Run(args);
    ASSERT_EQ(blind.exitCode, 0) << blind.err;
    // The TSV has names and pools but no places, so no overlap can be found and the note points to
    // --tiling.
    EXPECT_NE(blind.err.find("note: no amplicon has coordinates"), std::string::npos) << blind.err;
    EXPECT_NE(blind.err.find("--tiling takes amplicons numbered"), std::string::npos);
    EXPECT_NE(blind.err.find("0 overlapping pairs"), std::string::npos);

    const Outcome tiled = Run(args + " --tiling");
    ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
    // With --tiling, amplicons numbered 1 to 16 give 15 neighbouring pairs, all found by number.
    EXPECT_NE(tiled.err.find("15 overlapping pairs (0 by coordinates, 15 by tiling)"),
              std::string::npos)
        << tiled.err;
    std::map<int, std::string> poolOfAmplicon;
    for (const std::string& line : Split(tiled.out, '\n')) {
        const auto fields = Split(line, '\t');
        if (fields[0] == "name") continue;
        // sizeof counts the literal's terminating NUL, hence the -1; what follows the prefix is
        // the amplicon number, and column 1 holds its pool.
        const auto number = fields[0].substr(sizeof("nCoV-2019_") - 1);
        poolOfAmplicon[std::stoi(number)] = fields[1];
    }
    ASSERT_EQ(poolOfAmplicon.size(), 16u);
    // Each neighbouring pair n, n+1 for n = 1 to 15 must sit in different pools; these are the 15
    // pairs counted above.
    for (int n = 1; n < 16; ++n) EXPECT_NE(poolOfAmplicon[n], poolOfAmplicon[n + 1]) << n;
    // --tiling is an option of pools alone.
    EXPECT_EQ(Run("dimer '" + tsv + "' --tiling").exitCode, 2);
}

TEST_F(PoolsCli, TailsReachThePairScreenButNotTheTableWrittenBack) {
    const std::string list =
        (fs::path(std::getenv("VANTREL_FIXTURES")) / "export" / "wnv_400.txt").string();
    const Outcome plain = Run("pools '" + list + "' --pools 2 --iterations 200 --threads 1");
    const Outcome tailed = Run("pools '" + list +
                               "' --pools 2 --iterations 200 --threads 1 --tail-left "
                               "GTCTCGTGGGCTCGG --tail-right TCGTCGGCAGCGTC");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(tailed.exitCode, 0) << tailed.err;
    // The adapters pair with the primers: more pairs interact.
    const auto interacting = [](const std::string& err) {
        const auto at = err.find(" primer pairs of different amplicons interact");
        // Reads the integer after the last "; " before the phrase, so "...; 12 primer pairs of
        // different amplicons interact" gives 12.
        return std::stoi(err.substr(err.rfind("; ", at) + 2));
    };
    EXPECT_GT(interacting(tailed.err), interacting(plain.err)) << tailed.err;
    // The sequences are written as read, so the table takes the tails again.
    const auto plainRows = Split(plain.out, '\n');
    const auto tailedRows = Split(tailed.out, '\n');
    ASSERT_EQ(plainRows.size(), tailedRows.size());
    for (std::size_t i = 0; i < plainRows.size(); ++i)
        EXPECT_EQ(Split(plainRows[i], '\t')[1], Split(tailedRows[i], '\t')[1]);
}

// Mg2+ stabilises every duplex, so pairs reach lower free-energy levels; both
// free energies read it, and a bad amount is refused by name.
TEST_F(PoolsCli, MagnesiumReachesThePairValues) {
    const auto interacting = [](const std::string& err) {
        const auto at = err.find(" primer pairs of different amplicons interact");
        return std::stoi(err.substr(err.rfind("; ", at) + 2));
    };
    // Each --by mode is given a threshold on its own scale.
    for (const std::string by : {"dg --threshold 3", "duplex-dg --threshold -5"}) {
        SCOPED_TRACE(by);
        const std::string run =
            "pools '" + wnv_ + "' --pools 2 --iterations 100 --threads 1 --by " + by;
        const Outcome plain = Run(run);
        const Outcome ions = Run(run + " --mg 3 --dntp 0.2");
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        ASSERT_EQ(ions.exitCode, 0) << ions.err;
        // By the report's dG the pairs that count are chosen by score, so only
        // their bins move; by the complete estimate more pairs pass its cut-off.
        EXPECT_NE(ions.err, plain.err);
        // Only the complete estimate must count more interacting pairs.
        if (by.starts_with("duplex-dg")) {
            EXPECT_GT(interacting(ions.err), interacting(plain.err)) << ions.err;
        }
    }
    const Outcome bad = Run("pools '" + wnv_ + "' --pools 2 --mg abc");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--mg is not a number"), std::string::npos) << bad.err;
}

TEST_F(PoolsCli, RefusesWhatItCannotDo) {
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    // Every refusal exits with 2, names its cause on standard error and prints nothing on standard
    // output. In the last case, a 40-base tail on the 22-base first primer gives the 62 bases that
    // exceed the limit of 60.
    for (const Case& c : std::vector<Case>{
             {"--pools 1", 2,
              "amplicons \"WNVUS1_1\" and \"WNVUS1_2\" overlap one another: they need 2 "
              "pools, not 1"},
             {"--pools 2 --max-size 10", 2, "38 amplicons do not fit in 2 pools of at most 10"},
             {"", 2, "1108: pools: --pools is required"},
             {"--pools 2 --format tsv", 2,
              "1108: pools: The following arguments were not expected: tsv --format"},
             {"--pools 2 --by duplex-dg --threshold none", 2,
              "--threshold is not a number of kcal/mol"},
             {"--pools 2 --by duplex-dg --ct 0", 2,
              "--ct must be a number greater than zero (umol/L)"},
             {"--pools 2 --by duplex", 2, "--by: duplex not in {score,dg,duplex-dg}"},
             {"--pools 2 --by duplex-dg --temp -300", 2,
              "--temp must be a number above absolute zero (C)"},
             {"--pools 2 --by duplex-dg --tail-left " + std::string(40, 'A'), 2,
              "primer \"WNVUS1_1_LEFT_1\" (number 1) has 62 bases, tails included: the "
              "complete duplex estimate takes primers of at most 60"},
         }) {
        SCOPED_TRACE(c.args);
        const Outcome o = Run("pools '" + wnv_ + "' " + c.args);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
    // An amplicon whose primers name two pools has no pool to keep; without
    // --keep-pools its first primer's pool is only where the search starts.
    {
        std::ifstream in(wnv_);
        std::ofstream out(dir_ / "split.bed");
        std::string line;
        for (int row = 0; std::getline(in, line); ++row) {
            // On the second line, the pool before the minus strand changes from 1 to 2; the four
            // replaced characters are tab, 1, tab, minus.
            if (row == 1) line.replace(line.find("\t1\t-"), 4, "\t2\t-");
            out << line << '\n';
        }
    }
    const Outcome kept = Run("pools split.bed --pools 2 --keep-pools");
    EXPECT_EQ(kept.exitCode, 2);
    EXPECT_NE(kept.err.find("amplicon \"WNVUS1_1\" has primers in pools \"1\" and \"2\"; "
                            "--keep-pools cannot keep both"),
              std::string::npos)
        << kept.err;
    EXPECT_TRUE(kept.out.empty());
    // Without --keep-pools the mixed pools only seed the search, so the same file is accepted.
    EXPECT_EQ(Run("pools split.bed --pools 2 --iterations 200").exitCode, 0);

    // --pools belongs to the pools command alone, and dimer rejects it.
    const Outcome stray = Run("dimer '" + wnv_ + "' --pools 2");
    EXPECT_EQ(stray.exitCode, 2);
    EXPECT_NE(stray.err.find("1108: dimer: The following arguments were not expected: 2 --pools"),
              std::string::npos)
        << stray.err;
}

// A scheme of `amplicons` tiled amplicons of random 22-mers, far apart:
// its pair screen takes seconds.
std::string BigScheme(int amplicons) {
    std::string bed;
    // The fixed seed makes every call build the same scheme.
    unsigned state = 2024;
    for (int a = 1; a <= amplicons; ++a) {
        for (const bool left : {true, false}) {
            // Amplicon a spans a*1000 to a*1000+422. For a = 3, LEFT is 3000 to 3022 and RIGHT is
            // 3400 to 3422, and the next amplicon starts 1000 later, so no two amplicons overlap.
            const long start = a * 1000L + (left ? 0 : 400);
            std::string sequence;
            for (int k = 0; k < 22; ++k) {
                // A linear congruential step that wraps as unsigned arithmetic does; the bits from
                // 16 up pick the base.
                state = state * 1103515245u + 12345u;
                sequence += "ACGT"[(state >> 16) % 4];
            }
            bed += "ref\t" + std::to_string(start) + "\t" + std::to_string(start + 22) + "\tS_" +
                   std::to_string(a) + (left ? "_LEFT\t1\t+\t" : "_RIGHT\t1\t-\t") + sequence +
                   "\n";
        }
    }
    return bed;
}

// Starts the CLI as a child process so that the test can signal it while it runs.
class PoolsSignals : public PoolsCli {
  protected:
    // Starts the CLI in the temporary folder, its output in out.bin and err.txt.
    pid_t Start(const std::string& args) {
        // exec makes the shell become the CLI, so pid is the CLI's own and SIGINT reaches it
        // directly. If execl fails, _exit(127) stops the child from running the rest of the test.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string command = "cd '" + dir_.string() + "' && exec '" VANTREL_CLI "' " +
                                        args + " > out.bin 2> err.txt < /dev/null";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    // Waits up to `seconds` for the process to end: its status, or -1 (then killed).
    static int WaitFor(pid_t pid, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        // Polls with WNOHANG every 10 ms. On timeout, the child is killed and reaped before -1 is
        // returned.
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
    // Waits until standard error holds `text`.
    bool SaysSoon(const std::string& text, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Rereads the whole of err.txt every 10 ms.
        while (Slurp(dir_ / "err.txt").find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            ::usleep(10000);
        }
        return true;
    }
};

TEST_F(PoolsSignals, CtrlCInThePairScreenEndsItWithNothingWritten) {
    // 4000 amplicons: the screen of their 32 million primer pairs takes
    // seconds on any machine, the search a minute; Ctrl-C ends it at once.
    std::ofstream(dir_ / "big.bed") << BigScheme(4000);
    std::ofstream(dir_ / "split.bed") << "old";
    // 4000 amplicons give 8000 primers and 8000*8001/2 pairs, about 32 million.
    const pid_t pid = Start("pools big.bed --pools 2 --max-primers 10000 -o split.bed");
    ::usleep(300000);
    // If the "interact" summary has not yet appeared after 300 ms, the signal lands inside the
    // pair screen, which is the case under test.
    ASSERT_EQ(Slurp(dir_ / "err.txt").find("interact"), std::string::npos)
        << "the pair screen ended before the signal";
    ::kill(pid, SIGINT);
    const int status = WaitFor(pid, 10);
    ASSERT_NE(status, -1) << "Ctrl-C did not end the pair screen";
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the usual shell convention for a process ended by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string err = Slurp(dir_ / "err.txt");
    EXPECT_NE(err.find("interrupted during the screen of the primer pairs"), std::string::npos)
        << err;
    // The old file keeps its text. rfind(prefix, 0) == 0 tests whether a name starts with
    // ".vantrel-", and no such file may be left in the folder.
    EXPECT_EQ(Slurp(dir_ / "split.bed"), "old");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".vantrel-", 0), 0u) << entry.path();

    // --time holds the pair screen too: the command ends near it, and says so.
    const Outcome timed =
        Run("pools big.bed --pools 2 --max-primers 10000 --time 0.5 -o split.bed");
    // --time 0.5 ends the screen early: exit code 1, and the old file stays as it was.
    EXPECT_EQ(timed.exitCode, 1);
    EXPECT_NE(timed.err.find("did not end within --time 0.5 s"), std::string::npos) << timed.err;
    EXPECT_EQ(Slurp(dir_ / "split.bed"), "old");
}

TEST_F(PoolsSignals, CtrlCInTheSearchWritesTheBestSplitSoFar) {
    std::ofstream(dir_ / "split.bed") << "old";
    // With --time 600, only the signal ends the search within the test's waits.
    const pid_t pid = Start("pools '" + wnv_ + "' --pools 3 --time 600 -o split.bed");
    // The summary of the pair screen comes before the search.
    ASSERT_TRUE(SaysSoon("primer pairs of different amplicons interact", 60));
    ::usleep(200000);
    ::kill(pid, SIGINT);
    const int status = WaitFor(pid, 10);
    ASSERT_NE(status, -1) << "Ctrl-C did not end the search";
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupted search still exits 0, says ", stopped" and writes a whole scheme, with as
    // many lines as the input.
    EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir_ / "err.txt");
    EXPECT_NE(Slurp(dir_ / "err.txt").find(", stopped"), std::string::npos);
    const auto lines = Split(Slurp(dir_ / "split.bed"), '\n');
    EXPECT_EQ(lines.size(), Split(Slurp(wnv_), '\n').size());
}

TEST_F(PoolsCli, TimeAndThreadsAreBounded) {
    // Not-a-number, both infinities, zero, a negative and 1e8 are all refused with the same
    // message.
    for (const char* time : {"nan", "inf", "-1", "0", "1e8", "-inf"}) {
        const Outcome o = Run("pools '" + wnv_ + "' --pools 2 --time " + time);
        EXPECT_EQ(o.exitCode, 2) << time;
        EXPECT_NE(o.err.find("--time is not a number of seconds above 0"), std::string::npos)
            << o.err;
        EXPECT_TRUE(o.out.empty());
    }
    // As many threads as cores, whatever is asked, unless --oversubscribe
    // says otherwise; then threads that cannot start are memory run out.
    const std::string args = "pools '" + wnv_ + "' --pools 2 --iterations 300 --threads 100000";
    // A request for 100000 threads runs with fewer and prints a note.
    const Outcome capped = Run(args);
    EXPECT_EQ(capped.exitCode, 0) << capped.err;
    EXPECT_NE(capped.err.find("vantrel-cli: note: --threads 100000 runs "), std::string::npos)
        << capped.err;
#if !defined(__SANITIZE_ADDRESS__)
    // With --oversubscribe and virtual memory capped by ulimit -v, starting the threads fails. The
    // run must exit with 3, report running out of memory and write no output file.
    const std::string command = "cd '" + dir_.string() +
                                "' && ulimit -v 400000 && '" VANTREL_CLI "' " + args +
                                " --oversubscribe -o split.bed 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << Slurp(dir_ / "err.txt");
    EXPECT_NE(Slurp(dir_ / "err.txt").find("1103: Out of memory"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "split.bed"));
#endif
}

}  // namespace
}  // namespace vantrel
