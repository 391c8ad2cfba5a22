/*
 * Builds the Matrix tab: a stacked widget that shows either a note or a page holding the value
 * buttons, Fit and the save buttons, and a splitter with the heat map and its legend on one side
 * and the chosen pair's hit blocks on the other. SetResults clears everything and, when the
 * results carry a matrix, takes or builds the picture coloured by score and keeps its axis order.
 * The picture coloured by ΔG is built from that same order only when the ΔG button is first
 * chosen. After that the view's signals drive the tab: choosing a cell fills the pair pane and
 * emits pairChosen, activating one also emits pairActivated, and pointing at one rewrites the
 * one-line description under the map. LegendView holds only a plain pointer to the picture it
 * paints, so the tab keeps the shared pictures alive while they are shown.
 */
#include "ui/matrix_tab.hpp"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/pools/amplicons.hpp"
#include "core/screens/runs.hpp"
#include "ui/hits_model.hpp"
#include "ui/looks.hpp"
#include "ui/report_pane.hpp"

namespace vantrel {

// ---- LegendView ----------------------------------------------------------------

LegendView::LegendView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picMatrixLegend"));
    setAccessibleName(tr("Colour scale of the matrix"));
    // The width comes from sizeHint, so it stays fixed while the height follows the map beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// The picture is not owned, and the caller keeps it alive while it is set; nullptr paints nothing
// and leaves the last accessible description in place.
void LegendView::SetPicture(const HeatMapPicture* picture) {
    picture_ = picture;
    if (picture_ != nullptr) {
        // With the severe end at index 0, the mild end is the last entry; on an empty list value()
        // returns empty strings rather than reading out of range.
        const QStringList values = LegendLabels(*picture_);  // the severe end first
        QString text = tr("From %1 (mild) to %2 (severe)")
                           .arg(values.value(values.size() - 1), values.value(0));
        if (picture_->value() == MatrixValue::DeltaG) text += tr(" kcal/mol");
        text += tr("; white: no hit");
        if (picture_->order().otherPoolsGreyed) text += tr("; grey: primers of two pools");
        setAccessibleDescription(text);
    }
    // The width hint depends on the picture's labels, so the layout is asked to read it again.
    updateGeometry();
    update();
}

QSize LegendView::sizeHint() const {
    // As wide for either value, so that the map keeps its size when the value changes.
    int width = fontMetrics().horizontalAdvance(tr("ΔG (kcal/mol)")) + 12;
    if (picture_ != nullptr) width = std::max(width, LegendWidth(*picture_, font()) + 12);
    // The height of 240 is only a hint: the legend expands vertically, and paintEvent caps the
    // drawn scale at 360 pixels.
    return {width, 240};
}

void LegendView::paintEvent(QPaintEvent*) {
    if (picture_ == nullptr) return;
    QPainter painter(this);
    const int top = fontMetrics().height() + 8;  // level with the map's top edge
    // The area is inset 6 pixels on the left and below, and is never taller than 360; for example,
    // a 500-pixel widget with a 16-pixel font has its top at 24 and a scale min(470, 360) = 360
    // tall.
    const QRect area(6, top, width() - 8, std::min(height() - top - 6, 360));
    PaintLegend(painter, area, *picture_, font());
}

// ---- MatrixTab -----------------------------------------------------------------

MatrixTab::MatrixTab(QWidget* parent)
    : QWidget(parent),
      score_(new QRadioButton(tr("Highest sc&ore"), this)),
      deltaG_(new QRadioButton(tr("&Lowest ΔG"), this)),
      fit_(new QPushButton(tr("F&it"), this)),
      savePng_(new QPushButton(tr("Sav&e as PNG..."), this)),
      saveSvg_(new QPushButton(tr("Save as S&VG..."), this)),
      pages_(new QStackedWidget(this)),
      note_(new QLabel(this)),
      view_(new HeatMapView(this)),
      legend_(new LegendView(this)),
      pointed_(new QLabel(this)),
      pairTitle_(new QLabel(this)),
      pairBlocks_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("MatrixTab"));
    NameControls();
    LayOut();
    ConnectControls();
    // The tab starts on the note page, with no results and an empty second title line.
    SetResults(nullptr,
               tr("The interaction matrix of a primer-dimer screen appears here when it ends."),
               QString());
    LabelsAsPlainText(this);
}

