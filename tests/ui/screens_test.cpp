// Both screens as the window runs them: the report (bytes of the buffer file
// and the pane) against the CLI's, the counters, End Run and Continue, edits
// and corrections of the conditions during a run, and runs that fail or are
// cut short by closing the window.
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <vector>

#include "core/primers/read_primers.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "tests/ui/support.hpp"
#include "ui/report_pane.hpp"

using vantrel::MessageKind;
using vantrel::test::AsPaneText;
using vantrel::test::DataPath;
using vantrel::test::RandomPanel;
using vantrel::test::ReadBytes;
using vantrel::test::RunCli;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

// Counts hit blocks as CRLF line ends divided by kBlockLineCount; integer division drops a
// trailing partial block, so a report cut inside a block counts only its whole blocks. A report
// with 3 * kBlockLineCount line ends gives 3, and an empty one gives 0.
int Blocks(const QByteArray& report) {
    return static_cast<int>(report.count("\r\n") / vantrel::kBlockLineCount);
}

// The core's primer-dimer report of the first `passes` passes in the C locale,
// and where each pass ends in it.
struct CoreReport {
    // Concatenated blocks of every recorded pass, formatted by WriteBlock through a C-locale
    // formatter, so the numbers can be compared byte for byte with the window's buffer file.
    QByteArray text;
    // Byte size of text after each OnPass call: passEnds[i] is the offset where the i-th recorded
    // pass (counting from 0) ends. EndRunKeepsTheHitsSoFar uses it to check that an ended run
    // stopped inside its last pass.
    std::vector<qsizetype> passEnds;
};

// Screen sink that records the core screen's output pass by pass and asks for a stop through a
// shared stop_source once runIndex reaches passes_. The caller hands the same source's token to
// RunDimerScreen.
class RecordingSink final : public vantrel::ScreenSink {
  public:
    // primers is held by reference, so the list must outlive the sink. stop is a copy of the
    // caller's stop_source and shares its stop state, so request_stop here is seen by the token
    // given to the screen.
    RecordingSink(const vantrel::PrimerList& primers, int passes, std::stop_source stop)
        : primers_(primers), passes_(passes), stop_(std::move(stop)) {}
    // Formats every hit of the pass into one string, appends it, and only then records the new
    // end. Every pass therefore lands whole in the text, even the pass that triggers the stop.
    vantrel::Status OnPass(int runIndex, std::span<const vantrel::Hit> hits) override {
        std::string text;
        for (const auto& hit : hits) vantrel::WriteBlock(text, hit, primers_, numbers_);
        report.text.append(text.data(), static_cast<qsizetype>(text.size()));
        report.passEnds.push_back(report.text.size());
        // The stop is requested after the pass is recorded. When the run actually stops is decided
        // by RunDimerScreen. EndRunKeepsTheHitsSoFar expects exactly `passes` entries in passEnds.
        if (runIndex >= passes_) stop_.request_stop();
        return vantrel::Ok{};
    }
    // Public so that CoreDimerReport can return it by value once the run has returned.
    CoreReport report;

  private:
    const vantrel::PrimerList& primers_;
    int passes_;
    std::stop_source stop_;
    // Reused for every block, so each pass formats its numbers the same way regardless of the
    // process locale.
    vantrel::CLocaleFormatter numbers_;
};

// Runs the core dimer screen with the given threshold, default text and thermo conditions, and
// returns what the sink recorded. If the primer file cannot be read, it returns an empty report
// with no text and no pass ends. The run's Status is discarded because only the recorded bytes are
// compared.
CoreReport CoreDimerReport(const QString& file, double threshold, int passes) {
    auto primers = vantrel::ReadPrimers(file.toStdString(), vantrel::PrimerFileFormat::List);
    if (!primers) return {};
    vantrel::RunOptions options;
    options.threshold = threshold;
    options.engine = vantrel::Engine::Reference;
    // The reference engine on one thread matches the window's SetEngine(Reference, 1) in the tests
    // that use this function, so the window's report can be checked as a prefix of this one.
    options.threads = 1;
    vantrel::TextConditions conditions;
    vantrel::ThermoConditions thermo;
    std::stop_source stop;
    RecordingSink sink(*primers, passes, stop);
    (void)vantrel::RunDimerScreen(*primers, options, conditions, thermo, sink, stop.get_token());
    return sink.report;
}

}  // namespace

