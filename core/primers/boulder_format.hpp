#pragma once

#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/candidates.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// A primer design tool's Boulder-IO output: TAG=VALUE lines, each record ended
// by a line "=". SEQUENCE_ID names the target; PRIMER_LEFT_n_SEQUENCE,
// PRIMER_RIGHT_n_SEQUENCE (and PRIMER_INTERNAL_n_SEQUENCE, a probe that shares
// the tube) are candidate n, numbered as the file numbers them, and
// PRIMER_PAIR_n_PENALTY its penalty. A record that returned no pair is a
// target without candidates. Positions are relative to each record's own
// template, so targets never overlap.
Result<CandidateSet> ParseBoulder(std::string_view text, std::string_view sourceName,
                                  const ReadOptions& options);

}  // namespace vantrel::detail
