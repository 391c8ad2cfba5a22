// Shard records: what a merge trusts in them and what it holds against the
// files. The records here are sealed as a shard writes them (their checksums
// match), so only the merge's own checks stand between them and the output.
#include "core/shards/shard_merge.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/common/content_hash.hpp"
#include "core/common/error_codes.hpp"
#include "core/export/hit_export.hpp"
#include "core/shards/shard_plan.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Builds a record sealed over `bytes` the way a shard writes it. The byte count and content
// checksum come from `bytes`, the screen is "matrix" only for the matrix format and "dimer"
// otherwise, and the run settings are fixed texts with threshold 7.
ShardRecord RecordOf(std::string format, int primers, std::string_view bytes) {
    ShardRecord r;
    r.format = std::move(format);
    r.screen = r.format == "matrix" ? "matrix" : "dimer";
    r.primers = primers;
    // The passes come from the record's shard as it stands here. A test that later changes `shard`
    // must recompute them, as the round-trip test does, or the record names passes of another
    // shard.
    r.passes = DimerShardPasses(primers, r.shard);
    r.panelHash = "fnv1a64:0000000000000000";
    r.run.thresholdText = "7";
    r.run.threshold = 7;
    r.run.saltText = "0.085";
    r.run.ctText = "1.0";
    r.run.dgTempText = "37";
    r.bytes = bytes.size();
    r.checksum = ContentHashText(bytes);
    return r;
}

// Gives each test an empty folder named by process id and test name, so tests and concurrent runs
// of the binary never share shard files. The folder is removed after the test.
class ShardFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vantrel-shard-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first makes a folder left by an earlier crashed run with the same pid and name
        // start empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes a shard file and its sealed record; the file's path.
    fs::path Write(const std::string& name, std::string_view bytes, const ShardRecord& record) {
        const fs::path file = dir_ / name;
        // Each temporary stream closes at the end of its statement, so the shard and its record
        // are both complete before Write returns. The record goes to ShardRecordPath(file), where
        // a merge looks for it.
        std::ofstream(file, std::ios::binary) << bytes;
        std::ofstream(ShardRecordPath(file), std::ios::binary) << ShardRecordJson(record);
        return file;
    }

    fs::path dir_;
};