// Qt Test object: each private slot is a test case. Qt runs init before every case, so each case
// gets a fresh temporary directory for its panels, buffer and saved files.
class ScreensTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void ReportIsTheCliReport_data();
    void ReportIsTheCliReport();
    void PaneAndProgressMoveDuringTheRun();
    void PaneTakesTheRestOfALongReportAfterTheEnd();
    void EndRunKeepsTheHitsSoFar();
    void ContinueChangesNothing();
    void EndRunWithoutAScreenChangesNothing();
    void CutOffsAndThreePrimeEndsGiveTheCliReport();
    void DegenerateCodesAndTailsGiveTheCliReport();
    void PcrConditionsGiveTheCliReport_data();
    void PcrConditionsGiveTheCliReport();
    void EditsDuringARunReachTheHitsThatFollow();
    void NonPositiveConcentrationsAreCorrected_data();
    void NonPositiveConcentrationsAreCorrected();
    void BufferLostDuringARun();
    void ReportCutByAFullDisk();
    void ClosingDuringARunStopsIt();

  private:
    // Writes the content to a new numbered file (panel-1.txt, panel-2.txt, ...) so that panels
    // never overwrite each other. panels_ keeps counting across cases even though each case has a
    // new directory.
    QString WritePanel(const QByteArray& content) {
        const QString path = dir_->filePath(QStringLiteral("panel-%1.txt").arg(++panels_));
        WriteBytes(path, content);
        return path;
    }
    // The buffer file path handed to every TestWindow. It lies inside the per-case directory, so
    // each case starts without an old buffer.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // Replaced by init before each case; replacing the unique_ptr destroys the previous
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> dir_;
    int panels_ = 0;
};

void ScreensTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

// Each row gives a screen, the ncov_40 panel, the threshold as typed into the combo, and the Salt,
// Ct and dGTemp texts in that order. The rows named "no hits" exercise the branch where the CLI
// writes nothing.
void ScreensTest::ReportIsTheCliReport_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QStringList>("conditions");  // Salt, Ct, dGTemp
    const QStringList defaults{"0.085", "1.0", "37.0"};
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    QTest::newRow("dimer") << "dimer" << ncov << "7" << defaults;
    QTest::newRow("dimer, typed score") << "dimer" << ncov << "6.5" << defaults;
    QTest::newRow("dimer, conditions")
        << "dimer" << ncov << "5" << QStringList{"0.05", "0.25", "55.5"};
    QTest::newRow("dimer, no hits") << "dimer" << ncov << "20" << defaults;
    QTest::newRow("hairpin") << "hairpin" << ncov << "3" << defaults;
    QTest::newRow("hairpin, conditions")
        << "hairpin" << ncov << "2" << QStringList{"0.2", "3", "25"};
    QTest::newRow("hairpin, no hits") << "hairpin" << ncov << "9" << defaults;
}

// Runs the CLI and the window with the same options. The buffer file must equal the CLI bytes, and
// the pane must equal those bytes after AsPaneText. When the CLI output is empty, the pane must
// hold the screen's own no-hits text instead.
void ScreensTest::ReportIsTheCliReport() {
    QFETCH(QString, screen);
    QFETCH(QString, file);
    QFETCH(QString, threshold);
    QFETCH(QStringList, conditions);
    const QByteArray expected =
        RunCli({screen, file, "--threshold", threshold, "--salt", conditions[0], "--ct",
                conditions[1], "--temp", conditions[2]});
    const bool dimer = screen == QStringLiteral("dimer");

    TestWindow t(BufferPath());
    QVERIFY(t.Open(file));
    t.Find<QComboBox>("Combo1")->setCurrentText(threshold);
    t.Find<QLineEdit>("Salt")->setText(conditions[0]);
    t.Find<QLineEdit>("Ct")->setText(conditions[1]);
    t.Find<QLineEdit>("dGTemp")->setText(conditions[2]);
    QVERIFY(t.RunScreen(dimer ? "Vantrel_Check" : "HairpinCompare"));

    QCOMPARE(ReadBytes(t.window->bufferPath()), expected);
    const QString pane = t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText();
    if (expected.isEmpty()) {
        QCOMPARE(pane, QString::fromLatin1(dimer ? vantrel::kNoDimerHitsText
                                                 : vantrel::kNoHairpinHitsText));
    } else {
        QCOMPARE(pane, AsPaneText(expected));
    }
    // The hit counter is the number of whole blocks in the CLI report.
    QCOMPARE(t.Text("txtHits"), QString::number(Blocks(expected)));
    // For the 40-primer panel, the dimer screen compares every pair including each primer with
    // itself: 40 * 41 / 2 = 820. The hairpin screen checks each of the 40 primers once.
    QCOMPARE(t.Text("txtComparisons"), dimer ? QStringLiteral("820") : QStringLiteral("40"));
    QCOMPARE(t.Find<QLabel>("Label2")->text(),
             dimer ? QStringLiteral("Total Number of Primer-Primer Comparisons")
                   : QStringLiteral("Total Number of Hairpin Comparisons"));
    // The primer-dimer screen writes the temperature back in its shortest form.
    QCOMPARE(t.Text("dGTemp"), dimer ? QString::number(conditions[2].toDouble()) : conditions[2]);
    auto* progress = t.Find<QProgressBar>("ProgressBar1");
    // Both screens end with a full bar whose maximum is the panel's 40 primers.
    QCOMPARE(progress->value(), progress->maximum());
    QCOMPARE(progress->maximum(), 40);
    QVERIFY(t.Find<QPushButton>("SaveDataButton")->isEnabled());
    QVERIFY(t.Find<QPushButton>("cmdCancel")->isEnabled());
    // Valid conditions raise no message box.
    QVERIFY(t.dialogs->boxes().empty());
}

