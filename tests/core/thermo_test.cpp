#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/common/number_text.hpp"
#include "core/thermo/estimates.hpp"
#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel {
namespace {

std::string Shown(float value, int decimals) {
    return CLocaleFormatter{}.Fixed(static_cast<double>(value), decimals);
}

const float kBodyKelvin = KelvinOf(37.0);

struct Worked {
    const char* string;
    const char* tm;
    const char* deltaG;
};

TEST(DuplexEstimates, WorkedValuesAtDefaultConditions) {
    for (const Worked& w :
         {Worked{"ACGTACGT", "23.9", "-5.99"}, Worked{"GGATCCAT", "14.6", "-5.24"},
          Worked{"CAGCTGNNAGCT", "22.8", "-6.28"}, Worked{"ACGT", "-36.3", "-1.45"}}) {
        EXPECT_EQ(Shown(DuplexTm(w.string, 0.085, 1.0), 1), w.tm) << w.string;
        EXPECT_EQ(Shown(DuplexDeltaG(w.string, 0.085, kBodyKelvin), 2), w.deltaG) << w.string;
    }
}

TEST(HairpinEstimates, WorkedValuesAtDefaultConditions) {
    for (const Worked& w :
         {Worked{"ACGTACGT", "27.2", "-6.29"}, Worked{"GCGCAATTCGAA", "48.5", "-12.27"},
          Worked{"AGCTNAGCT", "26.1", "-6.05"}}) {
        EXPECT_EQ(Shown(HairpinTm(w.string, 0.085, 1.0, kBodyKelvin), 1), w.tm) << w.string;
        EXPECT_EQ(Shown(HairpinDeltaG(w.string, 0.085, kBodyKelvin), 2), w.deltaG) << w.string;
    }
}

TEST(DuplexEstimates, TermsThatDependOnTheString) {
    // Symmetry: ACGT is its own reverse complement (divisor 1), ACGA is not (divisor 4).
    EXPECT_TRUE(IsSelfComplementary("ACGT"));
    EXPECT_TRUE(IsSelfComplementary("AACGTT"));
    EXPECT_FALSE(IsSelfComplementary("ACGA") || IsSelfComplementary("ACGTA") ||
                 IsSelfComplementary("acgt") || IsSelfComplementary("ACGU"));
    // A trailing N adds neither an end term nor an unpaired term, but counts in the salt term:
    // the same as ACGT with its T end term, with one more character of salt correction.
    const double h = -10600 - 2 * 8400 + 2300;  // CG + 2 AC/GT, end A
    const double s =
        -27.2 - 2 * 22.4 + 4.1 + 0.368 * 5 * std::log(0.085) + 1.987 * std::log(1e-6 / 4);
    EXPECT_FLOAT_EQ(DuplexTm("ACGTN", 0.085, 1.0), static_cast<float>(h / s - 273.15));
    // A single base gets its end term twice.
    const double hA = 2 * 2300.0;
    const double sA = 2 * 4.1 + 0.368 * std::log(0.085) + 1.987 * std::log(1e-6 / 4);
    EXPECT_FLOAT_EQ(DuplexTm("A", 0.085, 1.0), static_cast<float>(hA / sA - 273.15));
    // A warmer temperature makes the free energy less negative; Ct raises Tm.
    EXPECT_GT(DuplexDeltaG("ACGTACGT", 0.085, KelvinOf(50.0)),
              DuplexDeltaG("ACGTACGT", 0.085, kBodyKelvin));
    EXPECT_GT(DuplexTm("ACGTACGT", 0.085, 10.0), DuplexTm("ACGTACGT", 0.085, 1.0));
}

TEST(HairpinEstimates, TermsThatDependOnTheString) {
    // The empty stem: only the loop term and the constant.
    const double h = 13882.448 - 26.65 * static_cast<double>(kBodyKelvin) - 2100;
    EXPECT_FLOAT_EQ(HairpinTm("", 0.085, 1.0, kBodyKelvin),
                    static_cast<float>(h / (1.987 * std::log(1e-6)) - 273.15));
    EXPECT_FLOAT_EQ(HairpinDeltaG("", 0.085, kBodyKelvin), static_cast<float>(h / 1000));
    // Lower case counts like upper case; Ct moves Tm only; the temperature moves both.
    EXPECT_EQ(HairpinTm("gcgcaattcgaa", 0.085, 1.0, kBodyKelvin),
              HairpinTm("GCGCAATTCGAA", 0.085, 1.0, kBodyKelvin));
    EXPECT_NE(HairpinTm("GCGC", 0.085, 2.0, kBodyKelvin),
              HairpinTm("GCGC", 0.085, 1.0, kBodyKelvin));
    EXPECT_NE(HairpinTm("GCGC", 0.085, 1.0, KelvinOf(50)),
              HairpinTm("GCGC", 0.085, 1.0, kBodyKelvin));
}

TEST(NeighbourClasses, CountsStepsWithoutRegardToCase) {
    NeighbourCounts expected{};
    expected[0] = 1;  // TT
    expected[3] = 1;  // TA
    expected[4] = 1;  // CG
    expected[6] = 2;  // AC, GT
    EXPECT_EQ(CountNeighbourClasses("ACGTTA"), expected);
    EXPECT_EQ(CountNeighbourClasses("acgtta"), expected);
    EXPECT_EQ(CountNeighbourClasses("ANUAU"), NeighbourCounts{});
    EXPECT_EQ(CountNeighbourClasses("A"), NeighbourCounts{});
    // Each of the sixteen steps in the class that names it.
    const char* named[10][2] = {{"AA", "TT"}, {"CC", "GG"}, {"AT", "AT"}, {"TA", "TA"},
                                {"CG", "CG"}, {"GC", "GC"}, {"AC", "GT"}, {"CA", "TG"},
                                {"AG", "CT"}, {"GA", "TC"}};
    for (int c = 1; c <= 10; ++c)
        for (const char* step : named[c - 1])
            EXPECT_EQ(NeighbourClassOf(step[0], step[1]), c) << step;
}

TEST(ValidateConditions, ReplacesWhatIsNotAPositiveNumber) {
    struct Case {
        const char *salt, *ct, *temp;
        int beeps;
        const char* messages;
        const char *saltAfter, *ctAfter, *tempAfter;
    };
    const std::string saltMsgs =
        "Your salt concentration must be greater than zero!\n"
        "Note: Salt concentration will be set to 0.085 M for this calculation\n";
    const std::string ctMsgs =
        "Total strand concentration must be greater than zero!\n"
        "Note: Total strand concentration will be set to 1.0 micromolar for this calculation\n";
    const std::vector<std::pair<Case, std::string>> cases = {
        {{"0", "25", "37", 1, "", "0.085", "25", "37"}, saltMsgs},
        {{"-1", "0", "37", 2, "", "0.085", "1", "37"}, saltMsgs + ctMsgs},
        {{"0.05", "0", "37", 1, "", "0.05", "1", "37"}, ctMsgs},
        {{"0.085", "1.0", "37.0", 0, "", "0.085", "1.0", "37.0"}, ""},
    };
    for (const auto& [c, messages] : cases) {
        TextConditions box;
        box.salt = c.salt;
        box.ct = c.ct;
        box.dgTemp = c.temp;
        ValidateConditions(box);
        EXPECT_EQ(box.beeps, c.beeps) << c.salt << "/" << c.ct;
        EXPECT_EQ(box.messages, messages);
        EXPECT_EQ(box.salt, c.saltAfter);
        EXPECT_EQ(box.ct, c.ctAfter);
        EXPECT_EQ(box.dgTemp, c.tempAfter);
    }
    // Texts that are no number at all are replaced the same way.
    TextConditions box;
    box.salt = "abc";
    box.ct = "";
    box.dgTemp = "warm";
    ValidateConditions(box);
    EXPECT_EQ(box.beeps, 3);
    EXPECT_EQ(box.salt, "0.085");
    EXPECT_EQ(box.ct, "1");
    EXPECT_EQ(box.dgTemp, "37");
}

TEST(ReadingEstimates, ReadTheBoxesAtEveryCall) {
    TextConditions box;
    ThermoConditions held;
    box.salt = "0";
    box.ct = "25";
    const float tm = DuplexTm("ACGTACGT", box, held);
    EXPECT_EQ(box.salt, "0.085");
    EXPECT_EQ(held.naMolarity, 0.085);
    EXPECT_EQ(held.strandConcentration, 25.0);
    EXPECT_EQ(tm, DuplexTm("ACGTACGT", 0.085, 25.0));

    // DuplexDeltaG reads the salt for itself and leaves the recorded molarity alone.
    box.salt = "0.2";
    box.dgTemp = "50";
    EXPECT_EQ(DuplexDeltaG("ACGTACGT", box, held), DuplexDeltaG("ACGTACGT", 0.2, KelvinOf(50)));
    EXPECT_EQ(held.naMolarity, 0.085);
    EXPECT_EQ(held.dgTemperature, KelvinOf(50));

    // The hairpin estimates record the salt; a text edited into no number never reaches them.
    box.dgTemp = "x";
    EXPECT_EQ(HairpinDeltaG("GCGC", box, held), HairpinDeltaG("GCGC", 0.2, KelvinOf(37)));
    EXPECT_EQ(box.dgTemp, "37");
    EXPECT_EQ(held.naMolarity, 0.2);
}

// Mg2+ and dNTP reach the report's estimates as the equivalent sodium alone:
// every estimate equals the one at that Na+, and without them the Na+ as read.
// The equivalent is von Ahsen et al. (2001): Na + 120 sqrt(Mg - dNTP), mM.
TEST(ReadingEstimates, MgAndDntpActThroughTheEquivalentSodium) {
    const struct {
        const char* name;
        const char* salt;
        std::optional<DivalentIons> divalent;
        double sodium;  // mol/L the estimates must use
    } cases[] = {
        {"none given", "0.085", std::nullopt, 0.085},
        {"none given, salt replaced", "0", std::nullopt, 0.085},
        {"1.5 mM Mg2+", "0.05", DivalentIons{1.5, 0.0}, (50.0 + 120.0 * std::sqrt(1.5)) / 1000.0},
        {"dNTP binds its share", "0.05", DivalentIons{1.5, 0.2},
         (50.0 + 120.0 * std::sqrt(1.3)) / 1000.0},
        {"dNTP beyond the Mg2+", "0.05", DivalentIons{0.5, 0.8}, 0.05},
        {"replaced salt, then Mg2+", "-1", DivalentIons{2.0, 0.0},
         (85.0 + 120.0 * std::sqrt(2.0)) / 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextConditions box;
        box.salt = c.salt;
        box.dgTemp = "60";
        box.divalent = c.divalent;
        ThermoConditions held;
        EXPECT_NEAR(ReadSodium(box), c.sodium, 1e-15);
        const double na = ReadSodium(box);
        EXPECT_EQ(DuplexTm("CAGCTGNNAGCT", box, held), DuplexTm("CAGCTGNNAGCT", na, 1.0));
        EXPECT_EQ(DuplexDeltaG("CAGCTGNNAGCT", box, held),
                  DuplexDeltaG("CAGCTGNNAGCT", na, KelvinOf(60)));
        EXPECT_EQ(HairpinTm("GCGCAATTCGAA", box, held),
                  HairpinTm("GCGCAATTCGAA", na, 1.0, KelvinOf(60)));
        EXPECT_EQ(HairpinDeltaG("GCGCAATTCGAA", box, held),
                  HairpinDeltaG("GCGCAATTCGAA", na, KelvinOf(60)));
        // The record keeps the Na+ as read, for the saved header.
        EXPECT_EQ(held.naMolarity, *ParseNumber(box.salt));
    }
    // 1.5 mM Mg2+ beside 50 mM Na+ steadies a dimer by about a kcal/mol at 37 C.
    TextConditions plain, pcr;
    plain.salt = pcr.salt = "0.05";
    pcr.divalent = DivalentIons{1.5, 0.2};
    ThermoConditions held;
    const float moved =
        DuplexDeltaG("GACGTCGAC", plain, held) - DuplexDeltaG("GACGTCGAC", pcr, held);
    EXPECT_GT(moved, 0.5f);
    EXPECT_LT(moved, 2.0f);
}

TEST(KelvinOf, AddsInSinglePrecision) {
    EXPECT_EQ(KelvinOf(37.0), 37.0f + 273.15f);
    EXPECT_EQ(KelvinOf(0.1), 0.1f + 273.15f);
}

}  // namespace
}  // namespace vantrel
