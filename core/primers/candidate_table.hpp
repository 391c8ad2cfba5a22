#pragma once

#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/candidates.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// A table of candidates, TSV or CSV: a header row naming the columns target,
// candidate, name and sequence, optionally penalty and the places reference,
// start and end (BED's convention); one row per primer, the rows of a
// candidate wherever they stand. A row with a target and neither a candidate
// nor a sequence names a target without candidates. Other columns are kept.
Result<CandidateSet> ParseCandidateTable(std::string_view text, std::string_view sourceName,
                                         bool tabs, const ReadOptions& options);

}  // namespace vantrel::detail
