// vantrel-cli --shard I/N and vantrel-cli merge, end to end: the shards
// joined are the single run's bytes, and shards that do not belong together
// are refused with the file named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using test::CliRunTest;
using test::Outcome;
using test::Slurp;

// Fixture for the sharding runs; each goes through CliRunTest's Run in the folder dir_ and yields
// an Outcome with the exit status and both output streams.
class Shards : public CliRunTest {
  protected:
    void SetUp() override {
        CliRunTest::SetUp();
        // VANTREL_FIXTURES must name the fixtures folder; each path is wrapped in single quotes so
        // the shell takes it as one word.
        const fs::path fixtures(std::getenv("VANTREL_FIXTURES"));
        panel_ = "'" + (fixtures / "scale" / "ncov2019_v3.txt").string() + "'";
        small_ = "'" + (fixtures / "cli" / "panel.txt").string() + "'";
    }
    // Runs the N shards of `run` into <prefix>.1 ... <prefix>.N; their names, in order.
    std::string RunShards(const std::string& run, int count, const std::string& prefix = "s") {
        // Each name is added with a leading space, so count 3 gives " s.1 s.2 s.3", ready to
        // follow a merge's format on the command line.
        std::string names;
        for (int i = 1; i <= count; ++i) {
            const std::string name = prefix + "." + std::to_string(i);
            const Outcome o = Run(run + " --shard " + std::to_string(i) + "/" +
                                  std::to_string(count) + " -o " + name);
            // With -o a shard writes only its file, and the record beside it named file +
            // ".shard.json", never to standard output.
            EXPECT_EQ(o.exitCode, 0) << run << " shard " << i << ": " << o.err;
            EXPECT_EQ(o.out, "");
            names += " " + name;
        }
        return names;
    }

    // A merge ends at once whatever it is given: a FIFO must not hold it.
    Outcome Merge(const std::string& args) { return Run("merge " + args, "timeout 60"); }

    std::string panel_, small_;
};

