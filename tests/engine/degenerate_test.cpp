// Degenerate codes read as their bases: the worst case over the sequences a
// degenerate primer stands for, in both engines and both screens.
#include "core/thermo/degenerate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <tuple>

#include "core/primers/reverse.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"
#include "core/thermo/estimates.hpp"
#include "random_panels.hpp"

namespace vantrel {
namespace {

// Minus infinity: every placement passes the score threshold, so every placement is reported.
constexpr double kAnyScore = -std::numeric_limits<double>::infinity();

// Default conditions, and a second set with salt above 1 M, much primer and heat, which moves
// every term of the estimates.
const EstimateConditions kDefaults{0.085, 1.0, KelvinOf(37.0)};
const EstimateConditions kHotStrongSalt{1.5, 5000.0, KelvinOf(72.0)};

// Worst-case reading takes the conditions because which bases are most stable depends on them.
PairingRule WorstCase(const EstimateConditions& c = kDefaults) {
    return PairingRule{DegenerateMode::WorstCase, c};
}

// Every concrete sequence a degenerate one stands for (N as A, C, G, T).
std::vector<std::string> Expansions(const std::string& sequence) {
    std::vector<std::string> out{""};
    for (char c : sequence) {
        const BaseSet bases = BasesOf(UpperAscii(c));
        std::vector<std::string> next;
        for (const std::string& prefix : out)
            for (char b : std::string_view("ACGTU"))
                if ((bases & BasesOf(b)) != 0) next.push_back(prefix + b);
        out = std::move(next);
    }
    return out;
}

TEST(DegenerateCodes, PairWhenSomeBaseOfOnePairsWithSomeBaseOfTheOther) {
    struct Case {
        char reference, other;
        const char* bases;  // the reference's bases that pair
    };
    const Case cases[] = {
        {'A', 'T', "A"},  {'A', 'U', "A"},  {'U', 'A', "U"},  {'T', 'U', ""},   {'G', 'T', ""},
        {'R', 'Y', "AG"}, {'R', 'R', ""},   {'Y', 'R', "CT"}, {'S', 'S', "CG"}, {'W', 'W', "AT"},
        {'K', 'M', "GT"}, {'M', 'K', "AC"}, {'N', 'A', "T"},  {'N', 'U', "A"},  {'N', 'N', "ACGT"},
        {'B', 'A', "T"},  {'D', 'C', "G"},  {'H', 'G', "C"},  {'V', 'T', "A"},  {'X', 'N', ""},
        {'N', '-', ""},   {'I', 'C', ""},
    };
    for (const Case& c : cases) {
        BaseSet expected = 0;
        for (char b : std::string_view(c.bases)) expected |= BasesOf(b);
        EXPECT_EQ(PairingBases(c.reference, c.other), expected) << c.reference << c.other;
    }
    for (char c : std::string_view("RYSWKMBDHVNrn")) EXPECT_TRUE(IsDegenerateCode(c)) << c;
    for (char c : std::string_view("ACGTUacgtuXI-")) EXPECT_FALSE(IsDegenerateCode(c)) << c;
    EXPECT_EQ(ParseDegenerateMode("worst-case"), DegenerateMode::WorstCase);
    EXPECT_EQ(ParseDegenerateMode("off"), DegenerateMode::Off);
    EXPECT_EQ(ParseDegenerateMode("Worst"), std::nullopt);
}

// Every string the choices allow, and the least of `estimate` over them.
float LeastOver(const std::vector<BaseSet>& choices,
                const std::function<float(const std::string&)>& estimate) {
    float least = std::numeric_limits<float>::infinity();
    std::string text(choices.size(), 'N');
    std::function<void(std::size_t)> walk = [&](std::size_t w) {
        if (w == choices.size()) {
            least = std::min(least, estimate(text));
            return;
        }
        if (choices[w] == 0) {
            text[w] = 'N';
            walk(w + 1);
            return;
        }
        for (char b : std::string_view("ACGTU")) {
            if ((choices[w] & BasesOf(b)) == 0) continue;
            text[w] = b;
            walk(w + 1);
        }
    };
    walk(0);
    return least;
}

// The choice of bases against every string the choices allow: including
// runs of N against N, whose most stable string alone is self-complementary
// (GCGC...) and pays the symmetry term.
TEST(MostStableBases, AreTheLeastFreeEnergyOverEveryChoice) {
    // A fixed seed keeps the 400 drawn cases the same from run to run.
    std::mt19937 draw(11);
    // The four-base set is listed twice, so random cases draw it twice as often as any other set.
    const BaseSet sets[] = {0,
                            kBaseA,
                            kBaseU,
                            kBaseC | kBaseG,
                            kBaseA | kBaseT,
                            kBaseA | kBaseG,
                            kBaseC | kBaseT,
                            kBaseA | kBaseC | kBaseG | kBaseT,
                            kBaseA | kBaseC | kBaseG | kBaseT};
    std::vector<std::vector<BaseSet>> cases = {
        {15, 15, 15, 15}, {15, 15, 15, 15, 15, 15}, {15}, {15, 15}, {6, 6, 6, 6}, {9, 0, 9, 15}};
    for (int round = 0; round < 400; ++round) {
        // Lengths 1 to 8, so LeastOver walks at most 4^8 strings per estimate.
        std::vector<BaseSet> c(1 + draw() % 8);
        for (BaseSet& set : c) set = sets[draw() % std::size(sets)];
        cases.push_back(std::move(c));
    }
    for (const EstimateConditions& conditions : {kDefaults, kHotStrongSalt}) {
        for (const std::vector<BaseSet>& choices : cases) {
            const std::string duplex =
                MostStableDuplex(choices, conditions.naMolar, conditions.kelvin);
            // Exact float equality: the chosen string must reach the least free energy itself, not
            // merely come close to it.
            EXPECT_EQ(DuplexDeltaG(duplex, conditions.naMolar, conditions.kelvin),
                      LeastOver(choices,
                                [&](const std::string& s) {
                                    return DuplexDeltaG(s, conditions.naMolar, conditions.kelvin);
                                }))
                << duplex;
            // The stem is chosen on its own, since the hairpin terms differ from the duplex ones
            // and can prefer other bases.
            const std::string stem = MostStableStem(choices, conditions.naMolar, conditions.kelvin);
            EXPECT_EQ(HairpinDeltaG(stem, conditions.naMolar, conditions.kelvin),
                      LeastOver(choices,
                                [&](const std::string& s) {
                                    return HairpinDeltaG(s, conditions.naMolar, conditions.kelvin);
                                }))
                << stem;
            // A position with no bases must come back as N; any other must hold a base from its
            // set.
            for (std::size_t w = 0; w < choices.size(); ++w) {
                EXPECT_EQ(duplex[w] == 'N', choices[w] == 0);
                if (choices[w] != 0) {
                    EXPECT_NE(choices[w] & BasesOf(duplex[w]), 0);
                }
            }
        }
    }
    // Self-complementary at its best, so the best other string wins by the
    // symmetry term: GCGC pays it, GCGG does not.
    EXPECT_NE(MostStableDuplex(std::vector<BaseSet>(4, 15), 0.085, KelvinOf(37.0)), "GCGC");
}

// Small panels of degenerate primers, each placement against the concrete
// pairs of sequences they stand for.
std::vector<std::string> SmallDegeneratePanel(std::uint32_t seed) {
    // Six random primers of 2–10 bases, with A, C, G and T drawn twice as often as U, then up to
    // three positions (possibly the same one) overwritten with codes, each with chance 2/3. This
    // keeps each primer at no more than 64 expansions.
    std::mt19937 draw(seed);
    const std::string_view concrete = "ACGTACGTU";
    const std::string_view codes = "RYSWKMBDHVNn";
    std::vector<std::string> panel;
    for (int p = 0; p < 6; ++p) {
        std::string s;
        const auto length = 2 + draw() % 9;
        for (std::size_t i = 0; i < length; ++i) s.push_back(concrete[draw() % concrete.size()]);
        for (int k = 0; k < 3; ++k)
            if (draw() % 3 != 0) s[draw() % s.size()] = codes[draw() % codes.size()];
        panel.push_back(s);
    }
    // A primer and the complement of its reverse in codes that pair.
    panel.push_back("GARTYCNW");
    panel.push_back("WNGRAYTC");
    return panel;
}

using PlacementKey = std::tuple<HitKind, int>;

// Only pairs a < b are compared, so no primer meets itself here. Every expansion of a primer has
// its length, so at kAnyScore each expansion pair reports the same placements as the worst case.
TEST(WorstCaseDimers, ScoreTheBestOfTheExpansionsAndTheMostStableOfThose) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const std::vector<std::string> panel = SmallDegeneratePanel(seed);
        for (std::size_t a = 0; a < panel.size(); ++a) {
            for (std::size_t b = a + 1; b < panel.size(); ++b) {
                const PairComparison worst =
                    ComparePair(panel[a], panel[b], kAnyScore, {}, WorstCase());
                // Per placement: the best score of any expansion, and the
                // least free energy among the expansions that reach it.
                std::map<PlacementKey, std::pair<int, float>> best;
                for (const std::string& x : Expansions(panel[a])) {
                    for (const std::string& y : Expansions(panel[b])) {
                        for (const Hit& hit : ComparePair(x, y, kAnyScore).hits) {
                            const float dg =
                                DuplexDeltaG(hit.paired, kDefaults.naMolar, kDefaults.kelvin);
                            // The first expansion seeds the entry; a later one with a higher score
                            // replaces both values, and one with an equal score only lowers the
                            // free energy.
                            auto [it, added] =
                                best.try_emplace({hit.kind, hit.offset}, std::pair{hit.score, dg});
                            if (added) continue;
                            auto& [score, least] = it->second;
                            if (hit.score > score) {
                                score = hit.score;
                                least = dg;
                            } else if (hit.score == score) {
                                least = std::min(least, dg);
                            }
                        }
                    }
                }
                // The sizes match only if the worst case reports exactly the placements every
                // expansion reports.
                ASSERT_EQ(worst.hits.size(), best.size()) << panel[a] << " " << panel[b];
                for (const Hit& hit : worst.hits) {
                    const auto& [score, least] = best.at({hit.kind, hit.offset});
                    EXPECT_EQ(hit.score, score) << panel[a] << " " << panel[b];
                    EXPECT_EQ(DuplexDeltaG(hit.paired, kDefaults.naMolar, kDefaults.kelvin), least)
                        << panel[a] << " " << panel[b] << " " << hit.paired;
                }
            }
        }
    }
}