// Spies count the pane's block-count changes and the bar's value changes across one long run. At
// least three of each, but fewer than 500 pane changes, shows batched refreshes rather than a
// single final one or one per primer.
void ScreensTest::PaneAndProgressMoveDuringTheRun() {
    const QString panel = WritePanel(RandomPanel(500, 30, 11));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5"));
    auto* pane = t.Find<QPlainTextEdit>("RichTextBox1");
    auto* progress = t.Find<QProgressBar>("ProgressBar1");
    QSignalSpy paneGrew(pane, &QPlainTextEdit::blockCountChanged);
    QSignalSpy progressMoved(progress, &QProgressBar::valueChanged);
    // A timeout of 120000 ms, since a 500-primer panel on one reference thread takes far longer
    // than the 40-primer runs.
    QVERIFY(t.RunScreen("Vantrel_Check", 120000));

    // Several refreshes, not one at the end and not one per pair.
    QVERIFY2(paneGrew.size() >= 3, qPrintable(QString::number(paneGrew.size())));
    QVERIFY(paneGrew.size() < 500);
    QVERIFY2(progressMoved.size() >= 3, qPrintable(QString::number(progressMoved.size())));
    // The bar ends at 500, the same 500 that was passed to RandomPanel, just as the 40-primer
    // panel ends at 40.
    QCOMPARE(progress->value(), 500);
    // The refreshes appended exactly the file.
    QCOMPARE(pane->toPlainText(), AsPaneText(ReadBytes(t.window->bufferPath())));
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({"dimer", panel, "--threshold", "5"}));
}

// While a screen runs the pane takes only the report's start, so that the
// screen keeps the cores; the rest comes in slices once it has ended.
void ScreensTest::PaneTakesTheRestOfALongReportAfterTheEnd() {
    // Polls the pane every 20 ms until screenEnded is emitted. bytesShown must never exceed
    // kRunningBytes while the screen runs, yet must exceed zero at some point.
    const QString panel = WritePanel(RandomPanel(300, 40, 7));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5"));
    auto* pane = t.window->findChild<vantrel::ReportPane*>(QStringLiteral("RichTextBox1"));
    QVERIFY(pane != nullptr);
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    std::int64_t most = 0;
    while (ended.isEmpty()) {
        most = std::max(most, pane->bytesShown());
        QVERIFY(pane->bytesShown() <= vantrel::ReportPane::kRunningBytes);
        QTest::qWait(20);
    }
    QVERIFY(most > 0);  // the report's start showed while the screen ran
    const QByteArray report = ReadBytes(t.window->bufferPath());
    // Without a report larger than kRunningBytes, the catch-up checks below would prove nothing,
    // so the panel size is checked first.
    QVERIFY2(report.size() > vantrel::ReportPane::kRunningBytes,
             qPrintable(QString::number(report.size())));
    // After the end, the pane fills in slices; within 30 s it must report caughtUp, show every
    // byte of the report, and match it exactly.
    QTRY_VERIFY_WITH_TIMEOUT(pane->caughtUp(), 30000);
    QCOMPARE(pane->bytesShown(), static_cast<std::int64_t>(report.size()));
    QCOMPARE(pane->toPlainText(), AsPaneText(report));
    // A block past what the pane held at the end is shown as any other.
    QVERIFY(pane->ShowHits(t.window->results()->written - 1, t.window->results()->written - 1));
}

