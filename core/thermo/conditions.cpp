/*
 * Checks and reads the three condition texts the estimates use: Na+, strand concentration and the
 * dG temperature. Each condition has a Rule that holds its two error messages, a note, a fallback
 * text and whether the value must be positive. Validate tests one text against its Rule; an
 * unusable text gets a beep and two messages, and the source's text is replaced by the fallback,
 * so the next read sees a usable value. ReadCondition validates only on a bad read, and ReadSodium
 * adds the divalent-ion correction on top of it.
 */
#include "core/thermo/conditions.hpp"

#include "core/common/number_text.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {
namespace {

struct Rule {
    const char* problem;     // shown when the value is not positive
    const char* notANumber;  // shown when the text is no number at all
    // The second message, shown after either error, naming the value the fallback sets.
    const char* note;
    const char* fallback;
    bool mustBePositive;
};

// Any value other than Salt or Ct falls to the temperature rule.
const Rule& RuleFor(Condition which) {
    static const Rule salt{"Your salt concentration must be greater than zero!",
                           "Your salt concentration must be a number greater than zero!",
                           "Note: Salt concentration will be set to 0.085 M for this calculation",
                           "0.085", true};
    static const Rule ct{"Total strand concentration must be greater than zero!",
                         "Total strand concentration must be a number greater than zero!",
                         "Note: Total strand concentration will be set to 1.0 micromolar for this "
                         "calculation",
                         "1", true};
    static const Rule temp{"", "The temperature for the dG calculation must be a number!",
                           "Note: The temperature for the dG calculation will be set to 37 oC for "
                           "this calculation",
                           "37", false};
    switch (which) {
        case Condition::Salt:
            return salt;
        case Condition::Ct:
            return ct;
        case Condition::DGTemp:
            break;
    }
    return temp;
}

// Example: a salt text of "0" parses but fails the positive test; a temperature of "-5" is usable,
// as that rule only asks for a number.
bool Usable(const std::optional<double>& value, const Rule& rule) {
    return value && (!rule.mustBePositive || *value > 0.0);
}

// Checks one input; an unusable one is reported and replaced by its fallback.
void Validate(ConditionSource& source, Condition which) {
    const Rule& rule = RuleFor(which);
    const auto value = ParseNumber(source.Text(which));
    if (Usable(value, rule)) return;
    source.Beep();
    // A text that parses but is not positive gets `problem`; one that does not parse gets
    // `notANumber`.
    source.ShowMessage(value ? rule.problem : rule.notANumber);
    source.ShowMessage(rule.note);
    source.SetText(which, rule.fallback);
}

}  // namespace

// All three inputs are checked in this order, so their messages come in this order too.
void ValidateConditions(ConditionSource& source) {
    Validate(source, Condition::Salt);
    Validate(source, Condition::Ct);
    Validate(source, Condition::DGTemp);
}

float KelvinOf(double celsius) {
    return static_cast<float>(celsius) + 273.15f;
}

double ReadCondition(ConditionSource& source, Condition which) {
    const Rule& rule = RuleFor(which);
    auto value = ParseNumber(source.Text(which));
    if (Usable(value, rule)) return *value;
    // This validates all three inputs, so one bad text also reports and replaces any other bad
    // one.
    ValidateConditions(source);
    value = ParseNumber(source.Text(which));
    // The text may have been edited again in the meantime; the fallback then serves.
    return Usable(value, rule) ? *value : *ParseNumber(rule.fallback);
}

double ReadSodium(ConditionSource& source) {
    const double naMolar = ReadCondition(source, Condition::Salt);
    const auto ions = source.Divalent();
    // Without ions the salt is used as read. With them: Na 0.05 M, Mg 1.5 mM, dNTP 0.5 mM gives
    // free Mg 1, so (50 + 120) / 1000 = 0.17 M.
    if (!ions) return naMolar;
    DuplexConditions equivalent;
    equivalent.naMolar = naMolar;
    equivalent.mgMillimolar = ions->mgMillimolar;
    equivalent.dntpMillimolar = ions->dntpMillimolar;
    return EquivalentSodiumMolar(equivalent);
}

std::string TextConditions::Text(Condition which) {
    switch (which) {
        case Condition::Salt:
            return salt;
        case Condition::Ct:
            return ct;
        case Condition::DGTemp:
            break;
    }
    return dgTemp;
}

// A Condition outside the three cases changes nothing.
void TextConditions::SetText(Condition which, const std::string& text) {
    switch (which) {
        case Condition::Salt:
            salt = text;
            return;
        case Condition::Ct:
            ct = text;
            return;
        case Condition::DGTemp:
            dgTemp = text;
            return;
    }
}

}  // namespace vantrel