void MatrixTab::NameControls() {
    score_->setObjectName(QStringLiteral("optMatrixScore"));
    score_->setAccessibleName(tr("Colour by the highest score of each pair"));
    deltaG_->setObjectName(QStringLiteral("optMatrixDeltaG"));
    deltaG_->setAccessibleName(tr("Colour by the lowest free energy of each pair"));
    score_->setChecked(true);
    // The group is owned by the tab and is exclusive, so checking one value unchecks the other.
    auto* group = new QButtonGroup(this);
    group->addButton(score_);
    group->addButton(deltaG_);
    fit_->setObjectName(QStringLiteral("cmdMatrixFit"));
    fit_->setAccessibleName(tr("Fit the matrix to the view"));
    fit_->setToolTip(
        tr("The whole matrix in view (key 0). The wheel or + and - zoom, a drag pans."));
    savePng_->setObjectName(QStringLiteral("cmdSaveMatrixPng"));
    savePng_->setAccessibleName(tr("Save the matrix as a PNG picture"));
    saveSvg_->setObjectName(QStringLiteral("cmdSaveMatrixSvg"));
    saveSvg_->setAccessibleName(tr("Save the matrix as an SVG picture"));
    // With autoDefault, Enter presses whichever of these buttons has the focus.
    for (QPushButton* button : {fit_, savePng_, saveSvg_}) button->setAutoDefault(true);

    note_->setObjectName(QStringLiteral("lblMatrixNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    pointed_->setObjectName(QStringLiteral("lblMatrixCell"));
    pointed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored width keeps a long cell description from widening the tab; ShowPointed elides the
    // text to whatever width the label gets.
    pointed_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pairTitle_->setObjectName(QStringLiteral("lblPairBlocks"));
    pairTitle_->setBuddy(pairBlocks_);
    MakeBlockPane(pairBlocks_, "txtPairBlocks", tr("Hit blocks of the chosen pair"));
    // The pair pane is never less than four lines tall.
    pairBlocks_->setMinimumHeight(pairBlocks_->fontMetrics().lineSpacing() * 4);
    pairBlocks_->setPlaceholderText(
        tr("Click a cell to see the hit blocks of its pair here; the Report tab shows them "
           "too. Enter or a double click opens them there."));
}

void MatrixTab::LayOut() {
    auto* colourBy = new QLabel(tr("Colour each pair by its"), this);
    colourBy->setWordWrap(true);  // two lines rather than widen a narrow window
    auto* controls = new QHBoxLayout;
    controls->addWidget(colourBy);
    controls->addWidget(score_);
    controls->addWidget(deltaG_);
    controls->addSpacing(12);
    controls->addWidget(fit_);
    controls->addStretch(1);
    controls->addWidget(savePng_);
    controls->addWidget(saveSvg_);

    auto* mapBox = new QWidget(this);
    auto* mapRow = new QHBoxLayout;
    mapRow->setContentsMargins(0, 0, 0, 0);
    // The map takes all the width the legend leaves.
    mapRow->addWidget(view_, 1);
    mapRow->addWidget(legend_);
    auto* mapLayout = new QVBoxLayout(mapBox);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(2);
    mapLayout->addLayout(mapRow, 1);
    mapLayout->addWidget(pointed_);

    auto* pairBox = new QWidget(this);
    auto* pairLayout = new QVBoxLayout(pairBox);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(2);
    pairLayout->addWidget(pairTitle_);
    pairLayout->addWidget(pairBlocks_, 1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split_ = split;
    // Neither side can be dragged to nothing, so both the map and the blocks always stay visible.
    split->setChildrenCollapsible(false);
    split->addWidget(mapBox);
    split->addWidget(pairBox);
    split->setStretchFactor(0, 1);
    // Extra space goes to the map, not to the blocks.
    split->setStretchFactor(1, 0);
    // Resizes of the splitter reach eventFilter, which lets ArrangeSplit choose between side by
    // side and one above the other.
    split->installEventFilter(this);

    auto* mapPage = new QWidget(this);
    auto* mapPageLayout = new QVBoxLayout(mapPage);
    mapPageLayout->setContentsMargins(0, 0, 0, 0);
    mapPageLayout->setSpacing(6);
    mapPageLayout->addLayout(controls);
    mapPageLayout->addWidget(split, 1);
    // Page 0 is the note and page 1 is the map page; SetResults switches between them by these
    // indices.
    pages_->addWidget(note_);
    pages_->addWidget(mapPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pages_);

    // The focus order follows the controls from top left down to the blocks, which firstControl
    // and lastControl report as its ends.
    setTabOrder(score_, deltaG_);
    setTabOrder(deltaG_, fit_);
    setTabOrder(fit_, savePng_);
    setTabOrder(savePng_, saveSvg_);
    setTabOrder(saveSvg_, view_);
    setTabOrder(view_, pairBlocks_);
}

void MatrixTab::ConnectControls() {
    // toggled fires for the button going off as well as for the one going on, so acting only on
    // `on` draws the map once per switch.
    connect(score_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ShowValue(MatrixValue::Score);
    });
    connect(deltaG_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ShowValue(MatrixValue::DeltaG);
    });
    connect(fit_, &QPushButton::clicked, view_, &HeatMapView::Fit);
    connect(savePng_, &QPushButton::clicked, this, &MatrixTab::savePngRequested);
    connect(saveSvg_, &QPushButton::clicked, this, &MatrixTab::saveSvgRequested);
    connect(view_, &HeatMapView::cellChosen, this, &MatrixTab::ShowPair);
    // The results are checked because activation can come while the tab has none.
    connect(view_, &HeatMapView::cellActivated, this, [this](MatrixCell cell) {
        ShowPair(cell);
        if (results_ != nullptr) emit pairActivated(HitsOfPair(*results_, cell.row, cell.column));
    });
    connect(view_, &HeatMapView::cellPointed, this, &MatrixTab::ShowPointed);
}

bool MatrixTab::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the splitter resizes as usual.
    if (watched == split_ && event->type() == QEvent::Resize) ArrangeSplit();
    return QWidget::eventFilter(watched, event);
}

