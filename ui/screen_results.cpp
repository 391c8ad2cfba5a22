#include "ui/screen_results.hpp"

#include <algorithm>
#include <future>
#include <system_error>

#include "core/screens/report_lines.hpp"

namespace vantrel {

void CompleteResults(ScreenResults& results) {
    const PrimerList& primers = *results.primers;
    results.matrix.reset();
    // A matrix of only the first hits would show most pairs as free of hits.
    const bool matrix = results.kind == ScreenKind::Dimer && results.complete();
    // The window waits for all of it before it shows the screen's end, so the
    // matrix is built on a thread of its own beside the rows and the ranking.
    std::future<InteractionMatrix> built;
    if (matrix && results.hits.size() >= 10'000) {
        try {
            built = std::async(std::launch::async, [&results, count = primers.count()] {
                return BuildInteractionMatrix(count, results.hits);
            });
        } catch (const std::system_error&) {
            // No thread to spare: built below, on this one.
        }
    }
    results.rows.clear();
    results.rows.reserve(results.hits.size());
    for (const Hit& hit : results.hits) results.rows.push_back(MakeHitRow(hit, primers));
    results.summary = SummarizePrimers(primers, results.hits);
    if (built.valid()) {
        results.matrix = built.get();
    } else if (matrix) {
        results.matrix = BuildInteractionMatrix(primers.count(), results.hits);
    }
}

std::vector<std::int64_t> HitsOfPair(const ScreenResults& results, int a, int b) {
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < results.hits.size(); ++i) {
        const Hit& hit = results.hits[i];
        if (std::min(hit.first, hit.second) == low && std::max(hit.first, hit.second) == high)
            out.push_back(static_cast<std::int64_t>(i));
    }
    return out;
}

std::string BlocksText(const ScreenResults& results, const std::vector<std::int64_t>& hits,
                       const NumberFormatter& numbers) {
    std::string blocks;
    for (const std::int64_t i : hits) {
        if (i < 0 || i >= static_cast<std::int64_t>(results.hits.size())) continue;
        WriteBlock(blocks, results.hits[static_cast<std::size_t>(i)], *results.primers, numbers,
                   results.degenerate, TailCase::Lower);
    }
    std::string text;
    text.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] != '\r' || i + 1 == blocks.size() || blocks[i + 1] != '\n')
            text.push_back(blocks[i]);
    return text;
}

}  // namespace vantrel