// Waits until at least two passes show on the bar, then opens frmCancel with cmdCancel and presses
// Command1 (End Run). The dialog must hide and screenEnded must follow within 10 s.
void ScreensTest::EndRunKeepsTheHitsSoFar() {
    const int n = 1500;
    const QString panel = WritePanel(RandomPanel(n, 60, 5));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("6"));
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    auto* progress = t.Find<QProgressBar>("ProgressBar1");
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 2, 60000);
    QVERIFY(t.window->running());

    t.Click("cmdCancel");
    auto* cancel = t.window->findChild<QWidget*>(QStringLiteral("frmCancel"));
    QVERIFY(cancel != nullptr && cancel->isVisible());
    t.window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(!cancel->isVisible());
    QVERIFY(ended.wait(10000));

    // The number of passes the run reached, read from the bar after the end; it must be fewer than
    // the 1500 primers.
    const int passes = progress->value();
    QVERIFY2(passes < n, "the run went on to its end");
    const QByteArray report = ReadBytes(t.window->bufferPath());
    QCOMPARE(t.Text("txtHits"), QString::number(Blocks(report)));
    QVERIFY(t.Find<QPushButton>("SaveDataButton")->isEnabled());
    QCOMPARE(t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText(), AsPaneText(report));

    // Every pass before the last is whole; the last ends after the pair under way.
    const CoreReport core = CoreDimerReport(panel, 6, passes);
    QCOMPARE(static_cast<int>(core.passEnds.size()), passes);
    QVERIFY(core.text.startsWith(report));
    // The passes == 1 test comes first because passes - 2 would otherwise index before the start
    // of passEnds.
    QVERIFY(passes == 1 || report.size() >= core.passEnds[static_cast<std::size_t>(passes) - 2]);
}

// Command2 (Continue) hides frmCancel but leaves the run going. The finished report and hit count
// must equal the CLI's for the whole panel.
void ScreensTest::ContinueChangesNothing() {
    const QString panel = WritePanel(RandomPanel(500, 40, 3));
    const QByteArray expected = RunCli({"dimer", panel, "--threshold", "6"});
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("6"));
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    QTRY_VERIFY_WITH_TIMEOUT(t.Find<QProgressBar>("ProgressBar1")->value() >= 1, 60000);
    QVERIFY(t.window->running());

    t.Click("cmdCancel");
    auto* cancel = t.window->findChild<QWidget*>(QStringLiteral("frmCancel"));
    t.window->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QVERIFY(!cancel->isVisible());
    QVERIFY(t.window->running());
    QVERIFY(ended.wait(60000));
    QCOMPARE(ReadBytes(t.window->bufferPath()), expected);
    QCOMPARE(t.Text("txtHits"), QString::number(Blocks(expected)));
}

// After a screen has finished, cancel plus End Run only hides frmCancel. The next screen still
// runs to completion and gives the full CLI report.
void ScreensTest::EndRunWithoutAScreenChangesNothing() {
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(ncov));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // Cancel stays enabled after a screen; End Run then only hides the window.
    t.Click("cmdCancel");
    t.window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(!t.window->findChild<QWidget*>(QStringLiteral("frmCancel"))->isVisible());
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({"dimer", ncov}));
}

void ScreensTest::CutOffsAndThreePrimeEndsGiveTheCliReport() {
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(ncov));
    auto* maxDg = t.Find<QLineEdit>("txtMaxDeltaG");
    auto* minTm = t.Find<QLineEdit>("txtMinTm");
    auto* combo = t.Find<QComboBox>("Combo1");
    QVERIFY(maxDg && minTm && combo);
    QVERIFY(maxDg->text().isEmpty() && minTm->text().isEmpty());  // off by default
    // Remembered so the check after the run can show that clearing the combo's text added no entry
    // to its list.
    const int entries = combo->count();

    // A cut-off and an empty minimum score: the score no longer counts.
    maxDg->setText(QStringLiteral("-6"));
    combo->setCurrentText(QString());
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({"dimer", ncov, "--max-dg", "-6"}));
    QCOMPARE(combo->count(), entries);

    // The second run turns the dG cut-off off and uses a minimum Tm, threshold 3 and 3'-ends only.
    // These map to --min-tm 10, -t 3 and --three-prime-only.
    maxDg->clear();
    minTm->setText(QStringLiteral("10"));
    combo->setCurrentText(QStringLiteral("3"));
    t.Find<QCheckBox>("chkThreePrimeEndsOnly")->setChecked(true);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(ReadBytes(t.window->bufferPath()),
             RunCli({"dimer", ncov, "--min-tm", "10", "-t", "3", "--three-prime-only"}));
}

