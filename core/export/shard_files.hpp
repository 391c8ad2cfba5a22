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
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/shards.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// What a shard run records beside its output, so that a merge can join the
// shards into the bytes of one run and refuse shards that do not belong
// together. The output's bytes are [head][the passes' part][tail].
struct ShardRecord {
    std::string screen;  // dimer, hairpin or matrix
    std::string format;  // report, tsv, json or matrix
    ShardSpec shard;
    PassRange passes;
    int primers = 0;
    std::string panelHash;  // of the names and sequences, in order
    std::string primerFile;
    // The options that decide the output, as given ("--threshold=7\n...").
    std::string settings;
    // The inputs as the estimates last read them; `conditionsRead` says
    // whether any estimate read them (a shard without hits leaves them unread).
    bool conditionsRead = false;
    std::string thresholdText;
    double threshold = 0.0;
    CutOffs cutOffs;
    DegenerateMode degenerate = DegenerateMode::Off;
    Tails tails;
    PositionFilters positions;
    std::string saltText;
    std::string ctText;
    std::string dgTempText;
    double naMolarity = 0.0;
    std::int64_t comparisons = 0;
    std::int64_t hits = 0;
    std::uint64_t bytes = 0;  // of the whole output file
    std::uint64_t head = 0;   // bytes before the passes' part
    std::uint64_t tail = 0;   // bytes after it
    std::string checksum;     // of the whole output file's bytes (ContentHash)

    friend bool operator==(const ShardRecord&, const ShardRecord&) = default;
};

// The record of shard file F is F + ".shard.json".
std::filesystem::path ShardRecordPath(const std::filesystem::path& shardFile);

// A hash of the panel's names and sequences that tells panels apart.
std::string PanelHash(const PrimerList& primers);

// The record's text, which carries a checksum of its own content: a record
// edited by hand (a count, the passes) no longer matches it.
std::string ShardRecordJson(const ShardRecord& record);
// `source` names the record in messages. A record without checksums (from
// an older version) or whose own checksum does not match is refused.
Result<ShardRecord> ParseShardRecord(std::string_view json, std::string_view source);

// The most bytes a shard record may hold: its option texts and the primer
// file's name, never a panel.
inline constexpr std::uint64_t kMaxShardRecordBytes = std::uint64_t{16} << 20;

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