void MatrixTab::ArrangeSplit() {
    // The map is square: in a wide window the blocks go beside it, else below it.
    const int w = split_->width();
    const int h = split_->height();
    // The map's width is what the view needs for the splitter's height, less the cell line and 2
    // pixels of spacing, plus the legend and 12 pixels; for example, with h = 600, a 20-pixel
    // line, a view that is 578 wide at that height and an 80-pixel legend, mapWidth is 670, and a
    // window 1000 wide leaves 330 for the blocks, enough to go across.
    const int mapWidth = view_->WidthForHeight(h - pointed_->sizeHint().height() - 2) +
                         legend_->sizeHint().width() + 12;
    // The map comes first: the blocks take what is left when that is enough
    // for their drawings' core (a scroll bar shows the rest).
    const bool across = w - mapWidth >= 300;
    const Qt::Orientation wanted = across ? Qt::Horizontal : Qt::Vertical;
    // Sizes are reset only when the orientation changes, so a handle the user has dragged keeps
    // its place through later resizes in the same orientation.
    if (wanted == split_->orientation() && splitSet_) return;
    split_->setOrientation(wanted);
    if (across) {
        split_->setSizes({mapWidth, w - mapWidth});
    } else {
        // Stacked, the blocks get a third of the height or 12 lines plus 30 pixels, whichever is
        // less; for example, h = 600 with 16-pixel lines gives min(200, 222) = 200, so the map
        // gets 400.
        const int blocks = std::min(h / 3, pairBlocks_->fontMetrics().lineSpacing() * 12 + 30);
        split_->setSizes({h - blocks, blocks});
    }
    // A resize at zero size, before the tab is shown, does not count as placing the split, so the
    // first real size still sets it.
    splitSet_ = w > 0 && h > 0;
}

QWidget* MatrixTab::firstControl() const {
    return score_;
}

QWidget* MatrixTab::mainControl() const {
    return view_;
}

QWidget* MatrixTab::lastControl() const {
    return pairBlocks_;
}

void MatrixTab::SetResults(std::shared_ptr<const ScreenResults> results, const QString& note,
                           const QString& context) {
    // The view and the legend let go of the old pictures before the pointers that keep those
    // pictures alive are reset.
    view_->SetPicture(nullptr, nullptr, false);
    legend_->SetPicture(nullptr);
    byScore_.reset();
    byDeltaG_.reset();
    results_ = std::move(results);
    context_ = context;
    pairTitle_->setText(tr("Hits of the chosen pair"));
    pairBlocks_->clear();
    pointed_->clear();
    // Results without a matrix are dropped, so picture(), ShowPair and ShowPointed return early
    // until the next matrix comes.
    if (results_ == nullptr || !results_->matrix) {
        results_.reset();
        note_->setText(note);
        pages_->setCurrentIndex(0);
        return;
    }
    // The picture that comes with the results is used when there is one; otherwise one is built in
    // pool order, limited to pairs within pools when the screen was.
    byScore_ = results_->scoreMap;
    if (byScore_ == nullptr) {
        byScore_ = std::make_shared<const HeatMapPicture>(
            *results_->matrix, MatrixValue::Score,
            OrderByPool(*results_->primers, results_->withinPools));
    }
    // The order is kept so that a ΔG picture built later has the same axes as this one.
    order_ = byScore_->order();
    pages_->setCurrentIndex(1);
    view_->SetPicture(nullptr, nullptr, false);
    // The value comes from the radio button, so the user's choice carries over from one screen to
    // the next.
    which_ = score_->isChecked() ? MatrixValue::Score : MatrixValue::DeltaG;
    ShowValue(which_);
    // No cell is pointed at yet, so the line shows how many pairs have hits.
    ShowPointed(std::nullopt);
}