void ScreensTest::DegenerateCodesAndTailsGiveTheCliReport() {
    // Published degenerate primers; the names say which tail each takes.
    const QString panel = dir_->filePath(QStringLiteral("degenerate.txt"));
    {
        QFile file(panel);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            ">27F\nAGAGTTTGATCMTGGCTCAG\n>515F\nGTGYCAGCMGCCGCGGTAA\n"
            ">806R\nGGACTACNVGGGTWTCTAAT\n>926R\nCCGYCAATTYMTTTRAGTTT\n"
            ">1391R\nGACGGGCGGTGWGTRCA\n>probe\nTTRCAGGGCTGYAA\n");
    }
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    auto* worstCase = t.Find<QCheckBox>("chkDegenerateWorstCase");
    auto* left = t.Find<QLineEdit>("txtTailLeft");
    auto* right = t.Find<QLineEdit>("txtTailRight");
    QVERIFY(worstCase && left && right);
    QVERIFY(!worstCase->isChecked() && left->text().isEmpty() && right->text().isEmpty());
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5"));

    // Each case pairs the worst-case box, the two tail texts and a button with the CLI options
    // that must give the same report.
    struct Case {
        const char* button;
        bool worst;
        QString left, right;
        QStringList options;
    };
    const QString adapter = QStringLiteral("tcgtcggcagcgtc");
    const QString other = QStringLiteral("GTCTCGTGGGCTCGG");
    const Case cases[] = {
        {"Vantrel_Check", true, {}, {}, {"--degenerate", "worst-case"}},
        {"Vantrel_Check",
         true,
         adapter,
         other,
         {"--degenerate", "worst-case", "--tail-left", adapter, "--tail-right", other}},
        {"Vantrel_Check", false, adapter, {}, {"--tail-left", adapter}},
        {"HairpinCompare", true, {}, other, {"--degenerate", "worst-case", "--tail-right", other}},
    };
    // Every iteration sets all three controls, so no setting carries over from the previous case.
    for (const Case& c : cases) {
        worstCase->setChecked(c.worst);
        left->setText(c.left);
        right->setText(c.right);
        QVERIFY(t.RunScreen(c.button));
        const QStringList screen{QString::fromLatin1(
            std::string_view(c.button) == "Vantrel_Check" ? "dimer" : "hairpin")};
        // The dimer screen has written the temperature as "37", which the
        // hairpin screen quotes as it finds it.
        const QByteArray expected =
            RunCli(screen + QStringList{panel, "-t", "5", "--temp", "37"} + c.options);
        // Guards against two empty outputs comparing equal and proving nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ReadBytes(t.window->bufferPath()), expected);
    }
    // The saved header names the options used, as the CLI's does.
    const QString saved = dir_->filePath(QStringLiteral("saved.txt"));
    // SetNextFileName makes the next file dialog answer with saved. The file must match the CLI
    // with --header save-data and the last case's options, the hairpin worst-case run with a right
    // tail.
    t.dialogs->SetNextFileName(saved);
    t.Click("SaveDataButton");
    QCOMPARE(ReadBytes(saved),
             RunCli({"hairpin", panel, "-t", "5", "--temp", "37", "--degenerate", "worst-case",
                     "--tail-right", other, "--header", "save-data"}));

    // A table's tail column gives each primer its own tail, as it does for
    // vantrel-cli, and the loaded list stays as it was for the next screen.
    const QString table = dir_->filePath(QStringLiteral("tailed.tsv"));
    {
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "name\tsequence\ttail\n27F\tAGAGTTTGATCMTGGCTCAG\tACACGACGCTCTTCCGATCT\n"
            "806R\tGGACTACNVGGGTWTCTAAT\tAGATCGGAAGAGCACACGTC\nprobe\tTTRCAGGGCTGYAA\t\n");
    }
    // Opening the table replaces the panel. The last case left the left tail empty, and the lines
    // below clear worst case and the right tail, so the only tails come from the table's column.
    QVERIFY(t.Open(table));
    worstCase->setChecked(false);
    right->clear();
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({"dimer", table, "-t", "5"}));
    // A second identical run must give the same bytes, showing the first run left the loaded list
    // as it was.
    QVERIFY(t.RunScreen("Vantrel_Check"));
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({"dimer", table, "-t", "5"}));

    // A tail with something other than letters is refused, naming it; the
    // report stays as it was.
    const QByteArray before = ReadBytes(t.window->bufferPath());
    // The hyphen makes the tail invalid. Exactly one box naming "Left tail" must appear, no run
    // may start, and the buffer bytes must stay as before.
    left->setText(QStringLiteral("ACGT-TT"));
    t.Click("HairpinCompare");
    QVERIFY(!t.window->running());
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QVERIFY2(t.dialogs->boxes().front().text.contains(QStringLiteral("Left tail")),
             qPrintable(t.dialogs->boxes().front().text));
    QCOMPARE(ReadBytes(t.window->bufferPath()), before);
}

