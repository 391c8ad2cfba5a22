// SAVE DATA, File/SaveAs and File/Print: the saved file against the CLI's
// header and report, failures that leave every file as it was, and a printout
// to PDF read back as text.
#include <sys/resource.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QObject>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>

#include "tests/ui/support.hpp"
#include "ui/report_printer.hpp"

using vantrel::MessageKind;
using vantrel::test::DataPath;
using vantrel::test::ReadBytes;
using vantrel::test::RunCli;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

// The text of a PDF file printed in a 12 pt fixed-pitch face, laid out in its
// columns (7.2 pt each).
QString PdfText(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-fixed"), QStringLiteral("7.2"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromUtf8(pdftotext.readAllStandardError()));
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The printed lines that hold any text, without the page breaks and the
// margin's columns that every line shares.
QStringList PrintedTextLines(const QString& text) {
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\f'));
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        if (!line.isEmpty()) lines.append(line);
    }
    qsizetype margin = std::numeric_limits<qsizetype>::max();
    for (const QString& line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' ')) ++blanks;
        margin = std::min(margin, blanks);
    }
    for (QString& line : lines) line.remove(0, margin);
    return lines;
}

// File/Print, waiting until the printout has ended.
bool Print(const vantrel::test::TestWindow& t) {
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::printEnded);
    t.Trigger("nmuItemPrint");
    return !t.window->printing() || ended.wait(120000);
}

// The pages of a PDF file.
int PdfPages(const QString& pdf) {
    return static_cast<int>(PdfText(pdf).count(QLatin1Char('\f')));
}

}  // namespace

class SavePrintTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void SaveWritesTheHeaderAndTheReport_data();
    void SaveWritesTheHeaderAndTheReport();
    void HeaderShowsTheValuesAtSaveTime();
    void CancelledSaveWritesNothing();
    void FailedSaveKeepsTheOldFile();
    void PrintoutCarriesHeadingAndReport();
    void PrintBeforeAnyScreen();
    void FailedPrintSaysSo();
    void LargePrintoutAsksFirst_data();
    void LargePrintoutAsksFirst();
    void PrintoutCanBeCancelled();
    void PrintsThePagesChosen_data();
    void PrintsThePagesChosen();

  private:
    QString Path(const QString& name) const { return dir_->filePath(name); }
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void SavePrintTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

void SavePrintTest::SaveWritesTheHeaderAndTheReport_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("threshold");
    QTest::newRow("SAVE DATA") << QByteArray("SaveDataButton") << "save-data"
                               << "dimer"
                               << "7";
    QTest::newRow("File/SaveAs") << QByteArray("mnuItemSaveAs") << "save-as"
                                 << "dimer"
                                 << "7";
    QTest::newRow("SAVE DATA, hairpin") << QByteArray("SaveDataButton") << "save-data"
                                        << "hairpin"
                                        << "3.5";
    // No estimate has run: the Na+ value is still 0.
    QTest::newRow("SAVE DATA, no hits") << QByteArray("SaveDataButton") << "save-data"
                                        << "dimer"
                                        << "20";
}

void SavePrintTest::SaveWritesTheHeaderAndTheReport() {
    QFETCH(QByteArray, command);
    QFETCH(QString, header);
    QFETCH(QString, screen);
    QFETCH(QString, threshold);
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(ncov, threshold,
                        screen == QStringLiteral("dimer") ? "Vantrel_Check" : "HairpinCompare"));

    const QString target = Path(QStringLiteral("saved.txt"));
    t.dialogs->SetNextFileName(target);
    if (command == "SaveDataButton") {
        t.Click("SaveDataButton");
    } else {
        t.Trigger("mnuItemSaveAs");
    }
    QVERIFY(t.dialogs->boxes().empty());
    QCOMPARE(t.dialogs->filters().back(), QStringLiteral("Sequence files (*.txt)"));
    QCOMPARE(ReadBytes(target),
             RunCli({screen, ncov, "--threshold", threshold, "--header", header}));
    // Saving changes neither the buffer nor anything else.
    QCOMPARE(ReadBytes(t.window->bufferPath()), RunCli({screen, ncov, "--threshold", threshold}));
}

