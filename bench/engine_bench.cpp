// The engines alone, without estimates or report: primer-dimer pairs and
// hairpin primers per second on one thread, by primer length.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/screens/engine.hpp"

namespace {

using namespace vantrel;

// `count` random primers of `shortest` to `longest` bases, from a fixed seed.
PrimerList Panel(int count, int shortest, int longest) {
    std::mt19937 engine(7u + static_cast<std::uint32_t>(shortest));
    PrimerList panel;
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<std::uint32_t>(shortest) +
                            engine() % static_cast<std::uint32_t>(longest - shortest + 1);
        std::string s;
        for (std::uint32_t k = 0; k < length; ++k) s.push_back("ACGT"[engine() % 4]);
        panel.names.push_back("p");
        panel.sequences.push_back(std::move(s));
    }
    return panel;
}

// Whole screens' worth of rows; the counter is pairs compared.
void DimerRows(benchmark::State& state, Engine engine) {
    const auto shortest = static_cast<int>(state.range(0));
    const auto longest = static_cast<int>(state.range(1));
    const int count = engine == Engine::Fast ? 1500 : 150;
    const PrimerList panel = Panel(count, shortest, longest);
    const auto scanner = MakeDimerScanner(engine, panel, 7.0);
    std::vector<Hit> hits;
    std::int64_t pairs = 0;
    int row = 0;
    for (auto _ : state) {
        hits.clear();
        scanner->ScanRow(row, hits, {});
        pairs += count - row;
        row = (row + 1) % count;
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}

void FastDimer(benchmark::State& state) {
    DimerRows(state, Engine::Fast);
}
void ReferenceDimer(benchmark::State& state) {
    DimerRows(state, Engine::Reference);
}

void Folds(benchmark::State& state, Engine engine) {
    const auto length = static_cast<int>(state.range(0));
    const PrimerList panel = Panel(1000, length, length);
    const auto scanner = MakeFoldScanner(engine, panel, 7.0);
    std::vector<Hit> hits;
    std::int64_t primers = 0;
    int i = 0;
    for (auto _ : state) {
        hits.clear();
        scanner->ScanPrimer(i, hits);
        ++primers;
        i = (i + 1) % panel.count();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["primers/s"] =
        benchmark::Counter(static_cast<double>(primers), benchmark::Counter::kIsRate);
}

void FastFolds(benchmark::State& state) {
    Folds(state, Engine::Fast);
}
void ReferenceFolds(benchmark::State& state) {
    Folds(state, Engine::Reference);
}

// Lengths: the usual 18-30 bases, pairs that just fit one word of diagonals,
// and longer pairs counted a word at a time.
#define VANTREL_LENGTHS Args({18, 30})->Args({30, 35})->Args({40, 60})->Args({100, 200})
BENCHMARK(FastDimer)->VANTREL_LENGTHS;
BENCHMARK(ReferenceDimer)->VANTREL_LENGTHS;
BENCHMARK(FastFolds)->Arg(25)->Arg(200);
BENCHMARK(ReferenceFolds)->Arg(25)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