TEST_F(Shards, JoinedAreTheSingleRunsBytes) {
    struct Case {
        std::string run;    // after the panel
        std::string merge;  // the merge's format and options
    };
    // Each run is paired with the merge format that must rebuild its bytes: report for the default
    // format, carrying the same --header option, and tsv, json or matrix otherwise.
    const std::vector<Case> cases = {
        {"dimer", "report"},
        {"dimer --header save-data", "report --header save-data"},
        {"dimer --header save-as --ct 0 --salt 0.2", "report --header save-as"},
        {"dimer --format tsv --temp 25.0", "tsv"},
        {"dimer --format json --ct 0", "json"},
        {"dimer --max-dg=-3 --header save-data", "report --header save-data"},
        {"dimer --format json --min-tm=-20", "json"},
        {"hairpin", "report"},
        {"hairpin --header save-data --ct -1", "report --header save-data"},
        {"hairpin --format tsv", "tsv"},
        {"hairpin --format json", "json"},
        {"dimer --degenerate worst-case --tail-left GTCA --header save-data",
         "report --header save-data"},
        {"hairpin --degenerate worst-case --tail-right ACGT --format json", "json"},
        {"matrix", "matrix"},
        {"dimer --tail-left GTCA --hide-tail-only --three-prime-within 3 --header save-data",
         "report --header save-data"},
        {"hairpin --three-prime-within 2 --format json", "json"},
        {"matrix --three-prime-within 2", "matrix"},
        {"dimer --mg 1.5 --dntp 0.2 --header save-data", "report --header save-data"},
        {"hairpin --mg 2 --format json", "json"},
    };
    // The real panel in 1, 2, 3 and 7 shards, with hits; without any; five
    // primers in more shards than passes.
    struct Split {
        std::string panel;
        std::string threshold;
        std::vector<int> counts;
    };
    // Every case meets every split, so the real panel at threshold 4 is cut four ways (1, 2, 3 and
    // 7 shards), each against one single run made before the loop over counts.
    const std::vector<Split> splits = {
        {panel_, "4", {1, 2, 3, 7}}, {panel_, "40", {3}}, {small_, "4", {7}}};
    for (const Case& c : cases) {
        for (const auto& [panel, threshold, counts] : splits) {
            {
                // Puts the panel and threshold after the command word: "dimer --format tsv --temp
                // 25.0" becomes "dimer <panel> -t 4 --format tsv --temp 25.0". For "hairpin", with
                // no space, find gives npos, the first substr takes the whole word and the second
                // starts at size(), adding nothing.
                const std::string run = c.run.substr(0, c.run.find(' ')) + " " + panel + " -t " +
                                        threshold +
                                        c.run.substr(std::min(c.run.size(), c.run.find(' ')));
                const Outcome single = Run(run + " -o single");
                ASSERT_EQ(single.exitCode, 0) << run << ": " << single.err;
                const std::string expected = Slurp(dir_ / "single");
                // With threshold 4 on the real panel the single run must report hits, so equal
                // bytes cannot be two empty reports.
                if (threshold == "4" && panel == panel_) {
                    ASSERT_EQ(single.err.find(" 0 hits"), std::string::npos) << run;
                }
                for (const int count : counts) {
                    SCOPED_TRACE(run + ", " + std::to_string(count) + " shards");
                    // Shard files are named s.1 ... s.N for every count, and each count's runs
                    // overwrite those of the previous one.
                    const std::string shards = RunShards(run, count);
                    const Outcome merged = Run("merge " + c.merge + shards + " -o merged");
                    ASSERT_EQ(merged.exitCode, 0) << merged.err;
                    EXPECT_TRUE(Slurp(dir_ / "merged") == expected);
                    // The summary ends the single run's standard error too,
                    // after the messages about replaced values.
                    EXPECT_TRUE(single.err.ends_with(merged.err) &&
                                merged.err.find(" compared, ") != std::string::npos)
                        << merged.err << " / " << single.err;
                    // Standard output receives the same bytes.
                    if (count == 2) {
                        // Without -o the merge writes to standard output; this is checked once per
                        // run, at two shards.
                        EXPECT_TRUE(Run("merge " + c.merge + shards).out == expected);
                    }
                }
            }
        }
    }
}

// A same-pool run's shards: the TSV and JSON rows carry each primer's pool.
TEST_F(Shards, JoinedSamePoolRunsAreTheSingleRunsBytes) {
    const fs::path fixtures(std::getenv("VANTREL_FIXTURES"));
    const std::string pooled = "'" + (fixtures / "pools" / "wnv_400.bed").string() + "'";
    struct Case {
        std::string format;  // of the run and of the merge
        std::string option;
    };
    for (const Case& c : {Case{"report", "--header save-data"}, Case{"tsv", "--format tsv"},
                          Case{"json", "--format json"}, Case{"matrix", ""}}) {
        // The matrix format comes from the matrix command, every other format from dimer.
        const std::string screen = c.format == "matrix" ? "matrix" : "dimer";
        const std::string run = screen + " " + pooled + " -t 5 --within-pools " + c.option;
        const Outcome single = Run(run + " -o single");
        ASSERT_EQ(single.exitCode, 0) << run << ": " << single.err;
        const std::string expected = Slurp(dir_ / "single");
        // Only the tsv and json rows carry pool columns; their presence shows the pools were read,
        // so the comparison covers them.
        if (c.format == "tsv" || c.format == "json") {
            ASSERT_NE(expected.find("first_pool"), std::string::npos) << run;
        }
        for (const int count : {2, 5}) {
            SCOPED_TRACE(run + ", " + std::to_string(count) + " shards");
            // A report merge takes --header save-data again because its run had it; tsv, json and
            // matrix take no further option.
            const std::string merge =
                c.format + (c.format == "report" ? " --header save-data" : "");
            const Outcome merged = Run("merge " + merge + RunShards(run, count) + " -o merged");
            ASSERT_EQ(merged.exitCode, 0) << merged.err;
            EXPECT_TRUE(Slurp(dir_ / "merged") == expected);
        }
    }
}