void SavePrintTest::HeaderShowsTheValuesAtSaveTime() {
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(ncov));
    t.Find<QLineEdit>("Salt")->setText(QStringLiteral("0.0850"));
    QVERIFY(t.RunScreen("Vantrel_Check"));

    // Edits after the screen: the Ct text and the list count are read when saving.
    t.Find<QLineEdit>("Ct")->setText(QStringLiteral("2.50"));
    const QString small = Path(QStringLiteral("small.txt"));
    WriteBytes(small, ">a\r\nACGT\r\n");
    QVERIFY(t.Open(small));
    const QString target = Path(QStringLiteral("header.txt"));
    t.dialogs->SetNextFileName(target);
    t.Click("SaveDataButton");
    const QByteArray saved = ReadBytes(target);
    QVERIFY2(saved.startsWith("Number of Hits = 5\r\nNumber of Sequences = 1\r\n"
                              "Na+ = 0.085 Ct = 2.50\r\nThreshold Score = 7\r\n\r\n"),
             saved.left(200).constData());
    QCOMPARE(saved.mid(saved.indexOf("\r\n\r\n") + 4), RunCli({"dimer", ncov}));
}

void SavePrintTest::CancelledSaveWritesNothing() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    const QString first = Path(QStringLiteral("first.txt"));
    t.dialogs->SetNextFileName(first);
    t.Click("SaveDataButton");
    const QByteArray saved = ReadBytes(first);

    t.dialogs->SetNextFileName(QString());  // cancelled
    t.Trigger("mnuItemSaveAs");
    QCOMPARE(t.dialogs->saveSuggestions(),
             (QStringList{QString(), first}));  // the name chosen last
    QCOMPARE(ReadBytes(first), saved);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(),
             2);  // first and the buffer
    QVERIFY(t.dialogs->boxes().empty());
}

void SavePrintTest::FailedSaveKeepsTheOldFile() {
    TestWindow t(BufferPath());
    QVERIFY(t.Open(DataPath(QStringLiteral("ncov_40.txt"))));
    QVERIFY(t.RunScreen("Vantrel_Check"));

    // A write that fails half way, as on a full disk: the file size limit
    // stops it after a few bytes, whatever the rights of the test.
    const QString target = Path(QStringLiteral("earlier.txt"));
    WriteBytes(target, "an earlier report\r\n");
    t.dialogs->SetNextFileName(target);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    t.Click("SaveDataButton");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const auto& box = t.dialogs->boxes().front();
    QCOMPARE(box.kind, MessageKind::Error);
    QCOMPARE(box.title, QStringLiteral("Error"));
    QVERIFY2(box.text.contains(QRegularExpression(QStringLiteral("^\\d+: "))),
             qPrintable(box.text));
    QCOMPARE(ReadBytes(target), QByteArray("an earlier report\r\n"));

    // A folder that does not exist.
    t.dialogs->SetNextFileName(Path(QStringLiteral("missing/report.txt")));
    t.Trigger("mnuItemSaveAs");
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{2});
    QVERIFY(t.dialogs->boxes().back().text.startsWith(QStringLiteral("2: ")));

    // The buffer file's name removed before the command: the window saves the
    // report it holds open, whatever is at that name now.
    const QByteArray report = ReadBytes(t.window->bufferPath());
    std::filesystem::remove(t.window->bufferPath());
    const QString again = Path(QStringLiteral("again.txt"));
    t.dialogs->SetNextFileName(again);
    t.Click("SaveDataButton");
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{2});
    QVERIFY(ReadBytes(again).endsWith(report));
}

