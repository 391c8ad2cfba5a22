#include "report/report_buffer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vantrel-report-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

using ReportBufferTest = TempDir;
using SaveTest = TempDir;

TEST_F(ReportBufferTest, LifeCycle) {
    ReportBuffer buffer(dir_ / "buffer.txt");
    ASSERT_TRUE(buffer.Create().ok());
    EXPECT_EQ(*buffer.ReadAll(), "");
    ASSERT_TRUE(buffer.Append("a\r\n").ok());
    ASSERT_TRUE(buffer.Append("b\r\n").ok());
    EXPECT_EQ(*buffer.ReadAll(), "a\r\nb\r\n");
    ASSERT_TRUE(buffer.Create().ok());  // a new screen empties it
    EXPECT_EQ(*buffer.ReadAll(), "");
    ASSERT_TRUE(buffer.Remove().ok());
    EXPECT_FALSE(fs::exists(buffer.path()));
    EXPECT_TRUE(buffer.Remove().ok());  // already gone

    // Removed during a run: appending fails instead of starting a new file.
    const auto append = buffer.Append("c\r\n");
    ASSERT_FALSE(append.ok());
    EXPECT_EQ(append.error().code, ENOENT);
    EXPECT_NE(append.error().message.find("buffer.txt"), std::string::npos);
    EXPECT_FALSE(buffer.ReadAll().ok());
}

TEST_F(ReportBufferTest, DefaultPathIsPerProcessInTheTempFolder) {
    const fs::path path = ReportBuffer::DefaultPath();
    EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
    EXPECT_NE(path.filename().string().find(std::to_string(::getpid())), std::string::npos);
}

TEST(SaveHeader, LinesOfEachSaveCommand) {
    SaveHeader header;
    header.hitCount = 12;
    header.primerCount = 3;
    header.naMolarity = 0.085;
    header.ctText = "1.0";
    header.threshold = 7;
    EXPECT_EQ(SaveHeaderText(header),
              "Number of Hits = 12\r\nNumber of Sequences = 3\r\nNa+ = 0.085 Ct = 1.0\r\n"
              "Threshold Score = 7\r\n\r\n");
    header.withThreshold = false;
    header.naMolarity = 0;
    header.hitCount = 0;
    EXPECT_EQ(SaveHeaderText(header),
              "Number of Hits = 0\r\nNumber of Sequences = 3\r\nNa+ = 0 Ct = 1.0\r\n\r\n");
    header.withThreshold = true;
    header.threshold = -2.5;
    EXPECT_NE(SaveHeaderText(header).find("Threshold Score = -2.5\r\n"), std::string::npos);
}

TEST_F(SaveTest, WritesHeaderThenReport) {
    SaveHeader header;
    header.ctText = "1";
    ASSERT_TRUE(SaveReport(dir_ / "out.txt", header, "x\r\n").ok());
    EXPECT_EQ(Slurp(dir_ / "out.txt"), SaveHeaderText(header) + "x\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    // A name as long as the file system allows.
    const fs::path longest = dir_ / (std::string(251, 'r') + ".txt");
    ASSERT_TRUE(SaveReport(longest, header, "y\r\n").ok());
    EXPECT_EQ(Slurp(longest), SaveHeaderText(header) + "y\r\n");
}

TEST_F(SaveTest, FailedSaveLeavesTheOldFileAlone) {
    const fs::path target = dir_ / "kept.txt";
    std::ofstream(target) << "old report";

    // A write that fails half way, as on a full disk: the file size limit
    // stops it after a few bytes, whatever the rights of the test.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto status = WriteFileAtomically(target, "a new report, longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, EFBIG);
    EXPECT_NE(status.error().message.find("kept.txt"), std::string::npos);
    EXPECT_EQ(Slurp(target), "old report");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

    // A folder without write permission (meaningless for root, who may write anyway).
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(dir_.c_str(), W_OK) != 0) {
        const auto denied = WriteFileAtomically(target, "new");
        ASSERT_FALSE(denied.ok());
        EXPECT_EQ(denied.error().code, EACCES);
        EXPECT_EQ(Slurp(target), "old report");
    }
}

TEST_F(SaveTest, StreamedFileReplacesTheTargetOnlyOnCommit) {
    const fs::path target = dir_ / "report.txt";
    std::ofstream(target) << "old";
    {
        auto file = ReplacingFile::Open(target);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->Write("half a ").ok());
        EXPECT_EQ(Slurp(target), "old");
        // Abandoned, as when a run fails: the old file stays, the temporary goes.
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

    auto file = ReplacingFile::Open(target);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->Write("new ").ok());
    ASSERT_TRUE(file->Write("report").ok());
    ASSERT_TRUE(file->Commit().ok());
    EXPECT_EQ(Slurp(target), "new report");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(SaveTest, RefusesWhatCannotBeWritten) {
    EXPECT_EQ(WriteFileAtomically(dir_, "x").error().code, EISDIR);
    EXPECT_EQ(WriteFileAtomically(dir_ / "no" / "such.txt", "x").error().code, ENOENT);
    EXPECT_FALSE(WriteFileAtomically("", "x").ok());
    if (fs::exists("/dev/full")) {
        const auto full = WriteFileAtomically("/dev/full", "report");
        ASSERT_FALSE(full.ok());
        EXPECT_EQ(full.error().code, ENOSPC);
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST_F(SaveTest, ReplacesThroughALinkAndKeepsPermissions) {
    const fs::path real = dir_ / "real.txt";
    std::ofstream(real) << "old";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, dir_ / "link.txt");
    ASSERT_TRUE(WriteFileAtomically(dir_ / "link.txt", "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(Slurp(real), "new");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace vantrel
