// The fast engine must give the reference engine's hits, field for field and
// in the same order, for anything the reader accepts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <span>

#include "core/screens/engine.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "random_panels.hpp"

namespace vantrel {
namespace {

// The thresholds are picked as (2 * seed + t) % 15, so consecutive seeds step through every entry;
// for example, seed 1 takes index 2 (-1.0) and index 3 (0.0). The list runs from below zero to 20,
// and it ends with 3.0 and 6.5 out of order.
constexpr std::array kThresholds = {-5.0, -3.5, -1.0, 0.0,  0.25, 1.0, 2.5, 4.0,
                                    5.75, 7.0,  9.0,  12.5, 20.0, 3.0, 6.5};

// Prints every field of a hit on one line so a failure can be read without a debugger; kind is
// cast to int because it is printed as a number.
std::string Describe(const Hit& h) {
    return fmt::format(
        "kind {} first {} second {} offset {} matches {} score {} marker \"{}\" paired \"{}\"",
        static_cast<int>(h.kind), h.first, h.second, h.offset, h.matches, h.score, h.marker,
        h.paired);
}

// Names the first hit that differs, rather than printing two long lists.
::testing::AssertionResult SameHits(std::span<const Hit> reference, std::span<const Hit> fast) {
    // The shared prefix is checked before the lengths, so a hit that differs is reported ahead of
    // a mere count mismatch.
    const std::size_t common = std::min(reference.size(), fast.size());
    for (std::size_t k = 0; k < common; ++k) {
        if (!(reference[k] == fast[k])) {
            return ::testing::AssertionFailure()
                   << "hit " << k << " differs:\n  reference " << Describe(reference[k])
                   << "\n  fast      " << Describe(fast[k]);
        }
    }
    // The common prefix matched, so the first surplus hit comes from the longer list; for example,
    // 5 reference and 7 fast hits give common 5 and show fast[5].
    if (reference.size() != fast.size()) {
        return ::testing::AssertionFailure()
               << reference.size() << " reference hits, " << fast.size()
               << " fast ones; first extra: "
               << Describe(reference.size() > common ? reference[common] : fast[common]);
    }
    return ::testing::AssertionSuccess();
}

// Scans one row with an empty stop token, so nothing can stop it, and expects the scanner to
// report that it reached count, the end of the panel. Hits are appended to a fresh vector.
std::vector<Hit> DimerRow(const DimerRowScanner& scanner, int row, int count) {
    std::vector<Hit> hits;
    EXPECT_EQ(scanner.ScanRow(row, hits, {}), count);
    return hits;
}

// Both scanners are built from the same panel and threshold and compared row by row; a failure
// names the row, its sequence and the threshold.
void ExpectSameDimerHits(const PrimerList& panel, double threshold) {
    const auto reference = MakeDimerScanner(Engine::Reference, panel, threshold);
    const auto fast = MakeDimerScanner(Engine::Fast, panel, threshold);
    for (int i = 0; i < panel.count(); ++i) {
        EXPECT_TRUE(
            SameHits(DimerRow(*reference, i, panel.count()), DimerRow(*fast, i, panel.count())))
            << "row " << i << " (" << panel.sequences[static_cast<std::size_t>(i)] << ") threshold "
            << threshold;
    }
}

// Each primer's folds go into fresh vectors, so one primer's hits never mix with another's.
void ExpectSameFolds(const PrimerList& panel, double threshold) {
    const auto reference = MakeFoldScanner(Engine::Reference, panel, threshold);
    const auto fast = MakeFoldScanner(Engine::Fast, panel, threshold);
    for (int i = 0; i < panel.count(); ++i) {
        std::vector<Hit> expected;
        std::vector<Hit> actual;
        reference->ScanPrimer(i, expected);
        fast->ScanPrimer(i, actual);
        EXPECT_TRUE(SameHits(expected, actual))
            << "primer " << i << " (" << panel.sequences[static_cast<std::size_t>(i)]
            << ") threshold " << threshold;
    }
}

// Each case pairs two primers whose lengths, letters or threshold sit on a boundary named in its
// description, such as lengths around 32 and 64, U for T, foreign bytes, an empty sequence and
// thresholds a hair above or below an integer.
TEST(DimerEngines, AgreeOnPairsAtTheEdgesOfTheWordsAndTheRules) {
    struct Case {
        const char* why;
        std::string first, second;
        double threshold;
    };
    const std::string a32(32, 'A'), t33(33, 'T'), t64(64, 't'), a65(65, 'A');
    const std::vector<Case> cases = {
        {"one base each", "a", "T", 1},
        {"one base each, U for T", "u", "A", -1},
        {"self-complementary, equal lengths: both end kinds at full length", "GAATTC", "GAATTC", 6},
        {"the second primer gives S", "ACGTACGTAC", "GTAC", 2},
        {"wobble G-T and N never pair", "GGGNNN", "TTTNNN", -6},
        {"foreign bytes never pair", "A\xE9T-A*", "T\tA.TX", -6},
        {"mixed case and U", "acguACGU", "ACGUacgu", 0},
        {"diagonals just fill one word (32 + 33)", a32, t33, 20},
        {"one diagonal past the word (33 + 33)", std::string(33, 'A'), t33, 20},
        {"64 + 1", t64, "A", 1},
        {"64 + 2", t64, "AA", 1},
        {"65 + 1", a65, "T", 1},
        {"64 + 64", t64, std::string(64, 'a'), 60},
        {"long against short", std::string(200, 'G'), "CCCCCCCCCCCC", 12},
        {"a threshold just above an integer", "AAAAAAAA", "TTTTTTTT", 7.000000000000001},
        {"a threshold just below an integer", "AAAAAAAA", "TTTTTTTT", 6.999999999999999},
        {"a threshold far above any score", "ACGT", "ACGT", 1e300},
        {"a threshold far below any score", "ACGT", "TTTTTT", -1e300},
        {"an empty sequence only has internal placements", "", "ACGT", 0},
    };
    // SCOPED_TRACE attaches the case's description to any failure raised by the comparison inside
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case becomes a two-primer panel named x and y, so both rows, and both orders of the
        // pair, are compared.
        ExpectSameDimerHits(PrimerList{{"x", "y"}, {c.first, c.second}, ""}, c.threshold);
    }
}

// Covers seeds 1 to 40 at two thresholds each, which together visit every entry of kThresholds.
TEST(DimerEngines, AgreeOnRandomPanels) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const PrimerList panel = testing::RandomPanel(seed);
        for (std::size_t t = 0; t < 2; ++t)
            ExpectSameDimerHits(panel, kThresholds[(2 * seed + t) % kThresholds.size()]);
    }
}

