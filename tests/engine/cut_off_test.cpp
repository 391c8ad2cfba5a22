// Free-energy and melting-temperature cut-offs: both engines keep exactly the
// placements whose estimates, as their blocks print them, pass, and the fast
// engine's filter never drops one.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/output/output_sinks.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/estimates.hpp"
#include "random_panels.hpp"

namespace vantrel {
namespace {

// Minus infinity passes every `score >= threshold` test, so used as a threshold it keeps every
// placement, both in ComparePair here and in the engines' HitRule.
constexpr double kAnyScore = -std::numeric_limits<double>::infinity();

// The label only goes into the failure trace; the conditions feed both the brute-force estimates
// and CutOffTest, so both sides judge a placement at the same salt, strand concentration and
// temperature.
struct Setting {
    const char* why;
    EstimateConditions conditions;
};

// The default conditions, and ones that move every term of the bounds: salt
// above 1 M (a positive salt term), a high strand concentration, hot and cold.
const std::vector<Setting> kSettings = {
    {"defaults", {0.085, 1.0, KelvinOf(37.0)}},
    {"strong salt, much primer, hot", {1.5, 5000.0, KelvinOf(72.0)}},
    {"weak salt, little primer, cold", {0.005, 0.05, KelvinOf(4.0)}},
};

// Every placement of every pair, as the definition has it: every alignment of
// the pair with its strings, then the estimates its block would print.
struct Placement {
    // Panel indexes in loop order (first <= second), while the hit's own first/second follow which
    // primer gave S.
    int first = 0, second = 0;
    Hit hit;
    float deltaG = 0, tm = 0;
};

// Pairs run over i <= j, so each primer also meets itself. The order is i, then j, then
// ComparePair's report order, which is the order the scanners' rows must produce for the plain ==
// comparisons below to hold.
std::vector<Placement> EveryPlacement(const PrimerList& panel, const EstimateConditions& c) {
    std::vector<Placement> all;
    for (int i = 0; i < panel.count(); ++i) {
        for (int j = i; j < panel.count(); ++j) {
            PairComparison pc =
                ComparePair(panel.sequences[static_cast<std::size_t>(i)],
                            panel.sequences[static_cast<std::size_t>(j)], kAnyScore);
            for (Hit& hit : pc.hits) {
                // The primer whose string became S is recorded as first, the way the engines' hits
                // name the pair.
                hit.first = pc.firstGaveS ? i : j;
                hit.second = pc.firstGaveS ? j : i;
                // Free energy takes the temperature, Tm takes the strand concentration instead;
                // both are computed from the paired-base string, as the printed block would be.
                Placement p{i, j, hit, DuplexDeltaG(hit.paired, c.naMolar, c.kelvin),
                            DuplexTm(hit.paired, c.naMolar, c.ctMicromolar)};
                all.push_back(std::move(p));
            }
        }
    }
    return all;
}

// The `!(a <= b)` form makes a NaN estimate fail a cut-off rather than pass it. Cut-offs are cast
// to float so the comparison is between 32-bit values, as the engines compare them.
std::vector<Hit> BruteForce(const std::vector<Placement>& all, double threshold,
                            const CutOffs& cut) {
    std::vector<Hit> kept;
    for (const Placement& p : all) {
        // The score test comes first: a placement below the threshold is dropped whatever its
        // estimates.
        if (!(p.hit.score >= threshold)) continue;
        if (cut.maxDeltaG && !(p.deltaG <= static_cast<float>(*cut.maxDeltaG))) continue;
        if (cut.minTm && !(p.tm >= static_cast<float>(*cut.minTm))) continue;
        kept.push_back(p.hit);
    }
    return kept;
}

// Rows are scanned in index order and their hits appended to one list, so the result lines up with
// EveryPlacement's order. Each ScanRow call is expected to return the panel size.
std::vector<Hit> Screen(Engine engine, const PrimerList& panel, const HitRule& rule) {
    const auto scanner = MakeDimerScanner(engine, panel, rule);
    std::vector<Hit> hits;
    for (int i = 0; i < panel.count(); ++i) EXPECT_EQ(scanner->ScanRow(i, hits, {}), panel.count());
    return hits;
}

// One line per hit for failure messages: pair, kind, offset and paired bases.
std::string Describe(const std::vector<Hit>& hits) {
    std::string text;
    for (const Hit& h : hits)
        text += fmt::format("  {}-{} kind {} offset {} {}\n", h.first, h.second,
                            static_cast<int>(h.kind), h.offset, h.paired);
    return text;
}

// Cut-offs at round values and at the exact estimates of some placements,
// where the comparison of the 32-bit values decides: the value itself passes,
// the next one toward the stricter side does not.
std::vector<CutOffs> CutOffsFor(const std::vector<Placement>& all) {
    std::vector<CutOffs> cuts;
    for (const double dg : {-3.0, -6.0, -9.0, -14.0}) cuts.push_back({dg, std::nullopt});
    for (const double tm : {-20.0, 10.0, 45.0}) cuts.push_back({std::nullopt, tm});
    cuts.push_back({-6.0, 10.0});
    // Starting at 0 keeps this cut-off at or below zero even if every placement's free energy is
    // positive.
    float mostStable = 0;
    // Non-finite Tm values are skipped so that infinity or NaN never becomes a cut-off.
    float warmest = -1000;
    for (const Placement& p : all) {
        mostStable = std::min(mostStable, p.deltaG);
        if (std::isfinite(p.tm)) warmest = std::max(warmest, p.tm);
    }
    // An arbitrary placement from a third of the way in; `all` must not be empty here.
    const float someDg = all[all.size() / 3].deltaG;
    const float someTm = all[all.size() / 3].tm;
    // For a maximum free energy the stricter side is lower, hence nextafter toward -1e9: a cut-off
    // just below the least free energy keeps nothing, one exactly at it keeps that placement.
    for (const float dg :
         {mostStable, someDg, std::nextafter(mostStable, -1e9f), std::nextafter(someDg, -1e9f)})
        cuts.push_back({static_cast<double>(dg), std::nullopt});
    // For a minimum Tm the stricter side is higher, hence nextafter toward +1e9.
    for (const float tm : {warmest, someTm, std::nextafter(warmest, 1e9f)})
        cuts.push_back({std::nullopt, static_cast<double>(tm)});
    return cuts;
}

// 4 seeds × 3 settings × 15 cut-offs × 3 thresholds; each combination compares both engines with
// the brute force, hit for hit and in order.
TEST(DimerCutOffs, BothEnginesKeepExactlyThePlacementsThatPass) {
    testing::PanelShape shape;
    shape.primers = 14;
    shape.longOnes = 2;
    std::size_t kept = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const PrimerList panel = testing::RandomPanel(700 + seed, shape);
        for (const Setting& setting : kSettings) {
            const std::vector<Placement> all = EveryPlacement(panel, setting.conditions);
            for (const CutOffs& cut : CutOffsFor(all)) {
                for (const double threshold : {kAnyScore, -2.0, 3.0}) {
                    SCOPED_TRACE(fmt::format("seed {}, {}, threshold {}, dG {}, Tm {}", seed,
                                             setting.why, threshold, cut.maxDeltaG.value_or(NAN),
                                             cut.minTm.value_or(NAN)));
                    const std::vector<Hit> expected = BruteForce(all, threshold, cut);
                    // The engines get the same cut-offs and conditions as BruteForce, through
                    // CutOffTest.
                    const HitRule rule{threshold, CutOffTest(cut, setting.conditions)};
                    const std::vector<Hit> reference = Screen(Engine::Reference, panel, rule);
                    const std::vector<Hit> fast = Screen(Engine::Fast, panel, rule);
                    EXPECT_TRUE(reference == expected) << "expected\n"
                                                       << Describe(expected) << "reference\n"
                                                       << Describe(reference);
                    EXPECT_TRUE(fast == expected) << "expected\n"
                                                  << Describe(expected) << "fast\n"
                                                  << Describe(fast);
                    kept += expected.size();
                }
            }
        }
    }
    // Guards against the comparisons passing only because every list was empty.
    EXPECT_GT(kept, 1000u);  // the cut-offs kept something to compare
}

// Only the fast engine is checked here, on 120 primers of 18–30 bases with no foreign characters;
// each cut-off must keep at least one placement, or the check would say nothing.
TEST(DimerCutOffs, TheFilterKeepsStrongPlacementsOfPlainPanels) {
    // Primers of a usual panel, with a few made to dimerise strongly: the
    // filter must pass those and the engines agree at the usual cut-offs.
    testing::PanelShape shape;
    shape.primers = 120;
    shape.shortest = 18;
    shape.longest = 30;
    shape.longOnes = 0;
    shape.foreign = false;
    const PrimerList panel = testing::RandomPanel(4242, shape);
    // Default-constructed conditions; the last test's count check also relies on these matching
    // what a run reads from a corrected box.
    const EstimateConditions defaults;
    const std::vector<Placement> all = EveryPlacement(panel, defaults);
    for (const CutOffs& cut :
         {CutOffs{-9.0, std::nullopt}, CutOffs{std::nullopt, 45.0}, CutOffs{-6.0, 20.0}}) {
        const std::vector<Hit> expected = BruteForce(all, kAnyScore, cut);
        EXPECT_FALSE(expected.empty());
        const HitRule rule{kAnyScore, CutOffTest(cut, defaults)};
        EXPECT_TRUE(Screen(Engine::Fast, panel, rule) == expected);
    }
}

// Hairpin expectations come from ScanFolds per primer; HairpinTm takes both the strand
// concentration and the temperature. A cut-off of +0.5 keeps weak folds too; {1.0, -10.0} sets
// both cut-offs at once.
TEST(FoldCutOffs, BothEnginesKeepExactlyTheFoldsThatPass) {
    testing::PanelShape shape;
    shape.primers = 30;
    shape.longest = 70;
    shape.longOnes = 3;
    const PrimerList panel = testing::RandomPanel(77, shape);
    for (const Setting& setting : kSettings) {
        const EstimateConditions& c = setting.conditions;
        for (const CutOffs& cut : {CutOffs{-2.0, std::nullopt}, CutOffs{0.5, std::nullopt},
                                   CutOffs{std::nullopt, 30.0}, CutOffs{1.0, -10.0}}) {
            for (const double threshold : {kAnyScore, 0.0}) {
                SCOPED_TRACE(setting.why);
                const HitRule rule{threshold, CutOffTest(cut, c)};
                const auto reference = MakeFoldScanner(Engine::Reference, panel, rule);
                const auto fast = MakeFoldScanner(Engine::Fast, panel, rule);
                for (int i = 0; i < panel.count(); ++i) {
                    std::vector<Hit> expected;
                    for (Hit& h :
                         ScanFolds(panel.sequences[static_cast<std::size_t>(i)], threshold)) {
                        // ScanFolds hits carry no primer indexes; both are set to i, as the fold
                        // scanners report them.
                        h.first = h.second = i;
                        if (cut.maxDeltaG && !(HairpinDeltaG(h.paired, c.naMolar, c.kelvin) <=
                                               static_cast<float>(*cut.maxDeltaG)))
                            continue;
                        if (cut.minTm && !(HairpinTm(h.paired, c.naMolar, c.ctMicromolar,
                                                     c.kelvin) >= static_cast<float>(*cut.minTm)))
                            continue;
                        expected.push_back(h);
                    }
                    std::vector<Hit> byReference;
                    std::vector<Hit> byFast;
                    // Fresh vectors per primer, so each comparison covers one primer's folds
                    // alone.
                    reference->ScanPrimer(i, byReference);
                    fast->ScanPrimer(i, byFast);
                    EXPECT_TRUE(byReference == expected) << "primer " << i;
                    EXPECT_TRUE(byFast == expected) << "primer " << i;
                }
            }
        }
    }
}

// RunDimerScreen must replace the salt text "0" before estimating anything, so every printed value
// below is at 0.085 M and the box shows one beep for the replacement.
TEST(DimerCutOffs, ARunPrintsValuesThatPassAndChecksItsConditionsFirst) {
    testing::PanelShape shape;
    shape.primers = 20;
    const PrimerList panel = testing::RandomPanel(31, shape);
    TextConditions box;
    box.salt = "0";  // corrected to 0.085 before the first pair, with its messages
    ThermoConditions held;
    std::vector<Hit> hits;
    CollectingSink sink(hits);
    RunOptions options;
    options.threshold = kAnyScore;
    options.cutOffs.maxDeltaG = -7.5;
    options.cutOffs.minTm = 5.0;
    const auto summary = RunDimerScreen(panel, options, box, held, sink);
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(box.salt, "0.085");
    EXPECT_EQ(box.beeps, 1);
    ASSERT_FALSE(hits.empty());
    // Every collected hit's printed estimates must pass: free energy at most -7.5, Tm at least 5.
    for (const Hit& h : hits) {
        EXPECT_LE(h.deltaG, -7.5f) << h.paired;
        EXPECT_GE(h.tm, 5.0f) << h.paired;
    }
    const EstimateConditions defaults;
    // The count matches the brute force at default conditions only if the run used the replaced
    // 0.085 M salt.
    EXPECT_EQ(hits.size(),
              BruteForce(EveryPlacement(panel, defaults), kAnyScore, options.cutOffs).size());
}

}  // namespace
}  // namespace vantrel