void SavePrintTest::PrintoutCarriesHeadingAndReport() {
    const QString ncov = DataPath(QStringLiteral("ncov_40.txt"));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(ncov));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    const QString pdf = Path(QStringLiteral("report.pdf"));
    t.dialogs->SetPrintTarget(pdf);
    QVERIFY(Print(t));
    QVERIFY(t.dialogs->boxes().empty());
    QVERIFY(t.dialogs->questions().empty());  // a short printout starts at once

    // Every line of the report, in its order and with its columns, after the heading.
    QStringList expected{QStringLiteral("Data from file ") + ncov};
    for (const QString& line :
         QString::fromUtf8(ReadBytes(t.window->bufferPath())).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty()) expected.append(line);
    }
    QVERIFY(expected.size() > 40);
    QCOMPARE(PrintedTextLines(PdfText(pdf)), expected);
}

void SavePrintTest::PrintBeforeAnyScreen() {
    TestWindow t(BufferPath());
    const QString pdf = Path(QStringLiteral("empty.pdf"));
    t.dialogs->SetPrintTarget(pdf);
    QVERIFY(Print(t));
    QVERIFY(t.dialogs->boxes().empty());
    QCOMPARE(PdfPages(pdf), 1);
    QCOMPARE(PrintedTextLines(PdfText(pdf)), QStringList{QStringLiteral("Data from file")});

    // The printed lines themselves: two empty lines, the heading, one empty line.
    QCOMPARE(vantrel::PrintedLines(QStringLiteral("/p.txt"), "a\r\n\r\nb\r\n"),
             (QStringList{"", "", "Data from file /p.txt", "", "a", "", "b"}));
    // A line wider than the page goes on in the next line rather than off the paper.
    QCOMPARE(vantrel::FitLines({"abcdefg", "", "abc"}, 3),
             (QStringList{"abc", "def", "g", "", "abc"}));
}

void SavePrintTest::FailedPrintSaysSo() {
    TestWindow t(BufferPath());
    t.dialogs->SetPrintTarget(Path(QStringLiteral("missing/report.pdf")));
    QVERIFY(Print(t));
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QCOMPARE(t.dialogs->boxes().front().title, QStringLiteral("Error"));
    QVERIFY2(
        t.dialogs->boxes().front().text.startsWith(QString::number(vantrel::kPrintFailed) + ": "),
        qPrintable(t.dialogs->boxes().front().text));
}

void SavePrintTest::LargePrintoutAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("printed") << true;
    QTest::newRow("declined") << false;
}

// A report of some hundred pages: the window says how many before printing
// and prints them only when told to, each one.
void SavePrintTest::LargePrintoutAsksFirst() {
    QFETCH(bool, yes);
    const QString panel = Path(QStringLiteral("panel.txt"));
    WriteBytes(panel, vantrel::test::RandomPanel(120, 30, 5));
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(panel, QStringLiteral("4")));
    const QString pdf = Path(QStringLiteral("large.pdf"));
    t.dialogs->SetPrintTarget(pdf);
    t.dialogs->SetNextAnswer(yes);
    QVERIFY(Print(t));

    QCOMPARE(t.dialogs->questions().size(), 1);
    static const QRegularExpression count(QStringLiteral("The report fills (\\d+) pages"));
    const auto said = count.match(t.dialogs->questions().front());
    QVERIFY2(said.hasMatch(), qPrintable(t.dialogs->questions().front()));
    const int pages = said.captured(1).toInt();
    QVERIFY2(pages > vantrel::MainWindow::kAskBeforePrintingPages, qPrintable(said.captured(0)));
    QVERIFY(t.dialogs->boxes().empty());
    if (yes) {
        QCOMPARE(PdfPages(pdf), pages);
    } else {
        QVERIFY(!QFile::exists(pdf));
    }
}