// This is null without results, and also when ΔG is chosen before its picture has been built.
const HeatMapPicture* MatrixTab::picture() const {
    if (results_ == nullptr) return nullptr;
    const auto& shown = which_ == MatrixValue::Score ? byScore_ : byDeltaG_;
    return shown.get();
}

QString MatrixTab::FigureTitle() const {
    const QString first = which_ == MatrixValue::Score
                              ? tr("Worst interaction of each primer pair: the highest score")
                              : tr("Worst interaction of each primer pair: the lowest ΔG");
    // The context, when there is one, becomes the title's second line.
    return context_.isEmpty() ? first : first + QLatin1Char('\n') + context_;
}

// which_ is recorded even without results, but SetResults takes the value from the radio button
// again anyway.
void MatrixTab::ShowValue(MatrixValue which) {
    which_ = which;
    if (results_ == nullptr) return;
    if (which == MatrixValue::DeltaG && !byDeltaG_)
        byDeltaG_ = std::make_shared<const HeatMapPicture>(*results_->matrix, which, order_);
    const HeatMapPicture* shown = picture();
    view_->SetPicture(shown, results_, true);
    legend_->SetPicture(shown);
    // The cell line is redrawn for the view's current cell, because its worst value depends on the
    // colouring.
    ShowPointed(view_->current());
}

// Hit indices are 0-based in report order, but blocks are numbered from 1; for example, hits {4,
// 9, 17} give "3 hits, blocks 5 to 18 of the report".
void MatrixTab::ShowPair(MatrixCell cell) {
    if (results_ == nullptr) return;
    const std::vector<std::int64_t> hits = HitsOfPair(*results_, cell.row, cell.column);
    const PrimerList& primers = *results_->primers;
    const QString pair =
        cell.row == cell.column
            ? tr("%1 with itself").arg(PrimerName(primers, cell.row))
            : tr("%1 × %2").arg(PrimerName(primers, cell.row), PrimerName(primers, cell.column));
    if (hits.empty()) {
        pairTitle_->setText(tr("%1: no hit").arg(pair));
        pairBlocks_->clear();
    } else {
        const QLocale locale;
        pairTitle_->setText(
            hits.size() == 1
                ? tr("%1: 1 hit, block %2 of the report")
                      .arg(pair, locale.toString(static_cast<qlonglong>(hits.front()) + 1))
                : tr("%1: %2 hits, blocks %3 to %4 of the report")
                      .arg(pair, locale.toString(static_cast<qlonglong>(hits.size())),
                           locale.toString(static_cast<qlonglong>(hits.front()) + 1),
                           locale.toString(static_cast<qlonglong>(hits.back()) + 1)));
        pairBlocks_->setPlainText(QString::fromStdString(BlocksText(*results_, hits, numbers_)));
    }
    // The signal is also sent with no hits, so listeners can clear what they showed for the
    // previous pair.
    emit pairChosen(hits);
}

void MatrixTab::ShowPointed(std::optional<MatrixCell> cell) {
    if (results_ == nullptr || picture() == nullptr) return;
    if (!cell) {
        // The total counts comparisons within pool groups when the screen kept to pools, and
        // otherwise every dimer comparison among all the primers.
        pointed_->setText(
            // Short enough for the default window's width.
            tr("%1 of %2 pairs have hits: point at a cell for its worst, click for all.")
                .arg(QLocale().toString(static_cast<qlonglong>(results_->matrix->pairsWithHits())),
                     QLocale().toString(static_cast<qlonglong>(
                         results_->withinPools
                             ? GroupedComparisonCount(PoolGroups(*results_->primers))
                             : DimerComparisonCount(results_->primers->count())))));
        return;
    }
    const QString text =
        DescribeCell(*results_, which_, *cell).replace(QLatin1Char('\n'), QStringLiteral(" · "));
    pointed_->setText(pointed_->fontMetrics().elidedText(text, Qt::ElideRight, pointed_->width()));
    pointed_->setToolTip(PlainToolTip(text));
}

}  // namespace vantrel
