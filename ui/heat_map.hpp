#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/primers/primer_list.hpp"
#include "ui/screen_results.hpp"

class QPainter;
class QRect;

namespace vantrel {

// A cell of the matrix: row and column are 0-based primer indices.
struct MatrixCell {
    int row = 0;
    int column = 0;
    friend bool operator==(const MatrixCell&, const MatrixCell&) = default;
};

// Where each primer goes along the map's axes. A table with pools puts them
// pool by pool (pools in natural order, the list's order within a pool), so
// that each pool is a square on the diagonal; otherwise the list's order.
struct MapOrder {
    std::vector<int> primerAt;      // per map position, its primer; empty: the list's order
    std::vector<int> poolStarts;    // per pool, its first map position; empty without pools
    std::vector<QString> pools;     // per pool, its name ("" for the primers without one)
    bool otherPoolsGreyed = false;  // pairs across pools were not compared

    [[nodiscard]] int PrimerAt(int position) const;
    // The pool (index into `pools`) of a map position; -1 without pools.
    [[nodiscard]] int PoolAt(int position) const;
};

// The order of `primers` by pool; `withinPools` greys the pairs across pools.
MapOrder OrderByPool(const PrimerList& primers, bool withinPools);

// The heat map of an interaction matrix as pictures. Level 0 has a pixel per
// cell; each further level halves the sides, a pixel there showing the most
// severe cell of the square it covers, so a map drawn smaller than one pixel
// per primer never loses a lone hit.
class HeatMapPicture {
  public:
    // Rows and columns in `order`: row r shows primer order.PrimerAt(r).
    HeatMapPicture(const InteractionMatrix& matrix, MatrixValue which, MapOrder order = {});

    [[nodiscard]] int primers() const { return primers_; }
    [[nodiscard]] MatrixValue value() const { return which_; }
    [[nodiscard]] const ColourScale& scale() const { return scale_; }
    [[nodiscard]] const MapOrder& order() const { return order_; }
    // The map's cell of a pair of primers, and the pair of a cell of the map.
    [[nodiscard]] MatrixCell CellOf(MatrixCell primers) const;
    [[nodiscard]] MatrixCell PrimersOf(MatrixCell cell) const;
    // A cell of primers of two pools when only pairs within a pool were compared.
    [[nodiscard]] bool Greyed(int row, int column) const;
    [[nodiscard]] int levels() const { return static_cast<int>(images_.size()); }
    // Level k: a pixel per square of 2^k by 2^k cells.
    [[nodiscard]] const QImage& Level(int k) const;
    // Rows, columns and cells below are the map's, in `order`.
    // 0 for a pair without a hit, else 1 (mildest) to 255 (most severe).
    [[nodiscard]] std::uint8_t Severity(int row, int column) const;
    // The most severe cell of rows [row, row + side) and columns [column,
    // column + side), the first in reading order among equals; nothing where
    // none has a hit.
    [[nodiscard]] std::optional<MatrixCell> WorstCellIn(int row, int column, int side) const;

  private:
    int primers_ = 0;
    MatrixValue which_;
    ColourScale scale_;
    MapOrder order_;
    std::vector<int> positionOf_;         // per primer, its map position
    std::vector<std::uint8_t> severity_;  // primers_ x primers_, row by row
    std::vector<QImage> images_;
};

// The colour of a severity as the map paints it.
QRgb SeverityColour(std::uint8_t severity);
// The colour of a pair that was not compared (primers of two pools).
QRgb OtherPoolColour();

// What a cell's tooltip says: the two primers, the score, Tm and free energy
// of the hit the map colours the cell by, and whether it pairs a 3' end.
QString DescribeCell(const ScreenResults& results, MatrixValue which, MatrixCell cell);

// The colour bar with its title, round values, the ends of the range and
// the swatch of a pair without a hit (and of a pair of two pools, when those
// were left out), drawn into `area` (severe end at the top).
void PaintLegend(QPainter& painter, const QRect& area, const HeatMapPicture& picture,
                 const QFont& font);
// The width a legend needs in `font`.
int LegendWidth(const HeatMapPicture& picture, const QFont& font);
// The legend's labels, top to bottom: the range's ends and the round values
// between them, the value unit's title aside.
QStringList LegendLabels(const HeatMapPicture& picture);

// The primers along one axis of a map: names when a primer has the room for
// a line of text, else list positions at round steps.
struct AxisLabels {
    QFont font;
    const PrimerList* primers = nullptr;
    const MapOrder* order = nullptr;  // which primer each position shows; pools instead of numbers
    bool names = false;
    double pixelsPerPrimer = 1.0;
    int first = 0;  // the primers [first, last) are drawn
    int last = 0;
};
// Lines between the pools across a map drawn at `topLeft`, `pixelsPerPrimer`
// a primer, clipped to `clip`.
void PaintPoolBounds(QPainter& painter, const MapOrder& order, QPointF topLeft,
                     double pixelsPerPrimer, const QRectF& clip);
// The rows' labels in `area`, right-aligned against the map; `start` is where
// the first primer's row begins (y).
void PaintRowLabels(QPainter& painter, const AxisLabels& labels, const QRect& area, double start);
// The columns' labels in `area` above the map, names written upwards;
// `start` is where the first primer's column begins (x).
void PaintColumnLabels(QPainter& painter, const AxisLabels& labels, const QRect& area,
                       double start);

// The picture that File/Save of the matrix writes: a title, the map with the
// primers' names (or their list positions, for large panels) on both axes,
// and the legend.
QSize FigureSize(const HeatMapPicture& picture, const PrimerList& primers, const QString& title);
void PaintFigure(QPainter& painter, const HeatMapPicture& picture, const PrimerList& primers,
                 const QString& title);
// The figure as the bytes of an SVG or a PNG file; nothing where it could not
// be drawn or encoded (a picture too large for memory).
std::optional<QByteArray> EncodeFigure(const HeatMapPicture& picture, const PrimerList& primers,
                                       const QString& title, bool svg);

}  // namespace vantrel
