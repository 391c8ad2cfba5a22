#pragma once

#include <array>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// A header row naming a name and a sequence column, tab-separated.
struct TsvFormat {
    static constexpr PrimerFileFormat kFormat = PrimerFileFormat::Tsv;
    static constexpr std::string_view kName = "tsv";
    static constexpr std::array<std::string_view, 1> kExtensions{".tsv"};
    static Result<PrimerList> Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options);
};

// The same, comma-separated (semicolons where the header has no comma).
struct CsvFormat {
    static constexpr PrimerFileFormat kFormat = PrimerFileFormat::Csv;
    static constexpr std::string_view kName = "csv";
    static constexpr std::array<std::string_view, 1> kExtensions{".csv"};
    static Result<PrimerList> Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options);
};

}  // namespace vantrel::detail