// The same check for folds. "NNNNNNNNN" alone expands to 4^9 strings of nine bases, each with the
// single fold point of a nine-base primer.
TEST(WorstCaseHairpins, ScoreTheBestOfTheExpansionsAndTheMostStableOfThose) {
    const std::vector<std::string> primers = {"GCGCAANAGCGC", "SSSSAAAASSSS",  "GCRYAAAAAGCGC",
                                              "NNNNNNNNN",    "ACGTWWKMACGTN", "TTRCAGGGCTGYAA",
                                              "GGGAUUUCCCYA"};
    for (const std::string& primer : primers) {
        const std::vector<Hit> worst = ScanFolds(primer, kAnyScore, {}, WorstCase());
        std::map<PlacementKey, std::pair<int, float>> best;
        for (const std::string& x : Expansions(primer)) {
            for (const Hit& hit : ScanFolds(x, kAnyScore)) {
                const float dg = HairpinDeltaG(hit.paired, kDefaults.naMolar, kDefaults.kelvin);
                auto [it, added] =
                    best.try_emplace({hit.kind, hit.offset}, std::pair{hit.score, dg});
                if (added) continue;
                auto& [score, least] = it->second;
                if (hit.score > score) {
                    score = hit.score;
                    least = dg;
                } else if (hit.score == score) {
                    least = std::min(least, dg);
                }
            }
        }
        ASSERT_EQ(worst.size(), best.size()) << primer;
        for (const Hit& hit : worst) {
            const auto& [score, least] = best.at({hit.kind, hit.offset});
            EXPECT_EQ(hit.score, score) << primer;
            EXPECT_EQ(HairpinDeltaG(hit.paired, kDefaults.naMolar, kDefaults.kelvin), least)
                << primer << " " << hit.paired;
        }
    }
}

