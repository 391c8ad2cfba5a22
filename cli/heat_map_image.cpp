/*
 * Draws a square primer-by-primer heat map into a 3-byte-per-pixel RGB buffer. The geometry picks
 * a cell size, or, when there are more primers than the map's largest side, how many primers share
 * one pixel. The layout then makes room for primer names or pool names. Render merges cell values
 * into a per-pixel severity grid and colours it, greys pixels whose row and column belong to
 * different tubes, and draws pool separators, axis labels and a legend. All text uses a built-in
 * 5x7 bitmap font. The RenderHeatMap overloads turn each kind of matrix into the shared MapCells
 * form.
 */
#include "cli/heat_map_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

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
// At the legend's scale a character is (5+1)*2 = 12 pixels wide.
constexpr int kAdvance = (kGlyphWidth + 1) * kFontScale;
constexpr int kLegendWidth = 150;
// "NOT COMPARED" is wider than the other legend texts.
constexpr int kLegendNotComparedExtra = 3 * (kGlyphWidth + 1) * kFontScale;
// Small panels get cells of this side divided by the primer count: 20 primers give 30-pixel cells.
constexpr int kPreferredMapSide = 600;
// Caps the cell size: 10 primers would get 60 pixels but are held to 32.
constexpr int kMaxCellPixels = 32;

struct Glyph {
    char c;
    std::array<std::uint8_t, kGlyphHeight> rows;  // bit 4 is the leftmost column
};

// The legend's digits, signs and titles, and what primer and pool names hold.
constexpr std::array<Glyph, 95> kFont{{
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
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}},
    {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'@', {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
    {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}},
    {'{', {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}},
    {'}', {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}},
    {'\\', {0x10, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01}},
    {'`', {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
}};

// This is a linear search over the font. A character it lacks returns null, and DrawText leaves a
// blank of the same width.
const Glyph* GlyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// The border lies one pixel outside the w-by-h rectangle, so the rectangle's own pixels are left
// as they are.
void Frame(RgbImage& image, int x, int y, int w, int h, Rgb colour) {
    image.Fill(x - 1, y - 1, w + 2, 1, colour);
    image.Fill(x - 1, y + h, w + 2, 1, colour);
    image.Fill(x - 1, y, 1, h, colour);
    image.Fill(x + w, y, 1, h, colour);
}

}  // namespace

// Pixels are stored row by row, three bytes each: in a 10-pixel-wide image, (2, 1) starts at byte
// (1*10+2)*3 = 36. Outside the image this returns a value-initialised Rgb.
Rgb RgbImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

// Writes outside the image are dropped, which is what lets Fill and the text drawing clip at the
// edges.
void RgbImage::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   3;
    pixels[i] = colour.r;
    pixels[i + 1] = colour.g;
    pixels[i + 2] = colour.b;
}

// The rectangle is clamped to the image; a zero or negative w or h draws nothing.
void RgbImage::Fill(int x, int y, int w, int h, Rgb colour) {
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx) Set(xx, yy, colour);
}

// With 2 primers per pixel and 1-pixel cells, column 5 maps to pixel 2, so it returns mapLeft + 2.
int HeatMapGeometry::CellCentreX(int column) const {
    return mapLeft + (column / primersPerPixel) * cellPixels + cellPixels / 2;
}

int HeatMapGeometry::CellCentreY(int row) const {
    return mapTop + (row / primersPerPixel) * cellPixels + cellPixels / 2;
}

