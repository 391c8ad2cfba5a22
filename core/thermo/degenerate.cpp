#include "core/thermo/degenerate.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/thermo/estimates.hpp"
#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel {
namespace {

constexpr std::array<char, 5> kLetters{'A', 'C', 'G', 'T', 'U'};
constexpr int kUnpaired = 5;  // the state of a position that pairs with nothing: "N"

bool Single(BaseSet set) {
    return (set & (set - 1)) == 0;
}

struct Cheapest {
    std::string text;
    double cost = 0.0;
};

// The string of least total cost over the choices, where the cost is a sum of
// one term per position (node) and one per pair of neighbouring paired
// positions (step): a shortest path through the positions, each step's value
// depending on two neighbours. On a tie the earlier letter of A C G T U wins.
template <class Node, class Step>
Cheapest CheapestString(std::span<const BaseSet> choices, Node node, Step step) {
    const std::size_t n = choices.size();
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<std::array<double, 6>> best(n);
    std::vector<std::array<std::int8_t, 6>> from(n);
    const auto states = [&](std::size_t w, auto&& visit) {
        if (choices[w] == 0) {
            visit(kUnpaired);
            return;
        }
        for (int b = 0; b < 5; ++b)
            if ((choices[w] >> b) & 1) visit(b);
    };
    for (std::size_t w = 0; w < n; ++w) {
        best[w].fill(kNone);
        states(w, [&](int b) {
            const double own =
                b == kUnpaired ? 0.0 : node(w, kLetters[static_cast<std::size_t>(b)]);
            if (w == 0) {
                best[w][static_cast<std::size_t>(b)] = own;
                return;
            }
            double least = kNone;
            std::int8_t at = -1;
            states(w - 1, [&](int p) {
                double value = best[w - 1][static_cast<std::size_t>(p)];
                if (p != kUnpaired && b != kUnpaired)
                    value += step(kLetters[static_cast<std::size_t>(p)],
                                  kLetters[static_cast<std::size_t>(b)]);
                if (value < least || at < 0) {
                    least = value;
                    at = static_cast<std::int8_t>(p);
                }
            });
            best[w][static_cast<std::size_t>(b)] = least + own;
            from[w][static_cast<std::size_t>(b)] = at;
        });
    }
    Cheapest out;
    if (n == 0) return out;
    int last = -1;
    states(n - 1, [&](int b) {
        if (last < 0 ||
            best[n - 1][static_cast<std::size_t>(b)] < best[n - 1][static_cast<std::size_t>(last)])
            last = b;
    });
    out.cost = best[n - 1][static_cast<std::size_t>(last)];
    out.text.resize(n);
    for (std::size_t w = n; w-- > 0;) {
        out.text[w] = last == kUnpaired ? 'N' : kLetters[static_cast<std::size_t>(last)];
        if (w > 0) last = from[w][static_cast<std::size_t>(last)];
    }
    return out;
}

// The string itself when no position has a choice to make.
std::optional<std::string> WithoutChoice(std::span<const BaseSet> choices) {
    std::string text(choices.size(), 'N');
    for (std::size_t w = 0; w < choices.size(); ++w) {
        const BaseSet set = choices[w];
        if (!Single(set)) return std::nullopt;
        for (int b = 0; b < 5; ++b)
            if (set == (1 << b)) text[w] = kLetters[static_cast<std::size_t>(b)];
    }
    return text;
}

// The base a self-complementary string must hold opposite `letter`.
BaseSet Opposite(char letter) {
    switch (letter) {
        case 'A':
            return kBaseT;
        case 'T':
            return kBaseA;
        case 'G':
            return kBaseC;
        case 'C':
            return kBaseG;
        default:
            return 0;
    }
}

}  // namespace

std::string_view DegenerateModeName(DegenerateMode mode) {
    return mode == DegenerateMode::WorstCase ? "worst-case" : "off";
}

