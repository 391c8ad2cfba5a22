/*
 * Turns a square matrix of pairwise primer interactions into a heat map and draws it.
 * HeatMapPicture gives every cell a severity byte: 0 means no hit, and 1 to 255 place the value
 * along the colour scale. It stores these in the display order that OrderByPool builds from the
 * primers' pools. It then keeps a pyramid of images, each one half the side of the one before and
 * taking the worst cell of each block, so zoomed-out views still show every hit. The free
 * functions describe a cell, paint the legend, the pool bounds and the axis labels, and put them
 * together into a figure. EncodeFigure writes that figure as PNG or SVG.
 */
#include "ui/heat_map.hpp"

#include <fmt/format.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/analysis/matrix_order.hpp"
#include "core/pools/amplicons.hpp"
#include "ui/hits_model.hpp"
#include "ui/locale_numbers.hpp"

namespace vantrel {
namespace {

// Levels stop once a side is this small: no view zooms out that far.
constexpr int kSmallestLevelSide = 8;
// The legend's bar, in pixels.
constexpr int kBarWidth = 16;
// Length in pixels of a tick mark beside the legend bar and the axes; labels start a few pixels
// past it.
constexpr int kTickLength = 4;

// Opaque colours as QRgb, with alpha in the top byte: kInk for text and frames, kGridColour for
// the figure's cell grid.
constexpr QRgb kInk = 0xff333333;
constexpr QRgb kGridColour = 0xffe4e4e4;

// The place of (x, y) in a square of `side` bytes, row by row.
std::size_t Offset(int x, int y, int side) {
    // Row-major index. Both factors are cast to size_t before multiplying so that a large side
    // cannot overflow int. Example: side 5 and (2, 3) give 3 * 5 + 2 = 17.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
           static_cast<std::size_t>(x);
}

// Maps a scale position, clamped to [0, 1], onto 1..255, which keeps 0 free for "no hit". Example:
// 0 gives 1, 0.5 gives 1 + 127 = 128, and 1 gives 255.
std::uint8_t SeverityOf(double position) {
    return static_cast<std::uint8_t>(1 + std::lround(std::clamp(position, 0.0, 1.0) * 254.0));
}

// The picture of one level: each pixel stands for `block` by `block` cells
// of the map. A pixel wholly inside two different pools of a map whose pairs
// across pools were not compared, and without a hit, is greyed.
QImage Colourise(const std::vector<std::uint8_t>& severity, int side, int block,
                 const MapOrder& order, int primers) {
    QImage image(side, side, QImage::Format_RGB32);
    // All 256 colours are worked out once here, not once per pixel.
    std::array<QRgb, 256> colours{};
    for (std::size_t s = 0; s < colours.size(); ++s)
        colours[s] = SeverityColour(static_cast<std::uint8_t>(s));
    // Per pixel row (and column): the one pool its cells lie in, or -1.
    std::vector<int> poolOf(static_cast<std::size_t>(side), -1);
    // Without greying, every entry stays -1 and no pixel can turn grey.
    if (order.otherPoolsGreyed) {
        for (int i = 0; i < side; ++i) {
            // These are the first and last display positions the pixel covers. The min() clips the
            // last block of a level whose side was rounded up. Example: 9 primers at block 2 give
            // a side of 5, and pixel 4 covers only position 8.
            const int first = order.PoolAt(i * block);
            const int last = order.PoolAt(std::min(primers, (i + 1) * block) - 1);
            // A block that straddles a pool boundary gets -1, so it is never greyed.
            poolOf[static_cast<std::size_t>(i)] = first == last ? first : -1;
        }
    }
    const QRgb grey = OtherPoolColour();
    for (int y = 0; y < side; ++y) {
        // Format_RGB32 keeps one 32-bit QRgb per pixel, so a scan line can be written as an array
        // of QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* from = severity.data() + Offset(0, y, side);
        const int rowPool = poolOf[static_cast<std::size_t>(y)];
        for (int x = 0; x < side; ++x) {
            const int columnPool = poolOf[static_cast<std::size_t>(x)];
            // Grey needs a severity of 0 for the whole block and a row and a column that each lie
            // wholly in a pool, with the two pools different.
            line[x] = from[x] == 0 && rowPool >= 0 && columnPool >= 0 && rowPool != columnPool
                          ? grey
                          : colours[from[x]];
        }
    }
    return image;
}

// The tick's text in the user's number format ("-2.5" may become "-2,5").
QString LocalTickText(const std::string& label) {
    // A default QLocale follows the user's settings.
    const QLocale locale;
    QString text = QString::fromStdString(label);
    // The label comes from fmt, which always uses '.' and '-', so each of these characters is
    // swapped for the locale's own.
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text.replace(QLatin1Char('-'), locale.negativeSign());
    return text;
}

QString LegendTitle(MatrixValue which) {
    return which == MatrixValue::Score ? QObject::tr("Score") : QObject::tr("ΔG (kcal/mol)");
}

QString NoHitText() {
    return QObject::tr("no hit");
}

QString OtherPoolText() {
    return QObject::tr("other pool");
}

// The legend's values: the two ends of the scale, which say its range, and
// the round values between them that stand clear of the ends by `gap` (a
// share of the bar's length). From the mild end on.
std::vector<LegendTick> LegendTicks(const ColourScale& scale, MatrixValue which, double gap) {
    // Scores print with no decimals and free energies with two.
    const bool score = which == MatrixValue::Score;
    const auto end = [&](double value, double position) {
        std::string label = fmt::format("{:.{}f}", value, score ? 0 : 2);
        // A label made only of '-', '0' and '.' is zero, and its leading minus is dropped: "-0.00"
        // becomes "0.00".
        if (label.find_first_not_of("-0.") == std::string::npos)
            label = label.substr(label[0] == '-');
        return LegendTick{value, position, std::move(label)};
    };
    // The mild end comes first, at position 0.
    std::vector<LegendTick> ticks{end(scale.mild(), 0.0)};
    // Only those of the scale's round ticks that lie at least `gap` from both ends are kept.
    for (LegendTick& tick : scale.Ticks(6, score))
        if (tick.position >= gap && tick.position <= 1.0 - gap) ticks.push_back(std::move(tick));
    // A scale with no range gets one end tick, not two equal ones.
    if (scale.mild() != scale.severe()) ticks.push_back(end(scale.severe(), 1.0));
    return ticks;
}

// Round ticks closer to an end than this share of the bar would touch its label.
constexpr double kLegendEndGap = 0.08;

}  // namespace

// ---- The order of the primers ------------------------------------------------------

int MapOrder::PrimerAt(int position) const {
    // An empty primerAt stands for the list's own order.
    if (primerAt.empty()) return position;
    return primerAt[static_cast<std::size_t>(position)];
}

int MapOrder::PoolAt(int position) const {
    // With no pools, every position reports -1.
    if (poolStarts.empty()) return -1;
    // poolStarts must be sorted ascending. The pool is the one just before the first start that is
    // greater than the position. Example: starts {0, 5, 9} put position 5 in pool 1 and position 4
    // in pool 0. A position before the first start gives -1.
    const auto after = std::upper_bound(poolStarts.begin(), poolStarts.end(), position);
    return static_cast<int>(after - poolStarts.begin()) - 1;
}

MapOrder OrderByPool(const PrimerList& primers, bool withinPools) {
    // The order is the core's, which the command line's picture follows too.
    PoolOrder core = OrderPrimersByPool(primers);
    MapOrder order;
    order.primerAt = std::move(core.primerAt);
    order.poolStarts = std::move(core.poolStarts);
    for (const std::string& pool : core.pools) order.pools.push_back(QString::fromStdString(pool));
    // Greying applies only to a same-pool-only screen that has pools.
    order.otherPoolsGreyed = withinPools && !order.poolStarts.empty();
    return order;
}

// ---- HeatMapPicture ----------------------------------------------------------

HeatMapPicture::HeatMapPicture(const InteractionMatrix& matrix, MatrixValue which, MapOrder order)
    : primers_(matrix.size()),
      which_(which),
      scale_(which == MatrixValue::Score ? ScoreScale(matrix) : DeltaGScale(matrix)),
      order_(std::move(order)) {
    const auto n = static_cast<std::size_t>(primers_);
    // An order whose length does not match the matrix is swapped for the list order, which keeps
    // every index in range.
    if (order_.primerAt.size() != n) order_ = MapOrder{};
    // positionOf_ inverts primerAt and maps each primer to its display position. Example: primerAt
    // {2, 0, 1} gives positionOf_ {1, 2, 0}.
    positionOf_.assign(n, 0);
    for (int p = 0; p < primers_; ++p)
        positionOf_[static_cast<std::size_t>(order_.PrimerAt(p))] = p;
    // n * n bytes, all 0 (no hit) until the matrix's cells fill them.
    severity_.assign(n * n, 0);
    for (int r = 0; r < primers_; ++r) {
        const auto row = static_cast<std::size_t>(positionOf_[static_cast<std::size_t>(r)]);
        // Only the cells the matrix lists for row r are written; every other cell keeps 0.
        for (const PairCell& cell : matrix.Row(r)) {
            const double value = which == MatrixValue::Score
                                     ? static_cast<double>(cell.worstScore)
                                     : static_cast<double>(cell.lowestDeltaG);
            const auto column =
                static_cast<std::size_t>(positionOf_[static_cast<std::size_t>(cell.column)]);
            // Both the row and the column are display positions, so severity_, Severity() and
            // Greyed() all count in display order.
            severity_[row * n + column] = SeverityOf(scale_.Position(value));
        }
    }
    // Level 0 uses one pixel per cell.
    images_.push_back(Colourise(severity_, primers_, 1, order_, primers_));

    std::vector<std::uint8_t> level = severity_;
    int side = primers_;
    int block = 1;
    // Each level halves the side, rounding up, and keeps the highest severity of each 2 x 2 block,
    // so no hit disappears when zoomed out. Levels stop once the side is 8 or less. Example: 20
    // primers give sides 20, 10 and 5, which is three images with blocks 1, 2 and 4.
    while (side > kSmallestLevelSide) {
        const int half = (side + 1) / 2;
        // Offset(0, half, half) is half * half bytes.
        std::vector<std::uint8_t> next(Offset(0, half, half), 0);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // When the side is odd, the last row and column fold into blocks of one cell.
                auto& worst = next[Offset(x / 2, y / 2, half)];
                worst = std::max(worst, level[Offset(x, y, side)]);
            }
        }
        level = std::move(next);
        side = half;
        block *= 2;
        images_.push_back(Colourise(level, side, block, order_, primers_));
    }
}

