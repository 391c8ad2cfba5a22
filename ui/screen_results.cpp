#include "ui/screen_results.hpp"

#include <algorithm>
#include <functional>
#include <future>
#include <system_error>

#include "core/screens/report_lines.hpp"
#include "ui/heat_map.hpp"

namespace vantrel {

void CompleteResults(ScreenResults& results) {
    const PrimerList& primers = *results.primers;
    results.matrix.reset();
    results.scoreMap.reset();
    // A matrix of only the first hits would show most pairs as free of hits.
    const bool matrix = results.kind == ScreenKind::Dimer && results.complete();
    // The window shows nothing of the screen's end until all of this is done,
    // and the scan's threads are idle by now: the matrix with its picture and
    // the ranking are made beside the marks.
    std::vector<std::future<void>> tasks;
    const auto beside = [&tasks](const std::function<void()>& work) {
        try {
            tasks.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            work();  // no thread to spare
        }
    };
    if (matrix) {
        beside([&results, &primers] {
            results.matrix = BuildInteractionMatrix(primers.count(), results.hits);
            results.scoreMap = std::make_shared<const HeatMapPicture>(
                *results.matrix, MatrixValue::Score, OrderByPool(primers, results.withinPools));
        });
    }
    beside([&results, &primers] { results.summary = SummarizePrimers(primers, results.hits); });
    results.marks.clear();
    results.marks.reserve(results.hits.size());
    for (const Hit& hit : results.hits)
        results.marks.push_back({TouchesThreePrimeEnd(hit, primers), InTailsOnly(hit, primers)});
    // Every task ends before a failure of one leaves this function.
    for (auto& task : tasks) task.wait();
    for (auto& task : tasks) task.get();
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
