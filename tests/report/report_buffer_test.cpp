/*
 * Tests the report buffer, the save header and atomic file replacement against the real file
 * system. Each TempDir test works in its own folder under the system temp directory and removes it
 * afterwards. ReportBuffer tests cover the create/append/read/remove cycle, private per-buffer
 * folders when no path is given, and that a created buffer keeps using its own file whatever later
 * takes its name. Save tests check that WriteFileAtomically, SaveReport and ReplacingFile change
 * the target only on success and leave no temporary file. They also check that a link is followed
 * unless another user planted it in a sticky shared folder, that mode and group are kept, that
 * memory stays bounded, and that the temporary file is cleaned up on fatal signals. Code that
 * needs rlimits or signals runs in a forked child so that the test process is unaffected.
 */
#include "report/report_buffer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing or unreadable file yields an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and the test name keep concurrent runs and separate tests apart, and remove_all
        // clears anything a previous run with the same pid left behind.
        dir_ = fs::temp_directory_path() /
               ("vantrel-report-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // One test strips write permission from dir_, so owner rights are restored first; without
        // that, remove_all could not delete the entries inside.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

using ReportBufferTest = TempDir;
using SaveTest = TempDir;

// Create empties an existing buffer, and Remove succeeds even when the file is already gone. After
// removal, Append fails with ENOENT and names the file instead of silently recreating it.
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

// Sets an environment variable for one test.
class ScopedEnv {
  public:
    // Saves any previous value and restores it on destruction, or unsets the variable if there was
    // none; a null value unsets the variable. name_ keeps the caller's pointer, so the name must
    // outlive the object, as the string literals here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted so the restore happens exactly once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// symlink_status reads a link's own mode rather than its target's, and the mask drops the sticky
// and set-id bits so that only rwx bits are compared.
fs::perms Perms(const fs::path& p) {
    return fs::symlink_status(p).permissions() & fs::perms::all;
}

// What another local user may leave at the name a buffer once had,
// $TMPDIR/vantrel-report-<pid>.txt, and how to tell it was left alone.
struct Planted {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& canary)> plant;
    std::function<bool(const fs::path& at)> untouched;
};

// With XDG_RUNTIME_DIR unset and TMPDIR set to dir_, a buffer made without a path must write none
// of the planted objects at the pid-based name. Instead it must use a fresh folder in TMPDIR with
// mode 0700, a file with mode 0600, and a folder name that does not contain the pid.
TEST_F(ReportBufferTest, PrivateBufferIgnoresWhatIsPlantedAtTheOldName) {
    const Planted cases[] = {
        {"link to a file of the user's",
         [](const fs::path& at, const fs::path& canary) { fs::create_symlink(canary, at); },
         [](const fs::path& at) { return fs::is_symlink(at); }},
        {"world-writable file",
         [](const fs::path& at, const fs::path&) {
             std::ofstream(at) << "forged";
             fs::permissions(at, fs::perms::all);
         },
         [](const fs::path& at) { return Slurp(at) == "forged"; }},
        {"FIFO",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         [](const fs::path& at) { return fs::is_fifo(at); }},
        {"directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         [](const fs::path& at) { return fs::is_directory(at) && fs::is_empty(at); }},
    };
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmp("TMPDIR", dir_.c_str());
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path canary = dir_ / "profile";
        const fs::path old = dir_ / ("vantrel-report-" + std::to_string(::getpid()) + ".txt");
        // The canary stands in for a file a planted link could redirect writes into; it must be
        // byte-for-byte unchanged afterwards.
        std::ofstream(canary) << "export PATH=/usr/bin\n";
        c.plant(old, canary);

        ReportBuffer buffer;
        ASSERT_TRUE(buffer.Create().ok());
        ASSERT_TRUE(buffer.Append("Primer 1\r\n").ok());
        // Only the second line must read back, which shows that the second Create truncated the
        // buffer's own file.
        ASSERT_TRUE(buffer.Create().ok());  // the next screen empties it
        ASSERT_TRUE(buffer.Append("rm -rf ~\r\n").ok());
        EXPECT_EQ(*buffer.ReadAll(), "rm -rf ~\r\n");

        EXPECT_EQ(Slurp(canary), "export PATH=/usr/bin\n");
        EXPECT_TRUE(c.untouched(old));
        // In a folder of its own that only the user may enter, in $TMPDIR.
        const fs::path folder = buffer.path().parent_path();
        EXPECT_EQ(folder.parent_path(), dir_);
        EXPECT_EQ(Perms(folder), fs::perms::owner_all);
        EXPECT_EQ(Perms(buffer.path()), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(folder.filename().string().find(std::to_string(::getpid())), std::string::npos);

        // Remove must take the private folder away as well as the file.
        ASSERT_TRUE(buffer.Remove().ok());
        EXPECT_FALSE(fs::exists(folder));
        // Each case is cleared so the next one can plant at the same name.
        fs::remove_all(old);
        fs::remove(canary);
    }
}

// With XDG_RUNTIME_DIR set, every buffer gets its own folder under it, and a copied buffer shares
// its source's file. Removing both buffers leaves the runtime folder empty.
TEST_F(ReportBufferTest, PrivateBuffersEachHaveTheirOwnFolder) {
    const fs::path runtime = dir_ / "runtime";
    fs::create_directory(runtime);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
    ReportBuffer a;
    ReportBuffer b;
    ASSERT_TRUE(a.Create().ok());
    ASSERT_TRUE(b.Create().ok());
    EXPECT_EQ(a.path().parent_path().parent_path(), runtime);
    EXPECT_NE(a.path().parent_path(), b.path().parent_path());
    ReportBuffer copy = a;  // a run's copy writes the same file
    ASSERT_TRUE(copy.Append("x\r\n").ok());
    EXPECT_EQ(*a.ReadAll(), "x\r\n");
    EXPECT_TRUE(a.Remove().ok());
    EXPECT_TRUE(b.Remove().ok());
    EXPECT_TRUE(fs::is_empty(runtime));
}

// After Create, the name is replaced by a link to the canary. Append, Read, Size and Truncate must
// all still act on the original file. For example, Read(2, 100) over the 6 bytes "a\r\nb\r\n"
// returns the 4 bytes from offset 2, and Truncate(3) keeps "a\r\n".
TEST_F(ReportBufferTest, KeepsWritingItsOwnFileWhateverReplacesTheName) {
    const fs::path canary = dir_ / "canary";
    std::ofstream(canary) << "precious";
    ReportBuffer buffer(dir_ / "buffer.txt");
    ASSERT_TRUE(buffer.Create().ok());
    ASSERT_TRUE(buffer.Append("a\r\n").ok());
    // Swapped for a link once created: appending and reading still use the
    // file the buffer made.
    fs::remove(buffer.path());
    fs::create_symlink(canary, buffer.path());
    ASSERT_TRUE(buffer.Append("b\r\n").ok());
    EXPECT_EQ(*buffer.ReadAll(), "a\r\nb\r\n");
    EXPECT_EQ(*buffer.Read(2, 100), "\nb\r\n");
    EXPECT_EQ(*buffer.Size(), 6);
    // A cut (after a full disk) shortens the buffer's file, not the one named.
    ASSERT_TRUE(buffer.Truncate(3).ok());
    EXPECT_EQ(*buffer.ReadAll(), "a\r\n");
    EXPECT_EQ(Slurp(canary), "precious");
    EXPECT_TRUE(fs::is_symlink(buffer.path()));
}

// An explicit path that already holds a link, a FIFO or a folder is refused by Create, with a
// message naming it, and Append then fails too. The FIFO must not make Create block waiting for a
// reader.
TEST_F(ReportBufferTest, GivenNameMustBeARegularFile) {
    const fs::path canary = dir_ / "canary";
    std::ofstream(canary) << "precious";
    fs::create_symlink(canary, dir_ / "link");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    for (const char* name : {"link", "fifo", "folder"}) {
        SCOPED_TRACE(name);
        ReportBuffer buffer(dir_ / name);
        const Status created = buffer.Create();  // returns at once, even for the FIFO
        ASSERT_FALSE(created.ok());
        EXPECT_NE(created.error().message.find(name), std::string::npos);
        EXPECT_FALSE(buffer.Append("x").ok());
    }
    EXPECT_EQ(Slurp(canary), "precious");
}

// The header lines end in CRLF and a blank line closes the header. withThreshold=false drops the
// threshold line, ctText is printed as given, zero molarity prints as 0, and a fractional
// threshold keeps its decimals.
TEST(SaveHeader, LinesOfEachSaveCommand) {
    SaveHeader header;
    header.hitCount = 12;
    header.primerCount = 3;
    header.naMolarity = 0.085;
    header.ctText = "1.0";
    header.run.threshold = 7;
    EXPECT_EQ(SaveHeaderText(header),
              "Number of Hits = 12\r\nNumber of Sequences = 3\r\nNa+ = 0.085 Ct = 1.0\r\n"
              "Threshold Score = 7\r\n\r\n");
    header.withThreshold = false;
    header.naMolarity = 0;
    header.hitCount = 0;
    EXPECT_EQ(SaveHeaderText(header),
              "Number of Hits = 0\r\nNumber of Sequences = 3\r\nNa+ = 0 Ct = 1.0\r\n\r\n");
    header.withThreshold = true;
    header.run.threshold = -2.5;
    EXPECT_NE(SaveHeaderText(header).find("Threshold Score = -2.5\r\n"), std::string::npos);
}

// The file must be exactly the header followed by the report, with nothing else left in the
// folder.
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

// A save cut short by an I/O error, and one refused by folder rights, must both leave the old
// contents and leave no temporary file.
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
    // Skipped when the folder is still writable, as it is for root.
    if (::access(dir_.c_str(), W_OK) != 0) {
        const auto denied = WriteFileAtomically(target, "new");
        ASSERT_FALSE(denied.ok());
        EXPECT_EQ(denied.error().code, EACCES);
        EXPECT_EQ(Slurp(target), "old report");
    }
}

// Writes go to a temporary file and the target stays unchanged until Commit. Destroying the object
// without Commit must remove the temporary file and keep the old file.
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

// A folder gives EISDIR, a missing parent folder gives ENOENT, and an empty path fails. On
// /dev/full the write fails with ENOSPC, and the device must still be a character file afterwards
// rather than replaced by a regular file.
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

// Saving through a link writes the link's target, keeps the link as a link, and keeps the target's
// 0640 mode.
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

// A dangling link's target is created, whether the link holds an absolute name or one relative to
// the link's own folder rather than to the working directory. A loop of two links fails with
// ELOOP.
TEST_F(SaveTest, DanglingLinkCreatesWhatItPointsTo) {
    fs::create_directory(dir_ / "results");
    // One link by absolute name, one relative to the link's own folder.
    fs::create_symlink(dir_ / "results" / "absolute.txt", dir_ / "absolute-link");
    fs::create_symlink("results/relative.txt", dir_ / "relative-link");
    for (const char* name : {"absolute", "relative"}) {
        SCOPED_TRACE(name);
        const fs::path link = dir_ / (std::string(name) + "-link");
        ASSERT_TRUE(WriteFileAtomically(link, "report").ok());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Slurp(dir_ / "results" / (std::string(name) + ".txt")), "report");
    }
    // Exactly the two reports must be in results, so no temporary file was left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "results"), fs::directory_iterator{}), 2);
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    EXPECT_EQ(WriteFileAtomically(dir_ / "loop-a", "x").error().code, ELOOP);
}

