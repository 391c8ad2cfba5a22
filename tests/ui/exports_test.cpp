// File/Export Hits as TSV and as JSON: when they can be used, the files
// parsed back against the core's hits, and failures that write nothing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/analysis/hit_table.hpp"
#include "core/export/hit_export.hpp"
#include "core/screens/runs.hpp"
#include "tests/ui/support.hpp"

using vantrel::test::CoreHits;
using vantrel::test::FixturePath;
using vantrel::test::RandomPanel;
using vantrel::test::ReadBytes;
using vantrel::test::RunCli;
using vantrel::test::TestWindow;
using vantrel::test::WriteBytes;

namespace {

// strtof returns 0 for text it cannot read. The comparisons using it test exact equality, so the
// written text must parse back to the very same float.
float FloatOf(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

}  // namespace

class ExportsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void MenuItemsFollowTheScreens();
    void TsvAndJsonHoldTheHits_data();
    void TsvAndJsonHoldTheHits();
    void FailedOrCancelledExportWritesNothing();
    void ExportsAreTheCommandLinesBytes_data();
    void ExportsAreTheCommandLinesBytes();

  private:
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void ExportsTest::init() {
    // Runs before each test slot, giving every test its own empty folder.
    dir_ = std::make_unique<QTemporaryDir>();
}

// Both export items must stay disabled until a screen has finished, and again for as long as a new
// screen runs.
void ExportsTest::MenuItemsFollowTheScreens() {
    TestWindow t(BufferPath());
    auto* tsv = t.Find<QAction>("mnuItemExportTsv");
    auto* json = t.Find<QAction>("mnuItemExportJson");
    QVERIFY(tsv != nullptr && json != nullptr);
    QCOMPARE(tsv->text(), QStringLiteral("Export Hits as &TSV..."));
    QCOMPARE(json->text(), QStringLiteral("Export Hits as &JSON..."));
    const auto enabled = [&] { return std::pair{tsv->isEnabled(), json->isEnabled()}; };
    QCOMPARE(enabled(), std::pair(false, false));

    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    WriteBytes(panel, RandomPanel(300, 40, 7));
    QVERIFY(t.Open(panel));
    QCOMPARE(enabled(), std::pair(false, false));  // nothing to export before a screen

    t.window->SetEngine(vantrel::Engine::Reference, 1);
    // The spy is made before the click so that the screen's end cannot pass unseen.
    QSignalSpy ended(t.window.get(), &vantrel::MainWindow::screenEnded);
    t.Click("Vantrel_Check");
    QVERIFY(t.window->running());
    QCOMPARE(enabled(), std::pair(false, false));
    tsv->trigger();  // reached another way, it does nothing
    // The filter list still holds only the entry recorded before, so the disabled item opened no
    // save dialog.
    QVERIFY(t.dialogs->filters().size() == 1);
    QVERIFY(ended.wait(60000));
    QCOMPARE(enabled(), std::pair(true, true));

    t.Click("HairpinCompare");
    // Starting the hairpin screen disables both items at once, before that screen ends.
    QCOMPARE(enabled(), std::pair(false, false));
    QVERIFY(ended.wait(60000));
    QCOMPARE(enabled(), std::pair(true, true));
}

void ExportsTest::TsvAndJsonHoldTheHits_data() {
    QTest::addColumn<bool>("dimer");
    QTest::addColumn<QString>("threshold");
    QTest::newRow("primer-dimer") << true << "3";
    QTest::newRow("hairpin") << false << "2";
}

void ExportsTest::TsvAndJsonHoldTheHits() {
    QFETCH(bool, dimer);
    QFETCH(QString, threshold);
    const QString file = FixturePath(QStringLiteral("dimers.txt"));
    // The expected hits come from the core directly, apart from the window, with the same file,
    // threshold and screen.
    const auto core = CoreHits(file, threshold.toDouble(), dimer);
    QVERIFY(!core.hits.empty());
    TestWindow t(BufferPath());
    QVERIFY(t.Open(file));
    t.Find<QComboBox>("Combo1")->setCurrentText(threshold);
    t.Find<QLineEdit>("Salt")->setText(QStringLiteral("0"));  // replaced by its default
    QVERIFY(t.RunScreen(dimer ? "Vantrel_Check" : "HairpinCompare"));
    // Clearing here means the later empty check covers only the two exports.
    t.dialogs->ClearBoxes();

    const QString tsv = dir_->filePath(QStringLiteral("hits.tsv"));
    const QString json = dir_->filePath(QStringLiteral("hits.json"));
    t.dialogs->SetNextFileName(tsv);
    t.Trigger("mnuItemExportTsv");
    t.dialogs->SetNextFileName(json);
    t.Trigger("mnuItemExportJson");
    QVERIFY(t.dialogs->boxes().empty());
    // The first recorded filter comes before the exports, so mid(1) leaves the TSV and JSON save
    // dialogs in the order they were triggered.
    QCOMPARE(t.dialogs->filters().mid(1),
             (QStringList{"Tab-separated values (*.tsv)", "JSON files (*.json)"}));
    // The suggestion sits beside the primer file.
    QCOMPARE(t.dialogs->saveSuggestions().front(),
             FixturePath(dimer ? QStringLiteral("dimers-dimers.tsv")
                               : QStringLiteral("dimers-hairpins.tsv")));

    std::vector<vantrel::HitRow> rows;
    // MakeHitRow gives each hit the field values that both exports should carry.
    for (const auto& hit : core.hits) rows.push_back(vantrel::MakeHitRow(hit, core.primers));

    const QList<QByteArray> lines = ReadBytes(tsv).split('\n');
    // The pieces are one header, one per row and the empty piece after the final LF; five hits
    // would give seven.
    QCOMPARE(lines.size(), static_cast<qsizetype>(rows.size() + 2));  // header, rows, final LF
    // The split removed the header's LF, so adding it back must give exactly kHitTsvHeader.
    QCOMPARE(lines.front() + '\n',
             QByteArray(vantrel::kHitTsvHeader.data(),
                        static_cast<qsizetype>(vantrel::kHitTsvHeader.size())));
    QVERIFY(lines.back().isEmpty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const QList<QByteArray> f = lines[static_cast<qsizetype>(i) + 1].split('\t');
        QCOMPARE(f.size(), 12);
        // Indexes are written 1-based: a row whose first primer has index 0 shows 1.
        QCOMPARE(f[0].toInt(), row.first + 1);
        // Names are compared after TsvUnescape, so a name holding characters that the TSV escapes
        // still matches.
        QCOMPARE(vantrel::TsvUnescape(f[1].toStdString()), row.firstName);
        QCOMPARE(f[2].toInt(), row.second + 1);
        QCOMPARE(vantrel::TsvUnescape(f[3].toStdString()), row.secondName);
        QCOMPARE(f[4].toStdString(), std::string(vantrel::KindText(row.kind)));
        QCOMPARE(f[5].toInt(), row.offset);
        QCOMPARE(f[6].toInt(), row.matches);
        QCOMPARE(f[7].toInt(), row.score);
        QCOMPARE(FloatOf(f[8].toStdString()), row.tm);  // the float back, bit for bit
        QCOMPARE(FloatOf(f[9].toStdString()), row.deltaG);
        QCOMPARE(f[10].toStdString(), row.paired);
        QCOMPARE(f[11], row.threePrimeEnd ? QByteArray("true") : QByteArray("false"));
    }

    // Each at() throws on a missing key, which fails the test instead of reading a default.
    const auto doc = nlohmann::json::parse(ReadBytes(json).toStdString());
    QCOMPARE(doc.at("hits").size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& h = doc.at("hits")[i];
        const auto& row = rows[i];
        QCOMPARE(h.at("first_index").get<int>(), row.first + 1);
        QCOMPARE(h.at("first_name").get<std::string>(), row.firstName);
        QCOMPARE(h.at("second_index").get<int>(), row.second + 1);
        QCOMPARE(h.at("second_name").get<std::string>(), row.secondName);
        QCOMPARE(h.at("kind").get<std::string>(), std::string(vantrel::KindText(row.kind)));
        QCOMPARE(h.at("offset").get<int>(), row.offset);
        QCOMPARE(h.at("matches").get<int>(), row.matches);
        QCOMPARE(h.at("score").get<int>(), row.score);
        // Tm and ΔG are read back as float and compared exactly, as in the TSV.
        QCOMPARE(h.at("tm").get<float>(), row.tm);
        QCOMPARE(h.at("delta_g").get<float>(), row.deltaG);
        QCOMPARE(h.at("paired").get<std::string>(), row.paired);
        QCOMPARE(h.at("three_prime_end").get<bool>(), row.threePrimeEnd);
    }
    const auto& settings = doc.at("settings");
    QCOMPARE(settings.at("screen").get<std::string>(), std::string(dimer ? "dimer" : "hairpin"));
    QCOMPARE(settings.at("primer_file").get<std::string>(), file.toStdString());
    QCOMPARE(settings.at("threshold").at("text").get<std::string>(), threshold.toStdString());
    QCOMPARE(settings.at("threshold").at("value").get<double>(), threshold.toDouble());
    // The conditions as the estimates read them: the replaced Na+, the rewritten temperature.
    QCOMPARE(settings.at("salt").at("text").get<std::string>(), std::string("0.085"));
    QCOMPARE(settings.at("temp").at("text").get<std::string>(), std::string(dimer ? "37" : "37.0"));
    const auto& counts = doc.at("counts");
    QCOMPARE(counts.at("primers").get<int>(), core.primers.count());
    QCOMPARE(counts.at("hits").get<std::size_t>(), rows.size());
    // A dimer screen counts n(n+1)/2 comparisons, with each primer paired with itself as well,
    // while a hairpin screen counts one per primer.
    QCOMPARE(counts.at("comparisons").get<std::int64_t>(),
             dimer ? vantrel::DimerComparisonCount(core.primers.count())
                   : std::int64_t{core.primers.count()});
}

void ExportsTest::FailedOrCancelledExportWritesNothing() {
    TestWindow t(BufferPath());
    QVERIFY(t.RunScreen(FixturePath(QStringLiteral("dimers.txt")), QStringLiteral("3")));

    // Cancelled: no file, no box.
    t.Trigger("mnuItemExportTsv");
    QVERIFY(t.dialogs->boxes().empty());
    // The folder holds only the buffer file, so the cancelled export created nothing.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"buffer.txt"});

    struct Case {
        QString target;
        QString code;
    };
    // This folder, whose name contains a space, is used as an export target that is a directory.
    const QString folder = dir_->filePath(QStringLiteral("a folder"));
    QVERIFY(QDir().mkpath(folder));
    for (const Case& c :
         {Case{dir_->filePath(QStringLiteral("missing/hits.tsv")), "2"}, Case{folder, "21"}}) {
        t.dialogs->ClearBoxes();
        t.dialogs->SetNextFileName(c.target);
        t.Trigger("mnuItemExportJson");
        QCOMPARE(t.dialogs->boxes().size(), std::size_t{1});
        const auto& box = t.dialogs->boxes().front();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QVERIFY2(box.text.startsWith(c.code + QStringLiteral(": ")) && box.text.contains(c.target),
                 qPrintable(box.text));
    }
    // The folder stays a folder, and nothing was left beside it.
    QVERIFY(QFileInfo(folder).isDir());
    // Hidden files are listed as well, so a temporary file left beside the target would also fail
    // this check.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"buffer.txt"});
}

void ExportsTest::ExportsAreTheCommandLinesBytes_data() {
    QTest::addColumn<bool>("samePool");
    QTest::addColumn<bool>("tails");
    QTest::addColumn<QString>("format");
    // A same-pool screen's rows name each primer's pool, as --within-pools
    // writes them; a screen with tails says which paired positions lie in them.
    for (const bool samePool : {false, true})
        for (const bool tails : {false, true})
            for (const char* format : {"tsv", "json"})
                QTest::newRow(qPrintable(QStringLiteral("%1%2 %3").arg(
                    samePool ? QStringLiteral("same pool") : QStringLiteral("all pairs"),
                    tails ? QStringLiteral(" with tails") : QString(), QLatin1String(format))))
                    << samePool << tails << QString::fromLatin1(format);
}

void ExportsTest::ExportsAreTheCommandLinesBytes() {
    QFETCH(bool, samePool);
    QFETCH(bool, tails);
    QFETCH(QString, format);
    const QString table = FixturePath(QStringLiteral("../pools/mpox_60.bed"));
    TestWindow t(BufferPath());
    QVERIFY(t.Open(table));
    t.Find<QComboBox>("Combo1")->setCurrentText(QStringLiteral("5"));
    const QString left = QStringLiteral("ACACTCTTTCCCTACACGAC");
    const QString right = QStringLiteral("GTGACTGGAGTTCAGACGTG");
    if (tails) {
        t.Find<QLineEdit>("txtTailLeft")->setText(left);
        t.Find<QLineEdit>("txtTailRight")->setText(right);
    }
    auto* samePoolBox = t.Find<QCheckBox>("chkSamePool");
    // The same-pool box must be visible for this pooled table before the test sets it.
    QVERIFY(samePoolBox->isVisibleTo(t.window.get()));
    samePoolBox->setChecked(samePool);
    QVERIFY(t.RunScreen("Vantrel_Check"));

    const QString target = dir_->filePath(QStringLiteral("hits.") + format);
    t.dialogs->SetNextFileName(target);
    t.Trigger(format == QStringLiteral("tsv") ? "mnuItemExportTsv" : "mnuItemExportJson");
    // The arguments repeat the window's settings (threshold 5, format, pools and tails), so RunCli
    // must produce the very bytes the window wrote.
    QStringList arguments{QStringLiteral("dimer"),    table,
                          QStringLiteral("-t"),       QStringLiteral("5"),
                          QStringLiteral("--format"), format};
    if (samePool) arguments << QStringLiteral("--within-pools");
    if (tails)
        arguments << QStringLiteral("--tail-left") << left << QStringLiteral("--tail-right")
                  << right;
    const QByteArray written = ReadBytes(target);
    QCOMPARE(written, RunCli(arguments));
    // The pool columns appear only for a same-pool screen, and the tail columns only when tails
    // are set.
    QCOMPARE(written.contains("first_pool"), samePool);
    QCOMPARE(written.contains("first_tail_paired"), tails);
    // Some hit pairs bases of a tail.
    if (tails) {
        // The TSV pattern needs a row ending in a field of digits and commas, and the JSON pattern
        // needs a second_tail_paired array whose first item is a number. Either way, at least one
        // hit lists paired tail positions.
        const QRegularExpression inTail(format == QStringLiteral("tsv")
                                            ? QStringLiteral("\t\\d[\\d,]*\n")
                                            : QStringLiteral("\"second_tail_paired\":\\[\\d"));
        QVERIFY(inTail.match(QString::fromUtf8(written)).hasMatch());
    }
}

VANTREL_UI_TEST_MAIN(ExportsTest)
#include "exports_test.moc"
