#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/duplex_matrix.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/analysis/matrix_order.hpp"
#include "core/primers/primer_list.hpp"

namespace vantrel {

// 8-bit RGB pixels, row by row from the top, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3

    [[nodiscard]] Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb colour);
    void Fill(int x, int y, int w, int h, Rgb colour);
};

// Where the map lies in the picture. Up to `maxMapSide` primers a primer
// takes `cellPixels` pixels (at least one); past it, one pixel stands for
// `primersPerPixel` primers and shows the worst of them.
struct HeatMapGeometry {
    int primers = 0;
    int cellPixels = 1;
    int primersPerPixel = 1;
    int mapLeft = 0;
    int mapTop = 0;
    int mapSide = 0;
    int width = 0;
    int height = 0;

    // The pixel that shows the middle of the cell of row i, column j (map
    // positions, which are list positions unless the map is ordered by pool).
    [[nodiscard]] int CellCentreX(int column) const;
    [[nodiscard]] int CellCentreY(int row) const;
};

inline constexpr int kDefaultMaxMapSide = 2000;

HeatMapGeometry HeatMapGeometryFor(int primers, int maxMapSide = kDefaultMaxMapSide);

// The colour of a pair never compared (primers of two pools in a same-pool run).
inline constexpr Rgb kNotComparedColour{0xbd, 0xbd, 0xbd};

// What the picture shows along its axes. With primers, their names where a
// cell has the room for a line of text (the map grows to give up to a few
// hundred primers that room), else the pools' names when the panel has pools;
// the primers go pool by pool, lines between the pools. With groups (a
// same-pool run: per primer its tube), pairs of two tubes are drawn grey.
struct HeatMapAxes {
    const PrimerList* primers = nullptr;
    PoolOrder order;
    std::vector<int> groups;
};
HeatMapAxes HeatMapAxesOf(const PrimerList& primers, std::vector<int> groups);

// The picture's layout with its axes' labels.
struct HeatMapLayout {
    HeatMapGeometry geometry;
    bool names = false;  // the primers' names are written; otherwise the pools', if any
    int labelRoom = 0;   // pixels left of the map and above it for the labels
};
HeatMapLayout HeatMapLayoutFor(const HeatMapAxes& axes, int primers,
                               int maxMapSide = kDefaultMaxMapSide);

// The heat map with its legend: the matrix in list order on both axes, rows
// down and columns across, a colour bar with round values, its title
// ("SCORE" or "DG KCAL/MOL") and a swatch for pairs without a hit.
RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which,
                       int maxMapSide = kDefaultMaxMapSide);
RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which, const HeatMapAxes& axes,
                       int maxMapSide = kDefaultMaxMapSide);
// The same of the complete estimate's free energies: "DG KCAL/MOL" from the
// highest value (mild) to the lowest (severe), "NONE" for a pair without one.
RgbImage RenderHeatMap(const DuplexDgMatrix& matrix, const HeatMapAxes& axes,
                       int maxMapSide = kDefaultMaxMapSide);

// Writes text in a built-in 5x7 pixel font (printable ASCII), each font
// pixel `scale` pixels wide; characters it lacks are left blank. Returns the
// width drawn. `upwards` writes from (x, y) towards the top, the glyphs
// turned a quarter to the left.
int DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, Rgb colour,
             bool upwards = false);

}  // namespace vantrel