TEST_F(Shards, MergeTakesTheShardsInAnyOrder) {
    const std::string run = "dimer " + panel_ + " -t 5 --format json";
    ASSERT_EQ(Run(run + " -o single").exitCode, 0);
    RunShards(run, 3);
    // Shards given as 3, 1, 2 must still join to the single run's bytes, so the merge cannot rely
    // on the order of its arguments.
    const Outcome merged = Run("merge json s.3 s.1 s.2 -o merged");
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_TRUE(Slurp(dir_ / "merged") == Slurp(dir_ / "single"));
}

// --max-dg alone screens at any score, a minimum of minus infinity, which
// the records carry as well.
TEST_F(Shards, JoinedRunAtAnyScoreIsTheSingleRunsBytes) {
    const std::string run = "dimer " + panel_ + " --max-dg=-5 --format json";
    const Outcome single = Run(run + " -o single");
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // The single run's JSON must show the missing threshold as the text "none"; the merged bytes,
    // equal to it, then carry it too.
    ASSERT_NE(Slurp(dir_ / "single").find("\"threshold\":{\"text\":\"none\""), std::string::npos);
    const Outcome merged = Merge("json" + RunShards(run, 3) + " -o merged");
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_TRUE(Slurp(dir_ / "merged") == Slurp(dir_ / "single"));
}

