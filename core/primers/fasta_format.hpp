#pragma once

#include <array>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// FASTA: a record's name is its header's first word (the rest describes
// it), and its sequence may span lines.
struct FastaFormat {
    static constexpr PrimerFileFormat kFormat = PrimerFileFormat::Fasta;
    static constexpr std::string_view kName = "fasta";
    static constexpr std::array<std::string_view, 3> kExtensions{".fa", ".fasta", ".fna"};
    static Result<PrimerList> Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options);
};

}  // namespace vantrel::detail
