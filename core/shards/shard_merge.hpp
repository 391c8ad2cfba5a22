#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/shards/shard_record.hpp"

namespace vantrel {

// What a merge writes and how it went.
struct MergeOptions {
    std::string format;  // report, tsv, json or matrix: the shards' format
    // The file the merge goes to, which may be none of its inputs; empty for
    // a stream. A stream cannot take back what it was given, so every shard
    // is checked against its checksum before the first byte; a file is
    // replaced only when whole, so the check goes along with the copy.
    std::filesystem::path output;
};

struct MergeSummary {
    std::string screen;
    int primers = 0;
    std::int64_t comparisons = 0;  // of all shards
    std::int64_t hits = 0;
};

using MergeWriter = std::function<Status(std::string_view)>;
// The text before a merged report (the saved report's header), from the
// whole run's counts and the record holding the inputs as last read.
using ReportHead = std::function<std::string(const MergeSummary&, const ShardRecord&)>;

// Joins the shards, given in any order, into the bytes one run over all
// passes writes, handing them to `write` piece by piece. Every record is read
// and checked against the others and its file before the first byte is
// written; shard files and records are read only when they are regular files,
// and what a record claims is held against the size of its file before
// anything is allocated for it. Memory holds the records, one piece of a file
// at a time and, for the matrix, the cells that one shard's rows give to the
// rows of later ones.
Result<MergeSummary> MergeShards(std::span<const std::filesystem::path> files,
                                 const MergeOptions& options, const MergeWriter& write,
                                 const ReportHead& reportHead = {});

}  // namespace vantrel
