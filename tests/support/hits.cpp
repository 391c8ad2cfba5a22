/*
 * Builds hand-made hits and the pass-by-pass sink for the tests.
 */
#include "tests/support/hits.hpp"

namespace vantrel::test {

Hit MakeHit(int first, int second, int score, float deltaG) {
    Hit h;
    h.first = first;
    h.second = second;
    h.score = score;
    h.deltaG = deltaG;
    // For example, score 5 gives Tm 10.
    h.tm = static_cast<float>(score) * 2.0f;
    return h;
}

Status PassCollector::OnPass(int runIndex, std::span<const Hit> pass) {
    passes.push_back(runIndex);
    hits.insert(hits.end(), pass.begin(), pass.end());
    // The callback runs after the pass's hits are stored, so it sees them.
    if (afterPass) afterPass(runIndex);
    return Ok{};
}

}  // namespace vantrel::test
