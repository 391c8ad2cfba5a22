// Hits for the tests: one made by hand, and a sink that keeps what a run
// hands out pass by pass. A test that wants only a run's hits calls the
// core's CollectHits.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "core/screens/hit.hpp"
#include "core/screens/runs.hpp"

namespace vantrel::test {

// A hit of the pair (first, second) with the fields the matrix and its
// pictures read; its Tm follows its score, so that each value orders alike.
Hit MakeHit(int first, int second, int score, float deltaG);

// Keeps the passes in the order they come and their hits; `afterPass`, when
// set, runs after each pass (to stop a run half way, say).
class PassCollector final : public ScreenSink {
  public:
    std::vector<int> passes;
    std::vector<Hit> hits;
    std::function<void(int)> afterPass;

    Status OnPass(int runIndex, std::span<const Hit> pass) override;
};

}  // namespace vantrel::test
