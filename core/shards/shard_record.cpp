/*
 * Builds, writes and reads back the JSON record kept beside each shard file. ShardRecordOf gathers
 * one shard's settings, panel, counts and written bytes into a ShardRecord. ShardRecordJson turns
 * it into text through UnsealedRecord, hashes that text with the record checksum left empty, then
 * stores the hash. ParseShardRecord reads the fields back, rebuilds the same unsealed text from
 * them and compares hashes, so a changed field value is caught. Writer and parser share
 * UnsealedRecord, and their checksums agree only while both lay out the fields the same way.
 */
#include "core/shards/shard_record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "core/common/content_hash.hpp"
#include "core/common/quoted_text.hpp"
#include "core/common/utf8_text.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

// 2: the checksums of the shard's bytes and of the record itself.
constexpr int kRecordVersion = 2;

// An absent cut-off becomes JSON null; ParseShardRecord leaves the optional empty when it sees
// null.
Json Optional(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// Appends to the whole file name rather than replacing its extension, so "out.tsv" gets
// "out.tsv.shard.json" beside it.
std::filesystem::path ShardRecordPath(const std::filesystem::path& shardFile) {
    std::filesystem::path path = shardFile;
    path += ".shard.json";
    return path;
}

std::string PanelHash(const PrimerList& primers) {
    // FNV-1a over each name and sequence with its length, so that no two
    // different lists give the same stream of bytes.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // Each piece is fed as "<length>:<text>", so names "ab","c" hash "2:ab1:c" while "a","bc" hash
    // "1:a2:bc", and the two lists differ.
    auto add = [&](std::string_view text) {
        const std::string length = std::to_string(text.size()) + ":";
        for (const char c : length + std::string(text)) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
    };
    // Name and sequence go in as a pair, in list order, so the same primers in another order give
    // another hash.
    for (int i = 0; i < primers.count(); ++i) {
        add(primers.names[static_cast<std::size_t>(i)]);
        add(primers.sequences[static_cast<std::size_t>(i)]);
    }
    // Zero-padded to 16 hex digits, so the text has one fixed length for every panel.
    return fmt::format("fnv1a64:{:016x}", h);
}

namespace {

// The record as JSON, its own checksum left empty.
Json UnsealedRecord(const ShardRecord& r) {
    // ordered_json keeps insertion order, so the dumped text, and with it the checksum, depends on
    // the order of these assignments. Reordering them would make existing records fail their
    // check.
    Json j;
    j["vantrel_shard"] = kRecordVersion;
    // Named only by the records that carry it, so that the checksum of a
    // record from before it still holds.
    if (!r.run.version.empty()) j["version"] = Utf8Text(r.run.version);
    j["screen"] = r.screen;
    j["format"] = r.format;
    j["shard"] = r.shard.index;
    j["shards"] = r.shard.count;
    j["passes"] = {r.passes.begin, r.passes.end};
    j["panel"] = {{"primers", r.primers}, {"hash", r.panelHash}, {"file", Utf8Text(r.primerFile)}};
    j["settings"] = Utf8Text(r.settings);
    j["conditions"] = {{"read", r.conditionsRead},
                       {"threshold", Utf8Text(r.run.thresholdText)},
                       {"threshold_value", r.run.threshold},
                       {"max_delta_g", Optional(r.run.cutOffs.maxDeltaG)},
                       {"min_tm", Optional(r.run.cutOffs.minTm)},
                       {"degenerate", DegenerateModeName(r.run.degenerate)},
                       {"tail_left", Utf8Text(r.run.tails.left)},
                       {"tail_right", Utf8Text(r.run.tails.right)},
                       {"salt", Utf8Text(r.run.saltText)},
                       {"ct", Utf8Text(r.run.ctText)},
                       {"temp", Utf8Text(r.run.dgTempText)},
                       {"na_molarity", r.naMolarity}};
    // Named only when used, as the outputs name them.
    if (r.run.positions.threePrimeWithin > 0)
        j["conditions"]["three_prime_within"] = r.run.positions.threePrimeWithin;
    // Flags are written only when set, so a record from a run without them keeps the same text and
    // checksum.
    if (r.run.positions.hideTailOnly) j["conditions"]["hide_tail_only"] = true;
    if (r.run.withinPools) j["conditions"]["within_pools"] = true;
    if (!r.run.mgText.empty() || !r.run.dntpText.empty()) {
        j["conditions"]["mg"] = Utf8Text(r.run.mgText);
        j["conditions"]["dntp"] = Utf8Text(r.run.dntpText);
    }
    j["counts"] = {{"comparisons", r.comparisons}, {"hits", r.hits}};
    j["bytes"] = {{"total", r.bytes}, {"head", r.head}, {"tail", r.tail}};
    // The record checksum is an empty placeholder here; both sealing and checking hash the text
    // with this empty string in place.
    j["checksums"] = {{"shard", r.checksum}, {"record", ""}};
    return j;
}

// One-space indentation plus a final newline: this exact text is what the record checksum is taken
// over.
std::string RecordText(const Json& j) {
    return j.dump(1) + "\n";
}

}  // namespace

std::string ShardRecordJson(const ShardRecord& r) {
    Json j = UnsealedRecord(r);
    // Hashes the unsealed text, then writes the hash into the slot and dumps again; the stored
    // file differs from the hashed text only in that one string.
    j["checksums"]["record"] = ContentHashText(RecordText(j));
    return RecordText(j);
}

Result<ShardRecord> ParseShardRecord(std::string_view json, std::string_view source) {
    const auto bad = [&](std::string_view why, int code = kShardRecordMissing) {
        return Error{code, fmt::format("{}: {}", QuotePath(source), why)};
    };
    // Parsing without exceptions yields a discarded value on malformed input, handled by the next
    // line rather than the catch below.
    const Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return bad("is not a shard record (not JSON)");
    try {
        const int version = j.at("vantrel_shard").get<int>();
        // An older version, or version 2 without checksums, is reported as kShardChanged with
        // advice to rerun. A newer version falls through to the next line's generic error.
        if (version < kRecordVersion || (version == kRecordVersion && !j.contains("checksums")))
            return bad(
                "holds no checksum of its shard (a record of an older version); run the shard "
                "again",
                kShardChanged);
        if (version != kRecordVersion) return bad("is a shard record of another version");
        ShardRecord r;
        r.screen = j.at("screen").get<std::string>();
        r.format = j.at("format").get<std::string>();
        r.shard = {j.at("shard").get<int>(), j.at("shards").get<int>()};
        r.passes = {j.at("passes").at(0).get<int>(), j.at("passes").at(1).get<int>()};
        r.primers = j.at("panel").at("primers").get<int>();
        r.panelHash = j.at("panel").at("hash").get<std::string>();
        r.primerFile = j.at("panel").at("file").get<std::string>();
        r.settings = j.at("settings").get<std::string>();
        const Json& c = j.at("conditions");
        r.conditionsRead = c.at("read").get<bool>();
        r.run.thresholdText = c.at("threshold").get<std::string>();
        // Any score's minimum, minus infinity, is no JSON number.
        r.run.threshold = c.at("threshold_value").is_null()
                              ? -std::numeric_limits<double>::infinity()
                              : c.at("threshold_value").get<double>();
        // Pairs each cut-off's key with the field it fills; null leaves that optional empty, as
        // Optional wrote it.
        for (auto [field, value] : {std::pair{"max_delta_g", &r.run.cutOffs.maxDeltaG},
                                    std::pair{"min_tm", &r.run.cutOffs.minTm}}) {
            if (!c.at(field).is_null()) *value = c.at(field).get<double>();
        }
        const auto mode = ParseDegenerateMode(c.at("degenerate").get<std::string>());
        if (!mode) return bad("names no degenerate mode");
        r.run.degenerate = *mode;
        r.run.tails.left = c.at("tail_left").get<std::string>();
        r.run.tails.right = c.at("tail_right").get<std::string>();
        // Keys that are written only when used are read only if present; otherwise the defaults
        // stay, as in the run that wrote them.
        if (c.contains("three_prime_within"))
            r.run.positions.threePrimeWithin = c.at("three_prime_within").get<int>();
        if (c.contains("hide_tail_only"))
            r.run.positions.hideTailOnly = c.at("hide_tail_only").get<bool>();
        if (c.contains("within_pools")) r.run.withinPools = c.at("within_pools").get<bool>();
        if (j.contains("version")) r.run.version = j.at("version").get<std::string>();
        r.run.saltText = c.at("salt").get<std::string>();
        r.run.ctText = c.at("ct").get<std::string>();
        r.run.dgTempText = c.at("temp").get<std::string>();
        if (c.contains("mg")) r.run.mgText = c.at("mg").get<std::string>();
        if (c.contains("dntp")) r.run.dntpText = c.at("dntp").get<std::string>();
        r.naMolarity = c.at("na_molarity").get<double>();
        r.comparisons = j.at("counts").at("comparisons").get<std::int64_t>();
        r.hits = j.at("counts").at("hits").get<std::int64_t>();
        r.bytes = j.at("bytes").at("total").get<std::uint64_t>();
        r.head = j.at("bytes").at("head").get<std::uint64_t>();
        r.tail = j.at("bytes").at("tail").get<std::uint64_t>();
        r.checksum = j.at("checksums").at("shard").get<std::string>();
        // The record's own checksum covers every field as its shard wrote it.
        if (ContentHashText(RecordText(UnsealedRecord(r))) !=
            j.at("checksums").at("record").get<std::string>())
            return bad(
                "changed since its shard wrote it (its checksum does not match); run the shard "
                "again",
                kShardChanged);
        // Screens and formats that messages name as they stand.
        const auto known = [](const std::string& name,
                              std::initializer_list<std::string_view> names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // Checked after the checksum, so a record that is sealed but names an unknown screen or
        // format still fails here.
        if (!known(r.screen, {"dimer", "hairpin", "matrix"}) ||
            !known(r.format, {"report", "tsv", "json", "matrix"}))
            return bad("names no screen or format of a shard");
        // Rejects index outside 1..count and negative primer counts, the same rule ParseShardSpec
        // applies to "I/N".
        if (r.shard.count < 1 || r.shard.index < 1 || r.shard.index > r.shard.count ||
            r.primers < 0)
            return bad("names no shard I/N");
        return r;
    } catch (const Json::exception&) {
        return bad("is not a shard record (a field is missing or of the wrong kind)");
    }
}

ShardRecord ShardRecordOf(const OutputSettings& settings, const PrimerList& primers,
                          const ConditionTexts& texts, const OutputCounts& counts,
                          const ShardBytes& written) {
    ShardRecord record;
    // The matrix is a screen of its own to a merge: its rows join differently.
    const bool matrix = settings.format == OutputFormat::Matrix;
    // A matrix run is recorded under the screen name "matrix", whatever screen the settings name.
    record.screen = matrix ? "matrix" : ScreenName(settings.screen);
    record.format = FormatName(settings.format);
    // Without a shard spec the record keeps ShardRecord's default for shard.
    if (settings.shard) record.shard = *settings.shard;
    // With no pass range set the run covered every pass, so the record names 0..primer count.
    record.passes = settings.run.passes.value_or(PassRange{0, primers.count()});
    record.primers = primers.count();
    record.panelHash = PanelHash(primers);
    record.primerFile = primers.fileName;
    record.settings = settings.recordedOptions;
    // True only when the run had at least one hit.
    record.conditionsRead = counts.hits > 0;
    record.run = RunRecordOf(settings, texts);
    record.naMolarity = counts.naMolarity;
    record.comparisons = counts.comparisons;
    record.hits = counts.hits;
    record.bytes = written.bytes;
    record.head = written.head;
    record.tail = written.tail;
    record.checksum = written.checksum;
    return record;
}

}  // namespace vantrel
