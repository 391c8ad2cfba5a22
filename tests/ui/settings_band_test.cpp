// The band of boxes on its own: what it reads into the core's resolver (the
// settings, or the message naming the box), what it keeps between sessions
// and what it holds while a screen runs.
#include "ui/settings_band.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "tests/ui/support.hpp"
#include "ui/window_settings.hpp"

using vantrel::Condition;
using vantrel::Engine;
using vantrel::ScreenInputs;
using vantrel::ScreenKind;
using vantrel::ScreenSetup;
using vantrel::SettingsBand;
using vantrel::WindowSettings;

namespace {

// Sets the band's controls from "name=value" edits: a check box by true or
// false, the minimum score's combo box and the line edits by their text.
void Edit(SettingsBand& band, const QStringList& edits) {
    // Each edit is split at its first '=', so "Combo1=" gives an empty value and "txtTailLeft=
    // acgtacgt " keeps its spaces. Names are tried as a check box, then as a combo box, then as a
    // line edit. If a name matches none of these, QVERIFY2 records the failure, but its return
    // leaves only Edit, so the calling test goes on.
    for (const QString& edit : edits) {
        const QString name = edit.section(QLatin1Char('='), 0, 0);
        const QString value = edit.section(QLatin1Char('='), 1);
        if (auto* option = band.findChild<QCheckBox*>(name)) {
            // Any value but the exact text "true" unchecks the box.
            option->setChecked(value == QStringLiteral("true"));
        } else if (auto* combo = band.findChild<QComboBox*>(name)) {
            combo->setCurrentText(value);
        } else {
            auto* box = band.findChild<QLineEdit*>(name);
            QVERIFY2(box != nullptr, qPrintable(name));
            box->setText(value);
        }
    }
}

QString Optional(const std::optional<double>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// The settings that the band's boxes decide, on one line.
QString Summary(const ScreenSetup& setup) {
    // Joins the score text and threshold, both cut-offs, the three condition texts, both tails,
    // the 3' and worst-case options, and the within-pools flag into one comparable line.
    const auto& out = setup.output;
    const auto& run = out.run;
    // A negative infinite threshold shows as "any", which is what the "cut-off with no score" row
    // expects next to the score text "none".
    const QString threshold = std::isinf(run.threshold) && run.threshold < 0
                                  ? QStringLiteral("any")
                                  : QString::number(run.threshold);
    // The nine-argument arg fills %1 to %9, and each later single arg replaces the lowest marker
    // left, so the three calls fill %10, %11 and %12 in that order.
    return QStringLiteral("score %1 (%2) dG %3 Tm %4 at %5 %6 %7 tails %8/%9 3'%10 %11 pools %12")
        .arg(QString::fromStdString(out.thresholdText), threshold, Optional(run.cutOffs.maxDeltaG),
             Optional(run.cutOffs.minTm), QString::fromStdString(setup.conditions.salt),
             QString::fromStdString(setup.conditions.ct),
             QString::fromStdString(setup.conditions.dgTemp),
             QString::fromStdString(out.tails.left), QString::fromStdString(out.tails.right))
        .arg(run.threePrimeOnly ? 1 : 0)
        .arg(run.degenerate == vantrel::DegenerateMode::WorstCase ? QStringLiteral("worst-case")
                                                                  : QStringLiteral("off"))
        .arg(setup.withinPools ? 1 : 0);
}

// The inputs the band gives the resolver, on one line.
QString InputsText(const ScreenInputs& in) {
    // An absent input shows as "(none)", while a given but empty one shows as nothing, so the two
    // can be told apart (see the empty Tm field in the kept line).
    const auto text = [](const std::optional<std::string>& value) {
        return QString::fromStdString(value.value_or("(none)"));
    };
    // The ninth field carries both tails and the 3' flag joined by '|', and the degenerate mode is
    // appended last, so a line reads score|dG|Tm|salt|ct|temp|mg/dntp|left|right|3'|mode.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7/%8|%9")
        .arg(text(in.threshold), text(in.maxDeltaG), text(in.minTm), text(in.salt), text(in.ct),
             text(in.dgTemp), text(in.mg), text(in.dntp),
             QString::fromStdString(in.tailLeft) + "|" + QString::fromStdString(in.tailRight) +
                 (in.threePrimeOnly ? "|3'" : "|-"))
        .append(QString::fromStdString("|" + in.degenerate));
}

}  // namespace

class SettingsBandTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs after every test function and resets the default locale to C, so a German row cannot
    // leak its decimal comma into the next one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void ReadGivesTheSettings_data();
    void ReadGivesTheSettings();
    void PcrConditionsReadAsGiven_data();
    void PcrConditionsReadAsGiven();
    void ReadNamesTheRefusedBox_data();
    void ReadNamesTheRefusedBox();
    void KeepThenRestoreGivesTheSameInputs();
    void RestoreLeavesWhatWasNeverKept();
    void HoldGivesBackTheCommandsAsTheyWere();
    void ConditionsGoBothWaysInTheCForm();
};

