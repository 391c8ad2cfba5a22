/*
 * Rewrites the core's plain C-form number texts in the user's locale, and carries typed numbers
 * between edit boxes and the core. LocaleFormatter::Fixed lets the C formatter pick the digits and
 * the rounding, then Number changes only the sign, the separator, the digit shapes and the
 * grouping. The constructor caches the locale's minus sign and decimal point, and whether its
 * digits are ASCII, so short numbers skip QLocale calls. NumberForCore and NumberForBox swap the
 * separator and the minus sign in opposite directions.
 */
#include "ui/locale_numbers.hpp"

#include <charconv>
#include <string_view>

namespace vantrel {

LocaleFormatter::LocaleFormatter(QLocale locale)
    : locale_(std::move(locale)),
      asciiDigits_(locale_.zeroDigit() == QStringLiteral("0") &&
                   locale_.toString(123456789).remove(locale_.groupSeparator()) ==
                       QStringLiteral("123456789")),
      minus_(locale_.negativeSign().toStdString()),
      point_(locale_.decimalPoint().toStdString()) {}

std::string LocaleFormatter::Fixed(double value, int decimals) const {
    // QLocale rounds an exact tie away from zero (0.25 -> "0.3") where the
    // core rounds it to even; taking the core's digits keeps both in step.
    return Number(CLocaleFormatter().Fixed(value, decimals));
}

std::string LocaleFormatter::Number(std::string_view plain) const {
    std::string_view rest = plain;
    // A leading '-' is taken off and put back as the locale's sign, so "-3.5" is handled as "3.5"
    // with a sign.
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    const auto point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1);

    qulonglong wholeValue = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), wholeValue);
    // A whole part that is empty (".5"), not all digits ("inf"), or too large for qulonglong
    // leaves the whole text as the core wrote it.
    if (ec != std::errc{} || end != whole.data() + whole.size() || whole.empty()) {
        return std::string(plain);  // not a plain number ("inf", "nan", or too long to group)
    }
    // The fast path avoids QLocale, for example "-12.50" becomes minus_ + "12" + point_ + "50". A
    // whole part with a leading zero, such as "007", goes through QLocale instead, which writes
    // the value 7.
    if (asciiDigits_ && wholeValue < 1000 && whole.size() <= 3 &&
        (whole.size() == 1 || whole.front() != '0')) {
        std::string text;
        text.reserve(plain.size() + 8);
        if (negative) text += minus_;
        text += whole;
        if (point != std::string_view::npos) {
            text += point_;
            text += fraction;
        }
        return text;
    }

    QString text;
    if (negative) text += locale_.negativeSign();
    text += locale_.toString(wholeValue);
    if (point != std::string_view::npos) {
        text += locale_.decimalPoint();
        // The fraction is written digit by digit, so it is never grouped and keeps its leading
        // zeros: ".05" gives the locale's "0" then "5".
        for (const char digit : fraction) text += locale_.toString(digit - '0');
    }
    return text.toStdString();
}

QString NumberForCore(const QString& typed, const QLocale& locale) {
    QString text = typed;
    const QString point = locale.decimalPoint();
    // The separator is swapped only when the text has no point of its own. In a comma locale "1,5"
    // becomes "1.5", while "1.5" is kept as typed.
    if (point != QStringLiteral(".") && !text.contains(QLatin1Char('.'))) {
        text.replace(point, QStringLiteral("."));
    }
    const QString minus = locale.negativeSign();
    if (minus != QStringLiteral("-")) text.replace(minus, QStringLiteral("-"));
    return text;
}

QString NumberForBox(const QString& text, const QLocale& locale) {
    QString shown = text;
    // Every point and every hyphen in the text is replaced, not only the first.
    shown.replace(QLatin1Char('.'), locale.decimalPoint());
    shown.replace(QLatin1Char('-'), locale.negativeSign());
    return shown;
}

}  // namespace vantrel