std::optional<DegenerateMode> ParseDegenerateMode(std::string_view text) {
    if (text == "worst-case") return DegenerateMode::WorstCase;
    if (text == "off") return DegenerateMode::Off;
    return std::nullopt;
}

bool HasDegenerateCode(std::string_view sequence) {
    for (char c : sequence)
        if (IsDegenerateCode(c)) return true;
    return false;
}

std::string MostStableDuplex(std::span<const BaseSet> choices, double naMolar, float kelvin) {
    if (auto fixed = WithoutChoice(choices)) return *fixed;
    // Every term of DuplexDeltaG that the choice moves, as H - T * S: the
    // steps, the two end terms; the salt and unpaired terms depend on the
    // positions only. The symmetry term is the one that looks at the whole
    // string, and is weighed below.
    const double t = static_cast<double>(kelvin);
    const std::size_t n = choices.size();
    const auto end = [t](char b) {
        if (b == 'A' || b == 'T') return 2300 - t * 4.1;
        if (b == 'G' || b == 'C') return 100 - t * -2.8;
        return 0.0;
    };
    const auto node = [&](std::size_t w, char b) {
        return (w == 0 ? end(b) : 0.0) + (w + 1 == n ? end(b) : 0.0);
    };
    const auto step = [t](char a, char b) {
        const int c = NeighbourClassOf(a, b);
        if (c == 0) return 0.0;
        const NeighbourParameters& p = NearestNeighbourTable[static_cast<std::size_t>(c - 1)];
        return p.deltaH - t * p.deltaS;
    };
    Cheapest best = CheapestString(choices, node, step);
    if (!IsSelfComplementary(best.text)) return best.text;

    // A self-complementary string pays the symmetry term, so the best string
    // that is not may be more stable: it differs from the complement at some
    // pair of opposite positions, one such pair fixed at a time.
    std::vector<BaseSet> restricted(choices.begin(), choices.end());
    std::optional<Cheapest> other;
    for (std::size_t i = 0; i < n / 2; ++i) {
        const std::size_t j = n - 1 - i;
        for (int b = 0; b < 5; ++b) {
            const auto bit = static_cast<BaseSet>(1 << b);
            if ((choices[i] & bit) == 0) continue;
            restricted[i] = bit;
            restricted[j] =
                static_cast<BaseSet>(choices[j] & ~Opposite(kLetters[static_cast<std::size_t>(b)]));
            if (restricted[j] != 0) {
                Cheapest c = CheapestString(restricted, node, step);
                if (!other || c.cost < other->cost) other = std::move(c);
            }
        }
        restricted[i] = choices[i];
        restricted[j] = choices[j];
    }
    if (other &&
        DuplexDeltaG(other->text, naMolar, kelvin) < DuplexDeltaG(best.text, naMolar, kelvin))
        return other->text;
    return best.text;
}

std::string MostStableStem(std::span<const BaseSet> choices, double naMolar, float kelvin) {
    if (auto fixed = WithoutChoice(choices)) return *fixed;
    // HairpinDeltaG per base: -24.85 (Tm_pair - T) for A/T and G/C, nothing
    // for U; per step the stacking enthalpy. The loop and constant terms do
    // not depend on the bases.
    const double t = static_cast<double>(kelvin);
    const double lnNa = std::log(naMolar);
    const double at = -24.85 * (355.55 + 7.95 * lnNa - t);
    const double gc = -24.85 * (391.55 + 4.89 * lnNa - t);
    const auto node = [&](std::size_t, char b) {
        if (b == 'A' || b == 'T') return at;
        if (b == 'G' || b == 'C') return gc;
        return 0.0;
    };
    const auto step = [](char a, char b) {
        const int c = NeighbourClassOf(a, b);
        return c == 0 ? 0.0 : HairpinNeighbourTable[static_cast<std::size_t>(c - 1)];
    };
    return CheapestString(choices, node, step).text;
}

}  // namespace vantrel