// Columns: the box edits, whether the German locale is used, whether pools are shown and Same pool
// chosen, dimer rather than hairpin, and the expected Summary line.
void SettingsBandTest::ReadGivesTheSettings_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("pools");
    QTest::addColumn<bool>("dimer");
    QTest::addColumn<QString>("expected");
    // The untouched band's settings: a score of 7, no cut-offs, conditions 0.085, 1.0 and 37.0, no
    // tails, and both options and pools off.
    const QString defaults =
        QStringLiteral("score 7 (7) dG - Tm - at 0.085 1.0 37.0 tails / 3'0 off pools 0");
    QTest::newRow("defaults") << QStringList() << false << false << true << defaults;
    QTest::newRow("defaults, hairpin") << QStringList() << false << false << false << defaults;
    // Clearing the score while a cut-off is set gives the score text "none" and a threshold of
    // negative infinity, shown as "any".
    QTest::newRow("a cut-off with no score is any score")
        << QStringList{"Combo1=", "txtMaxDeltaG=-6"} << false << false << true
        << "score none (any) dG -6 Tm - at 0.085 1.0 37.0 tails / 3'0 off pools 0";
    QTest::newRow("a cut-off with a score keeps it")
        << QStringList{"Combo1=5", "txtMinTm=40"} << false << false << true
        << "score 5 (5) dG - Tm 40 at 0.085 1.0 37.0 tails / 3'0 off pools 0";
    // In the German locale, "5,5" is read as 5.5 and "0,05" as 0.05, and the conditions are passed
    // on in C form, for example "0.05".
    QTest::newRow("German numbers")
        << QStringList{"Combo1=5,5", "Salt=0,05", "Ct=0,25", "dGTemp=60", "txtMaxDeltaG=-7,5"}
        << true << false << true
        << "score 5.5 (5.5) dG -7.5 Tm - at 0.05 0.25 60 tails / 3'0 off pools 0";
    // The spaces around the left tail are dropped, while the tail's case is kept.
    QTest::newRow("tails trimmed, options on")
        << QStringList{"txtTailLeft= acgtacgt ", "txtTailRight=TTGG", "chkThreePrimeEndsOnly=true",
                       "chkDegenerateWorstCase=true"}
        << false << false << true
        << "score 7 (7) dG - Tm - at 0.085 1.0 37.0 tails acgtacgt/TTGG 3'1 worst-case pools 0";
    QTest::newRow("same pool, dimer") << QStringList() << false << true << true
                                      << "score 7 (7) dG - Tm - at 0.085 1.0 37.0 tails / 3'0 "
                                         "off pools 1";
    // The box speaks of the dimer screen: a hairpin screen is not refused for it.
    QTest::newRow("same pool, hairpin") << QStringList() << false << true << false << defaults;
}

void SettingsBandTest::ReadGivesTheSettings() {
    QFETCH(QStringList, edits);
    QFETCH(bool, german);
    QFETCH(bool, pools);
    QFETCH(bool, dimer);
    QFETCH(QString, expected);
    // The locale is set before the band is built and edited, so the German rows' comma texts are
    // parsed with the comma as the decimal separator.
    if (german) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SettingsBand band(nullptr);
    Edit(band, edits);
    if (pools) {
        // Pools are shown before Same pool is chosen; the dimer row then expects "pools 1" and the
        // hairpin row "pools 0".
        band.ShowPools(true);
        band.ChooseSamePool();
    }
    const auto kind = dimer ? ScreenKind::Dimer : ScreenKind::Hairpin;
    // Read returns a value that tests true with the setup, or false with error() holding the
    // message about the refused box; the 3 is the thread count passed through.
    const auto setup = band.Read(kind, Engine::Reference, 3);
    // error() is read only when Read failed, so a successful result is never asked for its error.
    QVERIFY2(setup, setup ? "" : qPrintable(setup.error()));
    QCOMPARE(Summary(*setup), expected);
    QCOMPARE(setup->output.screen, kind);
    QCOMPARE(setup->output.run.engine, Engine::Reference);
    // The expected count is unsigned (3u) so that it matches the type of the threads field in
    // QCOMPARE.
    QCOMPARE(setup->output.run.threads, 3u);
}