void ScreensTest::PcrConditionsGiveTheCliReport_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("mg");
    QTest::addColumn<QString>("dntp");
    // An empty mg or dntp means that option is not passed to the CLI and the field is left empty.
    QTest::newRow("none") << "dimer"
                          << ""
                          << "";
    QTest::newRow("Mg2+") << "dimer"
                          << "3"
                          << "";
    QTest::newRow("Mg2+ and dNTP") << "dimer"
                                   << "1.5"
                                   << "0.8";
    QTest::newRow("dNTP alone") << "dimer"
                                << ""
                                << "0.8";
    QTest::newRow("hairpin, Mg2+") << "hairpin"
                                   << "2"
                                   << "";
}

void ScreensTest::PcrConditionsGiveTheCliReport() {
    QFETCH(QString, screen);
    QFETCH(QString, mg);
    QFETCH(QString, dntp);
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    QStringList options{"--threshold", "3"};
    if (!mg.isEmpty()) options << "--mg" << mg;
    if (!dntp.isEmpty()) options << "--dntp" << dntp;
    // The report with neither option, used to tell whether Mg2+ changed anything.
    const QByteArray plain = RunCli({screen, ncov, "--threshold", "3"});
    const QByteArray expected = RunCli(QStringList{screen, ncov} + options);

    TestWindow t(BufferPath());
    t.Find<QLineEdit>("txtMg")->setText(mg);
    t.Find<QLineEdit>("txtDntp")->setText(dntp);
    // This RunScreen overload also takes the panel and the threshold text, since the window has no
    // panel opened yet.
    QVERIFY(t.RunScreen(ncov, QStringLiteral("3"),
                        screen == QStringLiteral("dimer") ? "Vantrel_Check" : "HairpinCompare"));
    QCOMPARE(ReadBytes(t.window->bufferPath()), expected);
    // Mg2+ beyond the dNTPs that bind it changes the estimates; none, or
    // dNTPs alone, leave them as they were.
    QCOMPARE(expected != plain, mg.toDouble() > dntp.toDouble());

    // SAVE DATA's header names them as the CLI's does, only when given.
    const QString saved = dir_->filePath(QStringLiteral("saved.txt"));
    t.dialogs->SetNextFileName(saved);
    t.Click("SaveDataButton");
    // Saving must raise no message box.
    QVERIFY(t.dialogs->boxes().empty());
    QCOMPARE(ReadBytes(saved),
             RunCli(QStringList{screen, ncov, "--header", "save-data"} + options));
}

// Waits until blocks computed at 37 degrees show in the pane, then types 50 into dGTemp mid-run
// and waits for blocks at 50 before ending the run.
void ScreensTest::EditsDuringARunReachTheHitsThatFollow() {
    const QString panel = WritePanel(RandomPanel(1500, 60, 9));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("6"));
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    auto* pane = t.Find<QPlainTextEdit>("RichTextBox1");
    QTRY_VERIFY_WITH_TIMEOUT(pane->toPlainText().contains(QStringLiteral("DeltaG 37 degrees")),
                             60000);

    t.Find<QLineEdit>("dGTemp")->setText(QStringLiteral("50"));
    QTRY_VERIFY_WITH_TIMEOUT(pane->toPlainText().contains(QStringLiteral("DeltaG 50 degrees")),
                             60000);
    t.Click("cmdCancel");
    t.window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(ended.wait(10000));

    const QString report = QString::fromUtf8(ReadBytes(t.window->bufferPath()));
    const auto first50 = report.indexOf(QStringLiteral("DeltaG 50 degrees"));
    // In the buffer, some 37-degree block comes before the first 50-degree one, and none follows
    // it. The edit reaches every later block and is never undone.
    QVERIFY(report.indexOf(QStringLiteral("DeltaG 37 degrees")) < first50);
    QCOMPARE(report.indexOf(QStringLiteral("DeltaG 37 degrees"), first50), -1);
}

