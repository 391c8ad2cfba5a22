// The report's estimates in the user's regional number format.
#include "ui/locale_numbers.hpp"

#include <QObject>
#include <QTest>

#include "tests/ui/support.hpp"

using vantrel::CLocaleFormatter;
using vantrel::LocaleFormatter;

class LocaleNumbersTest : public QObject {
    Q_OBJECT

  private slots:
    void CLocaleGivesTheCliTexts_data();
    void CLocaleGivesTheCliTexts();
    void RegionalSettings_data();
    void RegionalSettings();
};

void LocaleNumbersTest::CLocaleGivesTheCliTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    // Exact ties (0.25, 2.125) are where QLocale's own rounding would differ.
    const double values[] = {23.8f, -5.86f, 0.25, 0.75, 2.125, -2.125, -0.04, 1234.5678, 0.0, 1e-9};
    for (const double value : values) {
        for (const int decimals : {1, 2}) {
            QTest::addRow("%g/%d", value, decimals) << value << decimals;
        }
    }
}

void LocaleNumbersTest::CLocaleGivesTheCliTexts() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QCOMPARE(LocaleFormatter(QLocale::c()).Fixed(value, decimals),
             CLocaleFormatter().Fixed(value, decimals));
}

void LocaleNumbersTest::RegionalSettings_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("decimal comma") << german << 23.84 << 1 << "23,8";
    QTest::newRow("negative, comma") << german << -5.864 << 2 << "-5,86";
    QTest::newRow("tie rounds to even") << german << 0.25 << 1 << "0,2";
    QTest::newRow("German grouping") << german << 1234.56 << 2 << "1.234,56";
    QTest::newRow("English grouping") << english << 1234.56 << 1 << "1,234.6";
    QTest::newRow("English negative") << english << -0.04 << 1 << "-0.0";
    QTest::newRow("not a number stays")
        << german << std::numeric_limits<double>::infinity() << 1 << "inf";
}

void LocaleNumbersTest::RegionalSettings() {
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(LocaleFormatter(locale).Fixed(value, decimals)), expected);
}

VANTREL_UI_TEST_MAIN(LocaleNumbersTest)
#include "locale_numbers_test.moc"