// The expected value is "mg/dntp 'mgText'/'dntpText'", or "none" when no divalent ions are set.
void SettingsBandTest::PcrConditionsReadAsGiven_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("expected");  // the ions the estimates take, and the texts recorded
    QTest::newRow("empty boxes: none") << QStringList() << false << "none ''/''";
    QTest::newRow("blank is empty")
        << QStringList{"txtMg= ", "txtDntp=\t"} << false << "none ''/''";
    // Once either box holds a value, the other counts as 0 in both the ions and the recorded text,
    // so Mg2+ alone at 3 gives "3/0 '3'/'0'".
    QTest::newRow("Mg2+ alone") << QStringList{"txtMg=3"} << false << "3/0 '3'/'0'";
    QTest::newRow("dNTP alone") << QStringList{"txtDntp=0.8"} << false << "0/0.8 '0'/'0.8'";
    QTest::newRow("both, German") << QStringList{"txtMg=1,5", "txtDntp=0,8"} << true
                                  << "1.5/0.8 '1.5'/'0.8'";
    // A typed zero counts as a given value, unlike an empty box, so the ions are present at 0/0.
    QTest::newRow("zero is given") << QStringList{"txtMg=0"} << false << "0/0 '0'/'0'";
}

void SettingsBandTest::PcrConditionsReadAsGiven() {
    QFETCH(QStringList, edits);
    QFETCH(bool, german);
    QFETCH(QString, expected);
    if (german) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SettingsBand band(nullptr);
    Edit(band, edits);
    const auto setup = band.Read(ScreenKind::Dimer, Engine::Fast, 0);
    QVERIFY2(setup, setup ? "" : qPrintable(setup.error()));
    // arg on a double writes its shortest form, so 1.5 mmol/L prints as "1.5".
    const QString ions = setup->divalent ? QStringLiteral("%1/%2")
                                               .arg(setup->divalent->mgMillimolar)
                                               .arg(setup->divalent->dntpMillimolar)
                                         : QStringLiteral("none");
    QCOMPARE(QStringLiteral("%1 '%2'/'%3'")
                 .arg(ions, QString::fromStdString(setup->output.mgText),
                      QString::fromStdString(setup->output.dntpText)),
             expected);
}

// Each row types one unreadable value, or two, and expects Read's exact message, which starts with
// the box's label.
void SettingsBandTest::ReadNamesTheRefusedBox_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("expected");
    // The template's %1 is filled with the typed text, so "seven" appears in quotes inside the
    // message.
    const QString number = QStringLiteral(" is not a number: \"%1\". Please type a number.");
    QTest::newRow("score") << QStringList{"Combo1=seven"}
                           << "Minimum SCORE Requirement" + number.arg("seven");
    QTest::newRow("salt") << QStringList{"Salt=salty"} << "Na+ (Molar)" + number.arg("salty");
    QTest::newRow("strand concentration")
        << QStringList{"Ct=1..0"} << "Total Strand Conc (micromolar)" + number.arg("1..0");
    QTest::newRow("temperature") << QStringList{"dGTemp=warm"}
                                 << "Temp for dG calc (oC)" + number.arg("warm");
    QTest::newRow("free-energy cut-off")
        << QStringList{"txtMaxDeltaG=-6x"}
        << QString::fromUtf8("Max ΔG (kcal/mol)") + number.arg("-6x");
    QTest::newRow("melting cut-off")
        << QStringList{"txtMinTm=hot"} << QString::fromUtf8("Min Tm (°C)") + number.arg("hot");
    QTest::newRow("forward tail") << QStringList{"txtTailLeft=acg-t"}
                                  << "Left tail is not a sequence of bases: \"acg-t\"";
    QTest::newRow("reverse tail") << QStringList{"txtTailRight=AC GT"}
                                  << "Right tail is not a sequence of bases: \"AC GT\"";
    QTest::newRow("Mg2+") << QStringList{"txtMg=lots"} << "Mg2+ (mmol/L)" + number.arg("lots");
    QTest::newRow("negative Mg2+")
        << QStringList{"txtMg=-1"} << "Mg2+ (mmol/L) must be a number of at least zero (mmol/L)";
    QTest::newRow("dNTP") << QStringList{"txtDntp=0.2 mM"}
                          << "dNTP, all 4 (mmol/L)" + number.arg("0.2 mM");
    // Without a cut-off an empty score is no score at all.
    QTest::newRow("no score, no cut-off")
        << QStringList{"Combo1="} << "Minimum SCORE Requirement" + number.arg("");
    // The first refusal is the one told, in the resolver's order.
    QTest::newRow("two at once, the cut-off first")
        << QStringList{"Salt=x", "txtMaxDeltaG=y"}
        << QString::fromUtf8("Max ΔG (kcal/mol)") + number.arg("y");
}

