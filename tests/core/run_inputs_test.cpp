// The one reading of a run's inputs that the command line, the window and
// Python share: its defaults, its rules and what it refuses, by setting.
#include "core/options/run_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error_codes.hpp"

namespace vantrel {
namespace {

// One input set that resolves: give edits a default ScreenInputs, and the other two fields are the
// expected score text and value.
struct Accepted {
    const char* name;
    std::function<void(ScreenInputs&)> give;
    std::string thresholdText;
    double threshold;  // -inf: any score
};

// The score defaults to 7 only when no cut-off is given; a non-empty maxDeltaG or minTm alone
// turns it to none, which is -infinity, while an explicit score stays beside them.
TEST(ResolveScreen, TheMinimumScoreFollowsTheCutOffs) {
    const double any = -INFINITY;
    const std::vector<Accepted> cases = {
        {"nothing given", [](ScreenInputs&) {}, "7", 7.0},
        {"a cut-off alone means any score", [](ScreenInputs& in) { in.maxDeltaG = "-6"; }, "none",
         any},
        {"so does the other", [](ScreenInputs& in) { in.minTm = "40"; }, "none", any},
        {"an empty box beside a cut-off",
         [](ScreenInputs& in) {
             // A blank score beside a cut-off counts as not given; with no cut-off, an empty score
             // is refused, as a case of the refusals test shows.
             in.threshold = " ";
             in.minTm = "40";
         },
         "none", any},
        {"a score given keeps both",
         [](ScreenInputs& in) {
             in.threshold = "5";
             in.maxDeltaG = "-6";
         },
         "5", 5.0},
        {"an empty cut-off is off",
         [](ScreenInputs& in) {
             in.maxDeltaG = "";
             in.minTm = "  ";
         },
         "7", 7.0},
        {"none asked outright", [](ScreenInputs& in) { in.threshold = "None"; }, "None", any},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenInputs in;
        c.give(in);
        const auto setup = ResolveScreen(in);
        ASSERT_TRUE(setup.ok()) << setup.error().error.message;
        EXPECT_EQ(setup->output.thresholdText, c.thresholdText);
        // The expected value can be -infinity because -infinity compares equal to itself.
        EXPECT_EQ(setup->output.run.threshold, c.threshold);
    }
}

// With nothing given, the conditions hold the core's default texts, the engine is Fast, degenerate
// mode is Off, the format is Report and no replacement note is produced.
TEST(ResolveScreen, DefaultsAreTheCoresTexts) {
    const auto setup = ResolveScreen(ScreenInputs{});
    ASSERT_TRUE(setup.ok());
    EXPECT_EQ(setup->conditions.salt, kDefaultSaltText);
    EXPECT_EQ(setup->conditions.ct, kDefaultCtText);
    EXPECT_EQ(setup->conditions.dgTemp, kDefaultDgTempText);
    EXPECT_EQ(setup->output.run.engine, Engine::Fast);
    EXPECT_EQ(setup->output.run.degenerate, DegenerateMode::Off);
    EXPECT_EQ(setup->output.format, OutputFormat::Report);
    EXPECT_EQ(ReplacementNotes(setup->conditions), "");
}

// One input set that must fail: the setting blamed, the error code and the message once Named puts
// the setting's flag in front.
struct Refused {
    const char* name;
    std::function<void(ScreenInputs&)> give;
    Setting setting;
    int code;
    std::string named;  // the message with the command line's flag in front
};

// A value that is not a number and a number outside its range give different codes: Mg2+ "1.5mM"
// is kConditionNotANumber, but "-1" is kBadDuplexCondition.
TEST(ResolveScreen, RefusesNamingTheSetting) {
    const std::vector<Refused> cases = {
        {"score", [](ScreenInputs& in) { in.threshold = "seven"; }, Setting::Threshold,
         kConditionNotANumber, "--threshold is not a number: \"seven\""},
        {"empty score, no cut-off", [](ScreenInputs& in) { in.threshold = ""; }, Setting::Threshold,
         kConditionNotANumber, "--threshold is not a number: \"\""},
        {"cut-off", [](ScreenInputs& in) { in.minTm = "45C"; }, Setting::MinTm,
         kConditionNotANumber, "--min-tm is not a number: \"45C\""},
        {"salt", [](ScreenInputs& in) { in.salt = "abc"; }, Setting::Salt, kConditionNotANumber,
         "--salt is not a number: \"abc\""},
        {"temperature", [](ScreenInputs& in) { in.dgTemp = "warm"; }, Setting::DgTemp,
         kConditionNotANumber, "--temp is not a number: \"warm\""},
        {"Mg2+", [](ScreenInputs& in) { in.mg = "1.5mM"; }, Setting::Mg, kConditionNotANumber,
         "--mg is not a number: \"1.5mM\""},
        {"negative Mg2+", [](ScreenInputs& in) { in.mg = "-1"; }, Setting::Mg, kBadDuplexCondition,
         "--mg must be a number of at least zero (mmol/L)"},
        {"dNTP", [](ScreenInputs& in) { in.dntp = "-0.2"; }, Setting::Dntp, kBadDuplexCondition,
         "--dntp must be a number of at least zero (mmol/L)"},
        {"tail", [](ScreenInputs& in) { in.tailRight = "AC-GT"; }, Setting::TailRight, kNotATail,
         "--tail-right is not a sequence of bases: \"AC-GT\""},
        {"degenerate", [](ScreenInputs& in) { in.degenerate = "best-case"; }, Setting::Degenerate,
         kNotAChoice, "--degenerate is off or worst-case, not \"best-case\""},
        {"engine", [](ScreenInputs& in) { in.engine = "quick"; }, Setting::Engine, kNotAChoice,
         "--engine is fast or reference, not \"quick\""},
        {"3' distance", [](ScreenInputs& in) { in.threePrimeWithin = 0; },
         Setting::ThreePrimeWithin, kOutOfRange,
         "--three-prime-within is a number of bases from 1 to 32767, not 0"},
        {"header beside rows",
         [](ScreenInputs& in) {
             // The header is refused beside tsv rows and, with a different message, beside the
             // matrix.
             in.format = "tsv";
             in.header = "save-data";
         },
         Setting::Header, kOptionsConflict, "--header applies to the report, not to tsv"},
        {"header beside the matrix",
         [](ScreenInputs& in) {
             in.format = "matrix";
             in.header = "save-as";
         },
         Setting::Header, kOptionsConflict,
         "--header applies to the report of the dimer and hairpin screens"},
        {"same-pool hairpins",
         [](ScreenInputs& in) {
             // The hairpin screen refuses within-pools, and it refuses matrix as a format choice
             // instead of reporting a conflict.
             in.screen = ScreenKind::Hairpin;
             in.withinPools = true;
         },
         Setting::WithinPools, kOptionsConflict,
         "--within-pools applies to the dimer and matrix screens"},
        {"hairpin matrix",
         [](ScreenInputs& in) {
             in.screen = ScreenKind::Hairpin;
             in.format = "matrix";
         },
         Setting::Format, kNotAChoice, "--format is report, tsv or json, not \"matrix\""},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenInputs in;
        c.give(in);
        const auto setup = ResolveScreen(in);
        ASSERT_FALSE(setup.ok());
        EXPECT_EQ(setup.error().setting, c.setting);
        EXPECT_EQ(setup.error().error.code, c.code);
        EXPECT_EQ(setup.error().Named(SettingFlag(c.setting)).message, c.named);
    }
}

// A concentration the estimates must replace is no refusal: the run goes on
// with the fallback, and its note is there to tell even before any estimate.
TEST(ResolveScreen, ReplacedConcentrationsKeepTheirTextAndHaveTheirNote) {
    // A zero salt and a negative strand concentration still resolve; the typed text is kept, and
    // the notes give the fallbacks, salt first.
    const std::function<void(ScreenInputs&)> give = [](ScreenInputs& in) {
        in.salt = "0";
        in.ct = "-2";
    };
    ScreenInputs in;
    give(in);
    const auto setup = ResolveScreen(in);
    ASSERT_TRUE(setup.ok());
    EXPECT_EQ(setup->conditions.salt, "0");
    EXPECT_EQ(ReplacementNotes(setup->conditions),
              "Your salt concentration must be greater than zero!\n"
              "Note: Salt concentration will be set to 0.085 M for this calculation\n"
              "Total strand concentration must be greater than zero!\n"
              "Note: Total strand concentration will be set to 1.0 micromolar for this "
              "calculation\n");
}

// Mg2+ and dNTP are off unless given; either one given brings the other in
// at 0, so that the records name both or neither.
TEST(ResolveScreen, MgAndDntpOnlyWhenGiven) {
    // Given texts are kept as typed, with their spaces; the partner set to zero is shown as "0",
    // and divalent is empty only when both are absent.
    const struct {
        const char* name;
        std::optional<std::string> mg, dntp;
        std::optional<DivalentIons> divalent;
        std::string mgText, dntpText;
    } cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt, "", ""},
        {"Mg2+ alone", "1.5", std::nullopt, DivalentIons{1.5, 0.0}, "1.5", "0"},
        {"dNTP alone", std::nullopt, " 0.2", DivalentIons{0.0, 0.2}, "0", " 0.2"},
        {"both, zero", "0", "0", DivalentIons{0.0, 0.0}, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenInputs in;
        in.mg = c.mg;
        in.dntp = c.dntp;
        const auto setup = ResolveScreen(in);
        ASSERT_TRUE(setup.ok()) << setup.error().error.message;
        EXPECT_EQ(setup->divalent, c.divalent);
        EXPECT_EQ(setup->output.mgText, c.mgText);
        EXPECT_EQ(setup->output.dntpText, c.dntpText);
        // The Na+ stays the report's, replaced by its own rules.
        EXPECT_EQ(setup->conditions.salt, kDefaultSaltText);
    }
}

// The duplex-dg matrix reads its conditions by the complete estimate's rules
// (nothing replaced) and refuses what only the screen's scores use.
TEST(ResolveScreen, DuplexDgMatrixTakesTheCompleteEstimatesInputs) {
    // The duplex-dg matrix parses salt, Mg2+, temperature, maxDeltaG and the left tail into
    // numbers and text, and it allows within-pools.
    ScreenInputs in;
    in.format = "matrix";
    in.matrixValue = "duplex-dg";
    in.salt = "0.05";
    in.mg = "1.5";
    in.dgTemp = "60";
    in.maxDeltaG = "-6";
    in.tailLeft = "ACGT";
    in.withinPools = true;
    const auto setup = ResolveScreen(in);
    ASSERT_TRUE(setup.ok()) << setup.error().error.message;
    ASSERT_TRUE(setup->duplexMatrix);
    EXPECT_EQ(setup->duplexMatrix->conditions.naMolar, 0.05);
    EXPECT_EQ(setup->duplexMatrix->conditions.mgMillimolar, 1.5);
    EXPECT_EQ(setup->duplexMatrix->conditions.tempCelsius, 60.0);
    EXPECT_EQ(setup->duplexMatrix->maxDeltaG, -6.0);
    EXPECT_EQ(setup->duplexMatrix->tails.left, "ACGT");
    EXPECT_TRUE(setup->withinPools);
    // The score matrix, as given or by default, has none.
    in.matrixValue = "score";
    // Switching the value to score drops the duplex-matrix setup; the dereference relies on this
    // input still resolving.
    EXPECT_FALSE(ResolveScreen(in)->duplexMatrix);

    // Settings that only feed the screen's scores conflict with duplex-dg, and a zero salt is
    // refused here instead of being replaced as the report does.
    const std::vector<Refused> cases = {
        {"score", [](ScreenInputs& i) { i.threshold = "5"; }, Setting::Threshold, kOptionsConflict,
         "--threshold applies to the screen's scores, not to the duplex-dg matrix"},
        {"3' end", [](ScreenInputs& i) { i.threePrimeOnly = true; }, Setting::ThreePrimeOnly,
         kOptionsConflict,
         "--three-prime-only applies to the screen's scores, not to the duplex-dg matrix"},
        {"engine", [](ScreenInputs& i) { i.engine = "reference"; }, Setting::Engine,
         kOptionsConflict, "--engine applies to the screen's scores, not to the duplex-dg matrix"},
        {"salt not replaced", [](ScreenInputs& i) { i.salt = "0"; }, Setting::Salt,
         kBadDuplexCondition, "--salt must be a number greater than zero (mol/L)"},
        {"unknown value", [](ScreenInputs& i) { i.matrixValue = "dg"; }, Setting::MatrixValue,
         kNotAChoice, "--value is score or duplex-dg, not \"dg\""},
        {"not a matrix",
         [](ScreenInputs& i) {
             i.format = "tsv";
             i.matrixValue = "duplex-dg";
         },
         Setting::MatrixValue, kNotAChoice, "--value applies to the matrix"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenInputs refused;
        // Each case starts from the duplex-dg matrix, so give adds the one offending setting, or
        // in the last case overrides the format.
        refused.format = "matrix";
        refused.matrixValue = "duplex-dg";
        c.give(refused);
        const auto result = ResolveScreen(refused);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().setting, c.setting);
        EXPECT_EQ(result.error().error.code, c.code);
        EXPECT_EQ(result.error().Named(SettingFlag(c.setting)).message, c.named);
    }
}

TEST(ResolveDuplexes, DefaultsUnitsAndRefusals) {
    // With no inputs, the conditions equal a default DuplexConditions and no maxDeltaG is set.
    const auto plain = ResolveDuplexes(DuplexInputs{});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->conditions, DuplexConditions{});
    EXPECT_FALSE(plain->maxDeltaG);

