#pragma once

#include <string>

#include "core/common/number_text.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

inline constexpr const char* kLineEnd = "\r\n";
inline constexpr const char* kNoDimerHitsText = "NO Primer-Dimer HITS FOR THIS Score NUMBER!!!";
inline constexpr const char* kNoHairpinHitsText = "NO HAIRPIN HITS FOR THIS Score NUMBER!!!";

// Every hit's block, of either screen, is this many lines: whoever finds a hit
// in a report counts lines by it.
inline constexpr int kBlockLineCount = 11;

// The drawing writes the strands it reverses with N for every letter but a
// base; when the run read degenerate codes as bases (`degenerate` WorstCase)
// it keeps the codes too, so that the primers show as written.

// The report writes every base in upper case. A view that has room for more
// (the window's block of one hit) may draw the bases of the added tails
// (`primers.tailLengths`) in lower case, so that the drawing shows where each
// tail ends; the other lines stay as the report has them.
enum class TailCase { Upper, Lower };

// Appends the eleven CR LF lines of a primer-dimer hit (kinds 1 to 3).
void WriteHitBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                   const NumberFormatter& numbers, DegenerateMode degenerate = DegenerateMode::Off,
                   TailCase tails = TailCase::Upper);

// Appends the eleven CR LF lines of a hairpin hit.
void WriteHairpinBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                       const NumberFormatter& numbers,
                       DegenerateMode degenerate = DegenerateMode::Off,
                       TailCase tails = TailCase::Upper);

// Either of the two, by the hit's kind.
void WriteBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                const NumberFormatter& numbers, DegenerateMode degenerate = DegenerateMode::Off,
                TailCase tails = TailCase::Upper);

}  // namespace vantrel
