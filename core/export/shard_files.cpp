/*
 * Writes and parses the JSON record kept beside each shard's output, and joins a set of shard
 * outputs into the bytes of one whole run. MergeShards first loads every shard through LoadShard,
 * which requires the file's size to equal what its record claims. CheckedShards then requires the
 * shards to agree on format, screen, panel, settings and shard count, sorts them by index and
 * requires each index from 1 to N exactly once. Only after that is anything written: the first
 * shard's head, then each shard's middle part [head, bytes - tail) in order, plus a tail for JSON;
 * for the matrix format each row is rebuilt instead, carrying cells forward to the shards that
 * follow.
 */
#include "core/export/shard_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

// Written under "vantrel_shard" and compared on parse; a record holding any other value is
// refused.
constexpr int kRecordVersion = 1;

// Maps an absent cut-off to JSON null so the key is always present; ParseShardRecord reads a null
// back as absent.
Json Optional(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Prefixes the message with the quoted path, as in "\"a.tsv\": is truncated: …", so every refusal
// names its file.
Error Refuse(int code, const std::filesystem::path& file, std::string_view why) {
    return Error{code, fmt::format("\"{}\": {}", file.string(), why)};
}

// One shard: its file and record.
struct Shard {
    std::filesystem::path file;
    ShardRecord record;
};

// Reads a shard file piece by piece within [begin, end).
class ShardReader {
  public:
    // Positions the stream at `begin` and allows end - begin bytes to be read; callers pass an end
    // no lower than begin.
    ShardReader(const std::filesystem::path& file, std::uint64_t begin, std::uint64_t end)
        : in_(file, std::ios::binary), left_(end - begin) {
        in_.seekg(static_cast<std::streamoff>(begin));
    }

    [[nodiscard]] bool good() const { return static_cast<bool>(in_); }

    // The next piece, empty at the end.
    std::string_view Next() {
        // Reads whichever is smaller, the 1 MiB buffer or what is left: with 2.5 MiB left the
        // pieces are 1 MiB, 1 MiB and 0.5 MiB, then empty. A short read sets left_ to zero so the
        // next call returns empty. The view stays valid only until the next call.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
        if (n == 0) return {};
        in_.read(buffer_.data(), static_cast<std::streamsize>(n));
        const auto got = static_cast<std::size_t>(in_.gcount());
        left_ -= got;
        if (got < n) left_ = 0;
        return {buffer_.data(), got};
    }

    // The next line with its LF, empty at the end.
    bool Line(std::string& line) {
        // Returns true with a line ending in LF, or true with a partial line when the range runs
        // out before an LF (callers check the last byte). Returns false when the file ends first,
        // or when nothing is left.
        line.clear();
        while (left_ > 0) {
            const int c = in_.get();
            if (c == std::char_traits<char>::eof()) return false;
            --left_;
            line.push_back(static_cast<char>(c));
            if (c == '\n') return true;
        }
        return !line.empty();
    }

  private:
    std::ifstream in_;
    std::uint64_t left_;
    // One buffer per reader, so the memory used for copying stays fixed however large the shard
    // is.
    std::string buffer_ = std::string(std::size_t{1} << 20, '\0');
};

// Reads exactly `count` bytes from offset `begin` into one string; any fewer, as from a file
// shorter than the record says, is refused as truncated.
Result<std::string> ReadBytes(const std::filesystem::path& file, std::uint64_t begin,
                              std::uint64_t count) {
    ShardReader reader(file, begin, begin + count);
    std::string out;
    while (true) {
        const std::string_view piece = reader.Next();
        if (piece.empty()) break;
        out.append(piece);
    }
    if (out.size() != count) return Refuse(kShardTruncated, file, "cannot be read to its end");
    return out;
}

// Reads the record at F.shard.json, then requires the shard file's size to equal the record's
// total bytes exactly. A smaller file is truncated, while a larger one holds bytes the shard did
// not write. A record that cannot be opened or parsed refuses the shard.
Result<Shard> LoadShard(const std::filesystem::path& file) {
    const auto recordPath = ShardRecordPath(file);
    std::ifstream in(recordPath, std::ios::binary);
    if (!in)
        return Refuse(kShardRecordMissing, file,
                      fmt::format("no shard record beside it ({} cannot be read)",
                                  recordPath.filename().string()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto record = ParseShardRecord(text, recordPath.string());
    if (!record) return record.error();
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return Refuse(kShardRecordMissing, file, fmt::format("cannot be read: {}", ec.message()));
    if (size < record->bytes)
        return Refuse(
            kShardTruncated, file,
            fmt::format("is truncated: {} of the {} bytes its shard wrote", size, record->bytes));
    if (size > record->bytes)
        return Refuse(
            kShardTruncated, file,
            fmt::format("holds {} bytes, not the {} its shard wrote", size, record->bytes));
    return Shard{file, std::move(*record)};
}

// The shards of one run, each once, in shard order; the first error names a file.
Result<std::vector<Shard>> CheckedShards(std::span<const std::filesystem::path> files,
                                         const MergeOptions& options) {
    std::vector<Shard> shards;
    for (const auto& file : files) {
        auto shard = LoadShard(file);
        if (!shard) return shard.error();
        shards.push_back(std::move(*shard));
    }
    // An empty list is refused here, so `first` below always refers to a real shard.
    if (shards.empty()) return Error{kShardSetIncomplete, "no shard files given"};
    const Shard& first = shards.front();
    // Each shard is held against the first. For the first shard itself, only the format check and
    // the pass check can fail.
    for (const Shard& s : shards) {
        const ShardRecord& r = s.record;
        const ShardRecord& f = first.record;
        if (r.format != options.format)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a {} shard, not {}", r.format, options.format));
        if (r.screen != f.screen)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a shard of the {} screen, \"{}\" of the {} screen",
                                      r.screen, first.file.string(), f.screen));
        if (r.primers != f.primers || r.panelHash != f.panelHash)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is a shard of another panel than \"{}\" ({} and {} primers)",
                                      first.file.string(), r.primers, f.primers));
        if (r.settings != f.settings)
            return Refuse(
                kShardMismatch, s.file,
                fmt::format("was run with other settings than \"{}\"", first.file.string()));
        if (r.shard.count != f.shard.count)
            return Refuse(kShardMismatch, s.file,
                          fmt::format("is shard {}/{}, \"{}\" one of {}", r.shard.index,
                                      r.shard.count, first.file.string(), f.shard.count));
        // The passes a record claims must be exactly those its index and count give for this panel
        // size, and head plus tail must fit in the total. The second rule keeps r.bytes - r.tail
        // at or above r.head for the readers below.
        const PassRange expected = r.screen == "hairpin" ? HairpinShardPasses(r.primers, r.shard)
                                                         : DimerShardPasses(r.primers, r.shard);
        if (r.passes != expected || r.head + r.tail > r.bytes)
            return Refuse(kShardMalformed, s.file, "its record does not fit its shard");
    }
    // Once the shards are sorted by index, the order in which the files were given no longer
    // matters.
    std::stable_sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) {
        return a.record.shard.index < b.record.shard.index;
    });
    // Equal neighbours mean one index given twice, whether the same file or two files; the message
    // names both files.
    for (std::size_t k = 0; k + 1 < shards.size(); ++k) {
        if (shards[k].record.shard.index == shards[k + 1].record.shard.index)
            return Refuse(
                kShardSetIncomplete, shards[k + 1].file,
                fmt::format("is shard {}/{} again, as \"{}\" is", shards[k].record.shard.index,
                            first.record.shard.count, shards[k].file.string()));
    }
    const int count = first.record.shard.count;
    // With duplicates gone and every index in 1..count (ParseShardRecord checks this), position k
    // must hold index k + 1. Shards 1, 2 and 4 of 4 fail at i = 3, where position 2 holds 4. More
    // than `count` shards cannot reach this loop.
    for (int i = 1, k = 0; i <= count; ++i, ++k) {
        if (static_cast<std::size_t>(k) >= shards.size() ||
            shards[static_cast<std::size_t>(k)].record.shard.index != i)
            return Error{kShardSetIncomplete,
                         fmt::format("shard {}/{} is missing (shards of \"{}\")", i, count,
                                     first.file.string())};
    }
    return shards;
}