// Read must fail for every row, and the message must match the expected text exactly.
void SettingsBandTest::ReadNamesTheRefusedBox() {
    QFETCH(QStringList, edits);
    QFETCH(QString, expected);
    SettingsBand band(nullptr);
    Edit(band, edits);
    const auto setup = band.Read(ScreenKind::Dimer, Engine::Fast, 0);
    QVERIFY(!setup);
    QCOMPARE(setup.error(), expected);
}

// Values typed and kept under the German locale must, when restored under the C locale, give the
// same inputs line, and the boxes must show the C form.
void SettingsBandTest::KeepThenRestoreGivesTheSameInputs() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vantrel.ini"));
    // Every number here is typed in German form, while the left tail contains a '.' that must
    // survive as typed text.
    const QStringList edits{"Combo1=5,5",
                            "Salt=0,05",
                            "Ct=2",
                            "dGTemp=25,5",
                            "txtMg=1,5",
                            "txtDntp=0,8",
                            "txtMaxDeltaG=-9",
                            "txtMinTm=",
                            "txtTailLeft=acgt.tg",
                            "txtTailRight=TTAA",
                            "chkThreePrimeEndsOnly=true",
                            "chkDegenerateWorstCase=false"};
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString kept;
    {
        SettingsBand band(nullptr);
        Edit(band, edits);
        kept = InputsText(band.Inputs(ScreenKind::Dimer));
        WindowSettings settings(file);
        band.Keep(settings);
        // Numbers are kept in the C form, texts as typed.
        QCOMPARE(settings.Value(QStringLiteral("Salt"), QString()), QStringLiteral("0.05"));
        QCOMPARE(settings.Value(QStringLiteral("Combo1"), QString()), QStringLiteral("5.5"));
        QCOMPARE(settings.Value(QStringLiteral("txtTailLeft"), QString()),
                 QStringLiteral("acgt.tg"));
    }
    // "5,5" becomes "5.5" and "1,5"/"0,8" become "1.5/0.8"; the empty Tm box leaves an empty field
    // between "-9" and "0.05", and the unchecked worst-case box reads "off".
    QCOMPARE(kept, QStringLiteral("5.5|-9||0.05|2|25.5|1.5/0.8|acgt.tg|TTAA|3'|off"));
    // Read back in another locale, the inputs are the same; the boxes show its numbers.
    QLocale::setDefault(QLocale::c());
    SettingsBand band(nullptr);
    // These edits differ from the kept values, so matching the kept line proves that Restore
    // overwrote both the check box and the Tm box, including with an empty text.
    Edit(band, {"chkDegenerateWorstCase=true", "txtMinTm=50"});
    band.Restore(WindowSettings(file));
    QCOMPARE(InputsText(band.Inputs(ScreenKind::Dimer)), kept);
    // With the C locale now default, the restored salt shows as "0.05".
    QCOMPARE(band.findChild<QLineEdit*>(QStringLiteral("Salt"))->text(), QStringLiteral("0.05"));
}

