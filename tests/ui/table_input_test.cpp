// Primer tables through File/Open (chosen by the dialog's filter or the
// file's extension), their errors, and primer files dropped on the window.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/primers/read_primers.hpp"
#include "tests/ui/support.hpp"

using vantrel::PrimerFileFormat;
using vantrel::test::DataPath;
using vantrel::test::FixturePath;
using vantrel::test::RandomPanel;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

// Both strings must match the window's filter entries exactly: they are compared with the filter
// list and handed back as the open dialog's choice.
const QString kBedFilter = QStringLiteral("BED primer schemes (*.bed)");
const QString kPrimerFiles =
    QStringLiteral("Primer files (*.txt *.bed *.tsv *.csv *.fa *.fasta *.fna)");

// A failed read gives an empty list, so the expected-count check fails instead of the test
// crashing.
vantrel::PrimerList CoreList(const QString& file, PrimerFileFormat format) {
    auto list = vantrel::ReadPrimers(file.toStdString(), format);
    return list ? *list : vantrel::PrimerList{};
}

// Drags `urls` over `target` and drops them; whether the drag was accepted.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // The first URL is also offered as text, so a line edit that took plain text drops would show
    // it; DroppedFileOpens checks that the Salt box does not.
    data.setText(urls.isEmpty() ? QString() : urls.front().toString());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, the drop is sent only when the enter event was accepted.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace

class TableInputTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void OpensTables_data();
    void OpensTables();
    void TableErrorNamesLineAndColumn();
    void DismissedDialogReadsTheTableAgain();
    void PrimerFilesChosenFirstAndTheChoiceKept();
    void DroppedFileOpens();
    void DropRefusedWhileAScreenRuns();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TableInputTest::init() {
    // Each test function gets a fresh folder, so its buffer and settings/vantrel.ini start empty;
    // two windows made in one test share them.
    dir_ = std::make_unique<QTemporaryDir>();
}

// Each row pairs a fixture with the filter the dialog hands back, the format CoreList reads it
// with, and the primer count expected. scheme-bed.txt loads as BED only through the BED filter,
// and "All files" leaves the choice to the extension.
void TableInputTest::OpensTables_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filter");  // the dialog's choice; empty: its first
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("count");
    QTest::newRow("BED by its extension") << "scheme.bed"
                                          << "" << int(PrimerFileFormat::Bed) << 6;
    QTest::newRow("BED by the filter")
        << "scheme-bed.txt" << kBedFilter << int(PrimerFileFormat::Bed) << 6;
    QTest::newRow("CSV by its extension") << "primers.csv"
                                          << "" << int(PrimerFileFormat::Csv) << 3;
    QTest::newRow("CSV, any filter") << "primers.csv"
                                     << "All files (*)" << int(PrimerFileFormat::Csv) << 3;
}

void TableInputTest::OpensTables() {
    QFETCH(QString, file);
    QFETCH(QString, filter);
    QFETCH(int, format);
    QFETCH(int, count);
    TestWindow t(BufferPath());
    const QString path = FixturePath(file);
    // With no filter set, the dialog keeps the one the window showed first.
    if (!filter.isEmpty()) t.dialogs->SetNextOpenFilter(filter);
    QVERIFY(t.Open(path));

    // Only the first open dialog's filter string is checked; ";;" is Qt's separator between its
    // entries.
    const QStringList filters = t.dialogs->filters().front().split(QStringLiteral(";;"));
    QCOMPARE(filters, (QStringList{"Sequence files (*.txt)", kPrimerFiles, kBedFilter,
                                   "TSV tables with a header row (*.tsv)",
                                   "CSV tables with a header row (*.csv)", "All files (*)"}));
    vantrel::PrimerList expected = CoreList(path, static_cast<PrimerFileFormat>(format));
    // The window's list records the path it opened, so the expected list gets the same path before
    // the two are compared.
    expected.fileName = path.toStdString();
    QCOMPARE(expected.count(), count);
    QVERIFY(t.window->primers() == expected);
    // Text2 shows the number of primers loaded.
    QCOMPARE(t.Text("Text2"), QString::number(count));
    QCOMPARE(t.Find<QLabel>("lblFileName")->text(), path);

    // A screen of the table is the screen of its primers.
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("3"));
    QVERIFY(t.RunScreen("Vantrel_Check"));
    // The expected hits come from the core's dimer screen at threshold 3, the same score set in
    // Combo1.
    QVERIFY(t.window->results()->hits == vantrel::test::CoreHits(expected, 3, true).hits);
}