// Turns primer indices into display positions. An index outside the list, negative ones included,
// passes through unchanged.
MatrixCell HeatMapPicture::CellOf(MatrixCell primers) const {
    const auto at = [this](int primer) {
        const auto u = static_cast<std::size_t>(primer);
        return u < positionOf_.size() ? positionOf_[u] : primer;
    };
    return {at(primers.row), at(primers.column)};
}

// The inverse of CellOf: display positions become primer indices, and out-of-range positions come
// back as they are.
MatrixCell HeatMapPicture::PrimersOf(MatrixCell cell) const {
    const auto at = [this](int position) {
        return position >= 0 && position < primers_ ? order_.PrimerAt(position) : position;
    };
    return {at(cell.row), at(cell.column)};
}

bool HeatMapPicture::Greyed(int row, int column) const {
    // Row and column are display positions, the same ones Severity takes.
    return order_.otherPoolsGreyed && Severity(row, column) == 0 &&
           order_.PoolAt(row) != order_.PoolAt(column);
}

const QImage& HeatMapPicture::Level(int k) const {
    // The constructor always stores level 0, so any k yields an image: k is clamped to the levels
    // there are.
    return images_[static_cast<std::size_t>(std::clamp(k, 0, levels() - 1))];
}

std::uint8_t HeatMapPicture::Severity(int row, int column) const {
    // Cells outside the map read as 0, no hit.
    if (row < 0 || column < 0 || row >= primers_ || column >= primers_) return 0;
    return severity_[static_cast<std::size_t>(row) * static_cast<std::size_t>(primers_) +
                     static_cast<std::size_t>(column)];
}

