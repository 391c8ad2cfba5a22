#pragma once

#include <QLocale>
#include <string>

#include "core/common/number_text.hpp"

namespace vantrel {

// The estimates in the user's regional number format. The digits and their
// rounding are the core's (so a C locale gives exactly the CLI's texts); only
// the sign, the decimal separator, the digit shapes and the grouping follow
// the locale.
class LocaleFormatter final : public NumberFormatter {
  public:
    explicit LocaleFormatter(QLocale locale = QLocale::system()) : locale_(std::move(locale)) {}
    [[nodiscard]] std::string Fixed(double value, int decimals) const override;

  private:
    QLocale locale_;
};

}  // namespace vantrel
