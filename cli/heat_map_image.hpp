#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/interaction_matrix.hpp"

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

    // The pixel that shows the middle of the cell of row i, column j.
    [[nodiscard]] int CellCentreX(int column) const;
    [[nodiscard]] int CellCentreY(int row) const;
};

inline constexpr int kDefaultMaxMapSide = 2000;

HeatMapGeometry HeatMapGeometryFor(int primers, int maxMapSide = kDefaultMaxMapSide);

// The heat map with its legend: the matrix in list order on both axes, rows
// down and columns across, a colour bar with round values, its title
// ("SCORE" or "DG KCAL/MOL") and a swatch for pairs without a hit.
RgbImage RenderHeatMap(const InteractionMatrix& matrix, MatrixValue which,
                       int maxMapSide = kDefaultMaxMapSide);

// Writes upper-case text in a built-in 5x7 pixel font, each font pixel
// `scale` pixels wide; characters it lacks are left blank. Returns the width drawn.
int DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, Rgb colour);

}  // namespace vantrel
