#pragma once

#include <array>
#include <limits>

// The published nearest-neighbour parameters the duplex and hairpin
// programme reads. Every table is indexed by bases A, C, G, T = 0..3; a
// four-base key wxyz means the step 5'-wx-3' on the first strand facing
// 3'-yz-5' on the second, w paired with y.
namespace vantrel::detail {

// One term of the model: enthalpy in cal/mol, entropy in cal/(K mol).
struct Increment {
    double enthalpy;
    double entropy;
};

// A term that cannot occur (a mismatch in a Watson-Crick table, a loop too
// short to close): infinite enthalpy, so that no sum holding it is chosen.
inline constexpr Increment kNone{std::numeric_limits<double>::infinity(), -1.0};

// Loop initiation by total unpaired length (1..30), at index length-1.
struct LoopIncrements {
    Increment internal;
    Increment bulge;
    Increment hairpin;
};

// A hairpin loop with a bonus of its own: the closing pair and the loop.
struct LoopBonus {
    const char* sequence;  // 5 letters (triloops) or 6 (tetraloops)
    Increment bonus;
};

// Watson-Crick stacks (inf elsewhere).
extern const std::array<Increment, 256> kStacks;
// Stacks next to a single internal mismatch, the Watson-Crick ones included.
extern const std::array<Increment, 256> kInternalMismatches;
// Terminal mismatches closing a hairpin's internal loop.
extern const std::array<Increment, 256> kLoopMismatches;
// Terminal mismatches at duplex ends, in internal loops and in hairpin loops.
extern const std::array<Increment, 256> kTerminalMismatches;
// Dangling ends, index pair*4+dangling base: a 3' dangle, xdy = 5'-xd-3'
// facing 3'-y-5' (index x*16+d*4+y), and a 5' dangle, x/yd = 5'-x-3' facing
// 3'-yd-5' (index x*16+y*4+d).
extern const std::array<Increment, 64> kDangles3;
extern const std::array<Increment, 64> kDangles5;
extern const std::array<LoopIncrements, 30> kLoops;
extern const std::array<LoopBonus, 16> kTriloops;
extern const std::array<LoopBonus, 77> kTetraloops;

// The terminal A-T penalty, per A-T (or T-A) pair at a helix end.
inline constexpr Increment kTerminalAT{2200.0, 6.9};
// Duplex initiation.
inline constexpr Increment kDuplexInitiation{200.0, -5.7};

}  // namespace vantrel::detail
