#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/export/run_record.hpp"
#include "core/output/output_settings.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/passes.hpp"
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
    // What the run was, its conditions as the estimates last read them.
    RunRecord run;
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

// What a run counted, as the outputs report it.
struct OutputCounts {
    std::int64_t comparisons = 0;
    std::int64_t hits = 0;
    double naMolarity = 0.0;  // as the estimates last read it; 0 when none did
};

// What a shard's output file holds: `bytes` in all, `head` of them before the
// passes' part and `tail` after it, and the checksum of them all.
struct ShardBytes {
    std::uint64_t bytes = 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::string checksum;
};

// A shard's record of a run whose output file holds `written`.
ShardRecord ShardRecordOf(const OutputSettings& settings, const PrimerList& primers,
                          const ConditionTexts& texts, const OutputCounts& counts,
                          const ShardBytes& written);

}  // namespace vantrel
