// Files that come from anywhere: each is refused with a message that says what
// is wrong, or read as the format says; nothing is written on a refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "core/primers/read_primers.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte, so CRLF line ends and NUL bytes come back unchanged for
// exact comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each primer takes two CRLF-ended lines, a name ">p<i>" and length copies of one base picked by i
// % 4, so primer 0 is all A, primer 1 all C and primer 4 all A again.
std::string Primers(int count, std::size_t length) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += ">p" + std::to_string(i) + "\r\n" + std::string(length, "ACGT"[i % 4]) + "\r\n";
    return text;
}

// The same seed always gives the same bytes, so a failing case can be rerun; printable keeps each
// byte in 32..126 (95 values), otherwise any of the 256 byte values may appear, NUL included.
std::string RandomBytes(std::size_t size, unsigned seed, bool printable) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(printable ? 32 + rng() % 95 : rng() % 256);
    return bytes;
}

// One row of the table below: the file's name in the test folder, a function that makes its bytes,
// and the expected exit status.
struct HostileFile {
    const char* name;
    std::function<std::string()> content;
    int exitCode;      // of `vantrel-cli dimer FILE`
    const char* says;  // in the message, or the summary on success
};

class HostileInput : public ::testing::Test {
  protected:
    // A folder named by process id keeps parallel test processes apart; removing it first clears
    // what an earlier killed run with the same id left.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vantrel-hostile-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the command through the shell inside dir_, with standard input empty so nothing waits
    // on a terminal; standard output goes to out.bin and standard error is read back into err.
    // Returns the exit status, or -1 when the process did not exit normally, as when a signal
    // ended it.
    int Cli(const std::string& args, std::string& err) {
        const std::string command = "cd '" + dir_.string() + "' && '" VANTREL_CLI "' " + args +
                                    " > out.bin 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        err = Slurp(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(HostileInput, EachFileIsReadOrRefusedWithItsReason) {
    const std::vector<HostileFile> files = {
        {"binary.bin", [] { return RandomBytes(4096, 1, false); }, 2, "is not a text file"},
        {"nul.txt", [] { return std::string(">a\r\nAC\0GT\r\n", 11); }, 2,
         "line 2: control byte 0x00 at character 3"},
        {"empty.txt", [] { return std::string(); }, 2, "holds no primer sequence"},
        {"names.txt", [] { return std::string(">a\r\n>b\r\n#c\r\n"); }, 2,
         "holds no primer sequence"},
        {"full.txt", [] { return Primers(1500, 4); }, 0, "1125750 pairs compared"},
        {"over.txt", [] { return Primers(1501, 4); }, 2, "line 3001: more than 1500 primers"},
        {"longest.txt", [] { return ">x\r\n" + std::string(32767, 'A') + "\r\n"; }, 0,
         "1 pairs compared"},
        {"too-long.txt", [] { return ">x\r\n" + std::string(32768, 'A') + "\r\n"; }, 2,
         "32768 characters long; the limit is 32767"},
        {"million.txt", [] { return ">" + std::string(1'000'000, 'n') + "\r\nACGT\r\n"; }, 0,
         "1 pairs compared"},
        {"control-name.txt", [] { return std::string(">a\x07\x1b[2J\r\nACGT\r\n"); }, 2,
         "line 1: control byte 0x07 at character 3"},
        {"random-text.txt", [] { return RandomBytes(1 << 20, 2, true); }, 2,
         "line 1: more than 1500 primers"},
        {"huge.txt", [] { return RandomBytes((std::size_t{64} << 20) + 1, 3, true); }, 2,
         "a primer file may hold at most"},
    };
    for (const HostileFile& f : files) {
        SCOPED_TRACE(f.name);
        {
            // The inner scope closes the stream, so the file is complete on disk before the
            // command reads it.
            std::ofstream out(dir_ / f.name, std::ios::binary);
            const std::string content = f.content();
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
        // Rewritten before every case, so a refusal is seen to leave it untouched even after an
        // earlier success overwrote it.
        std::ofstream(dir_ / "old.txt") << "kept";
        std::string err;
        // The window's limit, which the reader shares with the command line when asked.
        EXPECT_EQ(
            Cli(std::string("dimer ") + f.name + " --threshold 30 --max-primers 1500 -o old.txt",
                err),
            f.exitCode);
        EXPECT_NE(err.find(f.says), std::string::npos) << err;
        // On a refusal the message must also name the file and the -o target keep its old bytes;
        // on success only the summary in says is checked.
        if (f.exitCode != 0) {
            EXPECT_NE(err.find(f.name), std::string::npos) << err;
            EXPECT_EQ(Slurp(dir_ / "old.txt"), "kept");
        }
        // The reader says the same to the window.
        const auto read = ReadPrimers(dir_ / f.name, PrimerFileFormat::List);
        // Read in the test's own process, the reader must agree with the command line on every
        // file: ok exactly when the run exited with 0.
        EXPECT_EQ(read.ok(), f.exitCode == 0);
        // Removing each input keeps the folder's final count independent of the table's length.
        fs::remove(dir_ / f.name);
    }
    // No temporary file is left behind by any of them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 3);
}

TEST_F(HostileInput, UnreadablePlaces) {
    std::string err;
    // "." is the test folder itself, since Cli runs inside dir_.
    EXPECT_EQ(Cli("dimer .", err), 2);
    EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
    // A device or a FIFO is no primer file, and reading it must not block.
    EXPECT_EQ(Cli("dimer /dev/null", err), 2);
    EXPECT_NE(err.find("\"/dev/null\": it is a character device, not a regular file"),
              std::string::npos)
        << err;
    // The FIFO has no writer, so a plain open for reading would wait forever; the expected message
    // shows it is refused by its type instead.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.txt").c_str(), 0600), 0);
    EXPECT_EQ(Cli("dimer fifo.txt", err), 2);
    EXPECT_NE(err.find("\"fifo.txt\": it is a FIFO, not a regular file"), std::string::npos) << err;

    std::ofstream(dir_ / "secret.txt") << ">a\r\nACGT\r\n";
    fs::permissions(dir_ / "secret.txt", fs::perms::none);
    // When access still grants reading, as it does for root, no refusal can be produced and the
    // check is skipped.
    if (::access((dir_ / "secret.txt").c_str(), R_OK) != 0) {  // root reads anyway
        EXPECT_EQ(Cli("dimer secret.txt", err), 2);
        EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
    }
}

TEST_F(HostileInput, OutputLinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to a second user; run the tests as root to "
                        "check links planted in shared folders";
    std::ofstream(dir_ / "panel.txt") << Primers(4, 12);
    const fs::path shared = dir_ / "shared";  // as /tmp is: sticky, writable by all
    fs::create_directory(shared);
    // all | sticky gives mode 1777; with the sticky bit only a file's owner may remove or rename
    // it there.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(dir_ / "profile") << "precious";
    fs::create_symlink(dir_ / "profile", shared / "out.txt");
    // lchown changes the link itself, not profile, to user 4242; gid -1 leaves the group as it is.
    ASSERT_EQ(::lchown((shared / "out.txt").c_str(), 4242, static_cast<gid_t>(-1)), 0);

    std::string err;
    // Exit status 1 here, unlike the 2 of the input refusals.
    EXPECT_EQ(Cli("dimer panel.txt -t 1 -o shared/out.txt", err), 1);
    EXPECT_NE(err.find("\"shared/out.txt\": it belongs to another user in the shared folder"),
              std::string::npos)
        << err;
    EXPECT_EQ(Slurp(dir_ / "profile"), "precious");
    // Only the planted link remains in shared: nothing was written there, not even a temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator{}), 1);

    // The user's own link there is followed, and one that points to nothing
    // yet creates its target.
    fs::create_symlink(dir_ / "made.txt", shared / "mine.txt");
    // mine.txt belongs to the test's own user and dangles, so following it must create made.txt
    // outside shared.
    EXPECT_EQ(Cli("dimer panel.txt -t 1 -o shared/mine.txt", err), 0) << err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "made.txt"));
}

}  // namespace
}  // namespace vantrel