// A fixed seed with 300 primers of 18 to 30 bases, no long ones and no foreign bytes.
TEST(DimerEngines, AgreeOnPanelsOfPlainPrimers) {
    // The usual case: 18 to 30 bases, upper case, partners in several kernel blocks.
    testing::PanelShape shape;
    shape.primers = 300;
    shape.shortest = 18;
    shape.longest = 30;
    shape.longOnes = 0;
    shape.foreign = false;
    for (const double threshold : {5.0, 8.5})
        ExpectSameDimerHits(testing::RandomPanel(99, shape), threshold);
}

// 40 random panels are built with seeds 1001 to 1040, up to 70 bases and six long primers each.
TEST(FoldEngines, AgreeOnRandomPanels) {
    testing::PanelShape shape;
    shape.primers = 40;
    shape.longest = 70;
    shape.longOnes = 6;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const PrimerList panel = testing::RandomPanel(1000 + seed, shape);
        for (std::size_t t = 0; t < 2; ++t)
            ExpectSameFolds(panel, kThresholds[(2 * seed + t) % kThresholds.size()]);
    }
    // One 6005-base primer, a run of A, five C and a run of T, at a threshold of 2500, checks
    // folds far longer than the random panels produce.
    ExpectSameFolds(
        PrimerList{{"long"}, {std::string(3000, 'A') + "CCCCC" + std::string(3000, 'T')}, ""},
        2500);
}

// Renders a run's hits as the report does, with the C locale's numbers.
class ReportText final : public ScreenSink {
  public:
    // Only a reference to the panel is kept, so the panel must outlive the sink.
    explicit ReportText(const PrimerList& primers) : primers_(primers) {}
    std::string text;

    // The pass index is ignored; text grows in the order the run delivers its passes, so a run
    // that reordered passes would change the bytes.
    Status OnPass(int, std::span<const Hit> hits) override {
        for (const Hit& h : hits) WriteBlock(text, h, primers_, numbers_);
        return Ok{};
    }

  private:
    const PrimerList& primers_;
    CLocaleFormatter numbers_;
};

// Runs the dimer or hairpin screen with the given engine and thread count and returns the text the
// sink built. A failed run is flagged but whatever text was written is still returned.
std::string Report(bool dimer, Engine engine, unsigned threads, const PrimerList& panel,
                   double threshold) {
    TextConditions box;
    ThermoConditions held;
    ReportText sink(panel);
    RunOptions options;
    options.threshold = threshold;
    options.engine = engine;
    options.threads = threads;
    const auto summary = dimer ? RunDimerScreen(panel, options, box, held, sink)
                               : RunHairpinScreen(panel, options, box, held, sink);
    EXPECT_TRUE(summary.ok());
    return sink.text;
}

// Seeds 501 to 512 use kThresholds[seed % 15]. The fast dimer report is produced with 2 threads
// and the fast fold report with 1, each against a single-thread reference.
TEST(EngineReports, AreTheSameByteForByte) {
    testing::PanelShape shape;
    shape.primers = 16;
    shape.longOnes = 2;
    std::size_t written = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const PrimerList panel = testing::RandomPanel(500 + seed, shape);
        const double threshold = kThresholds[seed % kThresholds.size()];
        SCOPED_TRACE(fmt::format("seed {} threshold {}", seed, threshold));
        const std::string dimers = Report(true, Engine::Reference, 1, panel, threshold);
        written += dimers.size();
        EXPECT_TRUE(dimers == Report(true, Engine::Fast, 2, panel, threshold));
        const std::string folds = Report(false, Engine::Reference, 1, panel, threshold);
        EXPECT_TRUE(folds == Report(false, Engine::Fast, 1, panel, threshold));
        written += folds.size();
    }
    // The total size check keeps the byte comparisons from passing on nearly empty reports.
    EXPECT_GT(written, 100'000u);
}

}  // namespace
}  // namespace vantrel