// Scans the side x side window, clipped to the map. Because the comparison is strict, it returns
// the first cell in row order with the highest severity. It returns nullopt if every cell there is
// 0.
std::optional<MatrixCell> HeatMapPicture::WorstCellIn(int row, int column, int side) const {
    std::optional<MatrixCell> worst;
    std::uint8_t most = 0;
    for (int r = std::max(0, row); r < std::min(primers_, row + side); ++r) {
        for (int c = std::max(0, column); c < std::min(primers_, column + side); ++c) {
            if (const std::uint8_t s = Severity(r, c); s > most) {
                most = s;
                worst = MatrixCell{r, c};
            }
        }
    }
    return worst;
}

QRgb SeverityColour(std::uint8_t severity) {
    // Reverses SeverityOf: severity 128 becomes position 127 / 254 = 0.5.
    const Rgb c = severity == 0 ? kNoHitColour : ColourScale::AtPosition((severity - 1) / 254.0);
    return qRgb(c.r, c.g, c.b);
}

QRgb OtherPoolColour() {
    return qRgb(0xd0, 0xd0, 0xd0);  // darker than the grid, paler than the mildest hit
}

// ---- The words of a cell ---------------------------------------------------------

QString DescribeCell(const ScreenResults& results, MatrixValue which, MatrixCell cell) {
    // results.primers must not be null.
    const PrimerList& primers = *results.primers;
    const QString a = PrimerName(primers, cell.row);
    const QString b = PrimerName(primers, cell.column);
    // The list positions, which the axes count. (One arg() call: a name may hold "%3".)
    QString text =
        cell.row == cell.column
            ? QObject::tr("%1 with itself (list position %2)").arg(a, QString::number(cell.row + 1))
            : QObject::tr("%1 × %2 (list positions %3, %4)")
                  .arg(a, b, QString::number(cell.row + 1), QString::number(cell.column + 1));
    // With no matrix, every cell reads as having no hit.
    const PairCell* found = results.matrix ? results.matrix->Find(cell.row, cell.column) : nullptr;
    // Only when there is one site per primer can a site be found by primer index. If the two pools
    // differ, the pair was never compared, which is a different case from having no hit.
    if (found == nullptr && results.withinPools && cell.row != cell.column &&
        static_cast<std::size_t>(primers.count()) == primers.sites.size()) {
        const std::string& x = primers.sites[static_cast<std::size_t>(cell.row)].pool;
        const std::string& y = primers.sites[static_cast<std::size_t>(cell.column)].pool;
        if (x != y) {
            return text + QLatin1Char('\n') +
                   QObject::tr("Not compared: pools %1 and %2 (same pool only)")
                       .arg(QString::fromStdString(x), QString::fromStdString(y));
        }
    }
    if (found == nullptr) return text + QLatin1Char('\n') + QObject::tr("No hit");

    // The hit shown is the one behind the value the map colours: the worst score or the lowest ΔG.
    const std::int64_t index =
        which == MatrixValue::Score ? found->worstHit : found->lowestDeltaGHit;
    // A hit index outside the report gives only the names.
    if (index < 0 || index >= static_cast<std::int64_t>(results.hits.size())) return text;
    const Hit& hit = results.hits[static_cast<std::size_t>(index)];
    const bool threePrimeEnd = results.marks[static_cast<std::size_t>(index)].threePrimeEnd;
    const LocaleFormatter numbers;
    const QString score = QString::number(hit.score);
    // As the report words it: no duplex holds at or below zero degrees.
    const QString tm =
        hit.tm <= 0.0f ? QObject::tr("below 0") : QString::fromStdString(numbers.Fixed(hit.tm, 1));
    // As the report words it: a free energy only below zero.
    const QString dg = hit.deltaG < 0.0f ? QString::fromStdString(numbers.Fixed(hit.deltaG, 2))
                                         : QObject::tr("greater than zero");
    // `of` is used only in the score branch; the ΔG branch words its count as `lowest`.
    const QString of = found->hits == 1 ? QObject::tr("the only hit")
                                        : QObject::tr("the worst of %1 hits").arg(found->hits);
    if (which == MatrixValue::Score) {
        text += QLatin1Char('\n') + QObject::tr("Score %1, %2").arg(score, of);
        text += QLatin1Char('\n') + (hit.deltaG < 0.0f
                                         ? QObject::tr("Tm %1 °C, ΔG %2 kcal/mol").arg(tm, dg)
                                         : QObject::tr("Tm %1 °C, ΔG %2").arg(tm, dg));
    } else {
        const QString lowest = found->hits == 1
                                   ? QObject::tr("the only hit")
                                   : QObject::tr("the lowest of %1 hits").arg(found->hits);
        text += QLatin1Char('\n') + (hit.deltaG < 0.0f
                                         ? QObject::tr("ΔG %1 kcal/mol, %2").arg(dg, lowest)
                                         : QObject::tr("ΔG %1, %2").arg(dg, lowest));
        text += QLatin1Char('\n') + QObject::tr("Score %1, Tm %2 °C").arg(score, tm);
    }
    text += QLatin1Char('\n') + QObject::tr("%1, hit %2 of the report")
                                    .arg(QString::fromLatin1(KindText(hit.kind)))
                                    .arg(QLocale().toString(static_cast<qlonglong>(index) + 1));
    text +=
        QLatin1Char('\n') + (threePrimeEnd ? QObject::tr("3' end: yes, a polymerase can extend it")
                                           : QObject::tr("3' end: no"));
    return text;
}

