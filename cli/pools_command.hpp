#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/engine.hpp"

namespace vantrel::cli {

// What `vantrel-cli pools` was asked.
struct PoolsCommand {
    std::string file;
    std::optional<PrimerFileFormat> inputFormat;
    int maxPrimers = 0;
    int pools = 0;
    int maxSize = 0;
    bool keepPools = false;
    bool tiling = false;  // neighbours by number in a scheme's names overlap
    double seconds = 60.0;
    std::int64_t iterations = 0;
    std::uint64_t seed = 1;
    unsigned threads = 0;
    std::string output;  // empty: standard output
    bool byDeltaG = false;
    double threshold = 3.0;
    double naMolar = 0.085;
    double celsius = 37.0;
    Engine engine = Engine::Fast;
    Tails tails;
};

// Splits the panel and writes its table with the pools; the summary and the
// progress go to standard error. A failure throws CommandError.
void RunPools(const PoolsCommand& command);

}  // namespace vantrel::cli