TEST_F(Shards, MergeRefusesShardsThatDoNotBelongTogether) {
    // The good set is s.1 ... s.3, the real panel at threshold 5; each other set differs from it
    // in one way: panel, --ct, shard count, screen, format or --three-prime-within.
    const std::string run = "dimer " + panel_ + " -t 5";
    RunShards(run, 3);
    RunShards("dimer " + small_ + " -t 5", 3, "other-panel");
    RunShards(run + " --ct 2", 3, "other-settings");
    RunShards(run, 4, "four");
    RunShards("hairpin " + panel_ + " -t 5", 3, "hairpins");
    RunShards(run + " --format tsv", 3, "tsv");
    RunShards(run + " --three-prime-within 4", 3, "within");
    // cut.2 loses its last 7 bytes but keeps the untouched record, so only its length is wrong.
    fs::copy_file(dir_ / "s.2", dir_ / "cut.2");
    fs::copy_file(dir_ / "s.2.shard.json", dir_ / "cut.2.shard.json");
    fs::resize_file(dir_ / "cut.2", fs::file_size(dir_ / "s.2") - 7);
    // bare.2 has no record beside it; junk.2 has both files but neither holds shard data, and
    // gone.2 is never made.
    fs::copy_file(dir_ / "s.2", dir_ / "bare.2");
    std::ofstream(dir_ / "junk.2") << "not a shard";
    std::ofstream(dir_ / "junk.2.shard.json") << "not a record";
    // Copies of shard 2 with something changed: one byte of the file (the
    // same size), the hit count in the record, a record of an older version.
    const std::string record = Slurp(dir_ / "s.2.shard.json");
    // Copies shard 2 under name and writes its record with the first occurrence of from replaced
    // by to; the ASSERT fails the case when from is absent, as the copy would otherwise be a
    // valid, unchanged shard.
    const auto edited = [&](const std::string& name, const std::string& from,
                            const std::string& to) {
        std::string text = record;
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
        fs::copy_file(dir_ / "s.2", dir_ / name);
        std::ofstream(dir_ / (name + ".shard.json")) << text;
    };
    std::string changed = Slurp(dir_ / "s.2");
    // Flips the middle byte between A and C and keeps the size, so the file's length alone cannot
    // reveal the change.
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'C' : 'A';
    std::ofstream(dir_ / "changed.2") << changed;
    fs::copy_file(dir_ / "s.2.shard.json", dir_ / "changed.2.shard.json");
    // Inserting "1" after the "hits" key turns a count such as 12 into 112 and keeps the record
    // well formed.
    edited("forged.2", "\"hits\": ", "\"hits\": 1");
    // Lowering vantrel_shard from 2 to 1 makes the record claim the older format, which the
    // expected message says carries no checksum.
    edited("old.2", "\"vantrel_shard\": 2", "\"vantrel_shard\": 1");
    // Records and shard files that are no regular files.
    for (const char* name : {"fifo.2", "zero.2", "folder.2"})
        fs::copy_file(dir_ / "s.2", dir_ / name);
    // Here the record is a FIFO with no writer, a link to the endless /dev/zero, or a folder,
    // while the shard file is a regular copy of s.2.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.2.shard.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.2.shard.json");
    fs::create_directory(dir_ / "folder.2.shard.json");
    // The reverse: a valid record copied from s.2, with the shard file a FIFO, a link to /dev/zero
    // or a folder.
    for (const char* name : {"fifo-file.2", "zero-file.2", "folder-file.2"})
        fs::copy_file(dir_ / "s.2.shard.json", dir_ / (std::string(name) + ".shard.json"));
    ASSERT_EQ(::mkfifo((dir_ / "fifo-file.2").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero-file.2");
    fs::create_directory(dir_ / "folder-file.2");

    struct Case {
        std::string args;
        std::string named;  // the file the message names
        std::string words;
    };
    for (const Case& c : std::vector<Case>{
             {"report s.1 other-panel.2 s.3", "other-panel.2", "another panel"},
             {"report s.1 other-settings.2 s.3", "other-settings.2", "other settings"},
             {"report s.1 four.2 s.3", "four.2", "shard 2/4"},
             {"report s.1 hairpins.2 s.3", "hairpins.2", "hairpin screen"},
             {"report s.1 tsv.2 s.3", "tsv.2", "is a tsv shard, not report"},
             {"report s.1 within.2 s.3", "within.2", "other settings"},
             {"tsv s.1 s.2 s.3", "s.1", "is a report shard, not tsv"},
             {"report s.1 s.3", "s.1", "shard 2/3 is missing"},
             {"report s.1 s.2 s.3 s.2", "s.2", "shard 2/3 again"},
             {"report s.1 cut.2 s.3", "cut.2", "truncated"},
             {"report s.1 bare.2 s.3", "bare.2", "no shard record"},
             {"report s.1 junk.2 s.3", "junk.2", "not a shard record"},
             {"report s.1 gone.2 s.3", "gone.2", "no shard record"},
             {"report s.1 changed.2 s.3", "changed.2\": changed since its shard wrote it",
              "run the shard again"},
             {"report s.1 forged.2 s.3", "forged.2.shard.json\": changed since its shard",
              "run the shard again"},
             {"report s.1 old.2 s.3", "old.2.shard.json\": holds no checksum", "older version"},
             {"report s.1 fifo.2 s.3", "fifo.2.shard.json", "is a FIFO, not a regular file"},
             {"report s.1 zero.2 s.3", "zero.2.shard.json", "is a character device, not a"},
             {"report s.1 folder.2 s.3", "folder.2.shard.json", "is a folder, not a shard record"},
             {"report s.1 fifo-file.2 s.3", "fifo-file.2", "is a FIFO, not a regular file"},
             {"report s.1 zero-file.2 s.3", "zero-file.2", "is a character device, not a"},
             {"report s.1 folder-file.2 s.3", "folder-file.2\": is a folder, not a shard file", ""},
         }) {
        SCOPED_TRACE(c.args);
        // Reset before each case, so every refusal is seen to leave the -o file untouched.
        std::ofstream(dir_ / "merged") << "kept";
        const Outcome o = Merge(c.args + " -o merged");
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find("vantrel-cli: error: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("\"" + c.named), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
        // A bound on the message's length, so bytes read from /dev/zero or junk cannot end up
        // echoed in the error.
        EXPECT_LT(o.err.size(), 300u) << o.err;
        EXPECT_EQ(Slurp(dir_ / "merged"), "kept");
        // To standard output, nothing is written before every shard is checked.
        const Outcome toStream = Merge(c.args);
        EXPECT_EQ(toStream.exitCode, 2);
        EXPECT_EQ(toStream.out, "");
        EXPECT_EQ(toStream.err, o.err);
    }
    // A name starting with ".vantrel-save-" is a leftover temporary output; none may remain after
    // all the refusals.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".vantrel-save-", 0), std::string::npos);
}

TEST_F(Shards, MergeRefusesAnOutputThatIsOneOfItsInputs) {
    RunShards("dimer " + panel_ + " -t 5 --format tsv", 3);
    // link is a relative symlink resolving to s.1 in the same folder and hard a second name for
    // s.2's data; both must be known as inputs though their names differ.
    fs::create_symlink("s.1", dir_ / "link");
    fs::create_hard_link(dir_ / "s.2", dir_ / "hard");
    // A snapshot of the six input files, in the order the check below reads them back, to show a
    // refused merge changed none.
    std::vector<std::string> inputs;
    for (const char* name : {"s.1", "s.2", "s.3"})
        for (const std::string& file : {std::string(name), std::string(name) + ".shard.json"})
            inputs.push_back(Slurp(dir_ / file));
    struct Case {
        std::string output;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {"s.1", "\"s.1\": the output is the shard file \"s.1\""},
             {"./s.3", "the output is the shard file \"s.3\""},
             {"s.2.shard.json", "the output is the record of the shard file \"s.2\""},
             {(dir_ / "s.3.shard.json").string(), "the record of the shard file \"s.3\""},
             {"link", "\"link\": the output is the shard file \"s.1\""},
             {"hard", "\"hard\": the output is the shard file \"s.2\""},
         }) {
        SCOPED_TRACE(c.output);
        // The single quotes let the absolute path to s.3.shard.json pass the shell as one word.
        const Outcome o = Merge("tsv s.1 s.2 s.3 -o '" + c.output + "'");
        EXPECT_EQ(o.exitCode, 2);
        // Every one of these refusals must carry error code 1218.
        EXPECT_NE(o.err.find("vantrel-cli: error: 1218: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // k walks the snapshot in the same order it was filled.
        std::size_t k = 0;
        for (const char* name : {"s.1", "s.2", "s.3"})
            for (const std::string& file : {std::string(name), std::string(name) + ".shard.json"})
                EXPECT_TRUE(Slurp(dir_ / file) == inputs[k++]) << file << " changed";
    }
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".vantrel-save-", 0), std::string::npos);
    // Another name in the same folder is fine.
    EXPECT_EQ(Merge("tsv s.1 s.2 s.3 -o merged").exitCode, 0);
}

TEST_F(Shards, ShardOptionsAreChecked) {
    for (const auto& [args, words] : std::vector<std::pair<std::string, std::string>>{
             {"dimer " + panel_ + " --shard 0/3 -o s", "I must lie in 1..3"},
             {"dimer " + panel_ + " --shard 4/3 -o s", "I must lie in 1..3"},
             {"dimer " + panel_ + " --shard 2 -o s", "expected I/N"},
             {"dimer " + panel_ + " --shard 1/2", "needs -o FILE"},
             {"matrix " + panel_ + " --shard 1/2 -o s --png m.png", "--png"},
             {"merge report", "shard_files"},
             {"merge html s.1", "format"},
             {"merge tsv s.1 --header save-data", "--header applies to report"},
         }) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exitCode, 2) << args;
        EXPECT_NE(o.err.find(words), std::string::npos) << args << ": " << o.err;
        // No refusal may leave a file s behind, not even those that name it with -o.
        EXPECT_FALSE(fs::exists(dir_ / "s")) << args;
    }
}

}  // namespace
}  // namespace vantrel
