/*
 * Writes the complete estimate's results for pairs or for folds as TSV rows or as a single
 * streamed JSON object. A DuplexText is used as Head, then Append for each row, then Tail. Its
 * any_ flag records whether a row has been written, so that every later JSON row starts with a
 * comma. dg and tm are written through DuplexDgText and DuplexTmText, and the JSON values are
 * parsed back from that text so both formats carry the same number.
 */
#include "core/output/duplex_text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/common/number_text.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& j) {
    // Writes compact JSON; with the replace handler, invalid UTF-8 is replaced rather than raising
    // an exception.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A rounded value never reads "-0.0...": a structure a hair below zero is
// written as zero, as it compares.
std::string Fixed(double value, int decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // Example: -0.001 with two decimals prints "-0.00", which holds only '-', '0' and '.', so the
    // sign is dropped to give "0.00"; "-0.01" keeps its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// The value a JSON row gives: the double nearest the printed text, so that
// both formats carry the same number.
Json Number(const std::string& text) {
    // Example: a dg of -5.678 prints as "-5.68", and the row's value is the double read from
    // "-5.68". Text that does not parse becomes null.
    if (const auto value = ParseNumber(text)) return *value;
    return nullptr;
}

// Splits at '\n'. A final line end adds no empty line, because the loop stops once the rest is
// empty, and an empty drawing gives no lines. An empty line between two line ends is kept.
std::vector<std::string> DrawingLines(std::string_view drawing) {
    std::vector<std::string> lines;
    while (!drawing.empty()) {
        const auto end = drawing.find('\n');
        lines.emplace_back(Utf8Text(drawing.substr(0, end)));
        if (end == std::string_view::npos) break;
        drawing.remove_prefix(end + 1);
    }
    return lines;
}

void PutStructure(Json& j, const DuplexStructure& s) {
    // Without a dg, all three fields are null, even if a tm is present.
    if (!s.dg) {
        j["dg"] = nullptr;
        j["tm"] = nullptr;
        j["structure"] = nullptr;
        return;
    }
    j["dg"] = Number(DuplexDgText(*s.dg));
    j["tm"] = s.tm ? Number(DuplexTmText(*s.tm)) : Json(nullptr);
    j["structure"] = DrawingLines(s.drawing);
}

void AppendStructureTsv(std::string& out, const DuplexStructure& s) {
    if (s.dg) {
        out += DuplexDgText(*s.dg);
        out += '\t';
        if (s.tm) out += DuplexTmText(*s.tm);
        out += '\t';
        out += TsvField(DrawingLine(s.drawing));
    } else {
        // With no structure, two tabs give three empty fields for dg, tm and structure.
        out += "\t\t";
    }
}

}  // namespace

std::string DuplexDgText(double dg) {
    return Fixed(dg, 2);
}

std::string DuplexTmText(double tm) {
    return Fixed(tm, 1);
}

bool WithinMaxDg(const DuplexStructure& s, std::optional<double> maxDg) {
    return WithinCutOff(s, maxDg, CutOffRule::AsWritten);
}

std::string DrawingLine(std::string_view drawing) {
    // Only one final '\n' is dropped; "a\nb\n" becomes "a;b".
    if (!drawing.empty() && drawing.back() == '\n') drawing.remove_suffix(1);
    std::string line(drawing);
    for (char& c : line)
        if (c == '\n') c = ';';
    return line;
}

DuplexText::DuplexText(DuplexTextFormat format, bool folds, bool pools)
    : format_(format), folds_(folds), pools_(pools && !folds) {}

std::string DuplexText::Head() const {
    // The JSON head only opens the object and its array; Tail closes both.
    if (format_ == DuplexTextFormat::Json) return folds_ ? "{\"folds\":[" : "{\"duplexes\":[";
    if (folds_) return "name\tdg\ttm\tstructure\n";
    return pools_ ? "first_name\tsecond_name\tdg\ttm\tstructure\tfirst_pool\tsecond_pool\n"
                  : "first_name\tsecond_name\tdg\ttm\tstructure\n";
}

void DuplexText::Append(std::string& out, const DuplexRow& row) {
    if (format_ == DuplexTextFormat::Json) {
        Json j;
        j["first_name"] = Utf8Text(row.firstName);
        j["second_name"] = Utf8Text(row.secondName);
        PutStructure(j, *row.structure);
        if (pools_) {
            j["first_pool"] = Utf8Text(row.firstPool);
            j["second_pool"] = Utf8Text(row.secondPool);
        }
        // The first row is preceded by a line end only, and later rows by ",\n", so no comma is
        // left before Tail's "\n]".
        out += any_ ? ",\n" : "\n";
        out += Dump(j);
    } else {
        out += TsvField(row.firstName);
        out += '\t';
        out += TsvField(row.secondName);
        out += '\t';
        AppendStructureTsv(out, *row.structure);
        if (pools_) {
            out += '\t';
            out += TsvField(row.firstPool);
            out += '\t';
            out += TsvField(row.secondPool);
        }
        out += '\n';
    }
    any_ = true;
}

void DuplexText::Append(std::string& out, const FoldRow& row) {
    if (format_ == DuplexTextFormat::Json) {
        Json j;
        j["name"] = Utf8Text(row.name);
        PutStructure(j, *row.structure);
        out += any_ ? ",\n" : "\n";
        out += Dump(j);
    } else {
        out += TsvField(row.name);
        out += '\t';
        AppendStructureTsv(out, *row.structure);
        out += '\n';
    }
    any_ = true;
}

std::string DuplexText::Tail(const DuplexRunSettings& settings, int primers, std::int64_t compared,
                             std::int64_t rows) const {
    if (format_ != DuplexTextFormat::Json) return {};
    Json s;
    s["primer_file"] = Utf8Text(settings.primerFile);
    s["mode"] = settings.mode;
    // max_dg is written only when a cut-off was set, and within_pools only for pairs.
    if (settings.maxDg) s["max_dg"] = *settings.maxDg;
    if (!folds_) s["within_pools"] = settings.withinPools;
    s["salt"] = settings.conditions.naMolar;
    s["mg"] = settings.conditions.mgMillimolar;
    s["dntp"] = settings.conditions.dntpMillimolar;
    s["ct"] = settings.conditions.ctMicromolar;
    s["temp"] = settings.conditions.tempCelsius;
    Json c;
    c["primers"] = primers;
    c["compared"] = compared;
    c["rows"] = rows;
    // "}}" is fmt's escape for a literal '}', which closes the object that Head opened.
    return fmt::format("\n],\n\"settings\":{},\n\"counts\":{}}}\n", Dump(s), Dump(c));
}

std::string_view PoolOf(const PrimerList& primers, int primer) {
    // A negative index turns into a very large size_t, so it fails the bounds test and gives an
    // empty pool, as any index out of range does.
    const auto u = static_cast<std::size_t>(primer);
    return u < primers.sites.size() ? std::string_view(primers.sites[u].pool) : std::string_view();
}

}  // namespace vantrel
