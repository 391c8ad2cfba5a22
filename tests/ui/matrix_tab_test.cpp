// The Matrix tab: its cells against the core's matrix, the picture of a map
// drawn smaller than a pixel per primer, the tooltip of a cell, a click that
// shows the pair's blocks, zoom and pan, and the saved PNG and SVG pictures.
#include "ui/matrix_tab.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "tests/ui/support.hpp"
#include "ui/heat_map.hpp"
#include "ui/heat_map_view.hpp"

using vantrel::HeatMapPicture;
using vantrel::HeatMapView;
using vantrel::MatrixCell;
using vantrel::MatrixValue;
using vantrel::test::CoreHits;
using vantrel::test::FixturePath;
using vantrel::test::ReadBytes;
using vantrel::test::RowsOf;
using vantrel::test::TestWindow;

namespace {

// The minimum score passed both to the window's screen in Screened and to CoreHits, so the tab's
// matrix and the one built straight from the core come from the same hits.
constexpr double kThreshold = 3;

// Numbers are written through CLocaleFormatter, so the expected tooltip and legend strings do not
// depend on the default QLocale.
QString Fixed(double value, int decimals) {
    return QString::fromStdString(vantrel::CLocaleFormatter().Fixed(value, decimals));
}

// The tooltip a view shows at a point.
QString ToolTipAt(HeatMapView* view, QPointF at) {
    // The view gets a synthetic tooltip event at the point, with its global position derived
    // through mapToGlobal, and handles it at once because sendEvent delivers it synchronously.
    QHelpEvent help(QEvent::ToolTip, at.toPoint(), view->mapToGlobal(at.toPoint()));
    QApplication::sendEvent(view, &help);
    // An empty result means the view showed no tooltip there, so a later comparison fails on an
    // empty string rather than on text left over from an earlier tooltip.
    if (!QToolTip::isVisible()) return QString();
    // The text as the tooltip shows it, rich or plain.
    const QString tip = QToolTip::text();
    // Plain text comes back unchanged; rich text goes through a QTextDocument so that tags and
    // entities drop out and only the words a reader sees are compared.
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Only the pair's indices, score and free energy are set; every other field keeps the value a
// default-constructed Hit has.
vantrel::Hit HitOf(int first, int second, int score, float deltaG) {
    vantrel::Hit hit;
    hit.first = first;
    hit.second = second;
    hit.score = score;
    hit.deltaG = deltaG;
    return hit;
}

}  // namespace

// Each private slot is one test function for the Qt Test runner, and init runs before each of them
// and before each data row.
class MatrixTabTest : public QObject {
    Q_OBJECT

  private slots:
    // A new temporary directory for each test, so the buffer and the saved pictures of one test
    // never meet another's; assigning it deletes the previous one.
    void init();

    void CellsAreTheCoreMatrix();
    void SmallMapKeepsTheWorstPair();
    void TooltipTellsTheWorstHit();
    void ClickShowsThePairsBlocks();
    void WheelZoomsAroundThePointerAndDragPans();
    void SavesPngAndSvg();
    void FailedSaveSaysSo();
    void NoMatrixAfterAHairpinScreen();
    void OrdersThePrimersByPool_data();
    void OrdersThePrimersByPool();
    void LegendLabelsItsRange_data();
    void LegendLabelsItsRange();
    void StatusLineFitsTheDefaultWindow();

