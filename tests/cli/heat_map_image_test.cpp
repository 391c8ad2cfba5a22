// The heat-map picture the command line draws.
#include "cli/heat_map_image.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "tests/support/hits.hpp"

namespace vantrel {
namespace {

using test::MakeHit;

TEST(RenderHeatMap, CellsTakeTheirColoursAndTheLegendItsPlace) {
    const std::vector<Hit> hits{MakeHit(0, 1, 9, -6.0f), MakeHit(2, 2, 5, -1.0f),
                                MakeHit(3, 1, 7, -3.0f)};
    const InteractionMatrix m = BuildInteractionMatrix(4, hits);
    for (const MatrixValue which : {MatrixValue::Score, MatrixValue::DeltaG}) {
        const RgbImage image = RenderHeatMap(m, which);
        const HeatMapGeometry g = HeatMapGeometryFor(4);
        ASSERT_EQ(image.width, g.width);
        ASSERT_EQ(image.height, g.height);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(g.width * g.height * 3));
        const ColourScale scale = which == MatrixValue::Score ? ScoreScale(m) : DeltaGScale(m);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const PairCell* cell = m.Find(i, j);
                const Rgb expected = cell == nullptr
                                         ? kNoHitColour
                                         : scale.At(which == MatrixValue::Score
                                                        ? static_cast<double>(cell->worstScore)
                                                        : static_cast<double>(cell->lowestDeltaG));
                EXPECT_EQ(image.At(g.CellCentreX(j), g.CellCentreY(i)), expected) << i << "," << j;
            }
        }
        // Right of the map, the legend's bar runs from the mild to the severe colour.
        int mild = 0, severe = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = g.mapLeft + g.mapSide + 1; x < image.width; ++x) {
                mild += image.At(x, y) == ColourScale::AtPosition(0);
                severe += image.At(x, y) == ColourScale::AtPosition(1);
            }
        }
        EXPECT_GT(mild, 0);
        EXPECT_GT(severe, 0);
    }
}

TEST(RenderHeatMap, LargePanelsShowTheWorstOfTheirPrimersInOnePixel) {
    const HeatMapGeometry g = HeatMapGeometryFor(5000, 2000);
    EXPECT_EQ(g.primersPerPixel, 3);
    EXPECT_EQ(g.cellPixels, 1);
    EXPECT_EQ(g.mapSide, 1667);
    // Primers 0 to 2 share a pixel: the score 9 of (2, 1) outweighs the 4 of (0, 0).
    const std::vector<Hit> hits{MakeHit(0, 0, 4, -1.0f), MakeHit(2, 1, 9, -2.0f),
                                MakeHit(4999, 4999, 6, -1.0f)};
    const RgbImage image =
        RenderHeatMap(BuildInteractionMatrix(5000, hits), MatrixValue::Score, 2000);
    EXPECT_EQ(image.At(g.CellCentreX(0), g.CellCentreY(0)), ColourScale::AtPosition(1));
    EXPECT_EQ(image.At(g.CellCentreX(4999), g.CellCentreY(4999)), ColourScale(4, 9).At(6));
    EXPECT_EQ(image.At(g.CellCentreX(10), g.CellCentreY(0)), kNoHitColour);
}

TEST(RenderHeatMap, SmallPanelsGetLargeCellsAndEmptyOnesAPicture) {
    EXPECT_EQ(HeatMapGeometryFor(6).cellPixels, 32);
    EXPECT_EQ(HeatMapGeometryFor(100).cellPixels, 6);
    EXPECT_EQ(HeatMapGeometryFor(1500).cellPixels, 1);
    const RgbImage empty = RenderHeatMap(BuildInteractionMatrix(3, {}), MatrixValue::Score);
    EXPECT_GT(empty.width, 0);
    EXPECT_GT(empty.height, 0);
}

}  // namespace
}  // namespace vantrel
