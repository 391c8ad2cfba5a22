// Runs the built vantrel-cli end to end in a temporary folder of its own, for
// the test programs that define VANTREL_CLI as the path of the binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::test {

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, at);) parts.push_back(part);
    return parts;
}

// Each test gets an empty folder (dir_), removed afterwards; Run executes the
// CLI there with its standard output and error caught in files.
class CliRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("vantrel-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the CLI with the given arguments (shell words) in the temporary folder,
    // with the environment variables `env` (NAME=VALUE words) added.
    Outcome Run(const std::string& args, const std::string& env = "") {
        const std::string command = "cd '" + dir_.string() + "' && env " + env +
                                    " '" VANTREL_CLI "' " + args +
                                    " > out.bin 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        Outcome o;
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = Slurp(dir_ / "out.bin");
        o.err = Slurp(dir_ / "err.txt");
        return o;
    }

    std::filesystem::path dir_;
};

}  // namespace vantrel::test