  private:
    // The window writes its report here, and ClickShowsThePairsBlocks reads it back to cut out the
    // expected blocks.
    std::filesystem::path BufferPath() const {
        return std::filesystem::path(dir_->path().toStdString()) / "buffer.txt";
    }
    // Returns nullptr when the screen fails, which is why every caller checks the pointer with
    // QVERIFY before using it.
    std::unique_ptr<TestWindow> Screened() {
        auto t = std::make_unique<TestWindow>(BufferPath());
        // A fixed size gives the matrix view the same room in every test that uses this helper, so
        // fitted zoom and cell positions do not depend on the window's default size.
        t->window->resize(1000, 800);
        if (!t->RunScreen(FixturePath(QStringLiteral("dimers.txt")), QString::number(kThreshold)))
            return nullptr;
        // Index 2 is the Matrix tab; it must be current so the view is visible and laid out before
        // CellCentre points are computed or clicks are sent.
        t->Find<QTabWidget>("tabsResults")->setCurrentIndex(2);
        return t;
    }
    // Owned here and replaced in init; keeping it alive for the whole test keeps the buffer and
    // saved files on disk until the test ends.
    std::unique_ptr<QTemporaryDir> dir_;
};

void MatrixTabTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

// The window's matrix must hold exactly the cells of a matrix built directly from the core's hits,
// and its colours must rise with the worst score.
void MatrixTabTest::CellsAreTheCoreMatrix() {
    const auto core = CoreHits(FixturePath(QStringLiteral("dimers.txt")), kThreshold, true);
    const auto expected = vantrel::BuildInteractionMatrix(core.primers.count(), core.hits);
    auto t = Screened();
    QVERIFY(t != nullptr);
    // The matrix is optional because only a pair screen builds one; NoMatrixAfterAHairpinScreen
    // covers the case without it.
    const auto& matrix = t->window->results()->matrix;
    QVERIFY(matrix.has_value());
    QCOMPARE(matrix->size(), core.primers.count());

    auto* view = t->Find<HeatMapView>("picMatrix");
    QVERIFY(view->isVisible());
    const HeatMapPicture scores(*matrix, MatrixValue::Score);
    int withHits = 0;
    for (int r = 0; r < matrix->size(); ++r) {
        for (int c = 0; c < matrix->size(); ++c) {
            const auto* want = expected.Find(r, c);
            const auto* got = matrix->Find(r, c);
            // Presence is compared both ways: a cell missing from either matrix fails here before
            // its contents are read.
            QCOMPARE(got != nullptr, want != nullptr);
            if (want == nullptr) {
                // A pair without a hit has severity 0, the palest end of the scale.
                QCOMPARE(scores.Severity(r, c), std::uint8_t{0});
                continue;
            }
            ++withHits;
            // The whole cell is compared, not just its score, so hit counts and worst values must
            // match too.
            QVERIFY(*got == *want);
            // The colour follows the score: a higher score is never paler.
            for (int r2 = 0; r2 < matrix->size(); ++r2)
                for (const auto& other : matrix->Row(r2))
                    if (other.worstScore > want->worstScore)
                        QVERIFY(scores.Severity(r2, other.column) > scores.Severity(r, c));
        }
    }
    // Without at least one cell with hits, every comparison above would pass on an empty fixture.
    QVERIFY(withHits > 0);
    // Symmetric, self pairs on the diagonal.
    QVERIFY(expected.Find(6, 6) != nullptr && matrix->Find(6, 6) != nullptr);
}

// The two hits (36, 60) and (37, 61) fall in the same 4 x 4 block: 36 / 4 = 37 / 4 = 9 and 60 / 4
// = 61 / 4 = 15, so the level-2 pixel at column 15, row 9 has to choose between them.
void MatrixTabTest::SmallMapKeepsTheWorstPair() {
    // 100 primers, two hits: a pale one and, beside it, a dark one.
    const std::vector<vantrel::Hit> hits{HitOf(36, 60, 3, -1.0f), HitOf(37, 61, 9, -6.0f)};
    // The matrix is built for 100 primers directly from the two hits, with no window involved.
    const auto matrix = vantrel::BuildInteractionMatrix(100, hits);
    const HeatMapPicture picture(matrix, MatrixValue::Score);
    // At least three levels, so Level(2), the one pixel per 4 x 4 pairs, exists.
    QVERIFY(picture.levels() >= 3);
    const QRgb dark = vantrel::SeverityColour(picture.Severity(37, 61));
    // The two colours must differ, or the pixel checks below could not tell which hit the small
    // picture kept.
    QVERIFY(dark != vantrel::SeverityColour(picture.Severity(36, 60)));
    // A pixel for 4 x 4 pairs shows the dark one, in both halves of the matrix.
    QCOMPARE(picture.Level(2).pixel(61 / 4, 37 / 4), dark);
    // QImage::pixel takes x then y, so (37 / 4, 61 / 4) is column 9, row 15, the mirror of the
    // pair in the lower half.
    QCOMPARE(picture.Level(2).pixel(37 / 4, 61 / 4), dark);
    // Pixel (0, 0) covers pairs 0 to 3 on both axes, where there is no hit, so it has severity 0's
    // colour.
    QCOMPARE(picture.Level(2).pixel(0, 0), vantrel::SeverityColour(0));
    // Asked from the pale cell with a span of 4, the picture names the dark cell of the same
    // block.
    QCOMPARE(picture.WorstCellIn(36, 60, 4), (MatrixCell{37, 61}));

    // A view far smaller than the matrix picks the dark pair under the pointer.
    vantrel::ScreenResults results;
    // One hundred primers named q1 to q100, all with the same four-base sequence, so the results
    // the view gets match the matrix's 100 primers.
    vantrel::PrimerList primers;
    for (int i = 1; i <= 100; ++i) {
        primers.names.push_back("q" + std::to_string(i));
        primers.sequences.emplace_back("ACGT");
    }
    results.primers = std::make_shared<vantrel::PrimerList>(primers);
    results.hits = hits;
    vantrel::CompleteResults(results);
    // The view takes the results through a shared pointer to const, so the moved results are
    // wrapped once here.
    auto shared = std::make_shared<const vantrel::ScreenResults>(std::move(results));
    HeatMapView view;
    // 110 pixels for 100 primers leaves the view no room for one pixel per pair, which the next
    // check confirms as a zoom below 1.
    view.resize(110, 110);
    view.SetPicture(&picture, shared, false);
    view.show();
    QVERIFY(view.zoom() < 1.0);
    // The centre of the pale cell lies in a screen pixel that also covers the dark one, and CellAt
    // returns the dark pair from that pixel.
    const auto picked = view.CellAt(view.CellCentre(MatrixCell{36, 60}));
    QVERIFY(picked.has_value());
    QCOMPARE(*picked, (MatrixCell{37, 61}));
}

// The tooltip must name the pair and then describe its worst hit by score, and its lowest by free
// energy once that measure is chosen.
void MatrixTabTest::TooltipTellsTheWorstHit() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const auto& results = *t->window->results();
    // A pair of two different primers with more than one hit.
    const vantrel::PairCell* cell = nullptr;
    int row = 0;
    // The outer condition also tests cell, because the break inside only leaves the inner loop
    // over the row.
    for (int r = 0; r < results.matrix->size() && cell == nullptr; ++r)
        for (const auto& c : results.matrix->Row(r))
            if (c.hits > 1 && c.column != r) {
                cell = &c;
                row = r;
                break;
            }
    QVERIFY(cell != nullptr);
    const int column = cell->column;
    // A hit counts for the pair in either order of its primers, so rows are matched on the smaller
    // and larger index.
    std::vector<vantrel::HitRow> pair;
    for (const auto& r : RowsOf(results))
        if (std::min(r.first, r.second) == std::min(row, column) &&
            std::max(r.first, r.second) == std::max(row, column))
            pair.push_back(r);
    // The rows found must be exactly as many as the cell reports, or the expected worst could come
    // from the wrong set.
    QCOMPARE(static_cast<int>(pair.size()), cell->hits);
    // Higher score is worse; between equal scores the lower free energy is worse, since a compares
    // less when its deltaG is greater. Scores 9 at -3.0 and 9 at -5.0 give the one at -5.0.
    const auto worst =
        *std::max_element(pair.begin(), pair.end(), [](const auto& a, const auto& b) {
            return a.score != b.score ? a.score < b.score : a.deltaG > b.deltaG;
        });
    // The lowest free energy alone, which is what the cell shows when the free-energy measure is
    // chosen.
    const auto lowest = *std::min_element(
        pair.begin(), pair.end(), [](const auto& a, const auto& b) { return a.deltaG < b.deltaG; });

