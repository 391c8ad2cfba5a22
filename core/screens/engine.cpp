/*
 * Dispatches scanner construction to the Fast or Reference implementation by `engine`. The
 * threshold-only overloads wrap the score in a HitRule and forward to the rule-taking ones.
 */
#include "core/screens/engine.hpp"

namespace vantrel {

std::unique_ptr<DimerRowScanner> MakeDimerScanner(Engine engine, const PrimerList& primers,
                                                  const HitRule& rule) {
    return engine == Engine::Fast ? detail::MakeFastDimerScanner(primers, rule)
                                  : detail::MakeReferenceDimerScanner(primers, rule);
}

std::unique_ptr<FoldScanner> MakeFoldScanner(Engine engine, const PrimerList& primers,
                                             const HitRule& rule) {
    return engine == Engine::Fast ? detail::MakeFastFoldScanner(primers, rule)
                                  : detail::MakeReferenceFoldScanner(primers, rule);
}

std::unique_ptr<DimerRowScanner> MakeDimerScanner(Engine engine, const PrimerList& primers,
                                                  double threshold) {
    // The empty braces build a default CutOffTest, which passes every hit; `pairing` keeps its
    // default, so only the score decides.
    return MakeDimerScanner(engine, primers, HitRule{threshold, {}});
}

std::unique_ptr<FoldScanner> MakeFoldScanner(Engine engine, const PrimerList& primers,
                                             double threshold) {
    return MakeFoldScanner(engine, primers, HitRule{threshold, {}});
}

}  // namespace vantrel
