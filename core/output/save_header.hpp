#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/number_text.hpp"
#include "core/export/run_record.hpp"

namespace vantrel {

// The values the saved report's header records.
struct SaveHeader {
    std::int64_t hitCount = 0;
    int primerCount = 0;
    double naMolarity = 0.0;
    std::string ctText;
    bool withThreshold = true;  // SAVE DATA writes it, File/SaveAs does not
    // The threshold (minus infinity: any score, "none"), and a line for each
    // cut-off, degenerate mode, tail, position filter and same-pool run used.
    RunRecord run;
    // The numbers' form, the report's own (the window's locale); null: the C form.
    std::shared_ptr<const NumberFormatter> numbers;
};

// The header lines and the empty line, CR LF ends.
std::string SaveHeaderText(const SaveHeader& header);

}  // namespace vantrel
