#pragma once

#include <array>
#include <string_view>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

namespace vantrel::detail {

// The primer list file: records of names ('#' or '>') and sequences, a
// record ending at a comma as well as at a line end.
struct ListFormat {
    static constexpr PrimerFileFormat kFormat = PrimerFileFormat::List;
    static constexpr std::string_view kName = "list";
    static constexpr std::array<std::string_view, 1> kExtensions{".txt"};
    static Result<PrimerList> Parse(std::string_view text, std::string_view sourceName,
                                    const ReadOptions& options);
};

}  // namespace vantrel::detail
