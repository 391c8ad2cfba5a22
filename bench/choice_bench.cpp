// The choice of candidates on a real instance, and the weight of any split:
//
//   vantrel-choice-bench CANDIDATES POOLS SECONDS THREADS SEED...
//   vantrel-choice-bench TABLE evaluate
//
// The first screens the candidates once and chooses for each seed, printing
// the objective, the share of targets in a same-pool pair at score 6 or more,
// and how many kept their first candidate. `evaluate` weighs a split made
// elsewhere: a TSV with the columns name, sequence, amplicon (the target)
// and pool, its pairs of primers of different targets that share a pool
// counted level by level from the worst, as the search counts them.
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/candidate_choice.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/read_primers.hpp"

namespace {

using namespace vantrel;

constexpr int kHighScore = 6;

// The share of the amplicons that count with a pair at kHighScore or more in
// their pool.
template <class Counts, class SamePool>
std::string HighShare(const AmpliconPairs& pairs, Counts counts, SamePool samePool) {
    int touched = 0;
    int counted = 0;
    for (int a = 0; a < pairs.amplicons(); ++a) {
        if (!counts(a)) continue;
        ++counted;
        bool high = false;
        for (std::uint32_t link : pairs.Links(a)) {
            const int b = AmpliconPairs::LinkAmplicon(link);
            if (pairs.LevelValue(AmpliconPairs::LinkLevel(link)) >= kHighScore && samePool(a, b))
                high = true;
        }
        touched += high ? 1 : 0;
    }
    return fmt::format("{} of {} targets ({:.1f}%) in a same-pool pair at score >= {}", touched,
                       counted, 100.0 * touched / std::max(1, counted), kHighScore);
}

int Evaluate(const std::string& file) {
    ReadOptions options;
    options.capacity = 1000000;
    auto primers = ReadPrimers(file, PrimerFileFormat::Tsv, options);
    if (!primers) {
        fmt::print(stderr, "{}\n", primers.error().Text());
        return 1;
    }
    const AmpliconSet set = GroupAmplicons(*primers);
    auto pairs = ScreenAmpliconPairs(*primers, set, PairScreenOptions{});
    if (!pairs) {
        fmt::print(stderr, "{}\n", pairs.error().Text());
        return 1;
    }
    const auto labels = PoolLabels(*primers);
    auto input = InputPools(set, static_cast<int>(labels.size()), false);
    if (!input) {
        fmt::print(stderr, "{}\n", input.error().Text());
        return 1;
    }
    const auto& poolOf = *input;
    fmt::print("{}; {}\n", ObjectiveText(EvaluateSplit(*pairs, {}, poolOf), *pairs, 3),
               HighShare(
                   *pairs, [](int) { return true; },
                   [&](int a, int b) {
                       return poolOf[static_cast<std::size_t>(a)] ==
                              poolOf[static_cast<std::size_t>(b)];
                   }));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[2]) == "evaluate") return Evaluate(argv[1]);
    if (argc < 6) {
        fmt::print(stderr, "usage: {} CANDIDATES POOLS SECONDS THREADS SEED...\n", argv[0]);
        fmt::print(stderr, "       {} TABLE evaluate\n", argv[0]);
        return 2;
    }
    ReadOptions options;
    options.capacity = 1000000;
    auto set = ReadCandidates(argv[1], std::nullopt, options);
    if (!set) {
        fmt::print(stderr, "{}\n", set.error().Text());
        return 1;
    }
    PairScreenOptions screen;
    screen.threads = static_cast<unsigned>(std::atoi(argv[4]));
    auto pairs = ScreenCandidatePairs(*set, screen);
    if (!pairs) {
        fmt::print(stderr, "{}\n", pairs.error().Text());
        return 1;
    }
    fmt::print("{} targets, {} candidate primers, {} interacting primer pairs, {} MB of links\n",
               set->targets.size(), set->primers.count(), pairs->links.primerPairs(),
               pairs->links.memoryBytes() >> 20);
    for (int s = 5; s < argc; ++s) {
        ChoiceRequest request;
        request.pools = std::atoi(argv[2]);
        request.seconds = std::atof(argv[3]);
        request.threads = screen.threads;
        request.seed = std::strtoull(argv[s], nullptr, 10);
        auto choice = ChooseCandidates(*set, *pairs, request);
        if (!choice) {
            fmt::print(stderr, "{}\n", choice.error().Text());
            return 1;
        }
        const auto& c = *choice;
        fmt::print("seed {}: {}; {}; {} kept their first candidate; {} moves in {:.1f} s\n",
                   request.seed, ChoiceObjectiveText(c.objective, *pairs, 3),
                   HighShare(
                       pairs->links,
                       [&](int a) {
                           const auto t = static_cast<std::size_t>(
                               set->candidates[static_cast<std::size_t>(a)].target);
                           return c.candidateOf[t] == a;
                       },
                       [&](int a, int b) {
                           const auto ta = static_cast<std::size_t>(
                               set->candidates[static_cast<std::size_t>(a)].target);
                           const auto tb = static_cast<std::size_t>(
                               set->candidates[static_cast<std::size_t>(b)].target);
                           return ta != tb && c.candidateOf[ta] == a && c.candidateOf[tb] == b &&
                                  c.poolOf[ta] == c.poolOf[tb];
                       }),
                   c.keptFirst, c.iterations, c.seconds);
    }
    return 0;
}
