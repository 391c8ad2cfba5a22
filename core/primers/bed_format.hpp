/*
 * Describes the seven-column primer BED reader to the primer-file code: its format tag, the name
 * "bed", its one extension ".bed" and the Parse function that turns the text into a primer list.
 */
#pragma once

#include <array>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// Primer-scheme BED: chrom, start, end, name, pool, strand, sequence.
struct BedFormat {
    static constexpr PrimerFileFormat kFormat = PrimerFileFormat::Bed;
    static constexpr std::string_view kName = "bed";
    static constexpr std::array<std::string_view, 1> kExtensions{".bed"};
    static Result<PrimerList> Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options);
};

}  // namespace vantrel::detail
