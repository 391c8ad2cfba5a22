/*
 * Turns the texts a user gave for a screen, or for a run of the complete estimate, into resolved
 * setups. On the first bad input it stops and returns an InputError that names the Setting at
 * fault. ResolveScreen reads its inputs in a fixed order: cut-offs, threshold, condition texts,
 * ions, tails, choices and format combinations. It hands Mg2+ and dNTP, and a duplex-dg matrix, to
 * ResolveDuplexes, which parses the complete estimate's conditions and refuses values out of
 * range. SettingFlag gives a setting's command-line word, which Named puts in front of an error's
 * message.
 */
#include "core/options/run_inputs.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/primers/tails.hpp"

namespace vantrel {
namespace {

bool Blank(std::string_view text) {
    // Empty text counts as blank too, because find_first_not_of on an empty view returns npos; so
    // "" and " \t" are both blank.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Refusals carry only the problem, worded to follow the setting's name, which Named adds later.
InputError Refused(Setting setting, int code, std::string problem) {
    return InputError{setting, Error{code, std::move(problem)}};
}

InputError NotANumber(Setting setting, std::string_view text) {
    return Refused(setting, kConditionNotANumber,
                   fmt::format("is not a number: {}", QuoteFound(text)));
}

// A number as given, or the refusal naming its setting.
Result<double, InputError> Number(Setting setting, std::string_view text) {
    const auto value = ParseNumber(text);
    if (!value) return NotANumber(setting, text);
    return *value;
}

// A cut-off: off when not given or blank, as an empty box is.
Result<std::optional<double>, InputError> CutOff(Setting setting,
                                                 const std::optional<std::string>& text) {
    // Example: a missing value or "  " gives an empty optional (no cut-off), "-5" gives -5.0, and
    // "abc" gives a refusal under `setting`.
    if (!text || Blank(*text)) return std::optional<double>{};
    auto value = Number(setting, *text);
    if (!value) return value.error();
    return std::optional<double>{*value};
}

std::string Quoted(std::string_view text) {
    return QuoteFound(text);
}

// The left tail is checked before the right, so when both are bad the refusal names TailLeft.
// CheckTail's code is kept, but its message is replaced by one that quotes the tail.
std::optional<InputError> CheckTails(const std::string& left, const std::string& right) {
    for (const auto& [tail, setting] :
         {std::pair{&left, Setting::TailLeft}, std::pair{&right, Setting::TailRight}}) {
        if (Status s = CheckTail(*tail, "it"); !s)
            return Refused(setting, s.error().code,
                           fmt::format("is not a sequence of bases: {}", Quoted(*tail)));
    }
    return std::nullopt;
}

// The matrix of the complete estimate's free energies: its conditions read as
// the duplexes are, and nothing given that only the screen's scores read.
Result<DuplexSetup, InputError> ResolveDuplexMatrix(const ScreenInputs& in) {
    // Each entry counts as given when it differs from the ScreenInputs default. The first given
    // entry in list order is refused: with both --min-tm and --engine reference, the refusal names
    // MinTm.
    const std::pair<bool, Setting> screenOnly[] = {
        {in.threshold.has_value(), Setting::Threshold},
        {in.minTm.has_value(), Setting::MinTm},
        {in.degenerate != "off", Setting::Degenerate},
        {in.engine != "fast", Setting::Engine},
        {in.threePrimeOnly, Setting::ThreePrimeOnly},
        {in.threePrimeWithin.has_value(), Setting::ThreePrimeWithin},
        {in.hideTailOnly, Setting::HideTailOnly},
    };
    for (const auto& [given, setting] : screenOnly)
        if (given)
            return Refused(setting, kOptionsConflict,
                           "applies to the screen's scores, not to the duplex-dg matrix");
    // Only the estimate's conditions, cut-off and tails are copied, and dgTemp becomes temp.
    // Settings not given stay empty, so ResolveDuplexes keeps the DuplexConditions values for
    // them.
    DuplexInputs duplex;
    duplex.salt = in.salt;
    duplex.mg = in.mg;
    duplex.dntp = in.dntp;
    duplex.ct = in.ct;
    duplex.temp = in.dgTemp;
    duplex.maxDeltaG = in.maxDeltaG;
    duplex.tailLeft = in.tailLeft;
    duplex.tailRight = in.tailRight;
    return ResolveDuplexes(duplex);
}

}  // namespace

// MaxPrimers breaks out of the switch to the final return, which also catches any value outside
// the listed cases.
std::string_view SettingFlag(Setting setting) {
    switch (setting) {
        case Setting::Threshold:
            return "--threshold";
        case Setting::MaxDeltaG:
            return "--max-dg";
        case Setting::MinTm:
            return "--min-tm";
        case Setting::Salt:
            return "--salt";
        case Setting::Ct:
            return "--ct";
        case Setting::DgTemp:
            return "--temp";
        case Setting::Mg:
            return "--mg";
        case Setting::Dntp:
            return "--dntp";
        case Setting::TailLeft:
            return "--tail-left";
        case Setting::TailRight:
            return "--tail-right";
        case Setting::Degenerate:
            return "--degenerate";
        case Setting::Engine:
            return "--engine";
        case Setting::ThreePrimeWithin:
            return "--three-prime-within";
        case Setting::Format:
            return "--format";
        case Setting::Header:
            return "--header";
        case Setting::WithinPools:
            return "--within-pools";
        case Setting::ThreePrimeOnly:
            return "--three-prime-only";
        case Setting::HideTailOnly:
            return "--hide-tail-only";
        case Setting::MatrixValue:
            return "--value";
        case Setting::MaxPrimers:
            break;
    }
    return "--max-primers";
}

// Example: name "--salt" with the message "is not a number: ..." gives "--salt is not a number:
// ..." under the same code.
Error InputError::Named(std::string_view name) const {
    return Error{error.code, fmt::format("{} {}", name, error.message)};
}

Result<ScreenSetup, InputError> ResolveScreen(const ScreenInputs& in) {
    ScreenSetup setup;
    OutputSettings& out = setup.output;
    out.screen = in.screen;
    RunOptions& run = out.run;

    // Max ΔG is read before min Tm, so a bad max-dg is reported first. Both cut-offs must be read
    // before the threshold, because cutOffs.any() chooses the threshold text below.
    auto maxDg = CutOff(Setting::MaxDeltaG, in.maxDeltaG);
    if (!maxDg) return maxDg.error();
    auto minTm = CutOff(Setting::MinTm, in.minTm);
    if (!minTm) return minTm.error();
    run.cutOffs.maxDeltaG = *maxDg;
    run.cutOffs.minTm = *minTm;

    // A cut-off stands in for the minimum score: without one given (or with an
    // empty box) every placement is weighed by its estimates alone.
    if (!in.threshold)
        out.thresholdText = run.cutOffs.any() ? kAnyScoreText : kDefaultThresholdText;
    else if (run.cutOffs.any() && Blank(*in.threshold))
        out.thresholdText = kAnyScoreText;
    else
        out.thresholdText = *in.threshold;
    // The chosen text is parsed, whether given, default or any-score, and a refusal quotes that
    // text. A blank threshold with no cut-off is not swapped and reaches ParseThreshold as it
    // stands.
    const auto threshold = ParseThreshold(out.thresholdText);
    if (!threshold) return NotANumber(Setting::Threshold, out.thresholdText);
    run.threshold = *threshold;

    // The estimates replace an unusable concentration themselves, with a note;
    // only a text that is no number at all is refused before the run.
    setup.conditions.salt = in.salt.value_or(kDefaultSaltText);
    // Missing condition texts take their default texts; the texts kept here are what the estimates
    // and the run record read.
    setup.conditions.ct = in.ct.value_or(kDefaultCtText);
    setup.conditions.dgTemp = in.dgTemp.value_or(kDefaultDgTempText);
    // Only whether each text is a number is checked here. Salt is checked before ct and ct before
    // dgTemp, which decides which refusal is reported.
    for (const auto& [text, setting] : {std::pair{&setup.conditions.salt, Setting::Salt},
                                        std::pair{&setup.conditions.ct, Setting::Ct},
                                        std::pair{&setup.conditions.dgTemp, Setting::DgTemp}})
        if (!ParseNumber(*text)) return NotANumber(setting, *text);

    // Mg2+ and dNTP are not replaced as the Na+ is: a value the complete
    // estimate would refuse is refused here too, before the run.
    if (in.mg || in.dntp) {
        // Only mg and dntp are set, so ResolveDuplexes parses just these two. Its range checks
        // still see the DuplexConditions values for salt, ct and temperature.
        DuplexInputs ions;
        ions.mg = in.mg;
        ions.dntp = in.dntp;
        auto resolved = ResolveDuplexes(ions);
        if (!resolved) return resolved.error();
        setup.divalent =
            DivalentIons{resolved->conditions.mgMillimolar, resolved->conditions.dntpMillimolar};
        // An ion that was not given is recorded as "0" in the output's text.
        out.mgText = in.mg.value_or("0");
        out.dntpText = in.dntp.value_or("0");
    }

    // The tails are checked before they are stored, so the output never holds a tail that failed
    // CheckTail.
    if (auto refused = CheckTails(in.tailLeft, in.tailRight)) return *refused;
    out.tails.left = in.tailLeft;
    out.tails.right = in.tailRight;

    const auto degenerate = ParseDegenerateMode(in.degenerate);
    if (!degenerate)
        return Refused(Setting::Degenerate, kNotAChoice,
                       fmt::format("is off or worst-case, not {}", Quoted(in.degenerate)));
    run.degenerate = *degenerate;
    // Only the exact lowercase words are accepted; "Fast" is refused.
    if (in.engine == "fast" || in.engine == "reference")
        run.engine = in.engine == "fast" ? Engine::Fast : Engine::Reference;
    else
        return Refused(Setting::Engine, kNotAChoice,
                       fmt::format("is fast or reference, not {}", Quoted(in.engine)));

    run.threePrimeOnly = in.threePrimeOnly;
    run.positions.hideTailOnly = in.hideTailOnly;
    if (in.threePrimeWithin) {
        // The `< 1` test runs first, and `||` stops there, so a zero or negative value is refused
        // before the cast to size_t could turn it into a huge number. Example: 0 and -3 are
        // refused, and 1 is the last base.
        if (*in.threePrimeWithin < 1 ||
            static_cast<std::size_t>(*in.threePrimeWithin) > kMaxSequenceLength)
            return Refused(Setting::ThreePrimeWithin, kOutOfRange,
                           fmt::format("is a number of bases from 1 to {}, not {}",
                                       kMaxSequenceLength, *in.threePrimeWithin));
        run.positions.threePrimeWithin = *in.threePrimeWithin;
    }
    run.threads = in.threads;
    run.oversubscribe = in.oversubscribe;

    // "matrix" is accepted only for the dimer screen. For the hairpin screen it falls through to
    // the refusal, whose message lists report, tsv and json.
    if (in.format == "report")
        out.format = OutputFormat::Report;
    else if (in.format == "tsv")
        out.format = OutputFormat::Tsv;
    else if (in.format == "json")
        out.format = OutputFormat::Json;
    else if (in.format == "matrix" && in.screen == ScreenKind::Dimer)
        out.format = OutputFormat::Matrix;
    else
        return Refused(Setting::Format, kNotAChoice,
                       fmt::format("is report, tsv or json, not {}", Quoted(in.format)));

    // An empty header leaves out.header as OutputSettings sets it, which the check below compares
    // with HeaderKind::None.
    if (in.header == "save-data")
        out.header = HeaderKind::SaveData;
    else if (in.header == "save-as")
        out.header = HeaderKind::SaveAs;
    else if (!in.header.empty())
        return Refused(Setting::Header, kNotAChoice,
                       fmt::format("is save-data or save-as, not {}", Quoted(in.header)));
    // A header with tsv, json or matrix is refused. For the matrix, the message names the screens
    // whose report takes a header.
    if (out.header != HeaderKind::None && out.format != OutputFormat::Report)
        return Refused(
            Setting::Header, kOptionsConflict,
            out.format == OutputFormat::Matrix
                ? std::string("applies to the report of the dimer and hairpin screens")
                : fmt::format("applies to the report, not to {}", FormatName(out.format)));

    // Only the hairpin screen refuses a same-pool run; the format plays no part here.
    if (in.withinPools && in.screen == ScreenKind::Hairpin)
        return Refused(Setting::WithinPools, kOptionsConflict,
                       "applies to the dimer and matrix screens");
    setup.withinPools = in.withinPools;

    // Examples: a matrix with duplex-dg goes to ResolveDuplexMatrix; "score" passes with any
    // format; duplex-dg with tsv is refused with "applies to the matrix"; "foo" with the matrix is
    // refused with the choices. The duplex matrix rereads salt, ct and temp under range rules, so
    // a value the screen accepted can be refused there.
    if (in.matrixValue == "duplex-dg" && out.format == OutputFormat::Matrix) {
        auto duplex = ResolveDuplexMatrix(in);
        if (!duplex) return duplex.error();
        setup.duplexMatrix = std::move(*duplex);
    } else if (in.matrixValue != "score") {
        return Refused(Setting::MatrixValue, kNotAChoice,
                       out.format == OutputFormat::Matrix
                           ? fmt::format("is score or duplex-dg, not {}", Quoted(in.matrixValue))
                           : std::string("applies to the matrix"));
    }
    return setup;
}

// Copies the three condition texts, runs ValidateConditions on them and returns the messages it
// collected.
std::string ReplacementNotes(const ConditionTexts& texts) {
    TextConditions check;
    check.salt = texts.salt;
    check.ct = texts.ct;
    check.dgTemp = texts.dgTemp;
    ValidateConditions(check);
    return check.messages;
}

Result<DuplexSetup, InputError> ResolveDuplexes(const DuplexInputs& in) {
    DuplexSetup setup;
    DuplexConditions& c = setup.conditions;
    // Each text that was given is parsed into its DuplexConditions field, and a field without a
    // text keeps its value. The order salt, mg, dntp, ct, temp decides which "not a number"
    // refusal comes first.
    for (const auto& [text, setting, value] :
         {std::tuple{&in.salt, Setting::Salt, &c.naMolar},
          std::tuple{&in.mg, Setting::Mg, &c.mgMillimolar},
          std::tuple{&in.dntp, Setting::Dntp, &c.dntpMillimolar},
          std::tuple{&in.ct, Setting::Ct, &c.ctMicromolar},
          std::tuple{&in.temp, Setting::DgTemp, &c.tempCelsius}}) {
        if (!*text) continue;
        auto number = Number(setting, **text);
        if (!number) return number.error();
        *value = *number;
    }
    // The complete estimate cannot stand in a fallback: a value out of range is refused.
    static constexpr std::pair<Setting, const char*> kRanges[] = {
        {Setting::Salt, "must be a number greater than zero (mol/L)"},
        {Setting::Ct, "must be a number greater than zero (umol/L)"},
        {Setting::Mg, "must be a number of at least zero (mmol/L)"},
        {Setting::Dntp, "must be a number of at least zero (mmol/L)"},
        {Setting::DgTemp, "must be a number above absolute zero (C)"},
    };
    // The entries must keep the order of kRanges (Salt, Ct, Mg, Dntp, DgTemp), not the parse
    // order; otherwise a refusal names the wrong setting. isfinite refuses infinities and NaN.
    // Examples: mg "0" passes, salt "0" is refused, and temp "-300" is refused under DgTemp.
    const bool usable[] = {std::isfinite(c.naMolar) && c.naMolar > 0,
                           std::isfinite(c.ctMicromolar) && c.ctMicromolar > 0,
                           std::isfinite(c.mgMillimolar) && c.mgMillimolar >= 0,
                           std::isfinite(c.dntpMillimolar) && c.dntpMillimolar >= 0,
                           std::isfinite(c.tempCelsius) && c.tempCelsius > -273.15};
    for (std::size_t k = 0; k < std::size(kRanges); ++k)
        if (!usable[k]) return Refused(kRanges[k].first, kBadDuplexCondition, kRanges[k].second);

    // The cut-off is read after the conditions, so a bad condition is reported before a bad
    // max-dg.
    auto maxDg = CutOff(Setting::MaxDeltaG, in.maxDeltaG);
    if (!maxDg) return maxDg.error();
    setup.maxDeltaG = *maxDg;
    if (auto refused = CheckTails(in.tailLeft, in.tailRight)) return *refused;
    setup.tails.left = in.tailLeft;
    setup.tails.right = in.tailRight;
    return setup;
}

}  // namespace vantrel