// ---- The legend ------------------------------------------------------------------

QStringList LegendLabels(const HeatMapPicture& picture) {
    QStringList labels;
    // These ticks use the fixed end gap, which is never larger than the gap PaintLegend uses. The
    // result is a superset of the labels painted, so LegendWidth always measures wide enough.
    for (const LegendTick& tick : LegendTicks(picture.scale(), picture.value(), kLegendEndGap))
        labels << LocalTickText(tick.label);
    std::reverse(labels.begin(), labels.end());  // the severe end at the top
    return labels;
}

int LegendWidth(const HeatMapPicture& picture, const QFont& font) {
    const QFontMetrics metrics(font);
    // The width is measured over every text the legend can draw.
    int labels = metrics.horizontalAdvance(NoHitText());
    // "other pool" is measured only when its swatch will be drawn.
    if (picture.order().otherPoolsGreyed)
        labels = std::max(labels, metrics.horizontalAdvance(OtherPoolText()));
    for (const QString& label : LegendLabels(picture))
        labels = std::max(labels, metrics.horizontalAdvance(label));
    // The result is the wider of the title and the bar plus tick plus gap plus the widest label,
    // with 2 pixels to spare.
    return std::max(metrics.horizontalAdvance(LegendTitle(picture.value())),
                    kBarWidth + kTickLength + 4 + labels) +
           2;
}