// Restore applies only the keys present in the file and puts an unreadable value into its box as
// written, leaving Read to refuse it.
void SettingsBandTest::RestoreLeavesWhatWasNeverKept() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vantrel.ini"));
    SettingsBand fresh(nullptr);
    // The default inputs line comes from an untouched band, before any file is read.
    const QString defaults = InputsText(fresh.Inputs(ScreenKind::Dimer));
    {
        WindowSettings settings(file);
        // A hand-edited file: one value unreadable, the others never kept.
        settings.SetValue(QStringLiteral("Ct"), QStringLiteral("lots"));
    }
    SettingsBand band(nullptr);
    band.Restore(WindowSettings(file));
    // Only the Ct field differs from the defaults: its default "1.0" becomes "lots", and every
    // other box keeps its default.
    QCOMPARE(InputsText(band.Inputs(ScreenKind::Dimer)),
             QString(defaults).replace(QStringLiteral("|1.0|"), QStringLiteral("|lots|")));
    // Shown as it is: the screen's own check then names the box.
    const auto setup = band.Read(ScreenKind::Dimer, Engine::Fast, 0);
    QVERIFY(!setup);
    QVERIFY2(setup.error().startsWith(QStringLiteral("Total Strand Conc (micromolar) is not a "
                                                     "number: \"lots\"")),
             qPrintable(setup.error()));
}

// states() gives one character per named widget in list order, '1' when enabled, so the first four
// are the commands and the last four the boxes.
void SettingsBandTest::HoldGivesBackTheCommandsAsTheyWere() {
    SettingsBand band(nullptr);
    const auto states = [&] {
        QString on;
        for (const char* name : {"Vantrel_Check", "HairpinCompare", "SaveDataButton", "cmdCancel",
                                 "Combo1", "Salt", "txtMaxDeltaG", "txtTailLeft"})
            on += band.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled() ? "1" : "0";
        return on;
    };
    // A new band has all four commands disabled and all four boxes enabled.
    QCOMPARE(states(), QStringLiteral("00001111"));
    // Loading a list enables Vantrel_Check and HairpinCompare, while Save and Cancel stay off.
    band.ShowLoaded(QStringLiteral("/tmp/panel.txt"), 40, false);
    QCOMPARE(states(), QStringLiteral("11001111"));
    band.Hold(true);
    band.ShowStart(ScreenKind::Dimer, 780, 40);
    // The commands wait; the boxes stay open to the running screen.
    QCOMPARE(states(), QStringLiteral("00011111"));
    band.Hold(false);
    // Releasing the hold turns the two screen commands back on, while Save stays off and Cancel
    // stays on as ShowStart left it.
    QCOMPARE(states(), QStringLiteral("11011111"));
    band.Hold(false);  // nothing held: nothing changes
    QCOMPARE(states(), QStringLiteral("11011111"));
    // Finishing the screen enables Save as well.
    band.ShowFinished(ScreenKind::Dimer);
    QCOMPARE(states(), QStringLiteral("11111111"));

    QSignalSpy requested(&band, &SettingsBand::screenRequested);
    band.findChild<QPushButton*>(QStringLiteral("HairpinCompare"))->click();
    QCOMPARE(requested.size(), 1);
    // front().front() is the first emission's first argument, which must be ScreenKind::Hairpin
    // for the HairpinCompare button.
    QCOMPARE(requested.front().front().value<ScreenKind>(), ScreenKind::Hairpin);
}

// Typed text in the locale's form is reported in C form, and C-form text that is set comes back in
// the locale's form.
void SettingsBandTest::ConditionsGoBothWaysInTheCForm() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SettingsBand band(nullptr);
    QSignalSpy edited(&band, &SettingsBand::conditionEdited);
    band.findChild<QLineEdit*>(QStringLiteral("dGTemp"))->setText(QStringLiteral("36,5"));
    QCOMPARE(edited.size(), 1);
    // The signal's second argument carries the edited value in C form, so "36,5" typed under
    // German is reported as "36.5".
    QCOMPARE(edited.front().at(1).toString(), QStringLiteral("36.5"));
    // A replacement by the estimates shows in the locale's form.
    band.SetCondition(Condition::Salt, QStringLiteral("0.085"));
    QCOMPARE(band.findChild<QLineEdit*>(QStringLiteral("Salt"))->text(), QStringLiteral("0,085"));
    // Conditions returns C-form texts whatever the locale, with the untouched Ct still at its
    // default "1.0".
    const auto texts = band.Conditions();
    QCOMPARE(QString::fromStdString(texts.salt + " " + texts.ct + " " + texts.dgTemp),
             QStringLiteral("0.085 1.0 36.5"));
}

VANTREL_UI_TEST_MAIN(SettingsBandTest)
#include "settings_band_test.moc"
