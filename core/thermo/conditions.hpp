#pragma once

#include <optional>
#include <string>

namespace vantrel {

// The three inputs the estimates read: the window's boxes, or the CLI's options.
enum class Condition { Salt, Ct, DGTemp };

// Mg2+ and dNTP, mmol/L as PCR recipes give them. Given, they turn the Na+
// the estimates read into its equivalent monovalent concentration.
struct DivalentIons {
    double mgMillimolar = 0.0;
    double dntpMillimolar = 0.0;
    friend bool operator==(const DivalentIons&, const DivalentIons&) = default;
};

// What the estimates need of whoever holds the inputs: read a text, replace
// it, beep, and show a message that waits for the user. The texts are read at
// every call, so an edit during a run reaches the next hit.
class ConditionSource {
  public:
    virtual ~ConditionSource() = default;
    virtual std::string Text(Condition which) = 0;
    virtual void SetText(Condition which, const std::string& text) = 0;
    virtual void Beep() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // Checked before the run and never replaced; none: not given, and the
    // estimates read the Na+ alone, as they always have.
    virtual std::optional<DivalentIons> Divalent() { return std::nullopt; }
};

// The conditions as last read by the estimates. naMolarity stays for the
// saved report's header: 0 until an estimate has read it.
struct ThermoConditions {
    double naMolarity = 0.0;           // mol/L
    double strandConcentration = 0.0;  // micromolar
    float dgTemperature = 0.0f;        // kelvin
};

inline constexpr const char* kDefaultSaltText = "0.085";
inline constexpr const char* kDefaultCtText = "1.0";
inline constexpr const char* kDefaultDgTempText = "37.0";
inline constexpr const char* kDefaultThresholdText = "7";

// Checks the Na+ and strand concentrations (and that the temperature is a
// number): a value that is not a positive number is reported with a beep and
// two messages and its text replaced by the fallback ("0.085", "1", "37").
void ValidateConditions(ConditionSource& source);

// The kelvin temperature of a Celsius value, as the estimates hold it: the
// value rounded to float, plus 273.15 added in float.
float KelvinOf(double celsius);

// Reads one input as a number usable by the estimates (a positive Na+ or
// strand concentration, a finite temperature). A text that is none runs
// ValidateConditions first, so the estimates never see an unusable value.
double ReadCondition(ConditionSource& source, Condition which);

// The Na+ the estimates use, mol/L: the source's Na+ as ReadCondition reads
// it, or with Mg2+ and dNTP given, its equivalent monovalent concentration as
// the complete estimate takes it (EquivalentSodiumMolar).
double ReadSodium(ConditionSource& source);

// A ConditionSource over plain strings, for the CLI and tests: messages are
// collected, the beep counted.
class TextConditions : public ConditionSource {
  public:
    std::string salt = kDefaultSaltText;
    std::string ct = kDefaultCtText;
    std::string dgTemp = kDefaultDgTempText;
    std::optional<DivalentIons> divalent;
    std::string messages;  // each message followed by '\n'
    int beeps = 0;

    std::string Text(Condition which) override;
    void SetText(Condition which, const std::string& text) override;
    void Beep() override { ++beeps; }
    void ShowMessage(const std::string& text) override { messages += text + '\n'; }
    std::optional<DivalentIons> Divalent() override { return divalent; }
};

}  // namespace vantrel
