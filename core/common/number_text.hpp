#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Converts a decimal number text such as "7", "-3", "0.085", " 37.0 ", "1e-3".
// Blanks around the number are allowed; anything else (letters, a second
// number, hexadecimal, "inf", "nan", an empty text) is not a number.
std::optional<double> ParseNumber(std::string_view text);

// The shortest decimal text that reads back as the same double, without an
// exponent for ordinary magnitudes: 0.085 -> "0.085", 7 -> "7", -3 -> "-3".
std::string ShortestNumberText(double value);

// General form with at most 15 significant digits and no trailing zeros:
// 37.0 -> "37", 0.1 + 0.2 -> "0.3".
std::string GeneralNumberText(double value);

// The shortest decimal text that reads back as the same float ("52.3", not
// "52.29999923706055"); "nan" and "inf" stay as such.
std::string FloatText(float value);

// Renders the estimates of the report: a fixed number of decimals, rounded.
// The core's own formatter uses the C locale; the window supplies one that
// follows the user's regional settings.
class NumberFormatter {
  public:
    virtual ~NumberFormatter() = default;
    [[nodiscard]] virtual std::string Fixed(double value, int decimals) const = 0;
    // A number the core wrote in its own form (digits, '-', '.') in this
    // formatter's form, so a header beside the report reads like the report.
    [[nodiscard]] virtual std::string Number(std::string_view text) const {
        return std::string(text);
    }
};

class CLocaleFormatter final : public NumberFormatter {
  public:
    [[nodiscard]] std::string Fixed(double value, int decimals) const override;
};

}  // namespace vantrel