#if !defined(__SANITIZE_ADDRESS__)
// Runs a merge in a child whose address space may grow by 64 MB at most;
// the child's exit code: 0 refused with kShardMalformed, 1 refused otherwise,
// 2 merged, 3 out of memory.
int MergeUnderAMemoryLimit(const fs::path& file, const std::string& format) {
    // Flushing before the fork keeps output buffered in this process from being written a second
    // time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The first field of statm is the total program size in pages, so the limit is the current
        // size plus 64 MB. With 30,000 pages of 4,096 bytes that is 122,880,000 + 67,108,864 =
        // 189,988,864 bytes.
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            (rlim_t{64} << 20);
        // Code 4 lies outside the four outcomes, so a limit that cannot be set fails the caller's
        // comparison with 0 instead of passing.
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
        try {
            const std::vector<fs::path> files = {file};
            // The writer accepts and drops every piece; only the merge's answer matters here.
            const auto merged =
                MergeShards(files, MergeOptions{format, {}}, [](std::string_view) { return Ok{}; });
            ::_exit(merged.ok() ? 2 : merged.error().code == kShardMalformed ? 0 : 1);
        } catch (const std::bad_alloc&) {
            ::_exit(3);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no expectation accepts.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Each case forges one claim on a sealed record, and Write seals it again when it serialises the
// record, so the record's own checksum matches. The merge must still refuse with kShardMalformed,
// name the file first, and never call the writer.
TEST_F(ShardFiles, ClaimsBeyondWhatTheFileHoldsAreRefusedBeforeAnythingIsAllocated) {
    const std::string tsvHead(kHitTsvHeader);
    struct Case {
        const char* name;
        std::string format;
        int primers;
        std::string bytes;
        // The forge runs after RecordOf and before ShardRecordJson, so the forged values are part
        // of what the record's checksum covers.
        std::function<void(ShardRecord&)> forge;
        const char* says;
    };
    // Three primers give 3·4/2 = 6 pairs, each primer counted with itself as well. That is why 7
    // comparisons exceed the passes that RecordOf gives.
    const std::vector<Case> cases = {
        {"fifty million primers in a 4-byte matrix", "matrix", 50'000'000, "\tA\n\n",
         [](ShardRecord& r) { r.head = 3; }, "names 50000000 primers, more than its 4 bytes"},
        {"a head past the file", "report", 3, "abcd", [](ShardRecord& r) { r.head = 5; },
         "does not fit its shard"},
        {"a head and tail past the file", "report", 3, "abcd",
         [](ShardRecord& r) {
             r.head = 2;
             // Head 2 plus tail 2^64 − 2 is exactly 2^64, which wraps to 0 in 64-bit arithmetic.
             // The record must be refused even though such a sum would seem to fit in 4 bytes.
             r.tail = std::numeric_limits<std::uint64_t>::max() - 1;
         },
         "does not fit its shard"},
        {"passes of another shard", "report", 3, "abcd",
         [](ShardRecord& r) {
             // These passes differ from the ones RecordOf gave the record's shard, while the
             // content checksum still matches the bytes.
             r.passes = {1, 3};
         },
         "does not fit its shard"},
        {"more comparisons than its passes hold", "report", 3, "abcd",
         [](ShardRecord& r) { r.comparisons = 7; }, "counts 7 comparisons; its passes hold 6"},
        {"fewer than none", "report", 3, "abcd", [](ShardRecord& r) { r.comparisons = -1; },
         "counts -1 comparisons"},
        {"more hits than bytes", "tsv", 3, tsvHead + "x\n",
         [&](ShardRecord& r) {
             // Setting the head to the header length leaves "x\n", 2 bytes, as the body, too few
             // to hold 3 hits.
             r.head = tsvHead.size();
             r.hits = 3;
         },
         "counts 3 hits in 2 bytes"},
        {"a TSV head of another length", "tsv", 3, tsvHead + "x\n",
         [&](ShardRecord& r) { r.head = tsvHead.size() + 2; }, "does not start as its format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from a freshly sealed record and overwrites the same "forged"
        // file pair.
        ShardRecord r = RecordOf(c.format, c.primers, c.bytes);
        c.forge(r);
        const fs::path file = Write("forged", c.bytes, r);
        bool written = false;
        const std::vector<fs::path> files = {file};
        const auto merged =
            MergeShards(files, MergeOptions{c.format, dir_ / "out"}, [&](std::string_view) {
                // This is set only if the merge hands something to the writer, which no refused
                // case may do.
                written = true;
                return Ok{};
            });
        ASSERT_FALSE(merged.ok());
        EXPECT_EQ(merged.error().code, kShardMalformed);
        // rfind at position 0 matches only a prefix, so the quoted path must open the message.
        EXPECT_EQ(merged.error().message.rfind("\"" + file.string() + "\": ", 0), 0u)
            << merged.error().message;
        EXPECT_NE(merged.error().message.find(c.says), std::string::npos) << merged.error().message;
        EXPECT_FALSE(written);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The matrix's claim costs nothing to refuse: a row list for each of
    // fifty million primers would take more than a gigabyte.
    ShardRecord huge = RecordOf("matrix", 50'000'000, "\tA\n\n");
    huge.head = 3;
    // Exit code 0 means the claim was refused with kShardMalformed inside the 64 MB limit, before
    // any allocation sized by fifty million primers could throw.
    EXPECT_EQ(MergeUnderAMemoryLimit(Write("huge", "\tA\n\n", huge), "matrix"), 0);
#endif
}

// Round-trips a record with many fields moved from their defaults, among them a non-ASCII path,
// settings with line ends, and a threshold of minus infinity that is carried by its text.
TEST(ShardRecordJson, ReadsBackWhatItWroteAndNothingChanged) {
    ShardRecord r = RecordOf("json", 20, "{}");
    r.shard = {2, 3};
    // Recomputing the passes after moving to shard 2 of 3 keeps the record consistent with its
    // shard.
    r.passes = DimerShardPasses(20, r.shard);
    r.primerFile = "Über/panel.bed";
    r.settings = "--max-dg=-3\n--tail-left=acgt\n";
    r.run.thresholdText = "none";  // any score: minus infinity, which JSON cannot hold
    r.run.threshold = -std::numeric_limits<double>::infinity();
    r.run.cutOffs.maxDeltaG = -3;
    r.run.cutOffs.minTm = 12.25;
    r.run.degenerate = DegenerateMode::WorstCase;
    r.run.tails = {"acgt", ""};
    r.run.withinPools = true;
    r.run.version = "1.0.0";
    r.naMolarity = 0.085;
    r.comparisons = 70;
    r.hits = 12;
    r.conditionsRead = true;
    const std::string text = ShardRecordJson(r);
    const auto read = ParseShardRecord(text, "r.shard.json");
    ASSERT_TRUE(read.ok()) << read.error().message;
    // The comparison uses ShardRecord's equality, so any field that the JSON loses or alters fails
    // here.
    EXPECT_EQ(*read, r);

    // Any field changed by hand, a count or the checksum of the shard, no
    // longer matches the record's own checksum; a record without checksums
    // is of an older version.
    struct Edit {
        std::string from, to;
        const char* says;
    };
    for (const Edit& e : std::vector<Edit>{
             {"\"hits\": 12", "\"hits\": 13", "changed since its shard wrote it"},
             {"\"comparisons\": 70", "\"comparisons\": 69", "changed since its shard wrote it"},
             {r.checksum, ContentHashText("{ }"), "changed since its shard wrote it"},
             {"\"version\": \"1.0.0\"", "\"version\": \"0.9\"", "changed since its shard wrote it"},
             {"\"within_pools\": true", "\"within_pools\": false",
              "changed since its shard wrote it"},
             {"\"vantrel_shard\": 3", "\"vantrel_shard\": 1", "older version"},
             {"\"vantrel_shard\": 3", "\"vantrel_shard\": 2", "older version; run the shard"},
             {"\"checksums\"", "\"sums\"", "holds no checksum"},
         }) {
        SCOPED_TRACE(e.to);
        std::string edited = text;
        // An absent pattern would leave the text unedited; asserting on it turns that into a plain
        // failure.
        ASSERT_NE(edited.find(e.from), std::string::npos);
        // Only the first occurrence is replaced.
        edited.replace(edited.find(e.from), e.from.size(), e.to);
        const auto refused = ParseShardRecord(edited, "r.shard.json");
        ASSERT_FALSE(refused.ok());
        // An older version and a missing checksum are refused with the same code as a changed
        // field, each with its own wording.
        EXPECT_EQ(refused.error().code, kShardChanged);
        EXPECT_NE(refused.error().message.find("\"r.shard.json\": "), std::string::npos);
        EXPECT_NE(refused.error().message.find(e.says), std::string::npos)
            << refused.error().message;
    }
}

}  // namespace
}  // namespace vantrel
