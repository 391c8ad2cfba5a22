#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/pools/amplicons.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel {

// The primer file with each primer's pool set to `poolOf` of its amplicon
// (0-based; written from 1): BED column 5 replaced, a TSV or CSV table's pool
// column filled in or added at the end, every other byte as it was. A primer
// list file becomes a TSV of name, sequence, amplicon and pool. `text` is the
// file `primers` was read from.
std::string TableWithPools(std::string_view text, PrimerFileFormat format,
                           const PrimerList& primers, const AmpliconSet& set,
                           std::span<const int> poolOf);

}  // namespace vantrel
