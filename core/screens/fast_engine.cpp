#include "core/screens/engine.hpp"

namespace vantrel::detail {

// Until the bit-parallel engine lands, the fast engine is the reference one.
std::unique_ptr<DimerRowScanner> MakeFastDimerScanner(const PrimerList& primers, double threshold) {
    return MakeReferenceDimerScanner(primers, threshold);
}

std::unique_ptr<FoldScanner> MakeFastFoldScanner(const PrimerList& primers, double threshold) {
    return MakeReferenceFoldScanner(primers, threshold);
}

}  // namespace vantrel::detail
