#pragma once

#include <string>

#include "core/common/number_text.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"

namespace vantrel {

inline constexpr const char* kLineEnd = "\r\n";
inline constexpr const char* kNoDimerHitsText = "NO Primer-Dimer HITS FOR THIS Score NUMBER!!!";
inline constexpr const char* kNoHairpinHitsText = "NO HAIRPIN HITS FOR THIS Score NUMBER!!!";

// Every hit's block, of either screen, is this many lines: whoever finds a hit
// in a report counts lines by it.
inline constexpr int kBlockLineCount = 11;

// Appends the eleven CR LF lines of a primer-dimer hit (kinds 1 to 3).
void WriteHitBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                   const NumberFormatter& numbers);

// Appends the eleven CR LF lines of a hairpin hit.
void WriteHairpinBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                       const NumberFormatter& numbers);

// Either of the two, by the hit's kind.
void WriteBlock(std::string& out, const Hit& hit, const PrimerList& primers,
                const NumberFormatter& numbers);

}  // namespace vantrel
