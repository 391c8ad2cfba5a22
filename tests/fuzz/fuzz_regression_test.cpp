/*
 * Replays every kept fuzzer input from the fixtures directory through its check function and
 * expects each to return 0. ReplayAll walks one folder, reads each file as raw bytes and passes it
 * on, and the single test runs three checks over two folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/export_input.hpp"
#include "fuzz/screen_input.hpp"
#include "fuzz/table_input.hpp"

namespace vantrel {
namespace {

// The inputs of one fuzzer, each replayed through its check.
void ReplayAll(const char* folder, int (*check)(const std::uint8_t*, std::size_t)) {
    const std::filesystem::path dir =
        std::filesystem::path(std::getenv("VANTREL_FIXTURES")) / folder;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Directories and Markdown notes in the folder are not inputs, so they are skipped.
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        // Names the input file in any failure raised while this file is being checked.
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++inputs;
    }
    // Guards against a missing or emptied folder passing with nothing checked.
    EXPECT_GT(inputs, 0);
}

TEST(FuzzFindings, EveryKeptInputPasses) {
    ReplayAll("fuzz", CheckScreenInput);
    ReplayAll("fuzz-tables", CheckTableInput);
    // The same "fuzz" folder is replayed through the export check as well as the screen check.
    ReplayAll("fuzz", CheckExportInput);
}

}  // namespace
}  // namespace vantrel