    auto* view = t->Find<HeatMapView>("picMatrix");
    const QPointF centre = view->CellCentre(MatrixCell{row, column});
    const QString byScore = ToolTipAt(view, centre);
    // The fixture's primers are named p followed by their 1-based list position, so row 0 reads p1
    // in both the name and the position.
    const QString names =
        QStringLiteral("p%1 × p%2 (list positions %1, %2)").arg(row + 1).arg(column + 1);
    // The names form the tooltip's whole first line.
    QVERIFY2(byScore.startsWith(names + QLatin1Char('\n')), qPrintable(byScore));
    QVERIFY2(
        byScore.contains(
            QStringLiteral("Score %1, the worst of %2 hits").arg(worst.score).arg(pair.size())),
        qPrintable(byScore));
    // A Tm at or below zero reads "below 0"; any other Tm gets one decimal, so 42.35 would be
    // written with a single digit after the point.
    const QString tm = worst.tm <= 0 ? QStringLiteral("below 0") : Fixed(worst.tm, 1);
    // As the report words them: no Tm at or below zero, no free energy at or above it.
    const QString dg = worst.deltaG < 0
                           ? QStringLiteral("ΔG %1 kcal/mol").arg(Fixed(worst.deltaG, 2))
                           : QStringLiteral("ΔG greater than zero");
    // For example "Tm 42.3 °C, ΔG -6.50 kcal/mol" for a hit with a positive Tm and a negative free
    // energy.
    QVERIFY2(byScore.contains(QStringLiteral("Tm %1 °C, %2").arg(tm, dg)), qPrintable(byScore));
    // The last line depends only on whether the worst hit has an extensible 3' end.
    QVERIFY2(byScore.endsWith(worst.threePrimeEnd
                                  ? QStringLiteral("3' end: yes, a polymerase can extend it")
                                  : QStringLiteral("3' end: no")),
             qPrintable(byScore));

