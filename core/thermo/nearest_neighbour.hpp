#pragma once

#include <array>
#include <string_view>

namespace vantrel {

// The ten base-pair steps; class c (1..10) is at index c-1.
using NeighbourCounts = std::array<int, 10>;

struct NeighbourParameters {
    double deltaH;  // cal/mol
    double deltaS;  // cal/(K mol)
};

// The duplex parameter set, per class: the unified nearest-neighbour
// parameters for DNA of SantaLucia (1998), Proc. Natl. Acad. Sci. USA 95,
// 1460-1465 (Table 2), one row per step and its reverse complement.
inline constexpr std::array<NeighbourParameters, 10> NearestNeighbourTable{{
    {-7900, -22.2},   // 1  AA/TT
    {-8000, -19.9},   // 2  CC/GG
    {-7200, -20.4},   // 3  AT
    {-7200, -21.3},   // 4  TA
    {-10600, -27.2},  // 5  CG
    {-9800, -24.4},   // 6  GC
    {-8400, -22.4},   // 7  AC/GT
    {-8500, -22.7},   // 8  CA/TG
    {-7800, -21.0},   // 9  AG/CT
    {-8200, -22.2},   // 10 GA/TC
}};

// Stacking enthalpy of the hairpin model, per class, cal/mol. These are the
// model's own values, not a published table; every saved hairpin report
// depends on them, so they stay exactly as they are.
inline constexpr std::array<double, 10> HairpinNeighbourTable{
    -155.648, 171.995, -80.1633, 75.2434, -313.119, -95.3994, 50.3311, -239.973, 20.1157, -0.393185,
};

// A, C, G, T (either case) as 0..3, the order of the class table's rows;
// -1 for anything else, U included: a step with U belongs to no class.
constexpr int DnaBaseIndex(char c) {
    switch (c) {
        case 'A':
        case 'a':
            return 0;
        case 'C':
        case 'c':
            return 1;
        case 'G':
        case 'g':
            return 2;
        case 'T':
        case 't':
            return 3;
        default:
            return -1;
    }
}

// The class (1..10) of a two-letter step, letter case ignored; 0 for a step
// holding anything but A, C, G, T.
int NeighbourClassOf(char a, char b);

// Counts the Len-1 overlapping steps of the string per class.
NeighbourCounts CountNeighbourClasses(std::string_view sequence);

// Whether the string equals its own reverse complement over A, C, G, T
// (upper case only); odd lengths never are.
bool IsSelfComplementary(std::string_view sequence);

}  // namespace vantrel