// Root is needed to hand links and folders to other uids. The cases show the rule: a link is
// refused only in a sticky, world-writable folder when the link belongs to neither the user nor
// the folder's owner. Every other combination is followed.
TEST_F(SaveTest, LinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to a second user; run the tests as root to "
                        "check links planted in shared folders";
    // Users without an account: root may give a file to anyone.
    constexpr uid_t kOther = 4242;
    constexpr uid_t kFolderOwner = 4243;
    struct Case {
        const char* name;
        fs::perms folderMode;  // with the sticky bit where asked
        bool sticky;
        uid_t folderOwner;
        uid_t linkOwner;
        bool dangling;  // the link points to nothing yet
        bool followed;
    };
    const auto all = fs::perms::all;
    const auto noOthersWrite = fs::perms::all & ~fs::perms::others_write;
    const Case cases[] = {
        {"another user's link in /tmp's kind of folder", all, true, 0, kOther, false, false},
        {"another user's dangling link there", all, true, 0, kOther, true, false},
        {"the user's own dangling link there", all, true, 0, 0, true, true},
        {"the folder owner's link", all, true, kFolderOwner, kFolderOwner, false, true},
        {"another user's link in a folder without the sticky bit", all, false, 0, kOther, false,
         true},
        {"another user's link in a sticky folder others cannot write", noOthersWrite, true, 0,
         kOther, false, true},
    };
    const fs::path shared = dir_ / "shared";
    const fs::path victim = dir_ / "profile";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove(victim);
        fs::create_directory(shared);
        fs::permissions(shared, c.folderMode | (c.sticky ? fs::perms::sticky_bit : fs::perms{}));
        // The folder's owner is set per case; the "user" in this test is root, uid 0.
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        if (!c.dangling) std::ofstream(victim) << "export PATH=/usr/bin\n";
        const fs::path link = shared / "report.txt";
        fs::create_symlink(victim, link);
        // lchown changes the owner of the link itself, not of the victim, and a gid of -1 leaves
        // the group as it is.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);

        const Status written = WriteFileAtomically(link, "report");
        EXPECT_EQ(written.ok(), c.followed);
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.followed) {
            EXPECT_EQ(Slurp(victim), "report");
        } else {
            if (!written.ok()) {
                EXPECT_EQ(written.error().code, EACCES);
                EXPECT_NE(written.error().message.find("another user"), std::string::npos)
                    << written.error().message;
                EXPECT_NE(written.error().message.find("shared/report.txt"), std::string::npos);
            }
            EXPECT_EQ(fs::exists(victim), !c.dangling);
            if (!c.dangling) {
                EXPECT_EQ(Slurp(victim), "export PATH=/usr/bin\n");
            }
        }
        // Nothing is left beside the link or its target.
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator{}), 1);
    }
    // Reached through a link of the user's own, the planted one is refused
    // all the same, and named.
    fs::remove(victim);
    // The user's own link mine.txt leads to the planted link, which leads to the victim. The chain
    // must still be refused, and the error must name the planted link rather than the user's.
    std::ofstream(victim) << "kept";
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((shared / "report.txt").c_str(), kOther, static_cast<gid_t>(-1)), 0);
    fs::create_symlink(shared / "report.txt", dir_ / "mine.txt");
    const Status chained = WriteFileAtomically(dir_ / "mine.txt", "report");
    ASSERT_FALSE(chained.ok());
    EXPECT_NE(chained.error().message.find("the link \"" + (shared / "report.txt").string()),
              std::string::npos)
        << chained.error().message;
    EXPECT_EQ(Slurp(victim), "kept");
}