    // By free energy the cell tells the pair's lowest.
    t->Find<QRadioButton>("optMatrixDeltaG")->click();
    // The cell's centre is asked again after the measure changes instead of reusing the earlier
    // point.
    const QString byDeltaG = ToolTipAt(view, view->CellCentre(MatrixCell{row, column}));
    // Worded as for the score view, with the pair's lowest free energy in place of the worst
    // hit's.
    const QString lowestDg = lowest.deltaG < 0
                                 ? QStringLiteral("ΔG %1 kcal/mol").arg(Fixed(lowest.deltaG, 2))
                                 : QStringLiteral("ΔG greater than zero");
    // For a pair of three hits this reads like "ΔG -7.10 kcal/mol, the lowest of 3 hits".
    QVERIFY2(byDeltaG.contains(
                 QStringLiteral("%1, the lowest of %2 hits").arg(lowestDg).arg(pair.size())),
             qPrintable(byDeltaG));

    // A pair without a hit says so.
    int empty = 1;
    while (results.matrix->Find(0, empty) != nullptr) ++empty;
    // The first column after 1 with no cell in row 0; its tooltip is exactly the names line and
    // "No hit", nothing more.
    QCOMPARE(ToolTipAt(view, view->CellCentre(MatrixCell{0, empty})),
             QStringLiteral("p1 × p%1 (list positions 1, %1)\nNo hit").arg(empty + 1));
}

// Every pair with hits is clicked once, from its mirror cell, and the report pane and the
// pair-blocks box must show that pair's blocks.
void MatrixTabTest::ClickShowsThePairsBlocks() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    // The report the screen wrote to the buffer file; the expected blocks are cut from these
    // bytes.
    const QByteArray report = ReadBytes(t->window->bufferPath());
    const auto& results = *t->window->results();
    auto* view = t->Find<HeatMapView>("picMatrix");
    auto* pane = t->Find<QPlainTextEdit>("RichTextBox1");
    auto* tabs = t->Find<QTabWidget>("tabsResults");

    for (int r = 0; r < results.matrix->size(); ++r) {
        for (const auto& cell : results.matrix->Row(r)) {
            if (cell.column < r) continue;  // each pair once
            // The pair's hit ids come back as int64 values; their count must match the cell's.
            const auto hits = vantrel::HitsOfPair(results, r, cell.column);
            QCOMPARE(static_cast<int>(hits.size()), cell.hits);
            // Clicked from below the diagonal, as from above it.
            QTest::mouseClick(view, Qt::LeftButton, {},
                              view->CellCentre(MatrixCell{cell.column, r}).toPoint());
            // The expected text starts at the pair's first hit in the saved report and spans as
            // many hits as the pair has.
            const QString blocks = vantrel::test::BlockOf(report, hits.front(),
                                                          static_cast<std::int64_t>(hits.size()));
            // The report pane selects the blocks, and the separate box shows the same text with
            // one trailing newline.
            QCOMPARE(pane->textCursor().selection().toPlainText(), blocks);
            QCOMPARE(t->Find<QPlainTextEdit>("txtPairBlocks")->toPlainText(),
                     blocks + QLatin1Char('\n'));
            // A click alone leaves the Matrix tab current; only Enter switches to the report, as
            // checked below.
            QCOMPARE(tabs->currentIndex(), 2);
        }
    }
    // The arrow keys move the chosen cell; Enter opens its blocks in the report.
    view->setFocus();
    // A click on (6, 5) chooses that cell, and Right then moves the column by one, to the diagonal
    // cell (6, 6).
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CellCentre(MatrixCell{6, 5}).toPoint());
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->current(), (MatrixCell{6, 6}));
    // Return opens the report: the tab widget's current page becomes the report pane itself.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(tabs->currentWidget(), static_cast<QWidget*>(pane));
    // (6, 6) is a primer against itself, and the fixture has hits there, so its blocks exist to
    // select.
    const auto self = vantrel::HitsOfPair(results, 6, 6);
    QVERIFY(!self.empty());
    QCOMPARE(pane->textCursor().selection().toPlainText(),
             vantrel::test::BlockOf(report, self.front(), static_cast<std::int64_t>(self.size())));
}

