#include "core/export/run_record.hpp"

namespace vantrel {

std::string_view ProgramVersion() {
    return VANTREL_VERSION;
}

}  // namespace vantrel
