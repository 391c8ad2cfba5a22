#include "cli/heat_map_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel {
namespace {

constexpr Rgb kInk{0x33, 0x33, 0x33};
constexpr Rgb kGrid{0xe4, 0xe4, 0xe4};
constexpr Rgb kPaper{0xff, 0xff, 0xff};

constexpr int kMargin = 16;
constexpr int kLegendGap = 24;
constexpr int kBarWidth = 20;
constexpr int kFontScale = 2;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kAdvance = (kGlyphWidth + 1) * kFontScale;
constexpr int kLegendWidth = 150;
constexpr int kPreferredMapSide = 600;
constexpr int kMaxCellPixels = 32;

struct Glyph {
    char c;
    std::array<std::uint8_t, kGlyphHeight> rows;  // bit 4 is the leftmost column
};

// Just what the legend writes: digits, signs and the titles' letters.
constexpr std::array<Glyph, 30> kFont{{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
}};

const Glyph* GlyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

void Frame(RgbImage& image, int x, int y, int w, int h, Rgb colour) {
    image.Fill(x - 1, y - 1, w + 2, 1, colour);
    image.Fill(x - 1, y + h, w + 2, 1, colour);
    image.Fill(x - 1, y, 1, h, colour);
    image.Fill(x + w, y, 1, h, colour);
}

}  // namespace

Rgb RgbImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

void RgbImage::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   3;
    pixels[i] = colour.r;
    pixels[i + 1] = colour.g;
    pixels[i + 2] = colour.b;
}

void RgbImage::Fill(int x, int y, int w, int h, Rgb colour) {
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx) Set(xx, yy, colour);
}

int HeatMapGeometry::CellCentreX(int column) const {
    return mapLeft + (column / primersPerPixel) * cellPixels + cellPixels / 2;
}

int HeatMapGeometry::CellCentreY(int row) const {
    return mapTop + (row / primersPerPixel) * cellPixels + cellPixels / 2;
}

HeatMapGeometry HeatMapGeometryFor(int primers, int maxMapSide) {
    HeatMapGeometry g;
    g.primers = std::max(0, primers);
    maxMapSide = std::max(1, maxMapSide);
    if (g.primers > maxMapSide) {
        g.primersPerPixel = (g.primers + maxMapSide - 1) / maxMapSide;
        g.cellPixels = 1;
    } else if (g.primers > 0) {
        g.cellPixels = std::clamp(kPreferredMapSide / g.primers, 1, kMaxCellPixels);
    }
    g.mapSide = std::max(1, (g.primers + g.primersPerPixel - 1) / g.primersPerPixel * g.cellPixels);
    g.mapLeft = kMargin;
    g.mapTop = kMargin + kGlyphHeight * kFontScale + 8;  // room for the legend's title
    g.width = g.mapLeft + g.mapSide + kLegendGap + kLegendWidth + kMargin;
    const int legendHeight = 160 + 4 * kGlyphHeight * kFontScale;
    g.height = g.mapTop + std::max(g.mapSide, legendHeight) + kMargin;
    return g;
}

int DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, Rgb colour) {
    int cx = x;
    for (char c : text) {
        if (const Glyph* glyph = GlyphOf(c)) {
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col)
                    if ((glyph->rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - col)) & 1)
                        image.Fill(cx + col * scale, y + row * scale, scale, scale, colour);
        }
        cx += (kGlyphWidth + 1) * scale;
    }
    return cx - x;
}

RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which, int maxMapSide) {
    const HeatMapGeometry g = HeatMapGeometryFor(matrix.size(), maxMapSide);
    const bool byScore = which == MatrixValue::Score;
    const ColourScale scale = byScore ? ScoreScale(matrix) : DeltaGScale(matrix);

    RgbImage image;
    image.width = g.width;
    image.height = g.height;
    image.pixels.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) * 3,
                        0xff);

    // A pixel that stands for several primers keeps the most severe cell.
    const int side = g.mapSide / g.cellPixels;
    std::vector<double> severity(static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                                 -1.0);
    for (int r = 0; r < matrix.size(); ++r) {
        for (const PairCell& cell : matrix.Row(r)) {
            const double value = byScore ? cell.worstScore : static_cast<double>(cell.lowestDeltaG);
            auto& s = severity[static_cast<std::size_t>(r / g.primersPerPixel) *
                                   static_cast<std::size_t>(side) +
                               static_cast<std::size_t>(cell.column / g.primersPerPixel)];
            s = std::max(s, scale.Position(value));
        }
    }
    const bool grid = g.cellPixels >= 6;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double s = severity[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                                      static_cast<std::size_t>(x)];
            const Rgb colour = s < 0 ? kNoHitColour : ColourScale::AtPosition(s);
            const int px = g.mapLeft + x * g.cellPixels;
            const int py = g.mapTop + y * g.cellPixels;
            if (grid) {
                image.Fill(px, py, g.cellPixels, g.cellPixels, kGrid);
                image.Fill(px, py, g.cellPixels - 1, g.cellPixels - 1, colour);
            } else {
                image.Fill(px, py, g.cellPixels, g.cellPixels, colour);
            }
        }
    }
    Frame(image, g.mapLeft, g.mapTop, g.mapSide, g.mapSide, kInk);

    // The legend: title, the bar with the severe end at the top, its ticks,
    // and the swatch of a pair without a hit.
    const int lx = g.mapLeft + g.mapSide + kLegendGap;
    const int textHeight = kGlyphHeight * kFontScale;
    DrawText(image, lx, kMargin, byScore ? "SCORE" : "DG KCAL/MOL", kFontScale, kInk);
    const int barTop = g.mapTop + textHeight / 2;
    const int barHeight = std::clamp(g.mapSide - 3 * textHeight, 160, 400);
    for (int y = 0; y < barHeight; ++y) {
        const double position = 1.0 - static_cast<double>(y) / std::max(1, barHeight - 1);
        image.Fill(lx, barTop + y, kBarWidth, 1, ColourScale::AtPosition(position));
    }
    Frame(image, lx, barTop, kBarWidth, barHeight, kInk);
    for (const LegendTick& tick : scale.Ticks(6, byScore)) {
        const int y =
            barTop + static_cast<int>(std::lround((1.0 - tick.position) * (barHeight - 1)));
        image.Fill(lx + kBarWidth, y, 5, 1, kInk);
        DrawText(image, lx + kBarWidth + 8, y - textHeight / 2, tick.label, kFontScale, kInk);
    }
    const int swatchTop = barTop + barHeight + textHeight;
    image.Fill(lx, swatchTop, kBarWidth, textHeight, kPaper);
    Frame(image, lx, swatchTop, kBarWidth, textHeight, kInk);
    DrawText(image, lx + kBarWidth + 8, swatchTop, "NO HIT", kFontScale, kInk);
    static_assert(kAdvance * 11 <= kLegendWidth, "the longest title fits the legend");
    return image;
}

}  // namespace vantrel