// The inputs as the last estimates of the whole run read them: those of the
// last shard whose estimates read them, else those every shard kept.
const ShardRecord& LastRead(const std::vector<Shard>& shards) {
    // Searches from the last shard back; the front shard is the fallback when no shard read its
    // conditions.
    for (auto it = shards.rbegin(); it != shards.rend(); ++it)
        if (it->record.conditionsRead) return it->record;
    return shards.front().record;
}

// Streams the part [head, bytes - tail) to `write` piece by piece. When skipFirst is given, the
// first piece must begin with it, and those bytes are dropped before writing.
Status CopyPart(const Shard& s, const MergeWriter& write, std::string_view skipFirst = {}) {
    const ShardRecord& r = s.record;
    ShardReader reader(s.file, r.head, r.bytes - r.tail);
    if (!reader.good()) return Refuse(kShardRecordMissing, s.file, "cannot be read");
    bool first = true;
    while (true) {
        std::string_view piece = reader.Next();
        if (piece.empty()) break;
        if (first && !skipFirst.empty()) {
            if (piece.substr(0, skipFirst.size()) != skipFirst)
                return Refuse(kShardMalformed, s.file, "its hits do not start as a shard's do");
            piece.remove_prefix(skipFirst.size());
        }
        first = false;
        if (Status st = write(piece); !st) return st;
    }
    return Ok{};
}

