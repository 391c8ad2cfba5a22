#include "ui/locale_numbers.hpp"

#include <charconv>
#include <string_view>

namespace vantrel {

std::string LocaleFormatter::Fixed(double value, int decimals) const {
    // QLocale rounds an exact tie away from zero (0.25 -> "0.3") where the
    // core rounds it to even; taking the core's digits keeps both in step.
    return Number(CLocaleFormatter().Fixed(value, decimals));
}

std::string LocaleFormatter::Number(std::string_view plain) const {
    std::string_view rest = plain;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    const auto point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1);

    qulonglong wholeValue = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), wholeValue);
    if (ec != std::errc{} || end != whole.data() + whole.size() || whole.empty()) {
        return std::string(plain);  // not a plain number ("inf", "nan", or too long to group)
    }

    QString text;
    if (negative) text += locale_.negativeSign();
    text += locale_.toString(wholeValue);
    if (point != std::string_view::npos) {
        text += locale_.decimalPoint();
        for (const char digit : fraction) text += locale_.toString(digit - '0');
    }
    return text.toStdString();
}

QString NumberForCore(const QString& typed, const QLocale& locale) {
    QString text = typed;
    const QString point = locale.decimalPoint();
    if (point != QStringLiteral(".") && !text.contains(QLatin1Char('.'))) {
        text.replace(point, QStringLiteral("."));
    }
    const QString minus = locale.negativeSign();
    if (minus != QStringLiteral("-")) text.replace(minus, QStringLiteral("-"));
    return text;
}

QString NumberForBox(const QString& text, const QLocale& locale) {
    QString shown = text;
    shown.replace(QLatin1Char('.'), locale.decimalPoint());
    shown.replace(QLatin1Char('-'), locale.negativeSign());
    return shown;
}

}  // namespace vantrel