// Zoom follows the pointer, a drag moves the map by exactly the drag, and zooming out never goes
// past the whole map.
void MatrixTabTest::WheelZoomsAroundThePointerAndDragPans() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    // A view smaller than the zoomed map, so that nothing holds the map in place.
    auto results = std::make_shared<const vantrel::ScreenResults>(*t->window->results());
    const HeatMapPicture picture(*results->matrix, MatrixValue::Score);
    HeatMapView view;
    view.resize(300, 300);
    view.SetPicture(&picture, results, false);
    view.show();
    // The zoom at which the whole map fits, taken on first show, is the floor the later checks
    // compare against.
    const double fitted = view.zoom();
    // The point is offset from the cell's centre, so the anchor must hold for any point in the
    // cell, not just its middle.
    const QPointF at = view.CellCentre(MatrixCell{8, 4}) + QPointF(1, -2);

    // An angle delta of 3 * 120 is three notches of a standard wheel, which Qt reports as 120
    // units each.
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 3 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    QVERIFY(view.zoom() > fitted * 1.5);
    // After zooming, the same screen point still lies over cell (8, 4), so the zoom was anchored
    // at the pointer.
    QCOMPARE(view.CellAt(at), std::optional<MatrixCell>(MatrixCell{8, 4}));

    // A drag moves the map with the pointer, and chooses no cell.
    QSignalSpy chosen(&view, &HeatMapView::cellChosen);
    // The cell's centre before the drag, to measure how far the map moved.
    const QPointF before = view.CellCentre(MatrixCell{8, 4});
    const QPoint from = at.toPoint();
    const QPoint to = from + QPoint(-20, -15);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // A move event carries no triggering button but lists the left button as held, as during a
    // real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    // A drag of (-20, -15) must shift the cell's centre by the same amount within one pixel.
    const QPointF moved = view.CellCentre(MatrixCell{8, 4}) - before;
    QVERIFY2(std::abs(moved.x() + 20) < 1 && std::abs(moved.y() + 15) < 1,
             qPrintable(QStringLiteral("moved by %1, %2").arg(moved.x()).arg(moved.y())));
    // Press and release at different points make a drag, not a click, so no cell is chosen.
    QCOMPARE(chosen.size(), 0);

    // Zooming out stops at the whole map.
    QTest::keyClick(&view, Qt::Key_0);
    // The 0 key restores the fitted zoom exactly, not an approximation of it.
    QCOMPARE(view.zoom(), fitted);
    // Five notches the other way, which would zoom below the fitted size if nothing stopped it.
    QWheelEvent out(at, view.mapToGlobal(at), QPoint(), QPoint(0, -5 * 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &out);
    QCOMPARE(view.zoom(), fitted);
}