// The drawing and the name line keep the letters as written; only the
// paired-base string takes the chosen bases.
TEST(WorstCaseDimers, KeepTheLettersAndChooseTheBases) {
    // R (A or G) faces Y (C or T) in every position of the full overlap,
    // scored once from each end.
    const PairComparison pc = ComparePair("RRRR", "YYYY", 4, {}, WorstCase());
    // Threshold 4 keeps only the full-length placements, one from each end.
    ASSERT_EQ(pc.hits.size(), 2u);
    // S keeps the written letters; only the paired string takes the chosen bases.
    EXPECT_EQ(pc.S, "RRRR");
    for (const Hit& hit : pc.hits) EXPECT_EQ(hit.marker, "||||");
    // G-C stacks are the most stable: C from L's Y, G from S's R.
    EXPECT_EQ(pc.hits[0].paired, "CCCC");
    EXPECT_EQ(pc.hits[1].paired, "GGGG");
    // Off, the same pair gives nothing at all.
    EXPECT_EQ(ComparePair("RRRR", "YYYY", 1).hits.size(), 0u);
}

// Hits from every primer or row are appended in index order, so the lists from two engines compare
// directly with ==.
std::vector<Hit> Screen(Engine engine, const PrimerList& panel, const HitRule& rule, bool hairpin) {
    std::vector<Hit> hits;
    if (hairpin) {
        const auto scanner = MakeFoldScanner(engine, panel, rule);
        for (int i = 0; i < panel.count(); ++i) scanner->ScanPrimer(i, hits);
    } else {
        const auto scanner = MakeDimerScanner(engine, panel, rule);
        for (int i = 0; i < panel.count(); ++i)
            EXPECT_EQ(scanner->ScanRow(i, hits, {}), panel.count());
    }
    return hits;
}

