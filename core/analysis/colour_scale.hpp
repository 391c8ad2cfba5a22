#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis/interaction_matrix.hpp"

namespace vantrel {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Which value of a cell a heat map shows.
enum class MatrixValue { Score, DeltaG };

// A pair without a hit.
inline constexpr Rgb kNoHitColour{255, 255, 255};

struct LegendTick {
    double value = 0.0;
    double position = 0.0;  // 0 at the mild end of the scale, 1 at the severe end
    std::string label;      // C-locale decimal text, as many decimals as the step needs
};

// Maps a value to a colour from light orange (mild) through orange and red to
// dark red (severe). The severe end may lie below the mild one, as for free
// energies, where lower is worse. Values outside are held at the ends.
class ColourScale {
  public:
    ColourScale(double mild, double severe) : mild_(mild), severe_(severe) {}

    [[nodiscard]] double mild() const { return mild_; }
    [[nodiscard]] double severe() const { return severe_; }

    // 0 at the mild end, 1 at the severe end; a scale of one value puts it at 1.
    [[nodiscard]] double Position(double value) const;
    [[nodiscard]] Rgb At(double value) const;
    // The colour at a position from 0 to 1.
    [[nodiscard]] static Rgb AtPosition(double position);

    // Round values (steps of 1, 2 or 5 times a power of ten) within the scale,
    // at most `maxTicks` of them, from the mild end on. `integral` keeps the
    // step at 1 or more, for scores.
    [[nodiscard]] std::vector<LegendTick> Ticks(int maxTicks, bool integral) const;

  private:
    double mild_;
    double severe_;
};

// The scales of a matrix: from the lowest to the highest worst score of its
// cells, and from the highest to the lowest free energy. A matrix without
// cells, or with one value, still gets a scale of width 1.
ColourScale ScoreScale(const InteractionMatrix& matrix);
ColourScale DeltaGScale(const InteractionMatrix& matrix);

}  // namespace vantrel
