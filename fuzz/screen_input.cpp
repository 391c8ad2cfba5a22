/*
 * Serves both fuzz entries that need a primer list: ReadFuzzList splits the bytes into a minimum
 * score and a list, and CheckScreenInput runs the reference and fast engines side by side on that
 * list. For each primer the two dimer scanners must return the same row result and the same hits,
 * and the two fold scanners the same folds; then the full dimer and hairpin screens run on two
 * threads into a sink that renders every hit's report block. Any disagreement or failed run
 * aborts.
 */
#include "fuzz/screen_input.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/primers/read_primers.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

[[noreturn]] void Disagree(const char* what, int i) {
    std::fprintf(stderr, "engines disagree: %s of primer %d\n", what, i);
    std::abort();
}

class Renderer final : public ScreenSink {
  public:
    explicit Renderer(const PrimerList& primers) : primers_(primers) {}
    // Ignores the pass number, appends each hit's block to text_ with C-locale numbers, and always
    // lets the run go on.
    Status OnPass(int, std::span<const Hit> hits) override {
        for (const Hit& hit : hits) WriteBlock(text_, hit, primers_, numbers_);
        return Ok{};
    }

  private:
    const PrimerList& primers_;
    CLocaleFormatter numbers_;
    std::string text_;
};

}  // namespace

FuzzList ReadFuzzList(const std::uint8_t* data, std::size_t size, const ReadOptions& options) {
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // data[0] % 64 is 0..63, halved and shifted to -8..23.5; e.g. byte 200 gives 8, so 4 - 8 = -4.
    return FuzzList{static_cast<double>(data[0] % 64) / 2.0 - 8.0,
                    ParsePrimers(text, "fuzz input", PrimerFileFormat::List, options)};
}

int CheckScreenInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ReadOptions options;
    options.capacity = 24;
    options.maxFileBytes = 1 << 16;
    const auto [threshold, primers] = ReadFuzzList(data, size, options);
    if (!primers.ok()) {
        // A refusal must still say why: an empty message counts as a failure.
        if (primers.error().message.empty()) std::abort();
        return 0;
    }

    const auto reference = MakeDimerScanner(Engine::Reference, *primers, threshold);
    const auto fast = MakeDimerScanner(Engine::Fast, *primers, threshold);
    const auto referenceFolds = MakeFoldScanner(Engine::Reference, *primers, threshold);
    const auto fastFolds = MakeFoldScanner(Engine::Fast, *primers, threshold);
    for (int i = 0; i < primers->count(); ++i) {
        std::vector<Hit> a, b;
        if (reference->ScanRow(i, a, {}) != fast->ScanRow(i, b, {}) || a != b)
            Disagree("dimer row", i);
        a.clear();
        b.clear();
        referenceFolds->ScanPrimer(i, a);
        fastFolds->ScanPrimer(i, b);
        if (a != b) Disagree("folds", i);
    }

    TextConditions conditions;
    ThermoConditions thermo;
    Renderer sink(*primers);
    RunOptions run;
    run.threshold = threshold;
    run.threads = 2;
    if (!RunDimerScreen(*primers, run, conditions, thermo, sink).ok()) std::abort();
    if (!RunHairpinScreen(*primers, run, conditions, thermo, sink).ok()) std::abort();
    return 0;
}

}  // namespace vantrel