// The shard's head must equal `expected` byte for byte.
Status CheckHead(const Shard& s, std::string_view expected) {
    auto head = ReadBytes(s.file, 0, s.record.head);
    if (!head) return head.error();
    if (*head != expected)
        return Refuse(kShardMalformed, s.file, "does not start as its format does");
    return Ok{};
}

// The matrix rows of every shard, each row completed with the cells that
// earlier shards' rows hold for it (the matrix is symmetric; a shard knows
// the pairs of its own passes only).
Status MergeMatrix(const std::vector<Shard>& shards, const MergeWriter& write) {
    const int n = shards.front().record.primers;
    // The first shard's head line is the reference that every shard must repeat; it is written
    // once.
    auto head = ReadBytes(shards.front().file, 0, shards.front().record.head);
    if (!head) return head.error();
    for (const Shard& s : shards)
        if (Status st = CheckHead(s, *head); !st) return st;
    if (Status st = write(*head); !st) return st;

    // For each later row, the cells (row of an earlier shard, its text).
    std::vector<std::vector<std::pair<int, std::string>>> carried(static_cast<std::size_t>(n));
    std::string line;
    std::string out;
    std::vector<std::string_view> cells;
    // Shards come sorted by index. Each one supplies one line per row in its passes, from
    // passes.begin up to but not including passes.end, and the rows are written as they are read.
    for (const Shard& s : shards) {
        const ShardRecord& r = s.record;
        ShardReader reader(s.file, r.head, r.bytes - r.tail);
        for (int row = r.passes.begin; row < r.passes.end; ++row) {
            // Every row must be a whole line ending in LF; a range that ends mid-line fails here.
            if (!reader.Line(line) || line.back() != '\n')
                return Refuse(kShardMalformed, s.file,
                              fmt::format("lacks the line of matrix row {}", row + 1));
            const std::string_view text(line.data(), line.size() - 1);
            cells.clear();
            std::size_t start = 0;
            // Splits on every tab and keeps empty cells: "p\t\t5" gives "p", "", "5". The last
            // find returns npos, and substr then takes the rest.
            while (true) {
                const std::size_t tab = text.find('\t', start);
                cells.push_back(text.substr(start, tab - start));
                if (tab == std::string_view::npos) break;
                start = tab + 1;
            }
            // One name cell plus one cell per primer.
            if (cells.size() != static_cast<std::size_t>(n) + 1)
                return Refuse(kShardMalformed, s.file,
                              fmt::format("matrix row {} has {} cells, not {}", row + 1,
                                          cells.size() - 1, n));
            // Cells that earlier shards found for this row, each held as (column, text). Entries
            // were added in ascending row order of those shards, so they ascend by column here,
            // and one forward pass over c meets them in turn.
            auto& mine = carried[static_cast<std::size_t>(row)];
            auto next = mine.begin();
            out.assign(cells[0]);
            for (int c = 0; c < n; ++c) {
                const std::string_view cell = cells[static_cast<std::size_t>(c) + 1];
                out.push_back('\t');
                // A column before this shard's passes belongs to a pair that an earlier shard
                // compared. This shard must leave such a cell empty; it is filled from `carried`.
                // With 4 primers and passes [2,4), row 2 takes columns 0 and 1 from the cells that
                // rows 0 and 1 carried.
                if (c < r.passes.begin) {
                    if (!cell.empty())
                        return Refuse(
                            kShardMalformed, s.file,
                            fmt::format("matrix row {} holds a pair of another shard", row + 1));
                    if (next != mine.end() && next->first == c) out += (next++)->second;
                } else {
                    out.append(cell);
                    // A non-empty cell past this shard's own rows is the pair (row, c) seen from
                    // this side. It is saved for row c, which a later shard writes: with passes
                    // [0,2), row 1 column 3 goes to carried[3] as (1, text).
                    if (c >= r.passes.end && !cell.empty())
                        carried[static_cast<std::size_t>(c)].emplace_back(row, std::string(cell));
                }
            }
            out.push_back('\n');
            // Swapping with an empty vector releases the row's storage, not just its entries, so
            // memory holds cells only for rows still to come.
            std::vector<std::pair<int, std::string>>().swap(mine);
            if (Status st = write(out); !st) return st;
        }
        // Once all pass rows are read, any byte left in the range counts as an extra row.
        if (reader.Line(line))
            return Refuse(kShardMalformed, s.file, "holds more matrix rows than its passes");
    }
    return Ok{};
}

}  // namespace

