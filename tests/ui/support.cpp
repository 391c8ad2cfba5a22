/*
 * Stands in for every modal dialog and drives a MainWindow by its controls' object names. It also
 * supplies the expected values the window's tests compare against. A test queues answers on
 * ScriptedDialogs (file names, an open filter, yes/no answers, a number, a print target) before it
 * triggers an action. The window's dialog calls consume the front of those queues and record what
 * they were shown, and the test then reads those records back. TestWindow builds the window around
 * one ScriptedDialogs and judges an Open by whether a message box was added. The free functions
 * run the core's reference screen, run the built CLI, read and write files and make random primer
 * panels.
 */
#include "tests/ui/support.hpp"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <random>
#include <utility>

#include "core/output/output_sinks.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "ui/report_pane.hpp"

namespace vantrel::test {

// Both file dialogs share this one queue, so answers are used in call order whichever dialog asks;
// an empty queue gives the empty string that a cancelled file dialog returns.
QString ScriptedDialogs::NextAnswer() {
    if (answers_.empty()) return QString();
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QString ScriptedDialogs::OpenFileName(QWidget*, const QString& folder, const QString& filters,
                                      QString& selectedFilter) {
    openFolders_.append(folder);
    filters_.append(filters);
    openSelections_.append(selectedFilter);
    // The filter shown is recorded before it is replaced, and std::exchange empties openFilter_,
    // so a set filter answers one open only and later opens keep the window's own choice.
    if (!openFilter_.isEmpty()) selectedFilter = std::exchange(openFilter_, QString());
    return NextAnswer();
}

QString ScriptedDialogs::SaveFileName(QWidget*, const QString& suggestion, const QString& filter) {
    filters_.append(filter);
    saveSuggestions_.append(suggestion);
    return NextAnswer();
}

void ScriptedDialogs::Message(QWidget*, MessageKind kind, const QString& title,
                              const QString& text) {
    boxes_.push_back(Box{kind, title, text});
}

bool ScriptedDialogs::Ask(QWidget*, const QString&, const QString& text, const QString&) {
    questions_.append(text);
    if (yesNo_.empty()) return false;
    // Answers are used front first; once the queue is empty every question gets No.
    const bool yes = yesNo_.front();
    yesNo_.pop_front();
    return yes;
}

std::optional<int> ScriptedDialogs::AskNumber(QWidget*, const QString&, const QString& label,
                                              int value, int minimum, int maximum) {
    questions_.append(label);
    // A scripted number outside the range gives back the window's offered value and stays queued:
    // number 12 with range 1 to 10 and value 4 returns 4. Inside the range it is returned and
    // cleared, so a second call without SetNextNumber gives nullopt, a cancel.
    if (number_ && (*number_ < minimum || *number_ > maximum)) return value;
    return std::exchange(number_, std::nullopt);
}

bool ScriptedDialogs::ChoosePrinter(QWidget*, QPrinter& printer) {
    // Calls are counted even when they are cancelled; page ranges are set only when given,
    // otherwise the printer keeps the range it had.
    ++printDialogs_;
    if (printTarget_.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printTarget_);
    if (!printPages_.isEmpty()) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(QPageRanges::fromString(printPages_));
    }
    return true;
}

TestWindow::TestWindow(const std::filesystem::path& bufferPath) {
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before ownership moves into MainWindow, so it is valid for as long
    // as the window lives.
    dialogs = scripted.get();
    const QString settings =
        QString::fromStdString((bufferPath.parent_path() / "settings" / "vantrel.ini").string());
    window = std::make_unique<MainWindow>(std::move(scripted), bufferPath, nullptr, settings);
    window->show();
}

TestWindow::~TestWindow() {
    // Closes the window before unique_ptr destroys it, so the window's close handling runs.
    if (window) window->close();
}

void TestWindow::Click(const char* button) const {
    auto* found = Find<QPushButton>(button);
    // On failure QVERIFY2 records it and returns from this function only, so the click is skipped
    // but the calling test goes on.
    QVERIFY2(found != nullptr, button);
    QTest::mouseClick(found, Qt::LeftButton);
}

void TestWindow::Trigger(const char* menuItem) const {
    auto* found = Find<QAction>(menuItem);
    QVERIFY2(found != nullptr, menuItem);
    found->trigger();
}

bool TestWindow::Open(const QString& path) const {
    const auto before = dialogs->boxes().size();
    dialogs->SetNextFileName(path);
    Trigger("mnuItemOpen");
    // Success means only that no message box was added, so a dismissed dialog (empty path) also
    // counts as success.
    return dialogs->boxes().size() == before;
}

bool TestWindow::RunScreen(const char* button, int timeoutMs) const {
    // The spy is connected before the click, so a screen that ends at once is still caught.
    QSignalSpy ended(window.get(), &MainWindow::screenEnded);
    Click(button);
    // If no screen is running right after the click (for example with no primers), none started.
    if (!window->running()) return false;
    if (!ended.wait(timeoutMs)) return false;
    // The pane takes the rest of a long report in slices after the screen's end.
    auto* pane = window->findChild<ReportPane*>(QStringLiteral("RichTextBox1"));
    if (pane == nullptr) return false;
    QElapsedTimer clock;
    clock.start();
    while (!pane->caughtUp() && clock.elapsed() < timeoutMs) QTest::qWait(10);
    return pane->caughtUp();
}

bool TestWindow::RunScreen(const QString& panel, const QString& score, const char* button) const {
    auto* box = Find<QComboBox>("Combo1");
    // Returns false without a screen if Combo1 is missing or the open showed a message box.
    if (box == nullptr || !Open(panel)) return false;
    box->setCurrentText(score);
    return RunScreen(button);
}

QString TestWindow::Text(const char* lineEdit) const {
    const auto* box = Find<QLineEdit>(lineEdit);
    // A missing line edit gives a marker such as "<no Text2>", so a QCOMPARE fails showing the
    // name instead of dereferencing null.
    return box != nullptr ? box->text() : QStringLiteral("<no %1>").arg(QLatin1String(lineEdit));
}

std::vector<HitRow> RowsOf(const ScreenResults& results) {
    std::vector<HitRow> rows;
    rows.reserve(results.hits.size());
    // results.primers is dereferenced, so it must be set.
    for (const Hit& hit : results.hits) rows.push_back(MakeHitRow(hit, *results.primers));
    return rows;
}

QString DataPath(const QString& name) {
    return QStringLiteral(VANTREL_UI_TEST_DATA) + QLatin1Char('/') + name;
}

QString FixturePath(const QString& name) {
    return QStringLiteral(VANTREL_UI_FIXTURES) + QLatin1Char('/') + name;
}

CoreScreen CoreHits(const QString& file, double threshold, bool dimer) {
    // No format is given, so the reader picks one from the file.
    auto primers = ReadPrimers(file.toStdString(), std::nullopt);
    if (!primers) {
        qWarning() << "cannot read" << file << QString::fromStdString(primers.error().Text());
        // On a failed read this warns and returns an empty CoreScreen, so the later comparisons
        // fail instead of aborting.
        return {};
    }
    return CoreHits(std::move(*primers), threshold, dimer);
}

CoreScreen CoreHits(PrimerList primers, double threshold, bool dimer) {
    CoreScreen screen;
    screen.primers = std::move(primers);
    RunOptions options;
    options.threshold = threshold;
    // Fixed conditions make the hits repeatable: reference engine, one thread, and
    // default-constructed conditions.
    options.engine = Engine::Reference;
    options.threads = 1;
    TextConditions conditions;
    ThermoConditions thermo;
    auto ran = CollectHits(dimer ? ScreenKind::Dimer : ScreenKind::Hairpin, screen.primers, options,
                           conditions, thermo);
    if (!ran) {
        qWarning() << "the core's screen failed:" << QString::fromStdString(ran.error().Text());
        // On failure the primers are kept but there are no hits.
        return screen;
    }
    screen.hits = std::move(ran->hits);
    return screen;
}

QString BlockOf(const QByteArray& report, std::int64_t index, std::int64_t count) {
    const QStringList lines = AsPaneText(report).split(QLatin1Char('\n'));
    // Ten lines each: the eleventh, empty, is where a selection of blocks ends.
    const auto first = static_cast<qsizetype>(index * kBlockLineCount);
    const auto last = static_cast<qsizetype>((index + count) * kBlockLineCount - 1);
    // With k lines per block, index 2 and count 1 give first 2k and last 3k-1. mid then takes k-1
    // lines, leaving out the block's final line, and a newline is appended in its place.
    if (last > lines.size()) return QStringLiteral("<no block %1>").arg(index);
    return lines.mid(first, last - first).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI), arguments);
    // Waits at most two minutes; a timeout or a nonzero exit gives marker bytes, so a comparison
    // fails with a readable difference.
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
        qWarning() << "vantrel-cli" << arguments << "failed:" << cli.readAllStandardError();
        return QByteArray("<vantrel-cli failed>");
    }
    return cli.readAllStandardOutput();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // An unreadable file gives marker bytes naming the path instead of empty bytes.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read ") + path.toUtf8() + '>';
    return file.readAll();
}

QByteArray ReadBytes(const std::filesystem::path& path) {
    return ReadBytes(QString::fromStdString(path.string()));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QVERIFY2 and QCOMPARE return from this helper only; the failure is recorded and the caller
    // continues.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString AsPaneText(QByteArray report) {
    // The report is taken by value, so replace changes a copy; each CR LF becomes LF before the
    // bytes are decoded as UTF-8.
    return QString::fromUtf8(report.replace("\r\n", "\n"));
}

QByteArray RandomPanel(int count, int length, unsigned seed) {
    // mt19937 seeded alike, with the same standard library, gives the same panel.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> base(0, 3);
    QByteArray panel;
    for (int i = 1; i <= count; ++i) {
        // Names run p1 to pcount and every line ends in CR LF: count 2 and length 3 give
        // ">p1\r\n", three bases, "\r\n", and the same again for p2.
        panel += ">p" + QByteArray::number(i) + "\r\n";
        for (int k = 0; k < length; ++k) panel += "ACGT"[base(random)];
        panel += "\r\n";
    }
    return panel;
}

}  // namespace vantrel::test