// Both save buttons write files; the PNG must carry the screen's colours, and the SVG must match
// its size and titles.
void MatrixTabTest::SavesPngAndSvg() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    const QString png = dir_->filePath(QStringLiteral("matrix.png"));
    const QString svg = dir_->filePath(QStringLiteral("matrix.svg"));
    // The test dialogs answer the next save dialog with this path instead of asking a person.
    t->dialogs->SetNextFileName(png);
    t->Click("cmdSaveMatrixPng");
    t->dialogs->SetNextFileName(svg);
    t->Click("cmdSaveMatrixSvg");
    // No message box was raised, so both saves succeeded; a failed save raises one, as
    // FailedSaveSaysSo shows.
    QVERIFY(t->dialogs->boxes().empty());
    // From the second entry on, the recorded filters are the PNG one and then the SVG one, in the
    // order of the clicks.
    QCOMPARE(t->dialogs->filters().mid(1),
             (QStringList{"PNG pictures (*.png)", "SVG pictures (*.svg)"}));

    const auto& results = *t->window->results();
    const HeatMapPicture picture(*results.matrix, MatrixValue::Score);
    const QImage image(png);
    QVERIFY(!image.isNull());
    // The picture is drawn as on screen: it holds the darkest cell's colour.
    std::uint8_t darkest = 0;
    for (int r = 0; r < picture.primers(); ++r)
        for (int c = 0; c < picture.primers(); ++c)
            darkest = std::max(darkest, picture.Severity(r, c));
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = image.pixel(x, y) == vantrel::SeverityColour(darkest);
    QVERIFY(found);

    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    // The SVG's view box and the PNG have the same size, so both come from one figure layout.
    QCOMPARE(renderer.viewBoxF().size().toSize(), image.size());
    const QByteArray svgText = ReadBytes(svg);
    QVERIFY(svgText.contains("Worst interaction of each primer pair"));
    // dimers.txt holds 13 primers, and the title states them together with their list order.
    QVERIFY(svgText.contains("dimers.txt: 13 primers in list order on both axes"));
    // The names along the axes take their room.
    vantrel::PrimerList unnamed = *results.primers;
    for (std::string& name : unnamed.names) name.clear();
    QVERIFY(vantrel::FigureSize(picture, *results.primers, QString()).width() >
            vantrel::FigureSize(picture, unnamed, QString()).width() + 10);
}

// A save into a folder that does not exist must fail and say so in a single error box.
void MatrixTabTest::FailedSaveSaysSo() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    // The folder does not exist inside the temporary directory, so writing the PNG cannot succeed.
    const QString missing = dir_->filePath(QStringLiteral("no such folder/matrix.png"));
    t->dialogs->SetNextFileName(missing);
    t->Click("cmdSaveMatrixPng");
    QCOMPARE(t->dialogs->boxes().size(), std::size_t{1});
    const auto& box = t->dialogs->boxes().front();
    QCOMPARE(box.title, QStringLiteral("Error"));
    // The message begins with the expected prefix and names the path that failed.
    QVERIFY2(box.text.startsWith(QStringLiteral("2: ")) && box.text.contains(missing),
             qPrintable(box.text));
}

// Screening hairpins after a pair screen replaces the matrix with a note: the view and the save
// button hide.
void MatrixTabTest::NoMatrixAfterAHairpinScreen() {
    auto t = Screened();
    QVERIFY(t != nullptr);
    QVERIFY(t->Find<HeatMapView>("picMatrix")->isVisible());
    // The same list is screened again, now for hairpins, which produces no matrix.
    QVERIFY(t->RunScreen("HairpinCompare"));
    QVERIFY(!t->Find<HeatMapView>("picMatrix")->isVisible());
    QVERIFY(!t->Find<QPushButton>("cmdSaveMatrixPng")->isVisible());
    auto* note = t->Find<QLabel>("lblMatrixNote");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QStringLiteral("hairpin")), qPrintable(note->text()));
}

void MatrixTabTest::OrdersThePrimersByPool_data() {
    // Each row runs the pool-order test once, screening either every pair or only pairs within one
    // pool.
    QTest::addColumn<bool>("samePool");
    QTest::newRow("every pair") << false;
    QTest::newRow("same pool only") << true;
}

