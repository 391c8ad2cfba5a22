/*
 * Turns fuzzer bytes into a primer list, runs the primer-dimer screen on it through CollectHits on
 * one thread, and checks the three exports of its hits against the hits themselves: the hits TSV,
 * the JSON, and the interaction matrix with its own TSV. CheckExportInput is the entry; the checks
 * share only the hits and the list, and each ends the process through Fail with a message on
 * standard error. The list is held to 16 primers and 16 KiB, and a list the reader refuses is not
 * a failure.
 */
#include "fuzz/export_input.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/interaction_matrix.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/output/output_sinks.hpp"
#include "fuzz/screen_input.hpp"

namespace vantrel {
namespace {

// Prints the property that did not hold and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "export check failed: %s\n", what);
    std::abort();
}

// Always returns at least one piece: empty text gives one empty piece and a trailing separator an
// empty last piece, e.g. "a\tb\t" gives a, b and an empty field. On the last piece end is npos,
// and substr clamps that huge count to the rest of the text.
std::vector<std::string_view> SplitOn(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The lines of an LF-ended text, the last (empty) piece left out.
std::vector<std::string_view> Lines(std::string_view text) {
    // Dropping the final LF first keeps SplitOn from adding an empty last line: "h\nr\n" gives h
    // and r.
    if (text.empty() || text.back() != '\n') Fail("text does not end with a line end");
    text.remove_suffix(1);
    return SplitOn(text, '\n');
}

void CheckTsv(std::span<const Hit> hits, const PrimerList& primers) {
    const std::string tsv = HitsTsv(hits, primers);
    const auto lines = Lines(tsv);
    // A header line and then one line per hit, in the hits' order.
    if (lines.size() != hits.size() + 1) Fail("TSV lines are not one per hit");
    const std::size_t columns = SplitOn(lines[0], '\t').size();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = SplitOn(lines[i], '\t');
        if (fields.size() != columns) Fail("a TSV line has other columns than the header");
        const Hit& hit = hits[i - 1];
        const auto name = [&](int index) { return primers.names[static_cast<std::size_t>(index)]; };
        // Fields 1 and 3 hold the first and second primer's names; a name that needed escaping
        // must unescape to the very bytes of the list.
        if (TsvUnescape(fields[1]) != name(hit.first) || TsvUnescape(fields[3]) != name(hit.second))
            Fail("a TSV name does not read back as the primer's");
    }
}

void CheckJson(std::span<const Hit> hits, const PrimerList& primers) {
    ExportSettings settings;
    settings.screen = "dimer";
    settings.primerFile = primers.fileName;
    const ExportCounts counts{primers.count(), 0, static_cast<std::int64_t>(hits.size())};
    const std::string text = HitsJson(settings, counts, hits, primers);
    // No callback and exceptions off: text that does not parse yields a discarded value instead of
    // a throw.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) Fail("the JSON does not parse");
    const auto& list = json.at("hits");
    if (!list.is_array() || list.size() != hits.size()) Fail("the JSON does not hold every hit");
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const std::string& first = primers.names[static_cast<std::size_t>(hits[i].first)];
        // Names that are not UTF-8 are written read as Latin-1.
        if (list[i].at("first_name").get<std::string>() != Utf8Text(first))
            Fail("a JSON name is not the primer's");
    }
}

void CheckMatrix(std::span<const Hit> hits, const PrimerList& primers) {
    const int n = primers.count();
    const InteractionMatrix matrix = BuildInteractionMatrix(n, hits);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const PairCell* a = matrix.Find(i, j);
            const PairCell* b = matrix.Find(j, i);
            if ((a == nullptr) != (b == nullptr)) Fail("the matrix is not symmetric");
            if (a != nullptr && (a->worstScore != b->worstScore || a->hits != b->hits))
                Fail("a pair's two cells differ");
        }
    }
    for (const Hit& hit : hits) {
        const PairCell* cell = matrix.Find(hit.first, hit.second);
        // A cell holds the worst score of its pair's hits, so no hit of the pair may score above
        // it.
        if (cell == nullptr || cell->worstScore < hit.score) Fail("a hit is not in its cell");
    }
    const std::string tsv = InteractionMatrixTsv(matrix, primers);
    const auto lines = Lines(tsv);
    // A header row and a row per primer, each with a label field and a field per primer: n + 1
    // lines of n + 1 fields.
    if (lines.size() != static_cast<std::size_t>(n) + 1) Fail("matrix TSV is not a row a primer");
    for (const auto line : lines)
        if (SplitOn(line, '\t').size() != static_cast<std::size_t>(n) + 1)
            Fail("matrix TSV is not square");
}

}  // namespace

int CheckExportInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ReadOptions options;
    options.capacity = 16;
    options.maxFileBytes = 1 << 14;
    const auto [threshold, primers] = ReadFuzzList(data, size, options);
    if (!primers.ok()) return 0;

    TextConditions source;
    ThermoConditions conditions;
    RunOptions run;
    run.threshold = threshold;
    run.threads = 1;
    const auto collected = CollectHits(ScreenKind::Dimer, *primers, run, source, conditions);
    if (!collected.ok()) Fail("the screen failed");
    const std::span<const Hit> hits = collected->hits;
    CheckTsv(hits, *primers);
    CheckJson(hits, *primers);
    CheckMatrix(hits, *primers);
    return 0;
}

}  // namespace vantrel