// The suffix is appended, not put in place of the extension: out/hits.tsv gives
// out/hits.tsv.shard.json.
std::filesystem::path ShardRecordPath(const std::filesystem::path& shardFile) {
    std::filesystem::path path = shardFile;
    path += ".shard.json";
    return path;
}

std::string PanelHash(const PrimerList& primers) {
    // FNV-1a over each name and sequence with its length, so that no two
    // different lists give the same stream of bytes.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto add = [&](std::string_view text) {
        // Each text is fed with its length in front, so the names "AB", "C" give "2:AB1:C" and
        // "A", "BC" give "1:A2:BC".
        const std::string length = std::to_string(text.size()) + ":";
        for (const char c : length + std::string(text)) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
    };
    for (int i = 0; i < primers.count(); ++i) {
        add(primers.names[static_cast<std::size_t>(i)]);
        add(primers.sequences[static_cast<std::size_t>(i)]);
    }
    // The hash is written as 16 zero-padded hex digits after the prefix.
    return fmt::format("fnv1a64:{:016x}", h);
}

// The fixed keys are always written, with null for an absent cut-off, so ParseShardRecord can
// require them. dump(1) indents by one space, and a final LF ends the file.
std::string ShardRecordJson(const ShardRecord& r) {
    Json j;
    j["vantrel_shard"] = kRecordVersion;
    j["screen"] = r.screen;
    j["format"] = r.format;
    j["shard"] = r.shard.index;
    j["shards"] = r.shard.count;
    j["passes"] = {r.passes.begin, r.passes.end};
    j["panel"] = {{"primers", r.primers}, {"hash", r.panelHash}, {"file", Utf8Text(r.primerFile)}};
    j["settings"] = Utf8Text(r.settings);
    j["conditions"] = {{"read", r.conditionsRead},
                       {"threshold", Utf8Text(r.thresholdText)},
                       {"threshold_value", r.threshold},
                       {"max_delta_g", Optional(r.cutOffs.maxDeltaG)},
                       {"min_tm", Optional(r.cutOffs.minTm)},
                       {"degenerate", DegenerateModeName(r.degenerate)},
                       {"tail_left", Utf8Text(r.tails.left)},
                       {"tail_right", Utf8Text(r.tails.right)},
                       {"salt", Utf8Text(r.saltText)},
                       {"ct", Utf8Text(r.ctText)},
                       {"temp", Utf8Text(r.dgTempText)},
                       {"na_molarity", r.naMolarity}};
    // Named only when used, as the outputs name them.
    if (r.positions.threePrimeWithin > 0)
        j["conditions"]["three_prime_within"] = r.positions.threePrimeWithin;
    // Like three_prime_within, hide_tail_only is written only when it is set; the parser treats
    // both as optional.
    if (r.positions.hideTailOnly) j["conditions"]["hide_tail_only"] = true;
    j["counts"] = {{"comparisons", r.comparisons}, {"hits", r.hits}};
    j["bytes"] = {{"total", r.bytes}, {"head", r.head}, {"tail", r.tail}};
    return j.dump(1) + "\n";
}

