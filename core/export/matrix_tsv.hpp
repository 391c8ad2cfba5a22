#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/analysis/interaction_matrix.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// The matrix as TSV, LF line ends: a first line of an empty cell and the
// primer names, then per primer its name and, per column, the highest score
// of that pair's hits, empty where the pair has none. Names are escaped as in
// the hits TSV. With `groups` (a same-pool run: per primer its tube), a
// pair of two tubes was never compared and its cell says so: kNotCompared.
inline constexpr std::string_view kNotCompared = "NA";
void AppendMatrixTsvHeader(std::string& out, const PrimerList& primers);
void AppendMatrixTsvRow(std::string& out, const InteractionMatrix& matrix,
                        const PrimerList& primers, int row, std::span<const int> groups = {});
std::string InteractionMatrixTsv(const InteractionMatrix& matrix, const PrimerList& primers,
                                 std::span<const int> groups = {});

}  // namespace vantrel