void ScreensTest::NonPositiveConcentrationsAreCorrected_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("dimer") << "dimer";
    QTest::newRow("hairpin") << "hairpin";
}

// Salt -1 and Ct 0 are both corrected. Two pairs of Note boxes with the application's title must
// appear in order, and the fields are rewritten to 0.085 and 1.
void ScreensTest::NonPositiveConcentrationsAreCorrected() {
    QFETCH(QString, screen);
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    const bool dimer = screen == QStringLiteral("dimer");
    const QString threshold = dimer ? QStringLiteral("7") : QStringLiteral("3");
    TestWindow t(BufferPath());
    QVERIFY(t.Open(ncov));
    t.Find<QComboBox>("Combo1")->setCurrentText(threshold);
    t.Find<QLineEdit>("Salt")->setText(QStringLiteral("-1"));
    t.Find<QLineEdit>("Ct")->setText(QStringLiteral("0"));
    QVERIFY(t.RunScreen(dimer ? "Vantrel_Check" : "HairpinCompare"));

    const QStringList expected{
        "Your salt concentration must be greater than zero!",
        "Note: Salt concentration will be set to 0.085 M for this calculation",
        "Total strand concentration must be greater than zero!",
        "Note: Total strand concentration will be set to 1.0 micromolar for this calculation"};
    QStringList shown;
    for (const auto& box : t.dialogs->boxes()) {
        QCOMPARE(box.kind, MessageKind::Note);
        QCOMPARE(box.title, QStringLiteral("Vantrel"));  // the application's own title
        shown << box.text;
    }
    QCOMPARE(shown, expected);
    QCOMPARE(t.Text("Salt"), QStringLiteral("0.085"));
    // The note says "1.0 micromolar", but the field is rewritten as "1".
    QCOMPARE(t.Text("Ct"), QStringLiteral("1"));
    // The CLI gets the raw -1 and 0, and the bytes must match the window's corrected run.
    QCOMPARE(ReadBytes(t.window->bufferPath()),
             RunCli({screen, ncov, "--threshold", threshold, "--salt", "-1", "--ct", "0"}));
}

void ScreensTest::BufferLostDuringARun() {
    // The buffer's name removed (or taken by something else) during a run:
    // the window keeps writing and reading the file it created, by its
    // descriptor, and the report comes out whole.
    const QString panel = WritePanel(RandomPanel(1500, 60, 4));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5"));
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    auto* pane = t.Find<QPlainTextEdit>("RichTextBox1");
    QTRY_VERIFY_WITH_TIMEOUT(!pane->toPlainText().isEmpty(), 60000);
    // Snapshot of the buffer before the name is removed; the pane must start with exactly these
    // bytes afterwards.
    const QByteArray before = ReadBytes(t.window->bufferPath());
    QVERIFY(std::filesystem::remove(t.window->bufferPath()));
    // Plants a different file at the same path; the window must neither read it nor write to it.
    WriteBytes(QString::fromStdString(t.window->bufferPath().string()), "planted\r\n");
    // Waiting for three passes makes sure blocks are written after the swap and before End Run.
    QTRY_VERIFY_WITH_TIMEOUT(t.Find<QProgressBar>("ProgressBar1")->value() >= 3, 60000);
    t.Click("cmdCancel");
    t.window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(ended.wait(60000));

    QCOMPARE(t.dialogs->boxes().size(), std::size_t{0});
    // The file at the name still holds only what was planted there.
    QCOMPARE(ReadBytes(t.window->bufferPath()), QByteArray("planted\r\n"));
    const QString shown = pane->toPlainText();
    QVERIFY(shown.startsWith(AsPaneText(before)));
    QVERIFY(!shown.contains(QStringLiteral("planted")));
    QVERIFY(t.Text("txtHits").toInt() >= Blocks(before));
    // The kept results and the counter agree on the hit count.
    QCOMPARE(static_cast<int>(t.window->results()->hits.size()), t.Text("txtHits").toInt());

    // SAVE DATA saves the run's report, not what was put at the name.
    const QString saved = dir_->filePath(QStringLiteral("saved.txt"));
    t.dialogs->SetNextFileName(saved);
    t.Click("SaveDataButton");
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{0});
    const QByteArray savedBytes = ReadBytes(saved);
    QVERIFY(savedBytes.contains(before));
    QVERIFY(!savedBytes.contains("planted"));
    QCOMPARE(static_cast<int>(savedBytes.count("\r\n") - 5) / 11, t.Text("txtHits").toInt());
    QVERIFY(t.Find<QPushButton>("Vantrel_Check")->isEnabled());
    QVERIFY(!t.window->running());
}