// With more primers than maxMapSide, primers share pixels by ceiling division: 1500 primers and a
// side of 600 give 3 per pixel and a 500-pixel map. Otherwise cellPixels is clamp(600/n, 1, 32).
HeatMapGeometry HeatMapGeometryFor(int primers, int maxMapSide) {
    HeatMapGeometry g;
    g.primers = std::max(0, primers);
    // Keeps the divisor at 1 or more when maxMapSide is zero or negative.
    maxMapSide = std::max(1, maxMapSide);
    if (g.primers > maxMapSide) {
        g.primersPerPixel = (g.primers + maxMapSide - 1) / maxMapSide;
        g.cellPixels = 1;
    } else if (g.primers > 0) {
        g.cellPixels = std::clamp(kPreferredMapSide / g.primers, 1, kMaxCellPixels);
    }
    // Uses ceiling division, so a last pixel holding fewer primers still counts. An empty panel
    // still gets a 1-pixel map.
    g.mapSide = std::max(1, (g.primers + g.primersPerPixel - 1) / g.primersPerPixel * g.cellPixels);
    g.mapLeft = kMargin;
    g.mapTop = kMargin + kGlyphHeight * kFontScale + 8;  // room for the legend's title
    g.width = g.mapLeft + g.mapSide + kLegendGap + kLegendWidth + kMargin;
    // 160 + 4*7*2 = 216: at least the bar's minimum height of 160 plus room for text rows.
    const int legendHeight = 160 + 4 * kGlyphHeight * kFontScale;
    g.height = g.mapTop + std::max(g.mapSide, legendHeight) + kMargin;
    return g;
}

// Returns the total advance in pixels, counting characters the font lacks. With `upwards` the text
// starts at (x, y) and runs toward smaller y.
int DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, Rgb colour,
             bool upwards) {
    int advance = 0;
    for (char c : text) {
        if (const Glyph* glyph = GlyphOf(c)) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int col = 0; col < kGlyphWidth; ++col) {
                    // Column col reads bit 4 - col, so column 0 takes the leftmost bit.
                    if (((glyph->rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - col)) &
                         1) == 0)
                        continue;
                    if (upwards)  // the glyph's top to the left, its columns going up
                        image.Fill(x + row * scale, y - (advance + col + 1) * scale, scale, scale,
                                   colour);
                    else
                        image.Fill(x + advance + col * scale, y + row * scale, scale, scale,
                                   colour);
                }
            }
        }
        advance += (kGlyphWidth + 1) * scale;
    }
    return advance;
}

// The default axes carry no primers, so the map gets no labels.
RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which, int maxMapSide) {
    return RenderHeatMap(matrix, which, HeatMapAxes{}, maxMapSide);
}

// The axes keep a pointer to `primers`, which must outlive them.
HeatMapAxes HeatMapAxesOf(const PrimerList& primers, std::vector<int> groups) {
    HeatMapAxes axes;
    axes.primers = &primers;
    axes.order = OrderPrimersByPool(primers);
    axes.groups = std::move(groups);
    return axes;
}

namespace {

// Labels are written at scale 1; a row of text needs this many pixels.
constexpr int kLabelLine = kGlyphHeight + 2;
constexpr int kLabelAdvance = kGlyphWidth + 1;
constexpr std::size_t kMostLabelChars = 24;

// A name as a label: cut to kMostLabelChars, the cut shown by "..".
std::string LabelText(std::string_view name) {
    if (name.size() <= kMostLabelChars) return std::string(name);
    return std::string(name.substr(0, kMostLabelChars - 2)) + "..";
}

}  // namespace