void PaintLegend(QPainter& painter, const QRect& area, const HeatMapPicture& picture,
                 const QFont& font) {
    const ColourScale& scale = picture.scale();
    const bool greyed = picture.order().otherPoolsGreyed;
    // The painter's state is saved here and restored at the end, so the caller's pen, brush and
    // font survive.
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    painter.setPen(QColor(kInk));
    painter.drawText(QRect(area.left(), area.top(), area.width(), line),
                     Qt::AlignLeft | Qt::AlignVCenter, LegendTitle(picture.value()));

    // The bar starts one and a half lines below the title's top.
    const int barTop = area.top() + line + line / 2;
    const int swatches = greyed ? 2 : 1;
    // The swatches take the last line or two of the area, one line each.
    const int swatchTop = area.bottom() - swatches * line + 1;
    // The bar fills the space between, leaving a line above the swatches, but is never shorter
    // than 40 pixels.
    const int barHeight = std::max(40, swatchTop - line - barTop);
    const QRect bar(area.left() + 1, barTop, kBarWidth, barHeight);
    // The palette's colours at even steps, blended in between: the scale's own curve.
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    // 25 stops, at 0/24 through 24/24.
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double position = static_cast<double>(i) / kStops;
        // The gradient's top, position 0, gets the severe end of the scale.
        const Rgb c = ColourScale::AtPosition(1.0 - position);
        gradient.setColorAt(position, QColor(c.r, c.g, c.b));
    }
    painter.fillRect(bar, gradient);
    painter.setPen(QColor(kInk));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the frame on the bar's own pixels.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));

    // The ends' labels need a line each: round values stand clear of them.
    const double gap = std::max(kLegendEndGap, static_cast<double>(line) / barHeight);
    for (const LegendTick& tick : LegendTicks(scale, picture.value(), gap)) {
        // Position 0 lands on the bar's bottom row and position 1 on its top row; barHeight - 1
        // keeps both ends inside the bar.
        const int y = barTop + static_cast<int>(std::lround((1.0 - tick.position) *
                                                            static_cast<double>(barHeight - 1)));
        painter.drawLine(bar.right() + 1, y, bar.right() + kTickLength, y);
        painter.drawText(QRect(bar.right() + kTickLength + 4, y - line / 2, area.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, LocalTickText(tick.label));
    }

    const auto swatch = [&](int top, const QColor& colour, const QString& text) {
        const QRect box(area.left() + 1, top, kBarWidth, line - 2);
        painter.fillRect(box, colour);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(QRect(box.right() + kTickLength + 4, top - 1, area.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    swatch(swatchTop, Qt::white, NoHitText());
    if (greyed) swatch(swatchTop + line, QColor(OtherPoolColour()), OtherPoolText());
    painter.restore();
}

void PaintPoolBounds(QPainter& painter, const MapOrder& order, QPointF topLeft,
                     double pixelsPerPrimer, const QRectF& clip) {
    // With fewer than two pools there are no bounds to draw.
    if (order.poolStarts.size() < 2) return;
    // The map's side in pixels, from the number of primers in the order.
    const double side = static_cast<double>(order.primerAt.size()) * pixelsPerPrimer;
    painter.save();
    painter.setClipRect(clip);
    // The pen is 2 pixels wide once a primer has 4 or more pixels, and 1 pixel below that.
    painter.setPen(QPen(QColor(kInk), pixelsPerPrimer >= 4 ? 2.0 : 1.0));
    // One vertical and one horizontal line at each pool start after the first.
    for (std::size_t p = 1; p < order.poolStarts.size(); ++p) {
        const double at = order.poolStarts[p] * pixelsPerPrimer;
        painter.drawLine(QPointF(topLeft.x() + at, topLeft.y()),
                         QPointF(topLeft.x() + at, topLeft.y() + side));
        painter.drawLine(QPointF(topLeft.x(), topLeft.y() + at),
                         QPointF(topLeft.x() + side, topLeft.y() + at));
    }
    painter.restore();
}

// ---- The axes ----------------------------------------------------------------------

namespace {

// The smallest round step of list positions whose labels stand `spacing` pixels apart.
int TickStep(double pixelsPerPrimer, int spacing) {
    // The first step whose labels land at least `spacing` pixels apart. Example: 3 pixels a primer
    // and a spacing of 45 try 3, 6, 15 and 30, then pick 20, which gives 60.
    for (const int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
        if (step * pixelsPerPrimer >= spacing) return step;
    return 20000;
}

// The list positions (0-based) that get a label among [first, last): the
// first primer and every multiple of the step, counted from 1.
std::vector<int> TickedPrimers(const AxisLabels& labels, int step) {
    std::vector<int> out;
    // Position 0, labelled "1", is always ticked when it is in range.
    if (labels.first <= 0 && labels.last > 0) out.push_back(0);
    // p starts at the first multiple of the step that is at least first + 1, and never below the
    // step itself. Example: first 0, last 30 and step 10 give p = 10, 20, 30, so the labels read
    // 1, 10, 20 and 30.
    for (int p = std::max(step, (labels.first + 1 + step - 1) / step * step); p <= labels.last;
         p += step) {
        // The check p - 1 > 0 stops a step of 1 from ticking position 0 a second time.
        if (p - 1 >= labels.first && p - 1 > 0) out.push_back(p - 1);
    }
    return out;
}

}  // namespace

namespace {

QString NameAt(const AxisLabels& labels, int position) {
    // Without an order, display positions are list positions.
    const int primer = labels.order != nullptr ? labels.order->PrimerAt(position) : position;
    return PrimerName(*labels.primers, primer);
}

// The pools along an axis, where the names do not fit: each pool's name in
// the middle of its stretch, where it has the room. False without pools.
template <class Draw>
bool ForEachPoolLabel(const AxisLabels& labels, int room, Draw draw) {
    // With fewer than two pools it returns false, and the caller falls back to position ticks.
    if (labels.order == nullptr || labels.order->poolStarts.size() < 2) return false;
    const MapOrder& order = *labels.order;
    const auto total = static_cast<int>(order.primerAt.size());
    for (std::size_t p = 0; p < order.poolStarts.size(); ++p) {
        const int first = order.poolStarts[p];
        // The last pool runs to the end of the list.
        const int end = p + 1 < order.poolStarts.size() ? order.poolStarts[p + 1] : total;
        // Pools wholly outside the visible range [first, last) are skipped.
        if (end <= labels.first || first >= labels.last) continue;
        // A pool whose stretch has less than `room` pixels gets no name.
        if ((end - first) * labels.pixelsPerPrimer < room) continue;
        const QString name = order.pools[p].isEmpty() ? QObject::tr("no pool")
                                                      : QObject::tr("pool %1").arg(order.pools[p]);
        // The middle is counted in primers: a pool over positions 5 to 8 (end 9) gives 7.0.
        draw((first + end) / 2.0, name);
    }
    // Once there are pools it returns true, whether or not any name fit, so that axis then shows
    // no position ticks.
    return true;
}

}  // namespace

// `start` is the pixel coordinate where position 0 begins along the axis.
void PaintRowLabels(QPainter& painter, const AxisLabels& labels, const QRect& area, double start) {
    painter.save();
    painter.setClipRect(area);
    painter.setFont(labels.font);
    painter.setPen(QColor(kInk));
    const QFontMetrics metrics(labels.font);
    const int height = metrics.height();
    // The pixel centre of display position i.
    const auto centre = [&](int i) {
        return static_cast<int>(std::lround(start + (i + 0.5) * labels.pixelsPerPrimer));
    };
    if (labels.names) {
        const int width = area.width() - 4;
        for (int i = labels.first; i < labels.last; ++i) {
            // The names of a scheme share their beginnings: the ends tell them apart.
            const QString name = metrics.elidedText(NameAt(labels, i), Qt::ElideLeft, width);
            painter.drawText(QRect(area.left(), centre(i) - height / 2, width, height),
                             Qt::AlignRight | Qt::AlignVCenter, name);
        }
    } else if (ForEachPoolLabel(labels, height * 2, [&](double middle, const QString& name) {
                   const int y =
                       static_cast<int>(std::lround(start + middle * labels.pixelsPerPrimer));
                   painter.drawText(QRect(area.left(), y - height / 2, area.width() - 3, height),
                                    Qt::AlignRight | Qt::AlignVCenter,
                                    metrics.elidedText(name, Qt::ElideLeft, area.width() - 3));
               })) {
    } else {
        // Row ticks stand at least three lines apart.
        const int step = TickStep(labels.pixelsPerPrimer, height * 3);
        for (const int i : TickedPrimers(labels, step)) {
            const int y = centre(i);
            painter.drawLine(area.right() - kTickLength + 1, y, area.right(), y);
            painter.drawText(
                QRect(area.left(), y - height / 2, area.width() - kTickLength - 3, height),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
        }
    }
    painter.restore();
}

void PaintColumnLabels(QPainter& painter, const AxisLabels& labels, const QRect& area,
                       double start) {
    painter.save();
    painter.setClipRect(area);
    painter.setFont(labels.font);
    painter.setPen(QColor(kInk));
    const QFontMetrics metrics(labels.font);
    const int height = metrics.height();
    const auto centre = [&](int i) {
        return static_cast<int>(std::lround(start + (i + 0.5) * labels.pixelsPerPrimer));
    };
    if (labels.names) {
        // Rotated names run up the area's height, so that height bounds their length.
        const int width = area.height() - 4;
        for (int i = labels.first; i < labels.last; ++i) {
            const QString name = metrics.elidedText(NameAt(labels, i), Qt::ElideLeft, width);
            painter.save();
            // The origin moves to the column's centre on the bottom edge, and the -90 degree turn
            // makes the text run upward from there.
            painter.translate(centre(i), area.bottom());
            painter.rotate(-90.0);
            painter.drawText(QRect(0, -height / 2, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                             name);
            painter.restore();
        }
    } else if (ForEachPoolLabel(
                   labels, metrics.horizontalAdvance(QStringLiteral("pool 00")) + 8,
                   [&](double middle, const QString& name) {
                       const int x =
                           static_cast<int>(std::lround(start + middle * labels.pixelsPerPrimer));
                       const int w = metrics.horizontalAdvance(name) + 2;
                       painter.drawText(QRect(x - w / 2, area.bottom() - 1 - height, w, height),
                                        Qt::AlignCenter, name);
                   })) {
    } else {
        // Column ticks stand at least one and a half five-digit numbers apart.
        const int step = TickStep(labels.pixelsPerPrimer,
                                  metrics.horizontalAdvance(QStringLiteral("00000")) * 3 / 2);
        for (const int i : TickedPrimers(labels, step)) {
            const int x = centre(i);
            painter.drawLine(x, area.bottom() - kTickLength + 1, x, area.bottom());
            const int w = metrics.horizontalAdvance(QString::number(i + 1)) + 2;
            painter.drawText(QRect(x - w / 2, area.bottom() - kTickLength - 1 - height, w, height),
                             Qt::AlignCenter, QString::number(i + 1));
        }
    }
    painter.restore();
}

// ---- The saved figure ------------------------------------------------------------

namespace {

struct FigureLayout {
    QFont titleFont;
    QFont font;
    QFont labelFont;
    QStringList titleLines;
    int cell = 1;        // pixels per primer
    bool names = false;  // names on the axes, else list positions
    int rowLabels = 0;   // width of the names left of the map
    // The height of the band above the map that holds the column labels.
    int columnLabels = 0;
    // `map` and `legend` are rectangles in figure pixels; `size` is the whole figure.
    QRect map;
    QRect legend;
    QSize size;
};

constexpr int kFigureMargin = 16;
constexpr int kFigureMapSide = 1800;  // pixels, for the primers of a large panel

FigureLayout LayOut(const HeatMapPicture& picture, const PrimerList& primers,
                    const QString& title) {
    FigureLayout f;
    // A fixed family and pixel sizes make the layout the same on every screen.
    f.font.setFamily(QStringLiteral("DejaVu Sans"));
    f.font.setPixelSize(12);
    f.titleFont = f.font;
    f.titleFont.setPixelSize(14);
    f.titleFont.setBold(true);
    // The first line uses the title font and the rest the plain font.
    f.titleLines = title.split(QLatin1Char('\n'));

    // At least two pixels a primer: a pair drawn as a single pale pixel is lost.
    const int n = std::max(1, picture.primers());
    // Example: 96 primers get 18 pixels each and show names; 300 get 6 and show positions; 2000
    // get 0, which is clamped to 2.
    f.cell = std::clamp(kFigureMapSide / n, 2, 24);
    f.names = f.cell >= 10;
    f.labelFont = f.font;
    // Names shrink with the cell, to cell - 2 pixels and at most 12.
    if (f.names) f.labelFont.setPixelSize(std::min(f.cell - 2, 12));
    const QFontMetrics labels(f.labelFont);
    if (f.names) {
        int widest = 0;
        for (int i = 0; i < picture.primers(); ++i)
            widest = std::max(widest, labels.horizontalAdvance(PrimerName(primers, i)));
        // The widest name, capped at 240 pixels, plus 16. The columns get the same room because
        // their names are the same strings turned on end.
        f.rowLabels = std::min(widest, 240) + 16;
        f.columnLabels = f.rowLabels;
    } else if (picture.order().poolStarts.size() > 1) {
        // The pools' names in place of list positions.
        int widest = labels.horizontalAdvance(QObject::tr("no pool"));
        for (const QString& pool : picture.order().pools)
            widest = std::max(widest, labels.horizontalAdvance(QObject::tr("pool %1").arg(pool)));
        f.rowLabels = widest + 8;
        f.columnLabels = labels.height() + kTickLength + 4;
    } else {
        f.rowLabels = labels.horizontalAdvance(QStringLiteral("00000")) + kTickLength + 4;
        f.columnLabels = labels.height() + kTickLength + 4;
    }

    const QFontMetrics titleMetrics(f.titleFont);
    const QFontMetrics textMetrics(f.font);
    // The title's line, one plain line for each further line, and 10 pixels of space.
    const int titleHeight = titleMetrics.height() +
                            textMetrics.height() * static_cast<int>(f.titleLines.size() - 1) + 10;
    const int side = n * f.cell;
    f.map = QRect(kFigureMargin + f.rowLabels, kFigureMargin + titleHeight + f.columnLabels, side,
                  side);
    const int legendWidth = LegendWidth(picture, f.font);
    // The legend sits 24 pixels right of the map, between 220 and 420 pixels tall.
    f.legend = QRect(f.map.right() + 1 + 24, f.map.top(), legendWidth, std::clamp(side, 220, 420));
    int width = f.legend.right() + 1 + kFigureMargin;
    // A title line longer than the map and legend widens the figure.
    for (qsizetype i = 0; i < f.titleLines.size(); ++i) {
        const QFontMetrics m(i == 0 ? f.titleFont : f.font);
        width = std::max(width, 2 * kFigureMargin + m.horizontalAdvance(f.titleLines[i]));
    }
    f.size = QSize(width, std::max(f.map.bottom(), f.legend.bottom()) + 1 + kFigureMargin);
    return f;
}

}  // namespace

QSize FigureSize(const HeatMapPicture& picture, const PrimerList& primers, const QString& title) {
    return LayOut(picture, primers, title).size;
}

void PaintFigure(QPainter& painter, const HeatMapPicture& picture, const PrimerList& primers,
                 const QString& title) {
    // FigureSize and this call run the same LayOut on the same inputs, so the painted figure fills
    // exactly the size that was reserved.
    const FigureLayout f = LayOut(picture, primers, title);
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), f.size), Qt::white);
    painter.setPen(QColor(kInk));

    int y = kFigureMargin;
    for (qsizetype i = 0; i < f.titleLines.size(); ++i) {
        painter.setFont(i == 0 ? f.titleFont : f.font);
        const int height = QFontMetrics(painter.font()).height();
        painter.drawText(QRect(kFigureMargin, y, f.size.width(), height),
                         Qt::AlignLeft | Qt::AlignVCenter, f.titleLines[i]);
        y += height;
    }

    const int n = picture.primers();
    // From 4 pixels a cell, each cell is its own rectangle. Below that, the level 0 image is drawn
    // and scaled.
    if (f.cell >= 4) {
        // Cells as rectangles: sharp in a vector file at any zoom.
        painter.fillRect(f.map, Qt::white);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                if (const std::uint8_t s = picture.Severity(r, c); s != 0) {
                    painter.fillRect(f.map.left() + c * f.cell, f.map.top() + r * f.cell, f.cell,
                                     f.cell, QColor(SeverityColour(s)));
                } else if (picture.Greyed(r, c)) {
                    painter.fillRect(f.map.left() + c * f.cell, f.map.top() + r * f.cell, f.cell,
                                     f.cell, QColor(OtherPoolColour()));
                }
            }
        }
        // Grid lines appear only from 6 pixels a cell.
        if (f.cell >= 6) {
            painter.setPen(QColor(kGridColour));
            for (int i = 1; i < n; ++i) {
                painter.drawLine(f.map.left() + i * f.cell, f.map.top(), f.map.left() + i * f.cell,
                                 f.map.bottom());
                painter.drawLine(f.map.left(), f.map.top() + i * f.cell, f.map.right(),
                                 f.map.top() + i * f.cell);
            }
        }
    } else {
        const QImage& cells = picture.Level(0);
        // Nearest-neighbour scaling keeps the edges of each cell sharp.
        painter.drawImage(f.map.topLeft(), f.cell == 1
                                               ? cells
                                               : cells.scaled(f.map.size(), Qt::IgnoreAspectRatio,
                                                              Qt::FastTransformation));
    }
    PaintPoolBounds(painter, picture.order(), f.map.topLeft(), f.cell, f.map);
    painter.setPen(QColor(kInk));
    painter.setBrush(Qt::NoBrush);
    // The frame sits one pixel outside the map's top and left edges.
    painter.drawRect(f.map.adjusted(-1, -1, 0, 0));

    AxisLabels labels;
    labels.font = f.labelFont;
    labels.primers = &primers;
    labels.order = &picture.order();
    labels.names = f.names;
    labels.pixelsPerPrimer = f.cell;
    labels.first = 0;
    labels.last = n;
    // The label areas reach one line beyond the map, so the labels centred on the first and last
    // cells are not clipped.
    const int overhang = QFontMetrics(f.labelFont).height();
    PaintRowLabels(painter, labels,
                   QRect(kFigureMargin, f.map.top() - overhang, f.rowLabels - 4,
                         f.map.height() + 2 * overhang),
                   f.map.top());
    PaintColumnLabels(painter, labels,
                      QRect(f.map.left() - 2 * overhang, f.map.top() - f.columnLabels,
                            f.map.width() + 4 * overhang, f.columnLabels - 4),
                      f.map.left());
    PaintLegend(painter, f.legend, picture, f.font);
    painter.restore();
}

std::optional<QByteArray> EncodeFigure(const HeatMapPicture& picture, const PrimerList& primers,
                                       const QString& title, bool svg) {
    // The size is known before painting: the SVG header and the PNG buffer both need it.
    const QSize size = FigureSize(picture, primers, title);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setResolution(96);  // a CSS pixel: viewers show it at the PNG's size
        generator.setViewBox(QRect(QPoint(0, 0), size));
        // The SVG's title is the first line; its description is the whole title.
        generator.setTitle(title.section(QLatin1Char('\n'), 0, 0));
        generator.setDescription(title);
        QPainter painter;
        if (painter.begin(&generator)) {
            PaintFigure(painter, picture, primers, title);
            // The SVG counts as drawn only when end() reports success.
            drawn = painter.end();
        }
    } else {
        QImage image(size, QImage::Format_RGB32);
        // An image too large to allocate is null, and nothing is returned for it.
        if (!image.isNull()) {
            QPainter painter(&image);
            PaintFigure(painter, picture, primers, title);
            painter.end();
            drawn = image.save(&buffer, "PNG");
        }
    }
    // On any failure the result is nullopt, never partly written bytes.
    if (!drawn) return std::nullopt;
    return bytes;
}

}  // namespace vantrel