// The file size limit stands in for a full temporary disk: the write that
// crosses it is cut short, and the next one fails.
void ScreensTest::ReportCutByAFullDisk() {
    const QString panel = WritePanel(RandomPanel(300, 40, 6));
    // The full CLI report with threshold 3. It must exceed four times kRoom, so the limit is
    // crossed well before the run would end.
    const QByteArray whole = RunCli(
        {QStringLiteral("dimer"), panel, QStringLiteral("--threshold"), QStringLiteral("3")});
    constexpr rlim_t kRoom = 100000;  // bytes: a few hundred blocks, a block cut in two
    QVERIFY2(whole.size() > 4 * static_cast<qsizetype>(kRoom), "the report outgrows the disk");

    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("3"));
    rlimit before{};
    // RLIMIT_FSIZE caps the size of files this process writes. With SIGXFSZ ignored, a write past
    // the cap fails with an error instead of the signal ending the process.
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = kRoom;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ended = t.RunScreen("Vantrel_Check");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(ended);

    // The buffer holds whole blocks only, the first ones of the report, and
    // the count says how many.
    const QByteArray buffer = ReadBytes(t.window->bufferPath());
    // The buffer is non-empty, within the cap, ends on CRLF, holds a whole number of blocks, and
    // is a prefix of the CLI report.
    QVERIFY(buffer.size() > 0 && buffer.size() <= static_cast<qsizetype>(kRoom));
    QVERIFY(buffer.endsWith("\r\n"));
    QCOMPARE(buffer.count("\r\n") % vantrel::kBlockLineCount, 0);
    QVERIFY(whole.startsWith(buffer));
    const int blocks = Blocks(buffer);
    QCOMPARE(t.Text("txtHits"), QString::number(blocks));
    // The written count, the kept hits and the counter all equal the number of whole blocks in the
    // buffer.
    QCOMPARE(t.window->results()->written, std::int64_t{blocks});
    QCOMPARE(static_cast<int>(t.window->results()->hits.size()), blocks);

    // The window says so, in the box and at the end of the pane.
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const auto& box = t.dialogs->boxes().front();
    QCOMPARE(box.kind, MessageKind::Error);
    const QString incomplete =
        QStringLiteral("The report is incomplete: it holds the first %1 hits").arg(blocks);
    QVERIFY2(box.text.contains(incomplete), qPrintable(box.text));
    QVERIFY(t.Find<QPlainTextEdit>("RichTextBox1")->toPlainText().endsWith(box.text));

    // SAVE DATA: the count over exactly those blocks.
    const QString saved = dir_->filePath(QStringLiteral("saved.txt"));
    t.dialogs->SetNextFileName(saved);
    t.Click("SaveDataButton");
    const QByteArray file = ReadBytes(saved);
    // The saved header counts only the kept blocks, and the file ends with a blank line followed
    // by the buffer's exact bytes.
    QVERIFY2(file.startsWith("Number of Hits = " + QByteArray::number(blocks) + "\r\n"),
             file.left(100).constData());
    QVERIFY(file.endsWith("\r\n\r\n" + buffer));
}

// Salt 0 makes the screen begin with correction messages. Closing must still stop the run within
// 10 s, clear running, and remove the buffer file.
void ScreensTest::ClosingDuringARunStopsIt() {
    const QString panel = WritePanel(RandomPanel(1500, 60, 8));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    // The screen starts with the corrections' beep and messages, which the
    // window can no longer show once it closes: the run must not wait for them.
    t.Find<QLineEdit>("Salt")->setText(QStringLiteral("0"));
    t.Click("Vantrel_Check");
    QVERIFY(t.window->running());
    QElapsedTimer clock;
    clock.start();
    t.window->close();
    QVERIFY(!t.window->running());
    QVERIFY2(clock.elapsed() < 10000, "closing waited for the whole run");
    QVERIFY(!std::filesystem::exists(t.window->bufferPath()));
    QTest::qWait(100);  // what the worker queued before it stopped does nothing now
    // After 100 ms of event processing, nothing the worker had queued has opened a box.
    QVERIFY(t.dialogs->boxes().empty());
}

VANTREL_UI_TEST_MAIN(ScreensTest)
#include "screens_test.moc"