void TableInputTest::PrimerFilesChosenFirstAndTheChoiceKept() {
    // "Primer files" lists every extension the readers know.
    QStringList patterns;
    // The patterns are built in the core's order and compared as one joined string, so the
    // window's filter must list the extensions in that same order.
    for (const vantrel::PrimerFileExtension& known : vantrel::PrimerFileExtensions())
        patterns << QStringLiteral("*") + QString::fromLatin1(known.extension.data(),
                                                              qsizetype(known.extension.size()));
    QCOMPARE(kPrimerFiles, QStringLiteral("Primer files (%1)").arg(patterns.join(' ')));
    for (const char* extension : {".txt", ".bed", ".tsv", ".csv"})
        QVERIFY2(patterns.contains(QStringLiteral("*") + QLatin1String(extension)), extension);

    const QString scheme = FixturePath(QStringLiteral("scheme.bed"));
    {
        TestWindow t(BufferPath());
        QVERIFY(t.Open(scheme));
        t.dialogs->SetNextOpenFilter(kBedFilter);
        QVERIFY(t.Open(scheme));
        QVERIFY(t.Open(scheme));
        // A dismissed dialog keeps the choice the user made last.
        t.dialogs->SetNextOpenFilter(QStringLiteral("All files (*)"));
        QVERIFY(t.Open(QString()));
        // First open: shown kPrimerFiles, default. Second: shown kPrimerFiles, BED chosen. Third:
        // shows the kept BED. Fourth: shows BED, and "All files", chosen then dismissed, is not
        // kept.
        QCOMPARE(t.dialogs->openSelections(),
                 (QStringList{kPrimerFiles, kPrimerFiles, kBedFilter, kBedFilter}));
    }
    // The next session starts with it.
    TestWindow t(BufferPath());
    QVERIFY(t.Open(scheme));
    QCOMPARE(t.dialogs->openSelections(), QStringList{kBedFilter});
}

void TableInputTest::TableErrorNamesLineAndColumn() {
    TestWindow t(BufferPath());
    const QString good = DataPath(QStringLiteral("ncov_40.txt"));
    QVERIFY(t.Open(good));
    const vantrel::PrimerList before = t.window->primers();

    const QString bad = FixturePath(QStringLiteral("bad.bed"));
    // The error box must begin with the kBadField code and name the line, column and path. The
    // earlier 40 primers, their count and the file label must stay as they were.
    QVERIFY(!t.Open(bad));
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    const auto& box = t.dialogs->boxes().front();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QVERIFY2(box.text.startsWith(QString::number(vantrel::kBadField) + QStringLiteral(": ")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("line 3, column 2")) && box.text.contains(bad),
             qPrintable(box.text));
    QVERIFY(t.window->primers() == before);
    QCOMPARE(t.Text("Text2"), QStringLiteral("40"));
    QCOMPARE(t.Find<QLabel>("lblFileName")->text(), good);
}

void TableInputTest::DismissedDialogReadsTheTableAgain() {
    TestWindow t(BufferPath());
    const QString path = dir_->filePath(QStringLiteral("scheme.txt"));
    // BED content under a .txt name loads with six primers only because the BED filter is chosen.
    WriteBytes(path, vantrel::test::ReadBytes(FixturePath(QStringLiteral("scheme-bed.txt"))));
    t.dialogs->SetNextOpenFilter(kBedFilter);
    QVERIFY(t.Open(path));
    QCOMPARE(t.Text("Text2"), QStringLiteral("6"));

    // Two rows fewer: the file of the last load, read as it was read then.
    QByteArray shorter = vantrel::test::ReadBytes(path);
    // The cut starts where the last "demo\t520" begins, dropping that row and all that follow it.
    shorter.truncate(shorter.lastIndexOf("demo\t520"));
    WriteBytes(path, shorter);
    // An empty answer is a dismissed dialog; the window reloads its last file, and four primers
    // show it was read as BED again rather than by its .txt extension.
    QVERIFY(t.Open(QString()));
    QCOMPARE(t.Text("Text2"), QStringLiteral("4"));
    QCOMPARE(t.window->primers().names.front(), std::string("demo_1_LEFT_1"));
}