    DuplexInputs pcr;
    pcr.mg = "1.5";
    pcr.dntp = "0.2";
    pcr.maxDeltaG = "-9";
    const auto given = ResolveDuplexes(pcr);
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(given->conditions.mgMillimolar, 1.5);
    EXPECT_EQ(given->conditions.dntpMillimolar, 0.2);
    EXPECT_EQ(given->maxDeltaG, -9.0);

    const struct {
        std::function<void(DuplexInputs&)> give;
        Setting setting;
        int code;
    } refused[] = {
        {[](DuplexInputs& in) { in.mg = "1.5mM"; }, Setting::Mg, kConditionNotANumber},
        {[](DuplexInputs& in) { in.mg = "-1"; }, Setting::Mg, kBadDuplexCondition},
        {[](DuplexInputs& in) { in.dntp = "-0.1"; }, Setting::Dntp, kBadDuplexCondition},
        {[](DuplexInputs& in) { in.salt = "0"; }, Setting::Salt, kBadDuplexCondition},
        {[](DuplexInputs& in) { in.ct = "0"; }, Setting::Ct, kBadDuplexCondition},
        {[](DuplexInputs& in) { in.temp = "-274"; }, Setting::DgTemp, kBadDuplexCondition},
        {[](DuplexInputs& in) { in.maxDeltaG = "deep"; }, Setting::MaxDeltaG, kConditionNotANumber},
        {[](DuplexInputs& in) { in.tailLeft = "GG CC"; }, Setting::TailLeft, kNotATail},
    };
    for (const auto& c : refused) {
        DuplexInputs in;
        c.give(in);
        const auto setup = ResolveDuplexes(in);
        ASSERT_FALSE(setup.ok());
        EXPECT_EQ(setup.error().setting, c.setting);
        EXPECT_EQ(setup.error().error.code, c.code);
    }
}

}  // namespace
}  // namespace vantrel
