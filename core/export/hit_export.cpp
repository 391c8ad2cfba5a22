/*
 * Turns hits into tab-separated text or into one JSON document. Each hit passes through a HitRow.
 * AppendHitTsvRow writes the row's fields with TsvField escaping, while JsonHitsWriter builds one
 * object per row, with names recoded by Utf8Text and numbers from FloatNumber. The JSON writer
 * must be used in order: Head once, Append per hit, then Tail, which closes the hits array and
 * adds the settings and counts. HitsTsv and HitsJson run these steps over a whole span of hits.
 */
#include "core/export/hit_export.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/common/number_text.hpp"
#include "core/common/utf8_text.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

// The JSON number that prints as the float's shortest text: the double
// nearest that text. Should converting it back to float ever give another
// float (a text within a hair of a rounding tie), the float's exact value serves.
Json FloatNumber(float value) {
    // NaN and infinity have no JSON number form, so they become null.
    if (!std::isfinite(value)) return nullptr;
    const auto viaText = ParseNumber(FloatText(value));
    // Checks the round trip: when the double read from the shortest text narrows back to the same
    // float, that double is written, so 52.3f appears as 52.3.
    if (viaText && static_cast<float>(*viaText) == value) return *viaText;
    return static_cast<double>(value);
}

Json Condition(const std::string& text) {
    Json j;
    j["text"] = Utf8Text(text);
    // A condition text that ParseNumber rejects, such as an empty text, keeps its text with a null
    // value.
    if (const auto value = ParseNumber(text))
        j["value"] = *value;
    else
        j["value"] = nullptr;
    return j;
}

std::string Dump(const Json& j) {
    // The replace handler turns invalid UTF-8 into replacement characters instead of throwing, and
    // indent -1 keeps each object on one line.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string TsvField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The backslash is escaped too, so TsvUnescape can tell an escaped tab from a literal
        // backslash followed by t.
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string TsvUnescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is copied as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out.push_back(field[i]);
            continue;
        }
        switch (field[i + 1]) {
            case '\\':
                out.push_back('\\');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            // An unknown escape such as \x is kept as both characters, so unescaping never drops
            // input.
            default:
                out.push_back('\\');
                out.push_back(field[i + 1]);
                break;
        }
        ++i;
    }
    return out;
}

std::string HitTsvHeader(bool pools, bool tails) {
    std::string header(pools ? kHitTsvPoolHeader : kHitTsvHeader);
    // The tail columns go before the header's final newline, and after the pool columns when those
    // are present.
    if (tails) header.insert(header.size() - 1, kHitTsvTailColumns);
    return header;
}

namespace {

std::string PositionList(const std::vector<int>& positions) {
    return fmt::format("{}", fmt::join(positions, ","));
}

}  // namespace

void AppendHitTsvRow(std::string& out, const HitRow& row) {
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}", row.first + 1,
                       TsvField(row.firstName), row.second + 1, TsvField(row.secondName),
                       KindText(row.kind), row.offset, row.matches, row.score, FloatText(row.tm),
                       FloatText(row.deltaG), TsvField(row.paired),
                       row.threePrimeEnd ? "true" : "false");
    // Each row's own flags pick its extra columns, so they must agree with the header that
    // HitTsvHeader chose for the same pools and tails.
    if (row.withPools)
        out += fmt::format("\t{}\t{}", TsvField(row.firstPool), TsvField(row.secondPool));
    if (row.withTails)
        out += fmt::format("\t{}\t{}", PositionList(row.tailPairs.first),
                           PositionList(row.tailPairs.second));
    out += '\n';
}

std::string HitsTsv(std::span<const Hit> hits, const PrimerList& primers) {
    std::string out(kHitTsvHeader);
    for (const Hit& hit : hits) AppendHitTsvRow(out, MakeHitRow(hit, primers));
    return out;
}

std::string JsonHitsWriter::Head() {
    return "{\"hits\":[";
}

void JsonHitsWriter::Append(std::string& out, const HitRow& row) {
    Json h;
    h["first_index"] = row.first + 1;
    h["first_name"] = Utf8Text(row.firstName);
    h["second_index"] = row.second + 1;
    h["second_name"] = Utf8Text(row.secondName);
    h["kind"] = KindText(row.kind);
    h["offset"] = row.offset;
    h["matches"] = row.matches;
    h["score"] = row.score;
    h["tm"] = FloatNumber(row.tm);
    h["delta_g"] = FloatNumber(row.deltaG);
    h["paired"] = Utf8Text(row.paired);
    h["three_prime_end"] = row.threePrimeEnd;
    if (row.withPools) {
        h["first_pool"] = Utf8Text(row.firstPool);
        h["second_pool"] = Utf8Text(row.secondPool);
    }
    if (row.withTails) {
        h["first_tail_paired"] = row.tailPairs.first;
        h["second_tail_paired"] = row.tailPairs.second;
    }
    // The first hit gets only a newline and later hits a comma first, so the array never ends with
    // a comma.
    out += any_ ? ",\n" : "\n";
    out += Dump(h);
    any_ = true;
}

std::string JsonHitsWriter::Tail(const ExportSettings& settings, const ExportCounts& counts) {
    Json s;
    s["screen"] = settings.screen;
    s["primer_file"] = Utf8Text(settings.primerFile);
    const RunRecord& run = settings.run;
    s["threshold"] = {{"text", Utf8Text(run.thresholdText)}, {"value", run.threshold}};
    // Optional cut-offs are written only when set, so an absent key means the cut-off was not
    // used.
    if (run.cutOffs.maxDeltaG) s["max_delta_g"] = *run.cutOffs.maxDeltaG;
    if (run.cutOffs.minTm) s["min_tm"] = *run.cutOffs.minTm;
    if (run.degenerate != DegenerateMode::Off) s["degenerate"] = DegenerateModeName(run.degenerate);
    if (!run.tails.left.empty()) s["tail_left"] = Utf8Text(run.tails.left);
    if (!run.tails.right.empty()) s["tail_right"] = Utf8Text(run.tails.right);
    if (run.positions.threePrimeWithin > 0)
        s["three_prime_within"] = run.positions.threePrimeWithin;
    if (run.positions.hideTailOnly) s["hide_tail_only"] = true;
    s["salt"] = Condition(run.saltText);
    s["ct"] = Condition(run.ctText);
    s["temp"] = Condition(run.dgTempText);
    // Mg and dNTP are written as a pair, both or neither, as soon as either one has text.
    if (!run.mgText.empty() || !run.dntpText.empty()) {
        s["mg"] = Condition(run.mgText);
        s["dntp"] = Condition(run.dntpText);
    }
    s["within_pools"] = run.withinPools;
    s["version"] = Utf8Text(run.version);
    Json c;
    c["primers"] = counts.primers;
    c["comparisons"] = counts.comparisons;
    c["hits"] = counts.hits;
    // The final "{}}}" is a placeholder followed by one literal brace, which closes the object
    // that Head opened.
    return fmt::format("\n],\n\"settings\":{},\n\"counts\":{}}}\n", Dump(s), Dump(c));
}

std::string HitsJson(const ExportSettings& settings, const ExportCounts& counts,
                     std::span<const Hit> hits, const PrimerList& primers) {
    // Head and Tail are static, and only the comma state lives in the writer instance.
    std::string out = JsonHitsWriter::Head();
    JsonHitsWriter writer;
    for (const Hit& hit : hits) writer.Append(out, MakeHitRow(hit, primers));
    out += JsonHitsWriter::Tail(settings, counts);
    return out;
}

}  // namespace vantrel
