#pragma once

#include <QLocale>
#include <QString>
#include <string>
#include <string_view>

#include "core/common/number_text.hpp"

namespace vantrel {

// The estimates in the user's regional number format. The digits and their
// rounding are the core's (so a C locale gives exactly the CLI's texts); only
// the sign, the decimal separator, the digit shapes and the grouping follow
// the locale.
class LocaleFormatter final : public NumberFormatter {
  public:
    explicit LocaleFormatter(QLocale locale = QLocale());
    [[nodiscard]] std::string Fixed(double value, int decimals) const override;
    [[nodiscard]] std::string Number(std::string_view text) const override;

  private:
    QLocale locale_;
    // A report writes two numbers a hit, millions of them on a worker thread,
    // where every QLocale call takes a lock: a number below a thousand (which
    // no locale groups) is written from the locale's symbols kept here, when
    // its digits are the ASCII ones.
    bool asciiDigits_ = false;
    std::string minus_;
    std::string point_;
};

// The window follows one locale, QLocale()'s (the user's regional settings
// unless the program sets another): the report, the boxes and the saved header.
// A box accepts the locale's decimal separator and a point alike; these two
// carry a number between a box and the core, which reads and writes the C form.

// A typed number in the C form: the locale's separator becomes a point when the
// text has no point of its own. Grouping is never read, so "1.000,5" stays
// unreadable rather than turning into a different number.
QString NumberForCore(const QString& typed, const QLocale& locale = QLocale());
// A number in the C form as a box shows it (no grouping, so it reads back).
QString NumberForBox(const QString& text, const QLocale& locale = QLocale());

}  // namespace vantrel
