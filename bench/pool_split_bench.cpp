// vantrel-pool-split-bench: the pool search alone, on one panel screened
// once, for several seeds: how the pairs spread over the levels, then the
// split each seed reaches in the given time.
//
//   vantrel-pool-split-bench FILE POOLS SECONDS THREADS SEED...
//   vantrel-pool-split-bench FILE POOLS evaluate
//
// `evaluate` gives the objective of the file's own pools instead (each
// amplicon in the pool of its first primer with one), to weigh splits made
// elsewhere exactly as the search weighs its own.
// The time is the search's own; vantrel-cli pools --time also holds the
// reading and the pair screen.
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/read_primers.hpp"

int main(int argc, char** argv) {
    using namespace vantrel;
    const bool evaluate = argc == 4 && std::string(argv[3]) == "evaluate";
    if (argc < 6 && !evaluate) {
        fmt::print(stderr, "usage: {} FILE POOLS SECONDS THREADS SEED...\n", argv[0]);
        fmt::print(stderr, "       {} FILE POOLS evaluate\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    ReadOptions options;
    options.capacity = 1000000;
    auto text = ReadPrimerFileText(file, options.maxFileBytes);
    if (!text) {
        fmt::print(stderr, "{}\n", text.error().Text());
        return 1;
    }
    auto primers = ParsePrimers(*text, file, FormatForPath(file), options);
    if (!primers) {
        fmt::print(stderr, "{}\n", primers.error().Text());
        return 1;
    }
    const AmpliconSet set = GroupAmplicons(*primers);
    const auto overlaps = OverlappingAmplicons(set.amplicons);
    auto pairs = ScreenAmpliconPairs(*primers, set, PairScreenOptions{});
    if (!pairs) {
        fmt::print(stderr, "{}\n", pairs.error().Text());
        return 1;
    }
    if (evaluate) {
        auto input = InputPools(set, std::atoi(argv[2]), false);
        if (!input) {
            fmt::print(stderr, "{}\n", input.error().Text());
            return 1;
        }
        for (std::size_t a = 0; a < input->size(); ++a) {
            if ((*input)[a] >= 0) continue;
            fmt::print(stderr, "amplicon {} has no pool\n", set.amplicons[a].name);
            return 1;
        }
        fmt::print("{}\n", ObjectiveText(EvaluateSplit(*pairs, overlaps, *input), *pairs, 3));
        return 0;
    }
    // Per level: the primer pairs and the amplicons that have one.
    for (int level = pairs->levels() - 1; level >= 0; --level) {
        std::int64_t count = 0;
        int touched = 0;
        for (int a = 0; a < pairs->amplicons(); ++a) {
            bool has = false;
            for (std::uint32_t link : pairs->Links(a)) {
                if (AmpliconPairs::LinkLevel(link) != level) continue;
                has = true;
                ++count;
            }
            touched += has ? 1 : 0;
        }
        fmt::print("score {}: {} primer pairs, {} amplicons\n", pairs->LevelValue(level), count / 2,
                   touched);
    }
    fmt::print("{} amplicons, {} overlapping pairs\n", set.amplicons.size(), overlaps.size());
    SplitRequest request;
    request.pools = std::atoi(argv[2]);
    request.seconds = std::atof(argv[3]);
    request.threads = static_cast<unsigned>(std::atoi(argv[4]));
    for (int i = 5; i < argc; ++i) {
        request.seed = std::strtoull(argv[i], nullptr, 10);
        auto split = SplitIntoPools(set, *pairs, overlaps, request);
        if (!split) {
            fmt::print(stderr, "{}\n", split.error().Text());
            return 1;
        }
        fmt::print("seed {}: {}; {} moves in {:.1f} s\n", request.seed,
                   ObjectiveText(split->objective, *pairs, 3), split->iterations, split->seconds);
    }
    return 0;
}
