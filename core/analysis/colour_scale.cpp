/*
 * Turns a value into a heat-map colour. Position maps the value linearly from the mild end (0) to
 * the severe end (1) and clamps it, and AtPosition blends the two nearest of seven palette colours
 * at that position. Ticks picks round legend values between the ends and gives each its position,
 * so the legend and the cells share one mapping. ScoreScale and DeltaGScale take the ends from an
 * InteractionMatrix.
 */
#include "core/analysis/colour_scale.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel {
namespace {

// A sequential palette that stays readable in grey and for red-green colour
// blindness: each step darker than the one before. Its palest colour stays
// clear of white, so a single mild cell among thousands of empty ones shows.
constexpr std::array<Rgb, 7> kPalette{{
    {0xfe, 0xd9, 0x76},
    {0xfe, 0xb2, 0x4c},
    {0xfd, 0x8d, 0x3c},
    {0xfc, 0x4e, 0x2a},
    {0xe3, 0x1a, 0x1c},
    {0xbd, 0x00, 0x26},
    {0x80, 0x00, 0x26},
}};

// The difference is taken in int, so it may be negative; a = 200, b = 100 and t = 0.25 give 175.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

double ColourScale::Position(double value) const {
    if (std::isnan(value)) return 0.0;
    if (mild_ == severe_) return 1.0;
    // A negative width serves an inverted scale: mild 0, severe -10 and value -4 give 0.4.
    return std::clamp((value - mild_) / (severe_ - mild_), 0.0, 1.0);
}

Rgb ColourScale::AtPosition(double position) {
    const double p = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, 1.0) *
                     static_cast<double>(kPalette.size() - 1);
    // Capping i at the next-to-last colour makes position 1 (p = 6) give i = 5 and t = 1, which is
    // the last colour, without reading past the table.
    const auto i = std::min(static_cast<std::size_t>(p), kPalette.size() - 2);
    const double t = p - static_cast<double>(i);
    const Rgb& a = kPalette[i];
    const Rgb& b = kPalette[i + 1];
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

Rgb ColourScale::At(double value) const {
    return AtPosition(Position(value));
}

std::vector<LegendTick> ColourScale::Ticks(int maxTicks, bool integral) const {
    std::vector<LegendTick> ticks;
    const double lo = std::min(mild_, severe_);
    const double hi = std::max(mild_, severe_);
    if (!std::isfinite(lo) || !std::isfinite(hi) || maxTicks < 1) return ticks;

    double step = 1.0;
    if (hi > lo) {
        const double raw = (hi - lo) / std::max(1, maxTicks - 1);
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        step = 10.0 * magnitude;
        // Takes the smallest of 1, 2 or 5 times the power of ten that reaches the raw step, else
        // 10 times it. For example, a span of 37 over 5 ticks gives raw 9.25 and step 10.
        for (double f : {1.0, 2.0, 5.0}) {
            if (f * magnitude >= raw * (1 - 1e-9)) {
                step = f * magnitude;
                break;
            }
        }
    }
    if (integral) step = std::max(1.0, std::round(step));
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));

    // Count from a multiple of the step, so 0.1 + 0.2 errors do not pile up.
    const auto first = static_cast<long long>(std::ceil(lo / step - 1e-9));
    const auto last = static_cast<long long>(std::floor(hi / step + 1e-9));
    for (long long i = first; i <= last && static_cast<int>(ticks.size()) < maxTicks; ++i) {
        const double value = static_cast<double>(i) * step;
        std::string label = fmt::format("{:.{}f}", value, decimals);
        // A label made only of zeros loses its minus sign, so -0.0 shows as 0.0.
        if (label.find_first_not_of("-0.") == std::string::npos)
            label = label.substr(label[0] == '-');
        ticks.push_back({value, Position(value), std::move(label)});
    }
    // From the mild end on.
    if (severe_ < mild_) std::reverse(ticks.begin(), ticks.end());
    return ticks;
}

ColourScale ScoreScale(const InteractionMatrix& matrix) {
    const auto high = matrix.HighestScore();
    if (!high) return ColourScale(0.0, 1.0);
    // Capping low at high - 1 keeps the scale 1 wide when every cell has the same score, so 7
    // everywhere gives 6 to 7.
    const int low = std::min(*matrix.LowestScore(), *high - 1);
    return ColourScale(low, *high);
}

ColourScale DeltaGScale(const InteractionMatrix& matrix) {
    const auto low = matrix.LowestDeltaG();
    if (!low) return ColourScale(0.0, -1.0);
    const double high = std::max(static_cast<double>(*matrix.HighestDeltaG()), *low + 1.0);
    return ColourScale(high, *low);
}

}  // namespace vantrel