// The replaced file must keep a group other than the user's primary one and its full mode of
// 02660, including set-gid.
TEST_F(SaveTest, ReplacedFileKeepsItsGroup) {
    // A group the user may give a file: any for root, else one the user belongs to.
    gid_t group = 0;
    if (::geteuid() == 0) {
        group = 4242;
    } else {
        // getgroups with a size of 0 returns the number of supplementary groups, which sizes the
        // vector for the second call.
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        for (const gid_t g : groups)
            if (g != ::getegid()) group = g;
        // A group left at 0 means no group other than the effective one was found, so the test is
        // skipped.
        if (group == 0) GTEST_SKIP() << "the user belongs to no second group";
    }
    const fs::path target = dir_ / "shared.txt";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02660), 0);
    ASSERT_TRUE(WriteFileAtomically(target, "new").ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02660u);
    EXPECT_EQ(Slurp(target), "new");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with __SANITIZE_ADDRESS__ and Clang with
// __has_feature(address_sanitizer); either one defines VANTREL_ASAN.
#define VANTREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ASAN 1
#endif
#endif

// Runs `body` in a child process; returns its wait status.
int InChild(const std::function<int()>& body) {
    // Flushing before fork keeps buffered output from being written by both processes. _exit then
    // ends the child with body's result without running exit handlers or flushing its copied stdio
    // buffers, and the raw wait status is returned for WIFEXITED or WIFSIGNALED.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The buffer is filled with pieces of 10,000 100-byte lines. The loop stops once it reaches 96 MiB
// (100,663,296 bytes), which takes 101 pieces, or 101,000,000 bytes. The child then caps its
// address space at its current size plus 32 MiB, so SaveReport cannot hold the whole report in
// memory.
TEST_F(SaveTest, LargeReportSavesUnderAMemoryLimit) {
#ifdef VANTREL_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
    // 96 MB of report; the saving process may grow by a third of that.
    constexpr std::size_t kReportBytes = std::size_t{96} << 20;
    ReportBuffer buffer(dir_ / "buffer.txt");
    ASSERT_TRUE(buffer.Create().ok());
    const std::string block = std::string(98, 'A') + "\r\n";
    std::string piece;
    for (int i = 0; i < 10'000; ++i) piece += block;
    for (std::size_t written = 0; written < kReportBytes; written += piece.size())
        ASSERT_TRUE(buffer.Append(piece).ok());
    const auto reportSize = *buffer.Size();
    piece = {};

    SaveHeader header;
    header.ctText = "1";
    const fs::path target = dir_ / "saved.txt";
    const int status = InChild([&] {
        // The first field of /proc/self/statm is the process's total size in pages.
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            (std::size_t{32} << 20);
        // The child's exit code tells failures apart: 3 means the limit could not be set, 2 means
        // an allocation failed, and 1 means the save reported an error.
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        try {
            return SaveReport(target, header, buffer).ok() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            return 2;
        }
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(target)),
              static_cast<std::int64_t>(SaveHeaderText(header).size()) + reportSize);
#endif
}

// For each catchable fatal signal, the child opens a ReplacingFile, writes part of it and raises
// the signal. The child must still die by that same signal, the old target must stay unchanged,
// and the temporary file must be gone.
TEST_F(SaveTest, TerminationSignalRemovesTheTemporaryFile) {
    const fs::path target = dir_ / "report.txt";
    // Every signal whose default action ends the process and that a handler
    // can catch: the terminal's, the time limits', the user's, a closed
    // pipe's, the crashes' and aborts', a real-time one.
    for (const int signal :
         {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
          SIGUSR1, SIGUSR2, SIGPIPE, SIGIO,   SIGPWR,  SIGSTKFLT, SIGABRT, SIGSEGV,
          SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGRTMIN,  SIGRTMAX}) {
        SCOPED_TRACE(::strsignal(signal));
        std::ofstream(target) << "old";
        const int status = InChild([&] {
            ::signal(signal, SIG_DFL);  // as a program starts outside nohup
            sigset_t set;
            ::sigemptyset(&set);
            ::sigaddset(&set, signal);
            ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
            // A core size of 0 keeps the crash signals from writing core files.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            RemoveTempFilesOnSignals();
            auto file = ReplacingFile::Open(target);
            if (!file || !file->Write("half a new report").ok()) return 1;
            ::raise(signal);
            return 2;  // not reached: the signal ends the process
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Slurp(target), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    }
    // Past the file size limit the write fails instead, and says so.
    const int status = InChild([&] {
        RemoveTempFilesOnSignals();
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const Status written = WriteFileAtomically(target, "a new report");
        return !written.ok() && written.error().code == EFBIG ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace vantrel