// A random panel with codes sprinkled over some of its primers, so that most
// rows meet both concrete and degenerate partners.
PrimerList DegeneratePanel(std::uint32_t seed) {
    // Forty random primers, three of them long, before the codes are added.
    testing::PanelShape shape;
    shape.primers = 40;
    shape.longOnes = 3;
    PrimerList panel = testing::RandomPanel(seed, shape);
    // A separate generator with the same seed decides where codes go.
    std::mt19937 draw(seed);
    const std::string_view codes = "RYSWKMBDHVNrysn";
    for (std::string& s : panel.sequences) {
        // About one primer in three gets 1 to 4 codes; empty sequences are skipped, as s.size()
        // would be a zero divisor.
        if (s.empty() || draw() % 3 != 0) continue;
        const auto count = 1 + draw() % 4;
        for (std::size_t k = 0; k < count; ++k) s[draw() % s.size()] = codes[draw() % codes.size()];
    }
    return panel;
}

// Only the engines are compared with each other here, with no brute force: 6 seeds × 2 conditions
// × 6 settings × both screens.
TEST(WorstCaseEngines, GiveTheSameHitsOnRandomDegeneratePanels) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const PrimerList panel = DegeneratePanel(seed);
        for (const EstimateConditions& c : {kDefaults, kHotStrongSalt}) {
            struct Setting {
                double threshold;
                CutOffs cut;
            };
            for (const Setting& s : {Setting{3, {}}, Setting{6, {}}, Setting{-2, {}},
                                     Setting{kAnyScore, CutOffs{-7.0, std::nullopt}},
                                     Setting{kAnyScore, CutOffs{std::nullopt, 10.0}},
                                     Setting{4, CutOffs{-5.0, std::nullopt}}}) {
                // Without a cut-off the rule gets a default CutOffTest, and its pairing is always
                // worst case at the same conditions as the cut-offs.
                HitRule rule{s.threshold, s.cut.any() ? CutOffTest(s.cut, c) : CutOffTest(),
                             WorstCase(c)};
                for (bool hairpin : {false, true}) {
                    const auto reference = Screen(Engine::Reference, panel, rule, hairpin);
                    EXPECT_EQ(Screen(Engine::Fast, panel, rule, hairpin), reference)
                        << "seed " << seed << " threshold " << s.threshold << " hairpin "
                        << hairpin;
                }
            }
        }
    }
}

// Codes read as bases change nothing where there are none.
TEST(WorstCaseEngines, LeaveConcretePanelsAsTheyWere) {
    // No foreign characters in this panel.
    testing::PanelShape shape;
    shape.foreign = false;
    const PrimerList panel = testing::RandomPanel(5, shape);
    for (bool hairpin : {false, true}) {
        for (Engine engine : {Engine::Reference, Engine::Fast}) {
            // Threshold 3, no cut-offs, default pairing; the worst-case rule below differs from it
            // only in its pairing.
            const HitRule off{3, {}};
            HitRule worst = off;
            worst.pairing = WorstCase();
            // Equal hit lists are expected for each engine and each screen.
            EXPECT_EQ(Screen(engine, panel, worst, hairpin), Screen(engine, panel, off, hairpin));
        }
    }
}

}  // namespace
}  // namespace vantrel