// The parse is run with exceptions off, so malformed text yields a discarded value rather than a
// throw. Fields are then read with at(), and its throws for a missing key or a wrong kind all
// become one refusal.
Result<ShardRecord> ParseShardRecord(std::string_view json, std::string_view source) {
    const auto bad = [&](std::string_view why) {
        return Error{kShardRecordMissing, fmt::format("\"{}\": {}", source, why)};
    };
    const Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return bad("is not a shard record (not JSON)");
    try {
        if (j.at("vantrel_shard").get<int>() != kRecordVersion)
            return bad("is a shard record of another version");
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
        r.thresholdText = c.at("threshold").get<std::string>();
        r.threshold = c.at("threshold_value").get<double>();
        // Both cut-offs follow one rule: null leaves the optional empty, and a number sets it.
        for (auto [field, value] : {std::pair{"max_delta_g", &r.cutOffs.maxDeltaG},
                                    std::pair{"min_tm", &r.cutOffs.minTm}}) {
            if (!c.at(field).is_null()) *value = c.at(field).get<double>();
        }
        // Records written before these options name none of them.
        if (c.contains("degenerate")) {
            const auto mode = ParseDegenerateMode(c.at("degenerate").get<std::string>());
            if (!mode) return bad("names no degenerate mode");
            r.degenerate = *mode;
        }
        if (c.contains("tail_left")) r.tails.left = c.at("tail_left").get<std::string>();
        if (c.contains("tail_right")) r.tails.right = c.at("tail_right").get<std::string>();
        if (c.contains("three_prime_within"))
            r.positions.threePrimeWithin = c.at("three_prime_within").get<int>();
        if (c.contains("hide_tail_only"))
            r.positions.hideTailOnly = c.at("hide_tail_only").get<bool>();
        r.saltText = c.at("salt").get<std::string>();
        r.ctText = c.at("ct").get<std::string>();
        r.dgTempText = c.at("temp").get<std::string>();
        r.naMolarity = c.at("na_molarity").get<double>();
        r.comparisons = j.at("counts").at("comparisons").get<std::int64_t>();
        r.hits = j.at("counts").at("hits").get<std::int64_t>();
        r.bytes = j.at("bytes").at("total").get<std::uint64_t>();
        r.head = j.at("bytes").at("head").get<std::uint64_t>();
        r.tail = j.at("bytes").at("tail").get<std::uint64_t>();
        // The ranges are checked last: the index must lie in 1..count and the primer count must
        // not be negative, so a record claiming shard 3 of 2 is refused.
        if (r.shard.count < 1 || r.shard.index < 1 || r.shard.index > r.shard.count ||
            r.primers < 0)
            return bad("names no shard I/N");
        return r;
    } catch (const Json::exception&) {
        return bad("is not a shard record (a field is missing or of the wrong kind)");
    }
}