// Starts from the plain geometry and makes room for labels. The early return keeps the width
// already widened for the NOT COMPARED row; the full recomputation below adds that extra again
// from scratch.
HeatMapLayout HeatMapLayoutFor(const HeatMapAxes& axes, int primers, int maxMapSide) {
    HeatMapLayout layout;
    HeatMapGeometry& g = layout.geometry;
    g = HeatMapGeometryFor(primers, maxMapSide);
    if (!axes.groups.empty()) g.width += kLegendNotComparedExtra;
    if (axes.primers == nullptr || primers <= 0) return layout;
    // Names need a line of text per primer: the map grows to give it, up to its largest side.
    if (primers * kLabelLine <= std::max(1, maxMapSide)) {
        layout.names = true;
        g.cellPixels = std::max(g.cellPixels, kLabelLine);
        g.mapSide = primers * g.cellPixels;
    }
    std::size_t longest = 0;
    if (layout.names) {
        for (const std::string& name : axes.primers->names)
            longest = std::max(longest, LabelText(name).size());
    } else if (axes.order.pools.size() > 1) {
        for (const std::string& pool : axes.order.pools)
            longest = std::max(longest, LabelText(pool).size());
    }
    // Six pixels per character plus 6: a 24-character label takes 150 pixels.
    if (longest > 0) layout.labelRoom = static_cast<int>(longest) * kLabelAdvance + 6;
    // The label room is reserved both to the left of the map and above it.
    g.mapLeft = kMargin + layout.labelRoom;
    g.mapTop = kMargin + kGlyphHeight * kFontScale + 8 + layout.labelRoom;
    g.width = g.mapLeft + g.mapSide + kLegendGap + kLegendWidth + kMargin +
              (axes.groups.empty() ? 0 : kLegendNotComparedExtra);
    // This legend is taller than the plain geometry's: 160 + 6*14 = 244.
    const int legendHeight = 160 + 6 * kGlyphHeight * kFontScale;
    g.height = g.mapTop + std::max(g.mapSide, legendHeight) + kMargin;
    return layout;
}

