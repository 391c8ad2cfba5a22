#pragma once

#include <optional>
#include <string>

#include "core/pools/scheme_split.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::cli {

// What `vantrel-cli pools` was asked.
struct PoolsCommand {
    std::string file;
    std::optional<PrimerFileFormat> inputFormat;
    int maxPrimers = 0;
    bool tiling = false;  // neighbours by number in a scheme's names overlap
    double seconds = 60.0;
    std::string output;        // empty: standard output
    SchemeSplitRequest split;  // its time is set from `seconds` as the split starts
};

// Splits the panel and writes its table with the pools; the summary and the
// progress go to standard error. A failure throws CommandError.
void RunPools(const PoolsCommand& command);

}  // namespace vantrel::cli