void TableInputTest::DroppedFileOpens() {
    TestWindow t(BufferPath());
    const QString bed = FixturePath(QStringLiteral("scheme.bed"));
    const QString csv = FixturePath(QStringLiteral("primers.csv"));

    // Neither several files nor a file that is not local.
    QVERIFY(!Drop(t.window.get(), {QUrl::fromLocalFile(bed), QUrl::fromLocalFile(csv)}));
    QVERIFY(!Drop(t.window.get(), {QUrl(QStringLiteral("https://example.org/scheme.bed"))}));
    QVERIFY(t.window->primers().empty());

    QVERIFY(Drop(t.window.get(), {QUrl::fromLocalFile(bed)}));
    QCOMPARE(t.Text("Text2"), QStringLiteral("6"));
    QCOMPARE(t.window->primers().fileName, bed.toStdString());
    // A successful drop loads the file as Open does and enables the screen button.
    QVERIFY(t.Find<QWidget>("Vantrel_Check")->isEnabled());

    // Dropped on a box, the file is opened, not typed into the box.
    auto* salt = t.Find<QLineEdit>("Salt");
    QVERIFY(Drop(salt, {QUrl::fromLocalFile(csv)}));
    // The Salt box keeps its text, so the drop on the child went to the window's open and not into
    // the box.
    QCOMPARE(salt->text(), QStringLiteral("0.085"));
    QCOMPARE(t.Text("Text2"), QStringLiteral("3"));

    // A file that fails to load says why and changes nothing.
    QVERIFY(Drop(t.window.get(), {QUrl::fromLocalFile(FixturePath(QStringLiteral("bad.bed")))}));
    // The failed drop is still accepted, shows one box and leaves the CSV's three primers and file
    // name in place.
    QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
    QCOMPARE(t.Text("Text2"), QStringLiteral("3"));
    QCOMPARE(t.window->primers().fileName, csv.toStdString());
}

void TableInputTest::DropRefusedWhileAScreenRuns() {
    TestWindow t(BufferPath());
    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    // 1500 primers of 60 bases on one reference thread keep the screen running long enough for
    // running() and the refused drop to be checked.
    WriteBytes(panel, RandomPanel(1500, 60, 3));
    QVERIFY(t.Open(panel));
    t.window->SetEngine(vantrel::Engine::Reference, 1);
    // The spy is connected before the click so that the screen's end cannot be missed.
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    QVERIFY(t.window->running());
    QVERIFY(
        !Drop(t.window.get(), {QUrl::fromLocalFile(FixturePath(QStringLiteral("scheme.bed")))}));
    QCOMPARE(t.Text("Text2"), QStringLiteral("1500"));
    t.Click("cmdCancel");
    // After cmdCancel is clicked, Command1 is focused and given Space before the test waits up to
    // 10 s for the screen's end.
    t.window->findChild<QWidget*>(QStringLiteral("Command1"))->setFocus();
    QTest::keyClick(t.window->findChild<QWidget*>(QStringLiteral("Command1")), Qt::Key_Space);
    QVERIFY(ended.wait(10000));
    // Once the screen has ended, the same drop is accepted and loads the scheme's six primers.
    QVERIFY(Drop(t.window.get(), {QUrl::fromLocalFile(FixturePath(QStringLiteral("scheme.bed")))}));
    QCOMPARE(t.Text("Text2"), QStringLiteral("6"));
}

// Runs the tests offscreen in the C locale with a temporary config home.
VANTREL_UI_TEST_MAIN(TableInputTest)
#include "table_input_test.moc"
