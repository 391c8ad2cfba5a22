#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/analysis/hit_table.hpp"
#include "core/export/run_record.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/hit.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// ---- Tab-separated hits -------------------------------------------------
// One header line, then one line per hit; LF line ends. A field never holds a
// raw tab or line end: backslash, tab, LF and CR are written as \\, \t, \n
// and \r, so every line splits on tabs into the header's columns.

inline constexpr std::string_view kHitTsvHeader =
    "first_index\tfirst_name\tsecond_index\tsecond_name\tkind\toffset\tmatches\tscore\ttm\t"
    "delta_g\tpaired\tthree_prime_end\n";

// The header of a same-pool screen's rows: two more columns, each primer's pool.
inline constexpr std::string_view kHitTsvPoolHeader =
    "first_index\tfirst_name\tsecond_index\tsecond_name\tkind\toffset\tmatches\tscore\ttm\t"
    "delta_g\tpaired\tthree_prime_end\tfirst_pool\tsecond_pool\n";

// The header of a screen with tails: after every other column, the paired
// positions that lie in the tails of the first and the second primer (1-based
// from the 5' end of the tailed sequence, comma-separated, empty where none).
inline constexpr std::string_view kHitTsvTailColumns = "\tfirst_tail_paired\tsecond_tail_paired";

// The header line for rows with pools and/or tails.
std::string HitTsvHeader(bool pools, bool tails);

// The escaped form of one field, and its inverse (an unknown escape stays as written).
std::string TsvField(std::string_view text);
std::string TsvUnescape(std::string_view field);

// Appends one line; primer indices are written 1-based, as the report counts.
// A row with tails ends with the tail columns, a JSON hit with the keys
// "first_tail_paired" and "second_tail_paired" (arrays of positions).
void AppendHitTsvRow(std::string& out, const HitRow& row);

// The header and a row per hit, in the order given.
std::string HitsTsv(std::span<const Hit> hits, const PrimerList& primers);

// ---- JSON ----------------------------------------------------------------
// One object: {"hits": [{...}, ...], "settings": {...}, "counts": {...}}, one
// hit per line. The settings and counts come last so that a run can stream
// its hits and still record the conditions as the estimates finally read
// them. Tm and delta G are the floats' shortest exact texts. Strings that are
// not valid UTF-8 (an 8-bit file's names) are read as Latin-1.

struct ExportSettings {
    std::string screen;      // "dimer" or "hairpin"
    std::string primerFile;  // as the list records it
    // Written as threshold {text, value} (value null for any score), the
    // cut-offs, degenerate mode, tails and position filters only when used,
    // the conditions as {text, value}, within_pools and version always.
    RunRecord run;
};

struct ExportCounts {
    int primers = 0;
    std::int64_t comparisons = 0;  // pairs (dimer) or primers (hairpin)
    std::int64_t hits = 0;
};

// Writes the document in pieces, so a long run can stream its hits.
class JsonHitsWriter {
  public:
    // The opening, up to and including the '[' of the hits.
    [[nodiscard]] static std::string Head();
    // One hit object, preceded by a comma after the first.
    void Append(std::string& out, const HitRow& row);
    // The closing, with the settings and the counts.
    [[nodiscard]] static std::string Tail(const ExportSettings& settings,
                                          const ExportCounts& counts);

  private:
    bool any_ = false;
};

std::string HitsJson(const ExportSettings& settings, const ExportCounts& counts,
                     std::span<const Hit> hits, const PrimerList& primers);

}  // namespace vantrel
