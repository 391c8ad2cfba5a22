#include "core/export/hit_export.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/common/number_text.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

// The JSON number that prints as the float's shortest text: the double
// nearest that text. Should converting it back to float ever give another
// float (a text within a hair of a rounding tie), the float's exact value serves.
Json FloatNumber(float value) {
    if (!std::isfinite(value)) return nullptr;
    const auto viaText = ParseNumber(FloatText(value));
    if (viaText && static_cast<float>(*viaText) == value) return *viaText;
    return static_cast<double>(value);
}

Json Condition(const std::string& text) {
    Json j;
    j["text"] = Utf8Text(text);
    if (const auto value = ParseNumber(text))
        j["value"] = *value;
    else
        j["value"] = nullptr;
    return j;
}

std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string TsvField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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
            default:
                out.push_back('\\');
                out.push_back(field[i + 1]);
                break;
        }
        ++i;
    }
    return out;
}

void AppendHitTsvRow(std::string& out, const HitRow& row) {
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}", row.first + 1,
                       TsvField(row.firstName), row.second + 1, TsvField(row.secondName),
                       KindText(row.kind), row.offset, row.matches, row.score, FloatText(row.tm),
                       FloatText(row.deltaG), TsvField(row.paired),
                       row.threePrimeEnd ? "true" : "false");
    if (row.withPools)
        out += fmt::format("\t{}\t{}", TsvField(row.firstPool), TsvField(row.secondPool));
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
    out += any_ ? ",\n" : "\n";
    out += Dump(h);
    any_ = true;
}

std::string JsonHitsWriter::Tail(const ExportSettings& settings, const ExportCounts& counts) {
    Json s;
    s["screen"] = settings.screen;
    s["primer_file"] = Utf8Text(settings.primerFile);
    s["threshold"] = {{"text", Utf8Text(settings.thresholdText)}, {"value", settings.threshold}};
    if (settings.cutOffs.maxDeltaG) s["max_delta_g"] = *settings.cutOffs.maxDeltaG;
    if (settings.cutOffs.minTm) s["min_tm"] = *settings.cutOffs.minTm;
    s["salt"] = Condition(settings.saltText);
    s["ct"] = Condition(settings.ctText);
    s["temp"] = Condition(settings.dgTempText);
    Json c;
    c["primers"] = counts.primers;
    c["comparisons"] = counts.comparisons;
    c["hits"] = counts.hits;
    return fmt::format("\n],\n\"settings\":{},\n\"counts\":{}}}\n", Dump(s), Dump(c));
}

std::string HitsJson(const ExportSettings& settings, const ExportCounts& counts,
                     std::span<const Hit> hits, const PrimerList& primers) {
    std::string out = JsonHitsWriter::Head();
    JsonHitsWriter writer;
    for (const Hit& hit : hits) writer.Append(out, MakeHitRow(hit, primers));
    out += JsonHitsWriter::Tail(settings, counts);
    return out;
}

std::string Utf8Text(std::string_view text) {
    // Checks the UTF-8 structure (lead byte, continuation bytes, no overlong
    // forms or surrogates); one bad sequence and the whole text is Latin-1.
    auto valid = [&] {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            int extra = 0;
            unsigned min = 0;
            unsigned code = 0;
            if (c < 0x80) {
                ++i;
                continue;
            } else if ((c & 0xE0) == 0xC0) {
                extra = 1, min = 0x80, code = c & 0x1Fu;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2, min = 0x800, code = c & 0x0Fu;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3, min = 0x10000, code = c & 0x07u;
            } else {
                return false;
            }
            if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
            for (int e = 1; e <= extra; ++e) {
                const auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(e)]);
                if ((cc & 0xC0) != 0x80) return false;
                code = (code << 6) | (cc & 0x3Fu);
            }
            if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            i += static_cast<std::size_t>(extra) + 1;
        }
        return true;
    };
    if (valid()) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace vantrel
