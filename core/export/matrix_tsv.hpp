#pragma once

#include <string>

#include "core/analysis/interaction_matrix.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// The matrix as TSV, LF line ends: a first line of an empty cell and the
// primer names, then per primer its name and, per column, the highest score
// of that pair's hits, empty where the pair has none. Names are escaped as in
// the hits TSV.
void AppendMatrixTsvHeader(std::string& out, const PrimerList& primers);
void AppendMatrixTsvRow(std::string& out, const InteractionMatrix& matrix,
                        const PrimerList& primers, int row);
std::string InteractionMatrixTsv(const InteractionMatrix& matrix, const PrimerList& primers);

}  // namespace vantrel
