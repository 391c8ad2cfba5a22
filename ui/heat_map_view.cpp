/*
 * A Qt widget that shows a HeatMapPicture at any zoom, lets the user pan it by dragging, and lets
 * the user pick cells with the mouse or the keyboard. The view is held as `zoom_` (screen pixels
 * per primer) and `origin_` (the map coordinate, in cells, at the top-left of the map area).
 * `ClampOrigin` runs after every change to either. `current_` and `hover_` are cells of the map in
 * the picture's order; `Pair` turns them into primer pairs before any signal or tooltip uses them.
 * `SetPicture` must come first, since with no picture `primers()` is 0 and painting, zooming and
 * keys do nothing.
 */
#include "ui/heat_map_view.hpp"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/hits_model.hpp"
#include "ui/looks.hpp"

namespace vantrel {
namespace {

// The upper bound that `FitZoom` and `ZoomAround` put on `zoom_`. `MapAreaAt(kMaxZoom)` is also
// used to get the margins a map needs when it shows names.
constexpr double kMaxZoom = 48.0;  // pixels per primer
constexpr int kGap = 4;            // between the labels and the map
constexpr int kMaxNameMargin = 220;
// Below twice this zoom, `MapCellAt` looks ceil(3 / zoom) cells around the pointer for a hit.
constexpr double kNearbyPixels = 3.0;  // how far the pointer reaches for a small cell

}  // namespace

// Mouse tracking makes `mouseMoveEvent` arrive with no button held, which drives the hover mark;
// strong focus lets the arrow keys move the current cell.
HeatMapView::HeatMapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picMatrix"));
    setAccessibleName(tr("Interaction matrix"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The picture is only pointed to; the results are shared. The view is kept only when `keepView` is
// set and both the old and new pictures exist with the same number of primers; otherwise hover and
// current are cleared and the map is refitted.
void HeatMapView::SetPicture(const HeatMapPicture* picture,
                             std::shared_ptr<const ScreenResults> results, bool keepView) {
    // Taken before `picture_` is overwritten, because it compares the old picture with the new
    // one.
    const bool sameSize =
        picture_ != nullptr && picture != nullptr && picture_->primers() == picture->primers();
    picture_ = picture;
    results_ = std::move(results);
    nameMargin_ = 0;
    if (results_ != nullptr && picture_ != nullptr) {
        const QFontMetrics metrics(font());
        for (int i = 0; i < picture_->primers(); ++i)
            nameMargin_ =
                std::max(nameMargin_, metrics.horizontalAdvance(PrimerName(*results_->primers, i)));
        // The margin is capped for long names: a widest name of 300 px gives 220 + 16 = 236.
        nameMargin_ = std::min(nameMargin_, kMaxNameMargin) + 16;
    }
    if (!(keepView && sameSize)) {
        hover_.reset();
        current_.reset();
        Fit();
    }
    update();
}

int HeatMapView::primers() const {
    return picture_ == nullptr ? 0 : picture_->primers();
}

// Names need a cell at least one text line plus a pixel tall; with a 16 px line, that is a zoom of
// 17 or more.
bool HeatMapView::NamesAt(double zoom) const {
    return zoom >= fontMetrics().height() + 1;
}

// With names, both margins are `nameMargin_`. Without them, there is room for a five-digit
// position on the left and one line on top. The right and bottom keep 6 px, and each side is at
// least 1.
QRect HeatMapView::MapAreaAt(double zoom) const {
    const QFontMetrics metrics(fontMetrics());
    const bool names = NamesAt(zoom);
    const int left =
        names ? nameMargin_ : metrics.horizontalAdvance(QStringLiteral("00000")) + 4 + kGap;
    const int top = names ? nameMargin_ : metrics.height() + 4 + kGap;
    return QRect(left, top, std::max(1, width() - left - 6), std::max(1, height() - top - 6));
}

// The zoom that fits all n cells into the shorter side of the map area. The first try uses the
// narrow margins for positions. If that zoom would show names, the wider name margins shrink the
// area, so the fit is redone. If names no longer fit then, the zoom falls to the line height, just
// below `NamesAt`. Example: line height 16, first fit 40, fit with names 16.4 < 17, so the zoom
// becomes 16.
double HeatMapView::FitZoom() const {
    const int n = primers();
    if (n == 0) return 1.0;
    const auto fitIn = [n](const QRect& area) {
        return std::min(area.width(), area.height()) / static_cast<double>(n);
    };
    double zoom = fitIn(MapAreaAt(0.0));
    if (NamesAt(zoom)) {
        // Room for the names makes the map smaller; stay below where they need it otherwise.
        const double withNames = fitIn(MapAreaAt(kMaxZoom));
        zoom = NamesAt(withNames) ? withNames : fontMetrics().height();
    }
    return std::min(zoom, kMaxZoom);
}

int HeatMapView::Step() const {
    if (zoom_ >= 1.0 || picture_ == nullptr) return 1;
    // Each pixel of the level drawn at least 1.4 screen pixels wide: a lone
    // hit drawn as a single pale pixel is easy to miss, while a coarser level
    // makes a sparse matrix look crowded.
    const int level = std::min(picture_->levels() - 1,
                               static_cast<int>(std::ceil(std::log2(1.4 / zoom_) - 1e-9)));
    return 1 << std::max(0, level);
}

// The widget width that gives a square map at `height`, keeping the current right and bottom
// margins and the margins used for positions.
int HeatMapView::WidthForHeight(int height) const {
    const QRect area = MapAreaAt(0.0);  // the margins of a map that shows list positions
    const int side = height - area.top() - (this->height() - area.bottom() - 1);
    return area.left() + std::max(side, 0) + (width() - area.right() - 1);
}

// Setting `fitted_` makes `resizeEvent` refit the map rather than keep the zoom.
void HeatMapView::Fit() {
    zoom_ = FitZoom();
    origin_ = QPointF(0, 0);
    fitted_ = true;
    update();
}

// The anchor is the pointer when it is over the map, else the current cell's centre when that is
// in sight, else the centre of the map area.
void HeatMapView::ZoomBy(double factor) {
    const QRect area = MapArea();
    QPointF anchor = area.center();
    // Like the wheel, around the pointer when it is over the map.
    if (const QPoint pointer = mapFromGlobal(QCursor::pos()); area.contains(pointer)) {
        anchor = pointer;
    } else if (current_) {
        const QPointF centre = CellRect(*current_).center();
        if (area.contains(centre.toPoint())) anchor = centre;
    }
    ZoomAround(zoom_ * factor, anchor);
}

// Keeps the map point under `anchor` fixed. The new origin is worked out from the area after the
// change, because crossing `NamesAt` changes the margins. `fitted_` stays set only while the zoom
// equals the fit.
void HeatMapView::ZoomAround(double zoom, QPointF anchor) {
    if (primers() == 0) return;
    const double fit = FitZoom();
    zoom = std::clamp(zoom, fit, std::max(fit, kMaxZoom));  // never smaller than the whole map
    const QRect before = MapArea();
    // Example: origin 0, zoom 2, anchor 100 px into the area gives cell 50; at zoom 4 the origin
    // becomes 50 - 100/4 = 25.
    const QPointF cell = origin_ + (anchor - QPointF(before.topLeft())) / zoom_;
    zoom_ = zoom;
    const QRect after = MapArea();
    origin_ = cell - (anchor - QPointF(after.topLeft())) / zoom_;
    fitted_ = std::abs(zoom_ - fit) < 1e-9;
    ClampOrigin();
    update();
}

// Example with n = 100: 40 visible cells give an origin in [0, 60]; 150 visible cells give [-50,
// 0], so a small map may sit anywhere inside the view.
void HeatMapView::ClampOrigin() {
    const QRect area = MapArea();
    const double n = primers();
    // The map never leaves the view: a map larger than it covers it, a
    // smaller one stays wholly inside it.
    const auto clamp = [n](double origin, double visible) {
        return std::clamp(origin, std::min(0.0, n - visible), std::max(0.0, n - visible));
    };
    origin_.setX(clamp(origin_.x(), area.width() / zoom_));
    origin_.setY(clamp(origin_.y(), area.height() / zoom_));
}

// Takes a cell of the map, not a primer pair; `CellCentre` converts a pair first.
QRectF HeatMapView::CellRect(MatrixCell cell) const {
    const QRect area = MapArea();
    return QRectF(area.left() + (cell.column - origin_.x()) * zoom_,
                  area.top() + (cell.row - origin_.y()) * zoom_, zoom_, zoom_);
}

QPointF HeatMapView::CellCentre(MatrixCell cell) const {
    return CellRect(picture_ != nullptr ? picture_->CellOf(cell) : cell).center();
}

// Public results are primer pairs, while the view's own state is kept in map cells.
std::optional<MatrixCell> HeatMapView::CellAt(QPointF point) const {
    return Pair(MapCellAt(point));
}

std::optional<MatrixCell> HeatMapView::current() const {
    return Pair(current_);
}

MatrixCell HeatMapView::Pair(MatrixCell cell) const {
    return picture_ != nullptr ? picture_->PrimersOf(cell) : cell;
}

std::optional<MatrixCell> HeatMapView::Pair(std::optional<MatrixCell> cell) const {
    if (!cell) return std::nullopt;
    return Pair(*cell);
}

// Returns the map cell under `point`, or nothing outside the map area or the matrix.
std::optional<MatrixCell> HeatMapView::MapCellAt(QPointF point) const {
    const QRect area = MapArea();
    if (picture_ == nullptr || !area.contains(point.toPoint())) return std::nullopt;
    const double x = origin_.x() + (point.x() - area.left()) / zoom_;
    const double y = origin_.y() + (point.y() - area.top()) / zoom_;
    const int n = primers();
    if (x < 0 || y < 0 || x >= n || y >= n) return std::nullopt;
    // Truncation is safe here because x and y were checked to be non-negative above.
    const MatrixCell cell{static_cast<int>(y), static_cast<int>(x)};
    // A pixel that stands for several pairs shows the worst of them.
    if (const int step = Step(); step > 1) {
        if (const auto worst =
                picture_->WorstCellIn(cell.row / step * step, cell.column / step * step, step))
            return worst;
    } else if (picture_->Severity(cell.row, cell.column) != 0) {
        return cell;
    }
    // Small cells are hard to hit: a hit a few pixels away is the one meant.
    if (zoom_ < kNearbyPixels * 2) {
        const int reach = static_cast<int>(std::ceil(kNearbyPixels / zoom_));
        if (const auto near =
                picture_->WorstCellIn(cell.row - reach, cell.column - reach, 2 * reach + 1))
            return near;
    }
    // A cell without a hit is still returned, so tooltips and clicks work on empty cells.
    return cell;
}

QSize HeatMapView::sizeHint() const {
    return {500, 400};
}

QSize HeatMapView::minimumSizeHint() const {
    // Low enough for the window to fit a small screen; the pair's blocks
    // below it and a larger window give it more.
    return {160, 80};
}

void HeatMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int n = primers();
    if (n == 0) return;
    const QRect area = MapArea();
    // `whole` is the rectangle of the entire map in widget coordinates; it may extend past the
    // area.
    const QRectF whole(area.left() - origin_.x() * zoom_, area.top() - origin_.y() * zoom_,
                       n * zoom_, n * zoom_);

    // The cells in sight, and the pixels of the picture level that show them.
    const int step = Step();
    // `Step` is a power of two, so its log2 is the level index.
    const QImage& image = picture_->Level(step == 1 ? 0 : static_cast<int>(std::log2(step)));
    const int firstColumn = std::clamp(static_cast<int>(std::floor(origin_.x())), 0, n);
    const int firstRow = std::clamp(static_cast<int>(std::floor(origin_.y())), 0, n);
    const int endColumn =
        std::clamp(static_cast<int>(std::ceil(origin_.x() + area.width() / zoom_)), 0, n);
    const int endRow =
        std::clamp(static_cast<int>(std::ceil(origin_.y() + area.height() / zoom_)), 0, n);
    // The end index rounds up so that partly visible level pixels are drawn; the clip trims them.
    // Example: step 4 and cells 10 to 21 give level pixels 2 to 5.
    const int px0 = firstColumn / step;
    const int py0 = firstRow / step;
    const int px1 = std::min(image.width(), (endColumn + step - 1) / step);
    const int py1 = std::min(image.height(), (endRow + step - 1) / step);

    painter.save();
    painter.setClipRect(area);
    // Smoothing is turned off so each level pixel is drawn as a hard square rather than blurred
    // into its neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (px1 > px0 && py1 > py0) {
        const double pixel = zoom_ * step;
        const QRectF target(whole.left() + px0 * pixel, whole.top() + py0 * pixel,
                            (px1 - px0) * pixel, (py1 - py0) * pixel);
        painter.drawImage(target, image, QRectF(px0, py0, px1 - px0, py1 - py0));
    }
    // Cell borders once the cells are large enough to read one by one.
    if (zoom_ >= 8.0) {
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        for (int c = firstColumn; c <= endColumn; ++c) {
            const double x = whole.left() + c * zoom_;
            painter.drawLine(QPointF(x, whole.top() + firstRow * zoom_),
                             QPointF(x, whole.top() + endRow * zoom_));
        }
        for (int r = firstRow; r <= endRow; ++r) {
            const double y = whole.top() + r * zoom_;
            painter.drawLine(QPointF(whole.left() + firstColumn * zoom_, y),
                             QPointF(whole.left() + endColumn * zoom_, y));
        }
    }
    PaintPoolBounds(painter, picture_->order(), whole.topLeft(), zoom_, QRectF(area));
    PaintMarks(painter);
    painter.restore();

    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn one pixel outside the map and is cut to the area, so a map larger than
    // the view is framed at the area's edge.
    painter.drawRect(whole.adjusted(-1, -1, 0, 0).intersected(QRectF(area).adjusted(-1, -1, 0, 0)));

    // Labels are painted after `restore`, outside the map's clip.
    PaintLabels(painter, area, whole);
}

// Cells narrower than 5 px grow to 5 px about their centre so the marks stay visible. The current
// cell is drawn dotted when the view lacks focus, and hover is not drawn over current.
void HeatMapView::PaintMarks(QPainter& painter) const {
    const auto outline = [&](MatrixCell cell, const QColor& colour, Qt::PenStyle style) {
        QRectF r = CellRect(cell);
        if (r.width() < 5)
            r.adjust(-(5 - r.width()) / 2, -(5 - r.height()) / 2, (5 - r.width()) / 2,
                     (5 - r.height()) / 2);
        painter.setPen(QPen(colour, 2, style));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    };
    if (current_)
        outline(*current_, QColor(0x00, 0x40, 0xc0), hasFocus() ? Qt::SolidLine : Qt::DotLine);
    if (hover_ && hover_ != current_) outline(*hover_, QColor(0x20, 0x20, 0x20), Qt::SolidLine);
}

void HeatMapView::PaintLabels(QPainter& painter, const QRect& area, const QRectF& whole) const {
    const int n = primers();
    // Labels for the primers whose middle is in sight.
    const auto firstCentred = [](double origin) {
        return static_cast<int>(std::ceil(origin - 0.5));
    };
    const auto endCentred = [n](double origin, double visible) {
        return std::min(n, static_cast<int>(std::floor(origin + visible - 0.5)) + 1);
    };
    AxisLabels labels;
    labels.font = font();
    labels.primers = &*results_->primers;
    labels.order = &picture_->order();
    labels.names = NamesAt(zoom_);
    labels.pixelsPerPrimer = zoom_;
    labels.first = std::max(0, firstCentred(origin_.y()));
    labels.last = endCentred(origin_.y(), area.height() / zoom_);
    // The labels may stand out past the map's edges by half a line.
    const int overhang = fontMetrics().height();
    PaintRowLabels(
        painter, labels,
        QRect(0, area.top() - overhang, area.left() - kGap, area.height() + 2 * overhang),
        whole.top());
    labels.first = std::max(0, firstCentred(origin_.x()));
    labels.last = endCentred(origin_.x(), area.width() / zoom_);
    PaintColumnLabels(
        painter, labels,
        QRect(area.left() - 2 * overhang, 0, area.width() + 4 * overhang, area.top() - kGap),
        whole.left());
}

// A fitted map stays fitted through a resize; a zoomed one keeps its zoom and is only clamped.
void HeatMapView::resizeEvent(QResizeEvent*) {
    if (fitted_) {
        zoom_ = FitZoom();
        origin_ = QPointF(0, 0);
    }
    ClampOrigin();
}

bool HeatMapView::event(QEvent* event) {
    // The cell's rectangle is passed to `showText` so the tooltip goes away once the pointer
    // leaves that cell.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto cell = MapCellAt(help->pos());
        if (cell && results_ != nullptr) {
            QToolTip::showText(
                help->globalPos(),
                PlainToolTip(DescribeCell(*results_, picture_->value(), Pair(*cell))), this,
                CellRect(*cell).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void HeatMapView::wheelEvent(QWheelEvent* event) {
    // 120 units make one wheel notch, and each notch multiplies the zoom by 1.25; two notches give
    // 1.5625.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0 || primers() == 0) return;
    ZoomAround(zoom_ * std::pow(1.25, steps), event->position());
    // The cell under the pointer changes with the zoom even though the pointer does not move.
    SetHover(MapCellAt(event->position()));
    event->accept();
}

// A press only records where the press happened and the origin at that time; `mouseMoveEvent`
// decides whether it becomes a drag.
void HeatMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->position().toPoint();
    pressOrigin_ = origin_;
}

void HeatMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A drag starts after the platform's drag distance, measured as a Manhattan distance, and then
    // carries on with every later move. The origin moves by the displacement in cells, so the map
    // follows the pointer.
    if (pressed_ &&
        (dragging_ || (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
        origin_ = pressOrigin_ - QPointF(at - pressAt_) / zoom_;
        ClampOrigin();
        fitted_ = false;
        update();
        return;
    }
    SetHover(MapCellAt(event->position()));
}

void HeatMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // Ending a drag picks no cell.
    if (dragging_) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    if (const auto cell = MapCellAt(event->position())) {
        current_ = cell;
        update();
        emit cellChosen(Pair(*cell));
    }
}

void HeatMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto cell = MapCellAt(event->position())) emit cellActivated(Pair(*cell));
}

void HeatMapView::keyPressEvent(QKeyEvent* event) {
    if (primers() == 0) return QWidget::keyPressEvent(event);
    // Shift moves the current cell 10 cells at a time.
    const int by = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    switch (event->key()) {
        case Qt::Key_Left:
            return MoveCurrent(0, -by);
        case Qt::Key_Right:
            return MoveCurrent(0, by);
        case Qt::Key_Up:
            return MoveCurrent(-by, 0);
        case Qt::Key_Down:
            return MoveCurrent(by, 0);
        case Qt::Key_Home:
            // `MoveCurrent(0, 0)` after this scrolls to the corner and sends the signals.
            current_ = MatrixCell{0, 0};
            return MoveCurrent(0, 0);
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return ZoomBy(1.5);
        case Qt::Key_Minus:
            return ZoomBy(1 / 1.5);
        case Qt::Key_0:
            return Fit();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current_) emit cellActivated(Pair(*current_));
            return;
        case Qt::Key_Space:
            if (current_) emit cellChosen(Pair(*current_));
            return;
        default:
            return QWidget::keyPressEvent(event);
    }
}