namespace {

// What a map shows, whatever its cells hold: their values (each cell with a
// value handed to the visitor, both (i, j) and (j, i)), their scale, the
// legend's title and the label of a cell without a value.
struct MapCells {
    int size = 0;
    ColourScale scale{0.0, 1.0};
    bool integral = false;  // the legend's steps are whole numbers
    const char* title = "";
    const char* emptyLabel = "";
    std::function<void(const std::function<void(int row, int column, double value)>&)> visit;
};

RgbImage Render(const MapCells& cells, const HeatMapAxes& axes, int maxMapSide) {
    const HeatMapLayout layout = HeatMapLayoutFor(axes, cells.size, maxMapSide);
    const HeatMapGeometry& g = layout.geometry;
    const ColourScale& scale = cells.scale;
    const PoolOrder& order = axes.order;
    const int n = cells.size;
    // positionOf maps a primer's index to its place along the axes in pool order.
    std::vector<int> positionOf(static_cast<std::size_t>(std::max(0, n)));
    for (int p = 0; p < n; ++p) positionOf[static_cast<std::size_t>(order.PrimerAt(p))] = p;
    // Grouping applies only when there is one group per primer.
    const bool grouped = axes.groups.size() == static_cast<std::size_t>(n) && n > 0;

    RgbImage image;
    image.width = g.width;
    image.height = g.height;
    // Every byte starts at 0xff, a white background.
    image.pixels.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) * 3,
                        0xff);

    // A pixel that stands for several primers keeps the most severe cell.
    const int side = g.mapSide / g.cellPixels;
    // -1 marks a pixel that no cell reached; any cell that reaches it keeps the larger position.
    std::vector<double> severity(static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                                 -1.0);
    cells.visit([&](int row, int column, double value) {
        const int y = positionOf[static_cast<std::size_t>(row)] / g.primersPerPixel;
        const int x = positionOf[static_cast<std::size_t>(column)] / g.primersPerPixel;
        auto& s = severity[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                           static_cast<std::size_t>(x)];
        s = std::max(s, scale.Position(value));
    });
    // Per pixel row (and column): the one tube all its primers share, or -1.
    std::vector<int> tubeOf(static_cast<std::size_t>(side), -1);
    // A pixel row covering groups 2, 2, 5 gets -1. The loop also stops early once the tube is
    // negative.
    if (grouped) {
        for (int i = 0; i < side; ++i) {
            const int first = i * g.primersPerPixel;
            const int last = std::min(n, first + g.primersPerPixel);
            int tube = axes.groups[static_cast<std::size_t>(order.PrimerAt(first))];
            for (int p = first + 1; p < last && tube >= 0; ++p)
                if (axes.groups[static_cast<std::size_t>(order.PrimerAt(p))] != tube) tube = -1;
            tubeOf[static_cast<std::size_t>(i)] = tube;
        }
    }
    // From 6 pixels up, each cell's colour leaves its last column and row in grid colour.
    const bool grid = g.cellPixels >= 6;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double s = severity[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                                      static_cast<std::size_t>(x)];
            const int rowTube = tubeOf[static_cast<std::size_t>(y)];
            const int columnTube = tubeOf[static_cast<std::size_t>(x)];
            // A pixel counts as not compared only if it has no value and its row and column each
            // lie in one tube, two different tubes.
            const bool notCompared =
                s < 0 && rowTube >= 0 && columnTube >= 0 && rowTube != columnTube;
            const Rgb colour = s >= 0        ? ColourScale::AtPosition(s)
                               : notCompared ? kNotComparedColour
                                             : kNoHitColour;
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
    // Lines between the pools, across the whole map.
    for (std::size_t p = 1; p < order.poolStarts.size(); ++p) {
        // Each separator sits one pixel before the first cell of its pool, both down and across.
        const int at = order.poolStarts[p] / g.primersPerPixel * g.cellPixels;
        image.Fill(g.mapLeft + at - 1, g.mapTop, 1, g.mapSide, kInk);
        image.Fill(g.mapLeft, g.mapTop + at - 1, g.mapSide, 1, kInk);
    }
    Frame(image, g.mapLeft, g.mapTop, g.mapSide, g.mapSide, kInk);

    // The axes: a name per primer, or a pool's name at the middle of its span.
    // `centre` is the label's middle along the map's side, from its corner.
    const auto label = [&](std::string_view text, int centre) {
        const std::string shown = LabelText(text);
        const int length = static_cast<int>(shown.size()) * kLabelAdvance;
        DrawText(image, g.mapLeft - 4 - length, g.mapTop + centre - kGlyphHeight / 2, shown, 1,
                 kInk);
        DrawText(image, g.mapLeft + centre - kGlyphHeight / 2, g.mapTop - 4, shown, 1, kInk, true);
    };
    if (layout.names) {
        for (int p = 0; p < n; ++p)
            label(axes.primers->names[static_cast<std::size_t>(order.PrimerAt(p))],
                  p * g.cellPixels + g.cellPixels / 2);
    } else if (layout.labelRoom > 0) {
        for (std::size_t p = 0; p < order.poolStarts.size(); ++p) {
            const int first = order.poolStarts[p];
            const int end = p + 1 < order.poolStarts.size() ? order.poolStarts[p + 1] : n;
            const int from = first / g.primersPerPixel * g.cellPixels;
            // Rounds up, so a pool ending partway through a pixel still includes that pixel.
            const int to = (end + g.primersPerPixel - 1) / g.primersPerPixel * g.cellPixels;
            if (to - from < kLabelLine) continue;  // no room for its name
            label(order.pools[p], (from + to) / 2);
        }
    }
    // The legend: title, the bar with the severe end at the top, its ticks,
    // and the swatch of a pair without a hit.
    const int lx = g.mapLeft + g.mapSide + kLegendGap;
    // The title above the map's top row, clear of the column labels.
    const int titleTop = g.mapTop - kGlyphHeight * kFontScale - 8;
    const int textHeight = kGlyphHeight * kFontScale;
    DrawText(image, lx, titleTop, cells.title, kFontScale, kInk);
    const int barTop = g.mapTop + textHeight / 2;
    // The bar follows the map's side less three text heights, kept between 160 and 400 pixels.
    const int barHeight = std::clamp(g.mapSide - 3 * textHeight, 160, 400);
    for (int y = 0; y < barHeight; ++y) {
        // Dividing by barHeight-1 makes the top row exactly 1 and the bottom row exactly 0.
        const double position = 1.0 - static_cast<double>(y) / std::max(1, barHeight - 1);
        image.Fill(lx, barTop + y, kBarWidth, 1, ColourScale::AtPosition(position));
    }
    Frame(image, lx, barTop, kBarWidth, barHeight, kInk);
    for (const LegendTick& tick : scale.Ticks(6, cells.integral)) {
        // Ticks use the same rounding as the bar rows, so each sits on the row of its position.
        const int y =
            barTop + static_cast<int>(std::lround((1.0 - tick.position) * (barHeight - 1)));
        image.Fill(lx + kBarWidth, y, 5, 1, kInk);
        DrawText(image, lx + kBarWidth + 8, y - textHeight / 2, tick.label, kFontScale, kInk);
    }
    // The swatch for a cell without a value sits one text height below the bar.
    const int swatchTop = barTop + barHeight + textHeight;
    image.Fill(lx, swatchTop, kBarWidth, textHeight, kPaper);
    Frame(image, lx, swatchTop, kBarWidth, textHeight, kInk);
    DrawText(image, lx + kBarWidth + 8, swatchTop, cells.emptyLabel, kFontScale, kInk);
    // The grey swatch appears only when the map greys pixels, two text heights lower.
    if (grouped) {
        const int greyTop = swatchTop + 2 * textHeight;
        image.Fill(lx, greyTop, kBarWidth, textHeight, kNotComparedColour);
        Frame(image, lx, greyTop, kBarWidth, textHeight, kInk);
        DrawText(image, lx + kBarWidth + 8, greyTop, "NOT COMPARED", kFontScale, kInk);
    }
    // 11 characters at 12 pixels is 132, within 150: "DG KCAL/MOL" has 11 characters.
    static_assert(kAdvance * 11 <= kLegendWidth, "the longest title fits the legend");
    return image;
}

}  // namespace

RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which, const HeatMapAxes& axes,
                       int maxMapSide) {
    // Scores get integral ticks and their own scale, and cells show worstScore; otherwise cells
    // show lowestDeltaG.
    const bool byScore = which == MatrixValue::Score;
    MapCells cells;
    cells.size = matrix.size();
    cells.scale = byScore ? ScoreScale(matrix) : DeltaGScale(matrix);
    cells.integral = byScore;
    cells.title = byScore ? "SCORE" : "DG KCAL/MOL";
    cells.emptyLabel = "NO HIT";
    cells.visit = [&](const std::function<void(int, int, double)>& show) {
        for (int r = 0; r < matrix.size(); ++r)
            for (const PairCell& cell : matrix.Row(r))
                show(r, cell.column,
                     byScore ? cell.worstScore : static_cast<double>(cell.lowestDeltaG));
    };
    return Render(cells, axes, maxMapSide);
}

// The scale runs from highest to lowest, so the most stable value is the severe end. If every
// value is -5, the scale is (-4, -5). With no values it is (0, -1). Only i <= j is visited, and
// each off-diagonal value is mirrored.
RgbImage RenderHeatMap(const DuplexDgMatrix& matrix, const HeatMapAxes& axes, int maxMapSide) {
    MapCells cells;
    cells.size = matrix.size();
    // Lower is more stable, hence worse: the severe end is the lowest value,
    // as for the screen's free energies; one value still spans a unit.
    const auto low = matrix.Lowest();
    cells.scale =
        low ? ColourScale(std::max(*matrix.Highest(), *low + 1.0), *low) : ColourScale(0.0, -1.0);
    cells.title = "DG KCAL/MOL";
    cells.emptyLabel = "NONE";
    cells.visit = [&](const std::function<void(int, int, double)>& show) {
        for (int i = 0; i < matrix.size(); ++i)
            for (int j = i; j < matrix.size(); ++j)
                if (const auto dg = matrix.At(i, j)) {
                    show(i, j, *dg);
                    if (j != i) show(j, i, *dg);
                }
    };
    return Render(cells, axes, maxMapSide);
}

}  // namespace vantrel
