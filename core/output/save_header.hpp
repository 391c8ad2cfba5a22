#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/number_text.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// The values the saved report's header records.
struct SaveHeader {
    std::int64_t hitCount = 0;
    int primerCount = 0;
    double naMolarity = 0.0;
    std::string ctText;
    bool withThreshold = true;                        // SAVE DATA writes it, File/SaveAs does not
    double threshold = 0.0;                           // minus infinity: any score ("none")
    CutOffs cutOffs;                                  // a line each, only when used
    DegenerateMode degenerate = DegenerateMode::Off;  // a line only when not Off
    Tails tails;                                      // a line each, only when given
    PositionFilters positions;                        // a line each, only when used
    // The numbers' form, the report's own (the window's locale); null: the C form.
    std::shared_ptr<const NumberFormatter> numbers;
};

// The header lines and the empty line, CR LF ends.
std::string SaveHeaderText(const SaveHeader& header);

}  // namespace vantrel