// The first move with no current cell selects (0, 0) rather than stepping away from it. Moves stop
// at the matrix edges. Each move sends both `cellPointed` and `cellChosen`.
void HeatMapView::MoveCurrent(int rows, int columns) {
    const int n = primers();
    MatrixCell cell = current_.value_or(MatrixCell{0, 0});
    if (current_) {
        cell.row = std::clamp(cell.row + rows, 0, n - 1);
        cell.column = std::clamp(cell.column + columns, 0, n - 1);
    }
    current_ = cell;
    EnsureVisible(cell);
    setAccessibleDescription(results_ ? DescribeCell(*results_, picture_->value(), Pair(cell))
                                      : QString());
    update();
    emit cellPointed(Pair(cell));
    emit cellChosen(Pair(cell));
}

// Scrolls the least amount that brings the whole cell into sight; the cell is a map cell.
void HeatMapView::EnsureVisible(MatrixCell cell) {
    const QRect area = MapArea();
    const double visibleColumns = area.width() / zoom_;
    const double visibleRows = area.height() / zoom_;
    if (cell.column < origin_.x()) origin_.setX(cell.column);
    if (cell.column + 1 > origin_.x() + visibleColumns)
        origin_.setX(cell.column + 1 - visibleColumns);
    if (cell.row < origin_.y()) origin_.setY(cell.row);
    if (cell.row + 1 > origin_.y() + visibleRows) origin_.setY(cell.row + 1 - visibleRows);
    ClampOrigin();
}

void HeatMapView::leaveEvent(QEvent* event) {
    SetHover(std::nullopt);
    QWidget::leaveEvent(event);
}

// When the hover clears, `cellPointed` reports the current cell instead.
void HeatMapView::SetHover(std::optional<MatrixCell> cell) {
    if (cell == hover_) return;
    hover_ = cell;
    update();
    emit cellPointed(Pair(cell ? cell : current_));
}

}  // namespace vantrel
