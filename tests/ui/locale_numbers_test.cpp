// The window's one locale: the report's estimates, the boxes and the saved
// header in the user's regional number format.
#include "ui/locale_numbers.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/support.hpp"

using vantrel::CLocaleFormatter;
using vantrel::LocaleFormatter;
using vantrel::NumberForBox;
using vantrel::NumberForCore;
using vantrel::test::DataPath;
using vantrel::test::ReadBytes;
using vantrel::test::RunCli;
using vantrel::test::TestWindow;

class LocaleNumbersTest : public QObject {
    Q_OBJECT

  private slots:
    void CLocaleGivesTheCliTexts_data();
    void CLocaleGivesTheCliTexts();
    void RegionalSettings_data();
    void RegionalSettings();
    void TypedNumbers_data();
    void TypedNumbers();
    void GermanWindowSpeaksOneLocale();
    void cleanup() { QLocale::setDefault(QLocale::c()); }
};

// Each of the ten values is paired with one and with two decimals, giving twenty rows named like
// "0.25/1". The f suffix on 23.8f and -5.86f makes them float literals, so they are widened to
// double with a float's rounding error rather than being the doubles nearest 23.8 and -5.86.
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

// Under the C locale, the locale-aware formatter must give exactly the text of the CLI's
// formatter, for ties and tiny values alike.
void LocaleNumbersTest::CLocaleGivesTheCliTexts() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QCOMPARE(LocaleFormatter(QLocale::c()).Fixed(value, decimals),
             CLocaleFormatter().Fixed(value, decimals));
}

// The German and English rows spell out the expected text. The Arabic rows take theirs from
// QLocale itself, so they check only that the formatter keeps QLocale's digit shapes and grouping.
void LocaleNumbersTest::RegionalSettings_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("decimal comma") << german << 23.84 << 1 << "23,8";
    QTest::newRow("negative, comma") << german << -5.864 << 2 << "-5,86";
    // Half of 0.25 rounded to one decimal goes to the even digit, so the result is "0,2", not
    // "0,3".
    QTest::newRow("tie rounds to even") << german << 0.25 << 1 << "0,2";
    QTest::newRow("German grouping") << german << 1234.56 << 2 << "1.234,56";
    QTest::newRow("English grouping") << english << 1234.56 << 1 << "1,234.6";
    // Rounding -0.04 to one decimal keeps the minus sign: "-0.0", not "0.0".
    QTest::newRow("English negative") << english << -0.04 << 1 << "-0.0";
    // Infinity keeps the plain text "inf" even in German, with no locale symbol.
    QTest::newRow("not a number stays")
        << german << std::numeric_limits<double>::infinity() << 1 << "inf";
    // Digits of other shapes, below and above a thousand.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("Arabic digits") << arabic << -23.84 << 1 << arabic.toString(-23.84, 'f', 1);
    QTest::newRow("Arabic grouping") << arabic << 1234.5 << 1 << arabic.toString(1234.5, 'f', 1);
    QTest::newRow("zero") << german << 0.0 << 2 << "0,00";
    QTest::newRow("hundreds") << english << -999.5 << 1 << "-999.5";
}

void LocaleNumbersTest::RegionalSettings() {
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(LocaleFormatter(locale).Fixed(value, decimals)), expected);
}

// Each row gives what the user types and the text NumberForCore must hand to the core. A point is
// accepted in German as well as the comma. A text with both marks, or an English comma, comes back
// unchanged.
void LocaleNumbersTest::TypedNumbers_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("forCore");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("decimal comma") << german << "0,05"
                                   << "0.05";
    QTest::newRow("a point as well") << german << "0.05"
                                     << "0.05";
    QTest::newRow("negative comma") << german << "-7,5"
                                    << "-7.5";
    // Grouping is never read: a text with both marks stays unreadable.
    QTest::newRow("both marks") << german << "1.000,5"
                                << "1.000,5";
    QTest::newRow("comma where it is no separator") << english << "0,05"
                                                    << "0,05";
    QTest::newRow("C locale") << QLocale::c() << "37.0"
                              << "37.0";
}

// The locale comes from the row, not from the default, so rows do not depend on
// QLocale::setDefault.
void LocaleNumbersTest::TypedNumbers() {
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, forCore);
    QCOMPARE(NumberForCore(typed, locale), forCore);
    // What the core writes back into a box reads back as the same number.
    if (vantrel::ParseNumber(forCore.toStdString())) {
        QCOMPARE(NumberForCore(NumberForBox(forCore, locale), locale), forCore);
    }
}

// A German user types decimal commas (and a point) into every box; the report,
// the boxes and the saved header all use the comma, and the estimates are the
// CLI's for the same values.
void LocaleNumbersTest::GermanWindowSpeaksOneLocale() {
    // The default must be German before the window is built so its initial boxes show "0,085" and
    // "37,0". cleanup() restores the C locale after every test function.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir dir;
    // The buffer file lives in the temporary directory and is removed with it when the test ends.
    TestWindow t(std::filesystem::path(dir.path().toStdString()) / "buffer.txt");
    QCOMPARE(t.Text("Salt"), QStringLiteral("0,085"));
    QCOMPARE(t.Text("dGTemp"), QStringLiteral("37,0"));

    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(ncov));
    t.Find<QLineEdit>("Salt")->setText(QStringLiteral("0,05"));
    // Ct is typed with a point on purpose; the saved header must still show it as "1,5".
    t.Find<QLineEdit>("Ct")->setText(QStringLiteral("1.5"));
    t.Find<QLineEdit>("dGTemp")->setText(QStringLiteral("36,5"));
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("6,5"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // Any message box raised by the run fails the test with that box's text.
    for (const auto& box : t.dialogs->boxes()) QFAIL(qPrintable(box.text));

    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    // The next save dialog is answered with this path, so the click writes there without user
    // input.
    t.dialogs->SetNextFileName(target);
    t.Click("SaveDataButton");
    QVERIFY(t.dialogs->boxes().empty());
    const QByteArray saved = ReadBytes(target);
    // The header runs up to the first blank line (CR LF CR LF), and adding 4 starts the body just
    // past it.
    const qsizetype bodyStart = saved.indexOf("\r\n\r\n") + 4;
    const QByteArray header = saved.left(bodyStart);
    QVERIFY2(header.contains("\r\nNa+ = 0,05 Ct = 1,5\r\nThreshold Score = 6,5\r\n"),
             header.constData());

    // No number in the saved file keeps a point; with the commas made points
    // again the report is the CLI's, byte for byte.
    QByteArray body = saved.mid(bodyStart);
    const QString text = QString::fromUtf8(body);
    // The body must contain at least one decimal comma and no digit-point-digit number at all.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\d,\\d"))));
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))));
    // replace changes body in place. After every comma becomes a point, the bytes must equal the
    // CLI's output for the same values given with points.
    QCOMPARE(body.replace(',', '.'), RunCli({"dimer", ncov, "--threshold", "6.5", "--salt", "0.05",
                                             "--ct", "1.5", "--temp", "36.5"}));
}

VANTREL_UI_TEST_MAIN(LocaleNumbersTest)
#include "locale_numbers_test.moc"
