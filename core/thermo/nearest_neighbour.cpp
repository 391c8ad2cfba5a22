#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel {
namespace {

// Class of each of the sixteen steps, rows by the first base (A C G T).
constexpr int kStepClass[4][4] = {
    // A   C  G  T
    {1, 7, 9, 3},   // AA AC AG AT
    {8, 2, 5, 9},   // CA CC CG CT
    {10, 6, 2, 7},  // GA GC GG GT
    {4, 10, 8, 1},  // TA TC TG TT
};

}  // namespace

int NeighbourClassOf(char a, char b) {
    const int x = DnaBaseIndex(a);
    const int y = DnaBaseIndex(b);
    return (x < 0 || y < 0) ? 0 : kStepClass[x][y];
}

NeighbourCounts CountNeighbourClasses(std::string_view sequence) {
    NeighbourCounts counts{};
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        const int c = NeighbourClassOf(sequence[i - 1], sequence[i]);
        if (c != 0) ++counts[static_cast<std::size_t>(c - 1)];
    }
    return counts;
}

bool IsSelfComplementary(std::string_view s) {
    const std::size_t n = s.size();
    if (n % 2 != 0) return false;
    for (std::size_t i = 0; i < n / 2; ++i) {
        const char a = s[i];
        const char b = s[n - 1 - i];
        const bool pair = (a == 'A' && b == 'T') || (a == 'T' && b == 'A') ||
                          (a == 'G' && b == 'C') || (a == 'C' && b == 'G');
        if (!pair) return false;
    }
    return true;
}

}  // namespace vantrel