// Nothing is written until CheckedShards has accepted every shard. Counts are summed over all
// shards, and the conditions for the JSON tail and the report head come from LastRead.
Result<MergeSummary> MergeShards(std::span<const std::filesystem::path> files,
                                 const MergeOptions& options, const MergeWriter& write,
                                 const ReportHead& reportHead) {
    auto checked = CheckedShards(files, options);
    if (!checked) return checked.error();
    const std::vector<Shard>& shards = *checked;

    MergeSummary summary;
    summary.screen = shards.front().record.screen;
    summary.primers = shards.front().record.primers;
    for (const Shard& s : shards) {
        summary.comparisons += s.record.comparisons;
        summary.hits += s.record.hits;
    }
    const ShardRecord& read = LastRead(shards);

    // Each format returns from its own branch; any format other than matrix, tsv or json is
    // treated as the report.
    if (options.format == "matrix") {
        if (Status st = MergeMatrix(shards, write); !st) return st.error();
        return summary;
    }
    if (options.format == "tsv") {
        // A same-pool run's rows carry two more columns; shards of one run agree.
        auto first = ReadBytes(shards.front().file, 0, shards.front().record.head);
        if (!first) return first.error();
        // The expected head is chosen from the first shard's own head, then every shard must match
        // it. A first head that is neither form fails in CheckHead on that same shard.
        const std::string_view head =
            *first == kHitTsvPoolHeader ? kHitTsvPoolHeader : kHitTsvHeader;
        for (const Shard& s : shards)
            if (Status st = CheckHead(s, head); !st) return st.error();
        if (Status st = write(head); !st) return st.error();
        for (const Shard& s : shards)
            if (Status st = CopyPart(s, write); !st) return st.error();
        return summary;
    }
    if (options.format == "json") {
        const std::string head = JsonHitsWriter::Head();
        for (const Shard& s : shards)
            if (Status st = CheckHead(s, head); !st) return st.error();
        if (Status st = write(head); !st) return st.error();
        // Each shard's first hit follows the opening; after an earlier
        // shard's hits it takes the comma that separates them.
        bool any = false;
        // Shards without hits are skipped, so no comma is written for an empty part: hits in
        // shards 1 and 3 give the head, part 1, ",", then part 3.
        for (const Shard& s : shards) {
            if (s.record.hits == 0) continue;
            if (any)
                if (Status st = write(","); !st) return st.error();
            if (Status st = CopyPart(s, write); !st) return st.error();
            any = true;
        }
        // The settings come from the shard that last read the conditions, while the counts are the
        // sums over every shard.
        ExportSettings settings;
        settings.screen = summary.screen;
        settings.primerFile = shards.front().record.primerFile;
        settings.thresholdText = read.thresholdText;
        settings.threshold = read.threshold;
        settings.cutOffs = read.cutOffs;
        settings.degenerate = read.degenerate;
        settings.tails = read.tails;
        settings.positions = read.positions;
        settings.saltText = read.saltText;
        settings.ctText = read.ctText;
        settings.dgTempText = read.dgTempText;
        ExportCounts counts;
        counts.primers = summary.primers;
        counts.comparisons = summary.comparisons;
        counts.hits = summary.hits;
        if (Status st = write(JsonHitsWriter::Tail(settings, counts)); !st) return st.error();
        return summary;
    }
    // The report: the header, when asked, counts the whole run.
    if (reportHead)
        if (Status st = write(reportHead(summary, read)); !st) return st.error();
    // Each shard's part is copied in index order after the optional head; no tail is written for
    // the report.
    for (const Shard& s : shards)
        if (Status st = CopyPart(s, write); !st) return st.error();
    return summary;
}

}  // namespace vantrel