// The printout goes in slices: the window's events run between them, the
// progress dialog counts the pages, and its Cancel stops the printout and
// removes the PDF file begun.
void SavePrintTest::PrintoutCanBeCancelled() {
    const QString panel = Path(QStringLiteral("panel.txt"));
    WriteBytes(panel, vantrel::test::RandomPanel(120, 30, 5));
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(panel, QStringLiteral("4")));
    const QString pdf = Path(QStringLiteral("cancelled.pdf"));
    t.dialogs->SetPrintTarget(pdf);
    t.dialogs->SetNextAnswer(true);
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::printEnded);
    t.Trigger("nmuItemPrint");
    QVERIFY(t.window->printing());
    auto* progress = t.window->findChild<QProgressDialog*>(QStringLiteral("dlgPrinting"));
    QVERIFY(progress != nullptr);
    QTRY_VERIFY(progress->value() > 0);
    QVERIFY(progress->value() < progress->maximum());
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(ended.wait(10000) || ended.count() == 1);
    QVERIFY(!t.window->printing());
    QVERIFY(t.dialogs->boxes().empty());
    QVERIFY(!QFile::exists(pdf));

    // The next printout runs as ever.
    t.dialogs->SetNextAnswer(true);
    QVERIFY(Print(t));
    QVERIFY(PdfPages(pdf) > vantrel::MainWindow::kAskBeforePrintingPages);
}

void SavePrintTest::PrintsThePagesChosen_data() {
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QList<int>>("pages");  // empty: a question that is answered yes
    QTest::newRow("three pages") << QStringLiteral("3-5") << QList<int>{3, 4, 5};
    QTest::newRow("pages apart") << QStringLiteral("8,2,6-7") << QList<int>{2, 6, 7, 8};
    QTest::newRow("over the end") << QStringLiteral("1-1,99999-999999") << QList<int>{1};
    QTest::newRow("past the end") << QStringLiteral("99999-999999") << QList<int>{};
    QTest::newRow("many pages") << QStringLiteral("2-102") << QList<int>{};
}

// A page range prints those pages of the report as the whole printout has
// them, and the question before a long printout counts the pages chosen.
void SavePrintTest::PrintsThePagesChosen() {
    QFETCH(QString, ranges);
    QFETCH(QList<int>, pages);
    const QString panel = Path(QStringLiteral("panel.txt"));
    WriteBytes(panel, vantrel::test::RandomPanel(120, 30, 5));
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(panel, QStringLiteral("4")));
    const QString whole = Path(QStringLiteral("whole.pdf"));
    t.dialogs->SetPrintTarget(whole);
    t.dialogs->SetNextAnswer(true);
    QVERIFY(Print(t));
    const QStringList wholePages = PdfText(whole).split(QLatin1Char('\f'));
    const int total = static_cast<int>(wholePages.size()) - 1;  // after the last \f: nothing
    QVERIFY2(total > 102, qPrintable(QString::number(total)));
    t.dialogs->ClearQuestions();

    const QString pdf = Path(QStringLiteral("range.pdf"));
    t.dialogs->SetPrintTarget(pdf);
    t.dialogs->SetPrintPages(ranges);
    t.dialogs->SetNextAnswer(true);
    QVERIFY(Print(t));
    if (ranges == QStringLiteral("99999-999999")) {
        QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
        QVERIFY2(t.dialogs->boxes().front().text.contains(
                     QStringLiteral("fills %1 pages; the pages chosen (99999-999999) hold none")
                         .arg(total)),
                 qPrintable(t.dialogs->boxes().front().text));
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QVERIFY(t.dialogs->boxes().empty());
    if (pages.isEmpty()) {
        // 101 pages: more than the window prints without asking.
        QCOMPARE(t.dialogs->questions(),
                 QStringList{QStringLiteral("The report fills %1 pages. Print the 101 pages "
                                            "chosen, 2 to 102?")
                                 .arg(total)});
        for (int page = 2; page <= 102; ++page) pages.append(page);
    } else {
        QVERIFY(t.dialogs->questions().empty());
    }
    const QStringList printed = PdfText(pdf).split(QLatin1Char('\f'));
    QCOMPARE(printed.size() - 1, pages.size());
    for (int i = 0; i < pages.size(); ++i) QCOMPARE(printed.at(i), wholePages.at(pages.at(i) - 1));
}

VANTREL_UI_TEST_MAIN(SavePrintTest)
#include "save_print_test.moc"
