#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/heat_map.hpp"
#include "ui/screen_results.hpp"

class QPainter;

namespace vantrel {

// The heat map on screen: the wheel (or + and -) zooms around the pointer, a
// drag pans, the primers' names or list positions run along the axes. Below
// one pixel per primer each pixel shows the worst pair it stands for.
// Hovering a cell tells its worst hit; a click or the arrow keys choose a
// cell, a double click or Enter opens it.
class HeatMapView final : public QWidget {
    Q_OBJECT

  public:
    explicit HeatMapView(QWidget* parent = nullptr);

    // Shows `picture` (owned by the caller, alive while shown) of `results`;
    // nullptr shows nothing. `keepView` keeps zoom and position, as when the
    // same matrix is shown by another value.
    void SetPicture(const HeatMapPicture* picture, std::shared_ptr<const ScreenResults> results,
                    bool keepView);

    // Pixels per primer.
    [[nodiscard]] double zoom() const { return zoom_; }
    void ZoomBy(double factor);
    void Fit();

    // The middle of a pair's cell in the view, and the pair a point shows (the
    // worst pair of the square where a pixel stands for several primers).
    // Cells here and in the signals name primers, whatever the map's order.
    [[nodiscard]] QPointF CellCentre(MatrixCell cell) const;
    [[nodiscard]] std::optional<MatrixCell> CellAt(QPointF point) const;
    [[nodiscard]] std::optional<MatrixCell> current() const;
    // The width at which a fitted map of the given height fills it.
    [[nodiscard]] int WidthForHeight(int height) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  signals:
    // A click, or the arrow keys, chose this cell.
    void cellChosen(vantrel::MatrixCell cell);
    // A double click or Enter on this cell.
    void cellActivated(vantrel::MatrixCell cell);
    // The cell under the pointer (or the keyboard's cell) changed; nothing: none.
    void cellPointed(std::optional<vantrel::MatrixCell> cell);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    [[nodiscard]] int primers() const;
    [[nodiscard]] bool NamesAt(double zoom) const;
    [[nodiscard]] QRect MapAreaAt(double zoom) const;
    [[nodiscard]] QRect MapArea() const { return MapAreaAt(zoom_); }
    [[nodiscard]] double FitZoom() const;
    // Cells per pixel of the picture level drawn at the current zoom.
    [[nodiscard]] int Step() const;
    // Below, cells are the map's (rows and columns in the picture's order).
    [[nodiscard]] std::optional<MatrixCell> MapCellAt(QPointF point) const;
    [[nodiscard]] MatrixCell Pair(MatrixCell cell) const;
    [[nodiscard]] std::optional<MatrixCell> Pair(std::optional<MatrixCell> cell) const;
    [[nodiscard]] QRectF CellRect(MatrixCell cell) const;
    void ZoomAround(double zoom, QPointF anchor);
    void ClampOrigin();
    void MoveCurrent(int rows, int columns);
    void EnsureVisible(MatrixCell cell);
    void SetHover(std::optional<MatrixCell> cell);
    // The current and the pointed cell's outlines, inside the map's clip.
    void PaintMarks(QPainter& painter) const;
    // The names of the primers in sight, left of the rows and above the columns.
    void PaintLabels(QPainter& painter, const QRect& area, const QRectF& whole) const;

    const HeatMapPicture* picture_ = nullptr;
    std::shared_ptr<const ScreenResults> results_;
    double zoom_ = 1.0;
    QPointF origin_;      // the cell coordinates at the map area's top-left corner
    bool fitted_ = true;  // follows the view's size until the user zooms
    int nameMargin_ = 0;  // room for the longest name (capped)
    std::optional<MatrixCell> hover_;
    std::optional<MatrixCell> current_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    QPointF pressOrigin_;
};

}  // namespace vantrel