void MatrixTabTest::OrdersThePrimersByPool() {
    // The test must give the same picture order in both cases; only the grey cells and the tooltip
    // differ.
    QFETCH(bool, samePool);
    // Pools 1 and 2 alternate amplicon by amplicon along the file.
    const QString scheme = FixturePath(QStringLiteral("../pools/wnv_400.bed"));
    TestWindow t(BufferPath());
    t.window->resize(1000, 800);
    QVERIFY(t.Open(scheme));
    // Set before the screen, since it decides which pairs are compared.
    t.Find<QCheckBox>("chkSamePool")->setChecked(samePool);
    QVERIFY(t.RunScreen("Vantrel_Check"));
    t.Find<QTabWidget>("tabsResults")->setCurrentIndex(2);
    const auto& results = *t.window->results();
    const auto& primers = *results.primers;
    // A primer's pool comes from its site in the scheme, as a string such as "1".
    const auto poolOf = [&](int i) { return primers.sites[static_cast<std::size_t>(i)].pool; };
    auto* tab = t.Find<vantrel::MatrixTab>("MatrixTab");
    // The picture the tab draws; null when there is no matrix.
    const HeatMapPicture* picture = tab->picture();
    QVERIFY(picture != nullptr);

    // Pool 1's primers, then pool 2's, each in the file's order.
    std::vector<int> expected;
    for (const char* pool : {"1", "2"})
        for (int i = 0; i < primers.count(); ++i)
            if (poolOf(i) == pool) expected.push_back(i);
    // primerAt maps each position on the axes to a primer's index in the file.
    QVERIFY(picture->order().primerAt == expected);
    // Each pool holds 38 of the scheme's 76 primers, so pool 2 begins at position 38.
    QCOMPARE(picture->order().poolStarts, (std::vector<int>{0, 38}));
    // The pool order must differ from plain list order, or the mapping checks below would pass
    // trivially.
    QVERIFY(expected != [&] {
        std::vector<int> listOrder(expected.size());
        std::iota(listOrder.begin(), listOrder.end(), 0);
        return listOrder;
    }());

    // Every pair keeps its colour, at its place in the new order; the pairs
    // across pools are grey where they were not compared.
    const HeatMapPicture listOrder(*results.matrix, MatrixValue::Score);
    // Level 0 has one pixel per pair, so a cell's colour is read directly at its column and row.
    const QImage& cells = picture->Level(0);
    int greyed = 0;
    for (int a = 0; a < primers.count(); ++a) {
        for (int b = 0; b < primers.count(); ++b) {
            // CellOf maps a pair of primers to its place in the picture, and PrimersOf must map it
            // back.
            const MatrixCell at = picture->CellOf({a, b});
            QCOMPARE(picture->PrimersOf(at), (MatrixCell{a, b}));
            QCOMPARE(picture->Severity(at.row, at.column), listOrder.Severity(a, b));
            const bool grey = samePool && poolOf(a) != poolOf(b);
            // Pixels are addressed column first, row second.
            QCOMPARE(cells.pixel(at.column, at.row) == vantrel::OtherPoolColour(), grey);
            greyed += grey ? 1 : 0;
        }
    }
    // Every ordered pair across the two pools is grey in the same-pool case: 2 * 38 * 38 = 2888,
    // counting both halves of the matrix.
    QCOMPARE(greyed, samePool ? 2 * 38 * 38 : 0);

    // The saved figure: the names along the axes (they take room), the order in its title.
    vantrel::PrimerList unnamed = primers;
    for (std::string& name : unnamed.names) name.clear();
    // With 76 names the axes take more than 40 pixels beyond an unnamed figure.
    QVERIFY(vantrel::FigureSize(*picture, primers, QString()).width() >
            vantrel::FigureSize(*picture, unnamed, QString()).width() + 40);
    // The title gives the count, the pool order and the minimum score, and adds the same-pool note
    // only when it applies.
    QVERIFY2(tab->FigureTitle().contains(samePool ? "76 primers by pool on both axes, minimum "
                                                    "score 7, same pool only"
                                                  : "76 primers by pool on both axes, minimum "
                                                    "score 7"),
             qPrintable(tab->FigureTitle()));

    // A click on a pair of pool 2 shows that pair's blocks.
    const auto& hits = results.hits;
    // The first hit between two different primers of pool 2; such hits exist in both data rows
    // because pairs within a pool are always compared.
    const auto inPool2 = std::find_if(hits.begin(), hits.end(), [&](const vantrel::Hit& h) {
        return h.first != h.second && poolOf(h.first) == "2";
    });
    QVERIFY(inPool2 != hits.end());
    const MatrixCell pair{inPool2->first, inPool2->second};
    // The pair sits elsewhere in the picture than in list order, so a view that confused primer
    // and picture positions would choose another pair.
    QVERIFY(picture->CellOf(pair) != pair);
    auto* view = t.Find<HeatMapView>("picMatrix");
    std::vector<std::int64_t> chosen;
    // The hit ids of the last pair chosen are captured from the tab's signal.
    QObject::connect(tab, &vantrel::MatrixTab::pairChosen,
                     [&](const std::vector<std::int64_t>& h) { chosen = h; });
    QTest::mouseClick(view, Qt::LeftButton, {}, view->CellCentre(pair).toPoint());
    QVERIFY(!chosen.empty());
    // The ids passed on are the pair's own hits, found through its primers.
    QVERIFY(chosen == vantrel::HitsOfPair(results, pair.row, pair.column));
    QCOMPARE(view->current(), pair);
    // "+" away from the pointer zooms around the chosen pair, which stays put.
    QCursor::setPos(view->mapToGlobal(QPoint(-50, -50)));
    const QPointF before = view->CellCentre(pair);
    const double zoom = view->zoom();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Plus);
    QVERIFY(view->zoom() > zoom);
    // The chosen cell's centre moves by less than 2 pixels in Manhattan distance while the zoom
    // grows.
    QVERIFY2((view->CellCentre(pair) - before).manhattanLength() < 2.0,
             qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(view->CellCentre(pair).x())
                            .arg(view->CellCentre(pair).y())));
    QTest::keyClick(view, Qt::Key_0);  // the whole map again

    // A pair across pools says whether it was compared.
    int other = 0;
    while (poolOf(other) == poolOf(pair.row)) ++other;
    // The first primer in list order from another pool; only the same-pool screen leaves that pair
    // uncompared.
    const QString across = ToolTipAt(view, view->CellCentre({pair.row, other}));
    QVERIFY2(across.contains(QStringLiteral("Not compared")) == samePool, qPrintable(across));
}

