// The heat-map picture the command line draws.
#include "cli/heat_map_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/colour_scale.hpp"
#include "core/analysis/duplex_matrix.hpp"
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

// The complete estimate's free energies: each pair's cell in both halves, by
// its value on a scale from the highest (mild) to the lowest (severe), none
// white and pairs of two pools grey.
TEST(RenderHeatMap, DuplexDgCellsTakeTheirValuesColours) {
    const std::vector<std::string> sequences{"AGCTTAGGCA", "CGATGCCTTA", "AAAAAAAAAA",
                                             "GCGCAAAAGCGC"};
    const std::vector<int> groups{1, 1, 1, 2};
    const auto m = ComputeDuplexDgMatrix(sequences, groups, DuplexConditions{}, std::nullopt, 1);
    ASSERT_TRUE(m.ok());
    HeatMapAxes axes;
    axes.groups = groups;
    const RgbImage image = RenderHeatMap(*m, axes);
    const HeatMapGeometry g = HeatMapLayoutFor(axes, 4).geometry;
    const ColourScale scale(*m->Highest(), *m->Lowest());
    int valued = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const auto dg = m->At(i, j);
            valued += dg.has_value();
            const Rgb expected = dg                  ? scale.At(*dg)
                                 : m->Compared(i, j) ? kNoHitColour
                                                     : kNotComparedColour;
            EXPECT_EQ(image.At(g.CellCentreX(j), g.CellCentreY(i)), expected) << i << "," << j;
        }
    }
    EXPECT_GE(valued, 4);
    // The hairpin primer's dimer with itself is the most stable: the severe end.
    EXPECT_EQ(image.At(g.CellCentreX(3), g.CellCentreY(3)), ColourScale::AtPosition(1));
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

// Primers named p0, p1, ... with the given pools.
PrimerList Pooled(const std::vector<std::string>& pools) {
    PrimerList list;
    for (std::size_t i = 0; i < pools.size(); ++i) {
        list.names.push_back("p" + std::to_string(i));
        list.sequences.emplace_back("ACGT");
        PrimerSite site;
        site.pool = pools[i];
        list.sites.push_back(site);
    }
    return list;
}

int InkIn(const RgbImage& image, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink += image.At(x, y) != Rgb{0xff, 0xff, 0xff};
    return ink;
}

TEST(RenderHeatMap, NamesOnTheAxesPoolByPoolAndPairsNeverComparedGrey) {
    // Pool 1 holds p1 and p3, pool 2 p0 and p2: the map shows p1, p3, p0, p2.
    const PrimerList primers = Pooled({"2", "1", "2", "1"});
    const std::vector<Hit> hits{MakeHit(0, 2, 8, -5.0f), MakeHit(1, 1, 5, -1.0f)};
    const InteractionMatrix m = BuildInteractionMatrix(4, hits);
    const HeatMapAxes axes = HeatMapAxesOf(primers, {0, 1, 0, 1});
    const HeatMapLayout layout = HeatMapLayoutFor(axes, 4);
    const HeatMapGeometry& g = layout.geometry;
    ASSERT_TRUE(layout.names);
    const RgbImage image = RenderHeatMap(m, MatrixValue::Score, axes);
    ASSERT_EQ(image.width, g.width);
    ASSERT_EQ(image.height, g.height);
    const ColourScale scale = ScoreScale(m);
    struct Cell {
        int row, column;  // map positions
        Rgb colour;
    };
    for (const Cell& c : std::vector<Cell>{{2, 3, scale.At(8)},   // p0 with p2, pool 2
                                           {3, 2, scale.At(8)},   // and its mirror
                                           {0, 0, scale.At(5)},   // p1 with itself
                                           {0, 1, kNoHitColour},  // p1 with p3: compared, no hit
                                           {0, 2, kNotComparedColour},     // p1 with p0: two pools
                                           {3, 1, kNotComparedColour}}) {  // p2 with p3
        EXPECT_EQ(image.At(g.CellCentreX(c.column), g.CellCentreY(c.row)), c.colour)
            << c.row << "," << c.column;
    }
    // A name left of each row and above each column; a line between the pools.
    for (int p = 0; p < 4; ++p) {
        const int y = g.CellCentreY(p);
        EXPECT_GT(InkIn(image, 0, y - 3, g.mapLeft - 2, y + 4), 0) << p;
        const int x = g.CellCentreX(p);
        EXPECT_GT(InkIn(image, x - 3, g.mapTop - layout.labelRoom, x + 4, g.mapTop - 2), 0) << p;
    }
    EXPECT_EQ(image.At(g.mapLeft + 2 * g.cellPixels - 1, g.CellCentreY(0)),
              (Rgb{0x33, 0x33, 0x33}));
    // Without groups nothing is grey: the same pair shows no hit.
    const RgbImage all = RenderHeatMap(m, MatrixValue::Score, HeatMapAxesOf(primers, {}));
    EXPECT_EQ(all.At(g.CellCentreX(2), g.CellCentreY(0)), kNoHitColour);
}

TEST(RenderHeatMap, PoolNamesWhereThePrimersNamesDoNotFit) {
    std::vector<std::string> pools(600, "A");
    for (std::size_t i = 0; i < 200; ++i) pools[i * 3] = "B";
    const PrimerList primers = Pooled(pools);
    const HeatMapAxes axes = HeatMapAxesOf(primers, {});
    const HeatMapLayout layout = HeatMapLayoutFor(axes, 600);
    EXPECT_FALSE(layout.names);
    EXPECT_EQ(layout.labelRoom, 1 * 6 + 6);  // room for "A" and "B"
    const HeatMapGeometry& g = layout.geometry;
    const RgbImage image = RenderHeatMap(BuildInteractionMatrix(600, {}), MatrixValue::Score, axes);
    // "A" (400 primers) comes first, then "B": each named beside its half.
    for (const int position : {200, 500}) {
        const int y = g.CellCentreY(position);
        EXPECT_GT(InkIn(image, 0, y - 4, g.mapLeft - 2, y + 5), 0) << position;
    }
    // A panel without pools whose names do not fit writes none.
    EXPECT_EQ(HeatMapLayoutFor(HeatMapAxesOf(Pooled(std::vector<std::string>(600, "")), {}), 600)
                  .labelRoom,
              0);
}

}  // namespace
}  // namespace vantrel