// Each row checks the legend for one measure: score, or free energy.
void MatrixTabTest::LegendLabelsItsRange_data() {
    QTest::addColumn<bool>("byScore");
    QTest::newRow("score") << true;
    QTest::newRow("free energy") << false;
}

void MatrixTabTest::LegendLabelsItsRange() {
    // The measure is set through its radio button before the picture is read, so the picture
    // follows the choice.
    QFETCH(bool, byScore);
    auto t = Screened();
    QVERIFY(t != nullptr);
    t->Find<QRadioButton>(byScore ? "optMatrixScore" : "optMatrixDeltaG")->setChecked(true);
    const auto& matrix = *t->window->results()->matrix;
    const auto* picture = t->Find<vantrel::MatrixTab>("MatrixTab")->picture();
    QVERIFY(picture != nullptr);
    // The severe end at the top, the mild one at the bottom: the matrix's own extremes.
    const QStringList labels = vantrel::LegendLabels(*picture);
    // For score the severe end is the highest score; for free energy it is the lowest value,
    // written with two decimals.
    const QString severe =
        byScore ? QString::number(*matrix.HighestScore()) : Fixed(*matrix.LowestDeltaG(), 2);
    const QString mild =
        byScore ? QString::number(*matrix.LowestScore()) : Fixed(*matrix.HighestDeltaG(), 2);
    QCOMPARE(labels.front(), severe);
    QCOMPARE(labels.back(), mild);
    // Beyond the two ends, the legend shows at least one value in between.
    QVERIFY(labels.size() > 2);  // round values in between
    // The legend's accessible description reads mild to severe, for example "From 3 (mild) to 9
    // (severe)", with kcal/mol added only for free energy.
    const QString spoken = t->Find<QWidget>("picMatrixLegend")->accessibleDescription();
    QVERIFY2(spoken.startsWith(QStringLiteral("From %1 (mild) to %2 (severe)%3")
                                   .arg(mild, severe, byScore ? "" : " kcal/mol")),
             qPrintable(spoken));
}

// The status line must show a count of pairs and still fit the label at the window's default size.
void MatrixTabTest::StatusLineFitsTheDefaultWindow() {
    // Six-digit counts of pairs, in the window's own size.
    const QString panel = dir_->filePath(QStringLiteral("panel.txt"));
    vantrel::test::WriteBytes(panel, vantrel::test::RandomPanel(1200, 20, 8));
    TestWindow t(BufferPath());
    // The screen runs at a minimum score of 9 on the random panel.
    QVERIFY(t.RunScreen(panel, QStringLiteral("9")));
    t.Find<QTabWidget>("tabsResults")->setCurrentIndex(2);
    auto* status = t.Find<QLabel>("lblMatrixCell");
    // Waits, since the label becomes visible only once the tab's layout has been processed.
    QTRY_VERIFY(status->isVisible());
    // 1200 primers give 1200 * 1201 / 2 = 720,600 pairs, counting each primer against itself.
    QVERIFY2(status->text().contains(QStringLiteral("720,600")), qPrintable(status->text()));
    // The text's drawn width must not exceed the label's width, so no part of it is cut off.
    QVERIFY2(status->fontMetrics().horizontalAdvance(status->text()) <= status->width(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(status->fontMetrics().horizontalAdvance(status->text()))
                            .arg(status->width())));
}

// Gives the test program its main function for this class; the moc include below it is needed
// because the class with Q_OBJECT is declared in this .cpp file.
VANTREL_UI_TEST_MAIN(MatrixTabTest)
#include "matrix_tab_test.moc"
