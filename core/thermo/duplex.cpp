#include "core/thermo/duplex.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/thermo/duplex_parameters.hpp"

namespace vantrel {
namespace {

using detail::Increment;
using detail::kNone;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kGasConstant = 1.9872;  // cal/(K mol)
constexpr double kZeroCelsius = 273.15;
// Structures are chosen by their free energy at 37 C, where the parameters
// were measured; the conditions' temperature only sets the reported value.
constexpr double kChoiceKelvin = 310.15;
constexpr int kMaxLoop = 30;
constexpr int kMinHairpinLoop = 3;
// The asymmetry of an internal loop, per unpaired base of difference: +0.3
// kcal/mol at 37 C, all of it entropy (SantaLucia & Hicks 2004).
constexpr double kLoopAsymmetryEntropy = -300.0 / 310.15;
// A bare pair at an end carries no entropy of its own; a tiny one keeps the
// ratios of enthalpy to entropy finite.
constexpr double kTinyEntropy = 1e-11;
// A fold whose entropy falls below this limit is no fold; such a cell holds
// the "unfolded" value instead, which no sum can make acceptable.
constexpr double kEntropyFloor = -2500.0;
constexpr Increment kUnfolded{0.0, -3224.0};
constexpr std::uint8_t kOther = 4;  // any letter but A, C, G, T

Increment operator+(Increment a, Increment b) {
    return {a.enthalpy + b.enthalpy, a.entropy + b.entropy};
}

bool Finite(const Increment& v) {
    return std::isfinite(v.enthalpy);
}

std::uint8_t Code(char c) {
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
            return kOther;
    }
}

bool Pairs(int x, int y) {
    return x < 4 && y < 4 && x + y == 3;
}

// A strand as base codes, read by int position.
class Strand {
  public:
    explicit Strand(std::vector<std::uint8_t> codes) : codes_(std::move(codes)) {}
    int operator[](int k) const { return codes_[static_cast<std::size_t>(k)]; }

  private:
    std::vector<std::uint8_t> codes_;
};

// The strand as codes 1..n with a non-base on either side, so that an end
// looks like any other letter that cannot pair.
Strand Codes(std::string_view sequence, bool reversed) {
    std::vector<std::uint8_t> codes(sequence.size() + 2, kOther);
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        const std::size_t at = reversed ? sequence.size() - k : k + 1;
        codes[at] = Code(sequence[k]);
    }
    return Strand(std::move(codes));
}

int Key(int w, int x, int y, int z) {
    return w * 64 + x * 16 + y * 4 + z;
}

// A Watson-Crick table (stacks, single mismatches): nothing with a non-base.
Increment Step(const std::array<Increment, 256>& table, int w, int x, int y, int z) {
    if (w == kOther || x == kOther || y == kOther || z == kOther) return kNone;
    return table[static_cast<std::size_t>(Key(w, x, y, z))];
}

// A terminal mismatch table: the pair w.y must be there; a missing neighbour
// (x or z a non-base) adds nothing.
Increment Mismatch(const std::array<Increment, 256>& table, int w, int x, int y, int z) {
    if (w == kOther || y == kOther) return kNone;
    if (x == kOther || z == kOther) return {0.0, kTinyEntropy};
    return table[static_cast<std::size_t>(Key(w, x, y, z))];
}

// The 3' dangle d on the strand of x, x paired with y.
Increment Dangle3(int x, int d, int y) {
    if (x == kOther || d == kOther || y == kOther) return kNone;
    return detail::kDangles3[static_cast<std::size_t>(x * 16 + d * 4 + y)];
}

// The 5' dangle d on the strand of y, x paired with y.
Increment Dangle5(int x, int y, int d) {
    if (x == kOther || d == kOther || y == kOther) return kNone;
    return detail::kDangles5[static_cast<std::size_t>(x * 16 + y * 4 + d)];
}

// A table, not a test: which pairs close a helix is no pattern a branch
// predictor learns.
Increment TerminalAT(int x, int y) {
    static const std::array<Increment, 25> penalties = [] {
        std::array<Increment, 25> t{};
        t.fill({0.0, kTinyEntropy});
        t[0 * 5 + 3] = detail::kTerminalAT;
        t[3 * 5 + 0] = detail::kTerminalAT;
        return t;
    }();
    return penalties[static_cast<std::size_t>(x * 5 + y)];
}

double FreeEnergy(const Increment& v, double kelvin) {
    return v.enthalpy - kelvin * v.entropy;
}

// The end of a helix at the pair x.y: a terminal mismatch with the next bases
// (mx on x's strand, my on y's), or, where those do not pair, their dangles,
// or nothing but the A-T penalty, whichever melts highest. `init` and `rc`
// are the initiation and concentration terms of that comparison.
Increment HelixEnd(int x, int y, int mx, int my, const Increment& init, double rc) {
    const Increment bare = TerminalAT(x, y);
    Increment chosen = bare + Mismatch(detail::kTerminalMismatches, x, mx, y, my);
    double chosenTm = -kInfinity;
    if (!Pairs(mx, my)) {
        Increment dangles = bare;
        if (my == kOther) {
            dangles = dangles + Dangle3(x, mx, y);
        } else if (mx == kOther) {
            dangles = dangles + Dangle5(x, y, my);
        } else {
            dangles = dangles + Dangle3(x, mx, y) + Dangle5(x, y, my);
        }
        const double danglesTm =
            (dangles.enthalpy + init.enthalpy) / (dangles.entropy + init.entropy + rc);
        const bool danglesStable = FreeEnergy(dangles, kChoiceKelvin) < 0;
        if (FreeEnergy(chosen, kChoiceKelvin) < 0) {
            chosenTm = (chosen.enthalpy + init.enthalpy) / (chosen.entropy + init.entropy + rc);
            if (chosenTm < danglesTm && danglesStable) {
                chosen = dangles;
                chosenTm = danglesTm;
            }
        } else if (danglesStable) {
            chosen = dangles;
            chosenTm = danglesTm;
        }
    }
    const double bareTm = (bare.enthalpy + init.enthalpy) / (bare.entropy + init.entropy + rc);
    return chosenTm < bareTm ? bare : chosen;
}

// Whether the strand equals its reverse complement; then both strands of a
// self-dimer are one species and the concentration term changes.
bool SelfComplementary(std::string_view s) {
    if (s.empty() || s.size() % 2 == 1) return false;
    for (std::size_t k = 0; k < s.size() / 2; ++k) {
        if (!Pairs(Code(s[k]), Code(s[s.size() - 1 - k]))) return false;
    }
    return true;
}

double SaltEntropyPerStep(const DuplexConditions& c) {
    // SantaLucia (1998): 0.368 cal/(K mol) per phosphate, times ln [Na+].
    return 0.368 * std::log(EquivalentSodiumMolar(c));
}

// ---------------------------------------------------------------- dimers

// The helix ends of a dimer, for every pair and pair of neighbours: they
// depend on the concentration term alone, so each thread keeps the last set.
class DimerEnds {
  public:
    static const DimerEnds& For(double rc) {
        thread_local DimerEnds ends;
        if (!(ends.rc_ == rc)) ends.Fill(rc);
        return ends;
    }
    // The end at the pair x.(complement of x) with the neighbours mx and my.
    const Increment& At(int x, int mx, int my) const {
        return values_[static_cast<std::size_t>(x * 25 + mx * 5 + my)];
    }

  private:
    void Fill(double rc) {
        rc_ = rc;
        for (int x = 0; x < 4; ++x) {
            for (int mx = 0; mx < 5; ++mx) {
                for (int my = 0; my < 5; ++my) {
                    values_[static_cast<std::size_t>(x * 25 + mx * 5 + my)] =
                        HelixEnd(x, 3 - x, mx, my, detail::kDuplexInitiation, rc);
                }
            }
        }
    }
    double rc_ = std::numeric_limits<double>::quiet_NaN();
    std::array<Increment, 100> values_{};
};

// The tables the programme reads in each cell, by five codes a base (a
// non-base too), so that a lookup needs no test: Step's nothing with a
// non-base and Mismatch's bare end without a neighbour are entries.
struct CellTables {
    std::array<Increment, 625> stacks;
    std::array<Increment, 625> internalMismatches;
    std::array<Increment, 625> terminalMismatches;
    static const CellTables& Get() {
        static const CellTables tables;
        return tables;
    }

  private:
    CellTables() {
        for (int w = 0; w <= kOther; ++w) {
            for (int x = 0; x <= kOther; ++x) {
                for (int y = 0; y <= kOther; ++y) {
                    for (int z = 0; z <= kOther; ++z) {
                        const auto at = static_cast<std::size_t>(((w * 5 + x) * 5 + y) * 5 + z);
                        stacks[at] = Step(detail::kStacks, w, x, y, z);
                        internalMismatches[at] = Step(detail::kInternalMismatches, w, x, y, z);
                        terminalMismatches[at] = Mismatch(detail::kTerminalMismatches, w, x, y, z);
                    }
                }
            }
        }
    }
};

const Increment& Cell4(const std::array<Increment, 625>& table, int w, int x, int y, int z) {
    return table[static_cast<std::size_t>(((w * 5 + x) * 5 + y) * 5 + z)];
}

struct Cell {
    Increment value = kNone;
    int fromI = -1;  // the previous pair, -1 at the helix's 5' end
    int fromJ = -1;
};

// The programme over two strands: the first 5' to 3' (i = 1..n), the second
// 3' to 5' (j = 1..m), a cell for every pair i.j holding the best helix that
// ends there, without its right end.
// The arrays of one table, kept by each thread from pair to pair so that an
// all-pairs run allocates nothing once its longest pair has been seen; two
// per thread, as the mode end holds a table of each strand order.
struct DimerSpace {
    std::vector<Cell> cells;
    std::vector<double> energy;               // each helix's free energy at 37 C
    std::vector<double> bulgeFrom;            // that, with the pair's A-T penalty
    std::vector<double> internalFrom;         // that, with the pair's inner mismatch
    std::vector<double> internalLowBefore;    // the lowest internalFrom of the row up to here
    std::vector<double> internalLowQuadrant;  // ... of all rows and columns up to here
    std::vector<double> bulgeLowBefore;       // the lowest bulgeFrom of the row up to here
    std::vector<double> bulgeLowAbove;        // ... of the column up to here
    // For each base, the positions j of the second strand that pair with
    // it, as bits of 64-bit words.
    std::array<std::vector<std::uint64_t>, 4> pairing;

    static DimerSpace& OfThread(int which) {
        thread_local std::array<DimerSpace, 2> spaces;
        return spaces[static_cast<std::size_t>(which)];
    }
};

class DimerTable {
  public:
    DimerTable(std::string_view first, std::string_view second, double rc, DimerSpace& space,
               bool everyLoop = false)
        : a_(Codes(first, false)),
          b_(Codes(second, true)),
          n_(static_cast<int>(first.size())),
          m_(static_cast<int>(second.size())),
          ends_(DimerEnds::For(rc)),
          tables_(CellTables::Get()),
          cells_(space.cells),
          everyLoop_(everyLoop),
          energy_(space.energy),
          bulgeFrom_(space.bulgeFrom),
          internalFrom_(space.internalFrom),
          internalLowBefore_(space.internalLowBefore),
          internalLowQuadrant_(space.internalLowQuadrant),
          bulgeLowBefore_(space.bulgeLowBefore),
          bulgeLowAbove_(space.bulgeLowAbove),
          pairing_(space.pairing) {
        Fill();
    }
    DimerTable(const DimerTable&) = delete;
    DimerTable& operator=(const DimerTable&) = delete;

    int n() const { return n_; }
    int m() const { return m_; }
    bool Paired(int i, int j) const { return Pairs(a_[i], b_[j]); }
    const Cell& At(int i, int j) const {
        return cells_[static_cast<std::size_t>(i * (m_ + 1) + j)];
    }

    // The helix's right end at i.j (the 3' side of the first strand).
    Increment RightEnd(int i, int j) const { return ends_.At(a_[i], a_[i + 1], b_[j + 1]); }

    // The most stable whole helix, over every last pair or (endOnly) over
    // those pairing the first strand's 3'-terminal base; found is false
    // without any pair.
    struct Best {
        bool found = false;
        double energy = kInfinity;  // at 37 C
        Increment value{0.0, 0.0};
        int i = 0;
        int j = 0;
    };
    const Best& BestHelix(bool endOnly) const { return endOnly ? bestEnd_ : bestAny_; }

  private:
    void Offer(int i, int j, const Increment& total) {
        const double g = FreeEnergy(total, kChoiceKelvin);
        auto offer = [&](Best& best) {
            if (best.found && !(g < best.energy)) return;
            best = {true, g, total, i, j};
        };
        offer(bestAny_);
        if (i == n_) offer(bestEnd_);
    }

    Cell& Mutable(int i, int j) { return cells_[static_cast<std::size_t>(i * (m_ + 1) + j)]; }

    // The left end at i.j, seen from the second strand.
    Increment LeftEnd(int i, int j) const { return ends_.At(b_[j], b_[j - 1], a_[i - 1]); }

    // A single bulged base leaves the stack across it in place.
    Increment OneBulge(int ii, int jj, int i, int j) const {
        return detail::kLoops[0].bulge + Cell4(tables_.stacks, a_[ii], a_[i], b_[jj], b_[j]);
    }

    Increment SingleMismatch(int ii, int jj, int i, int j) const {
        return Cell4(tables_.internalMismatches, a_[ii], a_[ii + 1], b_[jj], b_[jj + 1]) +
               Cell4(tables_.internalMismatches, b_[j], b_[j - 1], a_[i], a_[i - 1]);
    }

    // A bulge or internal loop between the pairs ii.jj and i.j.
    Increment Loop(int ii, int jj, int i, int j) const {
        const int gapA = i - ii - 1;
        const int gapB = j - jj - 1;
        const int size = gapA + gapB;
        if (gapA == 0 || gapB == 0) {
            if (size == 1) return OneBulge(ii, jj, i, j);
            const Increment& init = detail::kLoops[static_cast<std::size_t>(size - 1)].bulge;
            return init + TerminalAT(a_[ii], b_[jj]) + TerminalAT(a_[i], b_[j]);
        }
        if (gapA == 1 && gapB == 1) return SingleMismatch(ii, jj, i, j);
        // A loop whose first bases pair is a smaller loop and a stack.
        if (Pairs(a_[i - 1], b_[j - 1]) || Pairs(a_[ii + 1], b_[jj + 1])) return kNone;
        Increment v = detail::kLoops[static_cast<std::size_t>(size - 1)].internal +
                      Cell4(tables_.terminalMismatches, a_[ii], a_[ii + 1], b_[jj], b_[jj + 1]) +
                      Cell4(tables_.terminalMismatches, b_[j], b_[j - 1], a_[i], a_[i - 1]);
        v.entropy += kLoopAsymmetryEntropy * std::abs(gapA - gapB);
        return v;
    }

    // The free energy at 37 C of the loop initiations by length, the
    // sequence-free part of every loop.
    struct LoopCosts {
        std::array<double, kMaxLoop + 1> bulge{};
        std::array<double, kMaxLoop + 1> internal{};
        // By the two gaps of an internal loop, gapA and then kMaxLoop-gapB:
        // its initiation and its asymmetry.
        std::array<std::array<double, kMaxLoop + 1>, kMaxLoop + 1> internalByGaps{};
        std::array<double, kMaxLoop + 1> internalLowByGapA{};  // the cheapest of a row
        double internalLowest = kInfinity;
        double bulgeLowest = kInfinity;  // of two bases or more
        LoopCosts() {
            bulge.fill(kInfinity);
            internal.fill(kInfinity);
            for (int size = 1; size <= kMaxLoop; ++size) {
                const auto& loops = detail::kLoops[static_cast<std::size_t>(size - 1)];
                bulge[static_cast<std::size_t>(size)] = FreeEnergy(loops.bulge, kChoiceKelvin);
                internal[static_cast<std::size_t>(size)] =
                    FreeEnergy(loops.internal, kChoiceKelvin);
            }
            for (auto& row : internalByGaps) row.fill(kInfinity);
            internalLowByGapA.fill(kInfinity);
            for (int size = 2; size <= kMaxLoop; ++size) {
                bulgeLowest = std::min(bulgeLowest, bulge[static_cast<std::size_t>(size)]);
            }
            for (int gapA = 1; gapA < kMaxLoop; ++gapA) {
                for (int gapB = 1; gapA + gapB <= kMaxLoop; ++gapB) {
                    if (gapA == 1 && gapB == 1) continue;
                    const double cost =
                        internal[static_cast<std::size_t>(gapA + gapB)] -
                        kChoiceKelvin * kLoopAsymmetryEntropy * std::abs(gapA - gapB);
                    internalByGaps[static_cast<std::size_t>(gapA)]
                                  [static_cast<std::size_t>(kMaxLoop - gapB)] = cost;
                    auto& rowLowest = internalLowByGapA[static_cast<std::size_t>(gapA)];
                    rowLowest = std::min(rowLowest, cost);
                    internalLowest = std::min(internalLowest, cost);
                }
            }
        }
    };

    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(i * (m_ + 1) + j); }

    // Every candidate loop is compared by its free energy at 37 C, which is a
    // sum: the inner helix's, the loop's initiation, and the terms of its two
    // closing pairs, each a property of one pair and its neighbours. With the
    // inner parts summed once per pair (bulgeFrom_, internalFrom_), scanning
    // the loops of a pair costs one addition each; only the winner is then
    // evaluated in full, in enthalpy and entropy, and compared as before.
    void Fill() {
        static const LoopCosts costs;
        // The arrays kept from the last pair are not cleared as a whole:
        // row and column 0, where the running minima start, are set here,
        // each row's helices just before the row, and only a paired cell's
        // own helix is ever read.
        const auto cellsCount = static_cast<std::size_t>((n_ + 1) * (m_ + 1));
        const auto m = static_cast<std::size_t>(m_);
        for (std::vector<double>* v : {&energy_, &bulgeFrom_, &internalFrom_, &internalLowBefore_,
                                       &internalLowQuadrant_, &bulgeLowBefore_, &bulgeLowAbove_}) {
            if (v->size() < cellsCount) v->resize(cellsCount);
        }
        if (cells_.size() < cellsCount) cells_.resize(cellsCount);
        auto clear = [&](std::size_t at) {
            energy_[at] = kInfinity;
            bulgeFrom_[at] = kInfinity;
            internalFrom_[at] = kInfinity;
            internalLowBefore_[at] = kInfinity;
            internalLowQuadrant_[at] = kInfinity;
            bulgeLowBefore_[at] = kInfinity;
            bulgeLowAbove_[at] = kInfinity;
        };
        for (std::size_t j = 0; j <= m; ++j) clear(j);
        for (int i = 1; i <= n_; ++i) clear(Index(i, 0));
        const auto words = static_cast<std::size_t>(m_ / 64 + 1);
        for (auto& bits : pairing_) bits.assign(words, 0);
        for (int j = 1; j <= m_; ++j) {
            const int code = b_[j];
            if (code == kOther) continue;
            pairing_[static_cast<std::size_t>(3 - code)][static_cast<std::size_t>(j / 64)] |=
                std::uint64_t{1} << (j % 64);
        }
        // A cell reads nothing of its own row but what it writes, so each
        // row's paired cells come first, in order, and then, in one sweep,
        // its running minima and the next row's cleared helices.
        auto clearHelices = [&](std::size_t at) {
            energy_[at] = kInfinity;
            bulgeFrom_[at] = kInfinity;
            internalFrom_[at] = kInfinity;
        };
        for (std::size_t j = 1; j <= m; ++j) clearHelices(Index(1, 0) + j);
        for (int i = 1; i <= n_; ++i) {
            const std::size_t row = Index(i, 0);
            const std::size_t up = row - (m + 1);
            const std::size_t down = row + (m + 1);
            if (a_[i] != kOther) FillRow(i, costs);
            double internalLow = kInfinity;
            double bulgeLow = kInfinity;
            const bool last = i == n_;
            for (std::size_t j = 1; j <= m; ++j) {
                internalLow = std::min(internalLow, internalFrom_[row + j]);
                bulgeLow = std::min(bulgeLow, bulgeFrom_[row + j]);
                internalLowBefore_[row + j] = internalLow;
                bulgeLowBefore_[row + j] = bulgeLow;
                internalLowQuadrant_[row + j] = std::min(internalLowQuadrant_[up + j], internalLow);
                bulgeLowAbove_[row + j] = std::min(bulgeLowAbove_[up + j], bulgeFrom_[row + j]);
                if (!last) clearHelices(down + j);
            }
        }
    }

    // The paired cells of row i, in order of j.
    void FillRow(int i, const LoopCosts& costs) {
        const auto& bits = pairing_[static_cast<std::size_t>(a_[i])];
        for (std::size_t w = 0; w < bits.size(); ++w) {
            for (std::uint64_t rest = bits[w]; rest != 0; rest &= rest - 1) {
                const int j = static_cast<int>(w * 64) + std::countr_zero(rest);
                const std::size_t at = Index(i, j);
                Cell& cell = Mutable(i, j);
                cell = Cell{};
                cell.value = LeftEnd(i, j);
                if (i > 1 && j > 1 && everyLoop_) FillEveryLoop(i, j, cell);
                if (i > 1 && j > 1 && !everyLoop_) FillLoops(i, j, cell, costs);
                energy_[at] = FreeEnergy(cell.value, kChoiceKelvin);
                Offer(i, j, cell.value + RightEnd(i, j) + detail::kDuplexInitiation);
                bulgeFrom_[at] = energy_[at] + FreeEnergy(TerminalAT(a_[i], b_[j]), kChoiceKelvin);
                if (!Pairs(a_[i + 1], b_[j + 1])) {
                    internalFrom_[at] =
                        energy_[at] + FreeEnergy(Cell4(tables_.terminalMismatches, a_[i], a_[i + 1],
                                                       b_[j], b_[j + 1]),
                                                 kChoiceKelvin);
                }
            }
        }
    }

    // The same choice, every loop evaluated in full in enthalpy and entropy,
    // in order of its span: the measure the bounded scan is tested against.
    void FillEveryLoop(int i, int j, Cell& cell) {
        const Increment right = RightEnd(i, j);
        if (Paired(i - 1, j - 1)) {
            cell.value =
                At(i - 1, j - 1).value + Cell4(tables_.stacks, a_[i - 1], a_[i], b_[j - 1], b_[j]);
            cell.fromI = i - 1;
            cell.fromJ = j - 1;
        }
        double best = FreeEnergy(cell.value + right, kChoiceKelvin);
        for (int span = 3; span <= kMaxLoop + 2; ++span) {
            int ii = i - 1;
            int jj = i + j - ii - span;
            if (jj < 1) {
                ii += jj - 1;
                jj = 1;
            }
            for (; ii > 0 && jj < j; --ii, ++jj) {
                if (!Paired(ii, jj)) continue;
                const Increment candidate = At(ii, jj).value + Loop(ii, jj, i, j);
                const double g = FreeEnergy(candidate + right, kChoiceKelvin);
                if (g < best) {
                    best = g;
                    cell.value = candidate;
                    cell.fromI = ii;
                    cell.fromJ = jj;
                }
            }
        }
    }

    void FillLoops(int i, int j, Cell& cell, const LoopCosts& costs) {
        const Increment right = RightEnd(i, j);
        const bool stacked = Paired(i - 1, j - 1);
        if (stacked) {
            cell.value =
                At(i - 1, j - 1).value + Cell4(tables_.stacks, a_[i - 1], a_[i], b_[j - 1], b_[j]);
            cell.fromI = i - 1;
            cell.fromJ = j - 1;
        }
        const double best = FreeEnergy(cell.value + right, kChoiceKelvin);

        // Only a loop below the stacked or fresh helix can change the cell;
        // the margin keeps rounding from hiding one.
        double low = best - FreeEnergy(right, kChoiceKelvin) + 1e-9;
        int lowI = 0;
        int lowJ = 0;
        auto exact = [&](int ii, int jj, const Increment& loop) {
            const double g = FreeEnergy(At(ii, jj).value + loop, kChoiceKelvin);
            if (g < low) {
                low = g;
                lowI = ii;
                lowJ = jj;
            }
        };
        // One mismatch, one bulged base on either strand: each its own
        // kind, so that no branch asks which.
        if (i > 2 && j > 2 && Paired(i - 2, j - 2)) {
            exact(i - 2, j - 2, SingleMismatch(i - 2, j - 2, i, j));
        }
        if (j > 2 && Paired(i - 1, j - 2)) exact(i - 1, j - 2, OneBulge(i - 1, j - 2, i, j));
        if (i > 2 && Paired(i - 2, j - 1)) exact(i - 2, j - 1, OneBulge(i - 2, j - 1, i, j));

        // Longer bulges, on either strand.
        const double closingAT = FreeEnergy(TerminalAT(a_[i], b_[j]), kChoiceKelvin);
        const double* rowBefore = &bulgeFrom_[Index(i - 1, 0)];
        const bool rowCanBeat =
            j > 3 && bulgeLowBefore_[Index(i - 1, j - 3)] + costs.bulgeLowest + closingAT < low;
        for (int size = 2, jj = j - 3; rowCanBeat && size <= kMaxLoop && jj >= 1; ++size, --jj) {
            const double g =
                rowBefore[jj] + costs.bulge[static_cast<std::size_t>(size)] + closingAT;
            if (g < low) {
                low = g;
                lowI = i - 1;
                lowJ = jj;
            }
        }
        const bool columnCanBeat =
            i > 3 && bulgeLowAbove_[Index(i - 3, j - 1)] + costs.bulgeLowest + closingAT < low;
        for (int size = 2, ii = i - 3; columnCanBeat && size <= kMaxLoop && ii >= 1; ++size, --ii) {
            const double g = bulgeFrom_[Index(ii, j - 1)] +
                             costs.bulge[static_cast<std::size_t>(size)] + closingAT;
            if (g < low) {
                low = g;
                lowI = ii;
                lowJ = j - 1;
            }
        }

        // Internal loops, closed by mismatches on both sides.
        if (!stacked) {
            const double closing =
                FreeEnergy(Cell4(tables_.terminalMismatches, b_[j], b_[j - 1], a_[i], a_[i - 1]),
                           kChoiceKelvin);
            const bool anyCanBeat =
                i > 2 && j > 2 &&
                internalLowQuadrant_[Index(i - 2, j - 2)] + costs.internalLowest + closing < low;
            if (anyCanBeat) {
                for (int gapA = 1; gapA < kMaxLoop && i - 1 - gapA >= 1; ++gapA) {
                    const int ii = i - 1 - gapA;
                    const int widest = std::min(kMaxLoop - gapA, j - 2);
                    const int first = gapA == 1 ? 2 : 1;
                    if (widest < first) continue;
                    // The loops of this row end at jj = j-1-gapB: scanned
                    // from the widest, their costs lie in one run.
                    const double* from = &internalFrom_[Index(ii, j - 1 - widest)];
                    const double* cost =
                        &costs.internalByGaps[static_cast<std::size_t>(gapA)]
                                             [static_cast<std::size_t>(kMaxLoop - widest)];
                    // No loop of the row can beat the lowest helix before
                    // it plus the row's cheapest loop.
                    if (!(internalLowBefore_[Index(ii, j - 1 - first)] +
                              costs.internalLowByGapA[static_cast<std::size_t>(gapA)] + closing <
                          low)) {
                        continue;
                    }
                    const int count = widest - first + 1;
                    double lows[4] = {kInfinity, kInfinity, kInfinity, kInfinity};
                    int k = 0;
                    for (; k + 4 <= count; k += 4) {
                        for (int lane = 0; lane < 4; ++lane) {
                            lows[lane] = std::min(lows[lane], from[k + lane] + cost[k + lane]);
                        }
                    }
                    for (; k < count; ++k) lows[0] = std::min(lows[0], from[k] + cost[k]);
                    const double rowLow =
                        std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
                    if (!(rowLow + closing < low)) continue;
                    for (int at = 0; at < count; ++at) {
                        if (from[at] + cost[at] == rowLow) {
                            low = rowLow + closing;
                            lowI = ii;
                            lowJ = j - 1 - widest + at;
                            break;
                        }
                    }
                }
            }
        }
        if (lowI == 0) return;
        const Increment candidate = At(lowI, lowJ).value + Loop(lowI, lowJ, i, j);
        if (FreeEnergy(candidate + right, kChoiceKelvin) < best) {
            cell.value = candidate;
            cell.fromI = lowI;
            cell.fromJ = lowJ;
        }
    }

    Strand a_;
    Strand b_;
    int n_;
    int m_;
    const DimerEnds& ends_;
    const CellTables& tables_;
    Best bestAny_;
    Best bestEnd_;
    std::vector<Cell>& cells_;
    bool everyLoop_;
    std::vector<double>& energy_;
    std::vector<double>& bulgeFrom_;
    std::vector<double>& internalFrom_;
    std::vector<double>& internalLowBefore_;
    std::vector<double>& internalLowQuadrant_;
    std::vector<double>& bulgeLowBefore_;
    std::vector<double>& bulgeLowAbove_;
    std::array<std::vector<std::uint64_t>, 4>& pairing_;
};

struct DimerChoice {
    bool found = false;
    Increment value{0.0, 0.0};
    std::vector<BasePair> pairs;  // positions in the strands as given
};

// The best helix of the table, over every last pair or (endOnly) over those
// pairing the first strand's 3'-terminal base.
DimerChoice BestDimer(const DimerTable& table, bool endOnly) {
    DimerChoice choice;
    const DimerTable::Best& best = table.BestHelix(endOnly);
    choice.found = best.found;
    choice.value = best.value;
    const int bestI = best.i;
    const int bestJ = best.j;
    if (!choice.found) return choice;
    for (int i = bestI, j = bestJ; i > 0;) {
        // The second strand runs 3' to 5' in the table.
        choice.pairs.push_back({i - 1, table.m() - j});
        const Cell& cell = table.At(i, j);
        i = cell.fromI;
        j = cell.fromJ;
    }
    std::reverse(choice.pairs.begin(), choice.pairs.end());
    return choice;
}

// Three lines: the first strand 5' to 3', the bonds, the second 3' to 5',
// loops and overhangs opened up so that paired bases stand in one column.
std::string DrawDimer(std::string_view first, std::string_view second,
                      const std::vector<BasePair>& pairs) {
    const int m = static_cast<int>(second.size());
    auto secondAt = [&](int k) { return second[static_cast<std::size_t>(k)]; };
    std::string top;
    std::string bonds;
    std::string bottom;
    auto put = [&](std::string_view t, std::string_view b, bool right) {
        const std::size_t width = std::max(t.size(), b.size());
        const std::string padT(width - t.size(), ' ');
        const std::string padB(width - b.size(), ' ');
        top += right ? padT + std::string(t) : std::string(t) + padT;
        bottom += right ? padB + std::string(b) : std::string(b) + padB;
        bonds += std::string(width, ' ');
    };
    // The second strand's bases between two of its positions, 3' to 5'.
    auto secondRun = [&](int from, int to) {  // from > to, both exclusive
        std::string run;
        for (int k = from - 1; k > to; --k) run += secondAt(k);
        return run;
    };
    put(first.substr(0, static_cast<std::size_t>(pairs.front().first)),
        secondRun(m, pairs.front().second), true);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (p > 0) {
            const BasePair& prev = pairs[p - 1];
            const BasePair& cur = pairs[p];
            put(first.substr(static_cast<std::size_t>(prev.first + 1),
                             static_cast<std::size_t>(cur.first - prev.first - 1)),
                secondRun(prev.second, cur.second), false);
        }
        top += first[static_cast<std::size_t>(pairs[p].first)];
        bonds += '|';
        bottom += secondAt(pairs[p].second);
    }
    put(first.substr(static_cast<std::size_t>(pairs.back().first + 1)),
        secondRun(pairs.back().second, -1), false);
    while (!bonds.empty() && bonds.back() == ' ') bonds.pop_back();
    return "5' " + top + " 3'\n   " + bonds + "\n3' " + bottom + " 5'\n";
}

DuplexStructure DimerStructure(const DimerChoice& choice, const DuplexConditions& conditions,
                               double rc) {
    DuplexStructure s;
    if (!choice.found) return s;
    const int steps = static_cast<int>(choice.pairs.size()) - 1;
    const double entropy = choice.value.entropy + steps * SaltEntropyPerStep(conditions);
    const double kelvin = conditions.tempCelsius + kZeroCelsius;
    s.enthalpy = choice.value.enthalpy / 1000.0;
    s.entropy = entropy;
    s.dg = (choice.value.enthalpy - kelvin * entropy) / 1000.0;
    s.tm = choice.value.enthalpy / (entropy + rc) - kZeroCelsius;
    s.pairs = choice.pairs;
    return s;
}

// ---------------------------------------------------------------- hairpins

enum class Origin : std::uint8_t { None, Stack, Loop, Hairpin };

struct FoldCell {
    Increment value = kNone;
    Origin origin = Origin::None;
    int innerI = 0;
    int innerJ = 0;
};

// The exterior of a fold: the best folds of the first k bases.
struct Prefix {
    Increment value = kNone;
    int k = -1;  // the prefix before the closing pair, -1 when inherited
    int i = 0;   // the closing pair
    int j = 0;
};

class FoldTable {
  public:
    FoldTable(std::string_view sequence, double kelvin)
        : a_(Codes(sequence, false)),
          n_(static_cast<int>(sequence.size())),
          cells_(static_cast<std::size_t>((n_ + 2) * (n_ + 2))),
          prefix_(static_cast<std::size_t>(n_ + 1)) {
        for (int i = 1; i <= n_; ++i) {
            for (int j = i + kMinHairpinLoop + 1; j <= n_; ++j) {
                if (Pairs(a_[i], a_[j])) Mutable(i, j).value = kUnfolded;
            }
        }
        Fill();
        Exterior(kelvin);
    }

    const Prefix& Whole() const { return prefix_[static_cast<std::size_t>(n_)]; }

    std::vector<BasePair> BasePairs() const {
        std::vector<BasePair> pairs;
        std::vector<std::pair<int, int>> stems;
        for (int end = n_; end > 1;) {
            const Prefix& p = prefix_[static_cast<std::size_t>(end)];
            if (!Finite(p.value)) break;
            if (p.k < 0) {
                --end;
                continue;
            }
            stems.emplace_back(p.i, p.j);
            end = p.k;
        }
        for (auto [i, j] : stems) {
            for (;;) {
                pairs.push_back({i - 1, j - 1});
                const FoldCell& cell = At(i, j);
                if (cell.origin != Origin::Stack && cell.origin != Origin::Loop) break;
                const int ni = cell.innerI;
                j = cell.innerJ;
                i = ni;
            }
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const BasePair& x, const BasePair& y) { return x.first < y.first; });
        return pairs;
    }

  private:
    const FoldCell& At(int i, int j) const {
        return cells_[static_cast<std::size_t>(i * (n_ + 2) + j)];
    }
    FoldCell& Mutable(int i, int j) { return cells_[static_cast<std::size_t>(i * (n_ + 2) + j)]; }

    static double MeltingRatio(const Increment& v) { return v.enthalpy / v.entropy; }

    static Increment Floored(Increment v) { return v.entropy < kEntropyFloor ? kUnfolded : v; }

    // A bulge or internal loop between the outer pair i.j and the inner ii.jj.
    Increment Loop(int i, int j, int ii, int jj) const {
        const int gapI = ii - i - 1;
        const int gapJ = j - jj - 1;
        const int size = gapI + gapJ;
        if (size > kMaxLoop) return kNone;
        const auto& loops = detail::kLoops[static_cast<std::size_t>(size - 1)];
        if (gapI == 0 || gapJ == 0) {
            if (size == 1) return loops.bulge + Step(detail::kStacks, a_[i], a_[ii], a_[j], a_[jj]);
            return loops.bulge + TerminalAT(a_[i], a_[j]) + TerminalAT(a_[ii], a_[jj]);
        }
        if (gapI == 1 && gapJ == 1) {
            return Step(detail::kInternalMismatches, a_[i], a_[i + 1], a_[j], a_[j - 1]) +
                   Step(detail::kInternalMismatches, a_[jj], a_[jj + 1], a_[ii], a_[ii - 1]);
        }
        Increment v = loops.internal +
                      Mismatch(detail::kLoopMismatches, a_[i], a_[i + 1], a_[j], a_[j - 1]) +
                      Mismatch(detail::kLoopMismatches, a_[jj], a_[jj + 1], a_[ii], a_[ii - 1]);
        v.entropy += kLoopAsymmetryEntropy * std::abs(gapI - gapJ);
        return v;
    }

    Increment HairpinLoop(int i, int j) const {
        const int size = j - i - 1;
        Increment v =
            detail::kLoops[static_cast<std::size_t>(std::min(size, kMaxLoop) - 1)].hairpin;
        if (size > 3) {
            v = v + Mismatch(detail::kTerminalMismatches, a_[i], a_[i + 1], a_[j], a_[j - 1]);
        } else {
            v = v + TerminalAT(a_[i], a_[j]);
        }
        if (size == 3 || size == 4) {
            auto matches = [&](const char* loop) {
                for (int k = 0; k < size + 2; ++k) {
                    if (Code(loop[k]) != a_[i + k]) return false;
                }
                return true;
            };
            if (size == 3) {
                for (const auto& t : detail::kTriloops) {
                    if (matches(t.sequence)) v = v + t.bonus;
                }
            } else {
                for (const auto& t : detail::kTetraloops) {
                    if (matches(t.sequence)) v = v + t.bonus;
                }
            }
        }
        return Finite(v) ? v : kNone;
    }

    void Fill() {
        const Increment noInitiation{0.0, 0.0};
        for (int j = 2; j <= n_; ++j) {
            for (int i = j - kMinHairpinLoop - 1; i >= 1; --i) {
                FoldCell& cell = Mutable(i, j);
                if (!Finite(cell.value)) continue;
                // Stacked on the pair inside, where that melts higher.
                const Increment stacked = At(i + 1, j - 1).value +
                                          Step(detail::kStacks, a_[i], a_[i + 1], a_[j], a_[j - 1]);
                if (MeltingRatio(stacked) > MeltingRatio(cell.value)) {
                    cell.value = Floored(stacked);
                    cell.origin = Origin::Stack;
                    cell.innerI = i + 1;
                    cell.innerJ = j - 1;
                } else {
                    cell.value = Floored(cell.value);
                }
                for (int d = j - i - 3; d >= kMinHairpinLoop + 1 && d >= j - i - 2 - kMaxLoop;
                     --d) {
                    for (int ii = i + 1; ii < j - d && ii <= n_; ++ii) {
                        const int jj = d + ii;
                        if (!Finite(At(ii, jj).value)) continue;
                        const Increment candidate = Loop(i, j, ii, jj) + At(ii, jj).value;
                        if (!Finite(candidate)) continue;
                        if (MeltingRatio(candidate) > MeltingRatio(cell.value)) {
                            cell.value = Floored(candidate);
                            cell.origin = Origin::Loop;
                            cell.innerI = ii;
                            cell.innerJ = jj;
                        }
                    }
                }
                Increment hairpin = HairpinLoop(i, j);
                if (hairpin.enthalpy > 0 && hairpin.entropy > 0 &&
                    (cell.value.enthalpy <= 0 || cell.value.entropy <= 0)) {
                    hairpin = kNone;
                }
                // The comparison at 37 C carries the pair's end terms, as
                // the programme always compares whole helices.
                const Increment end =
                    HelixEnd(a_[i], a_[j], a_[i + 1], a_[j + 1], noInitiation, 0.0);
                if (!(FreeEnergy(cell.value + end, kChoiceKelvin) <
                      FreeEnergy(hairpin + end, kChoiceKelvin))) {
                    if (Finite(hairpin)) {
                        cell.value = Floored(hairpin);
                        cell.origin = Origin::Hairpin;
                    }
                }
            }
        }
    }

    Increment Closed(int i, int j) const {
        if (i < 1 || j > n_ || i >= j) return kNone;
        return At(i, j).value;
    }

    void Exterior(double kelvin) {
        for (int end = 2; end <= n_; ++end) {
            Prefix best = prefix_[static_cast<std::size_t>(end - 1)];
            best.k = -1;
            double bestRatio = MeltingRatio(best.value);
            for (int k = 0; k <= end - kMinHairpinLoop - 2; ++k) {
                const Increment& before = prefix_[static_cast<std::size_t>(k)].value;
                const bool joins = MeltingRatio(before) >= 0.0;
                auto consider = [&](int i, int j, Increment v) {
                    if (joins) v = v + before;
                    if (!(v.enthalpy <= 0 && v.entropy <= 0)) return;
                    const double ratio = v.enthalpy / v.entropy;
                    if (bestRatio < ratio && FreeEnergy(v, kelvin) < 0.0 &&
                        v.entropy > kEntropyFloor) {
                        best = {v, k, i, j};
                        bestRatio = ratio;
                    }
                };
                const int x = k + 1;
                const int y = k + 2;
                consider(x, end, TerminalAT(a_[x], a_[end]) + Closed(x, end));
                consider(
                    y, end,
                    TerminalAT(a_[y], a_[end]) + Dangle5(a_[end], a_[y], a_[x]) + Closed(y, end));
                consider(x, end - 1,
                         TerminalAT(a_[x], a_[end - 1]) + Dangle3(a_[end - 1], a_[end], a_[x]) +
                             Closed(x, end - 1));
                consider(
                    y, end - 1,
                    TerminalAT(a_[y], a_[end - 1]) +
                        Mismatch(detail::kTerminalMismatches, a_[end - 1], a_[end], a_[y], a_[x]) +
                        Closed(y, end - 1));
            }
            prefix_[static_cast<std::size_t>(end)] = best;
        }
    }

    Strand a_;
    int n_;
    std::vector<FoldCell> cells_;
    std::vector<Prefix> prefix_;
};

Status CheckLength(std::size_t a, std::size_t b) {
    const std::size_t shorter = std::min(a, b);
    const std::size_t longer = std::max(a, b);
    if (shorter > static_cast<std::size_t>(kMaxDuplexShorter) ||
        longer > static_cast<std::size_t>(kMaxDuplexLonger)) {
        return Error{kDuplexTooLong,
                     "strands of " + std::to_string(a) + " and " + std::to_string(b) +
                         " bases: one must have at most " + std::to_string(kMaxDuplexShorter) +
                         " and the other at most " + std::to_string(kMaxDuplexLonger)};
    }
    return Ok{};
}

double ConcentrationTerm(std::string_view first, std::string_view second,
                         const DuplexConditions& c) {
    const double ct = c.ctMicromolar * 1e-6;
    const bool oneSpecies = SelfComplementary(first) && SelfComplementary(second);
    return kGasConstant * std::log(oneSpecies ? ct : ct / 4.0);
}

}  // namespace

double EquivalentSodiumMolar(const DuplexConditions& c) {
    const double freeMg = std::max(0.0, c.mgMillimolar - c.dntpMillimolar);
    return (c.naMolar * 1000.0 + 120.0 * std::sqrt(freeMg)) / 1000.0;
}

Status CheckDuplexConditions(const DuplexConditions& c) {
    auto bad = [](const std::string& what) { return Error{kBadDuplexCondition, what}; };
    if (!std::isfinite(c.naMolar) || c.naMolar <= 0) {
        return bad("the Na+ concentration must be a number greater than zero (mol/L)");
    }
    if (!std::isfinite(c.ctMicromolar) || c.ctMicromolar <= 0) {
        return bad("the strand concentration must be a number greater than zero (umol/L)");
    }
    if (!std::isfinite(c.mgMillimolar) || c.mgMillimolar < 0) {
        return bad("the Mg2+ concentration must be a number of at least zero (mmol/L)");
    }
    if (!std::isfinite(c.dntpMillimolar) || c.dntpMillimolar < 0) {
        return bad("the dNTP concentration must be a number of at least zero (mmol/L)");
    }
    if (!std::isfinite(c.tempCelsius) || c.tempCelsius <= -kZeroCelsius) {
        return bad("the temperature must be a number above absolute zero (C)");
    }
    return Ok{};
}

namespace {

// ---------------------------------------------------------------- the bound
//
// Why the bound holds. The programme chooses a structure by its free energy
// at 37 C without salt, but whatever it chooses is one chain of base pairs
// along both strands, and the free energy it reports, at the conditions'
// temperature T with the salt correction, is a plain sum over that chain:
// the initiation, the helix's two ends, and one term for each step between
// consecutive pairs (a Watson-Crick stack, a single mismatch, a bulge or an
// internal loop), each term H - T S, plus c = -T * 0.368 ln[Na+eq] per step
// for the salt. So the reported value of the chosen structure is at least
// the lowest such sum over all chains, and the bound is a lower bound of
// that minimum. Every term is bounded by what the first strand alone fixes,
// the second strand's bases that it does not fix taken at their worst:
//
//   - a stack of the pairs at positions k-1 and k of the first strand on one
//     diagonal: both being Watson-Crick pairs, it is exactly the stack of
//     the first strand's two bases, plus c;
//   - a single mismatch between the pairs at k-2 and k on one diagonal: each
//     side at least its lowest table entry over the second strand's
//     unpaired base, plus c;
//   - the left end at a pair k, the right end at a pair k: the lowest end
//     HelixEnd can choose among (bare pair, terminal mismatch, dangles, with
//     the A-T penalty), over the second strand's neighbour;
//   - any other loop, from a pair at k' to one at k > k': the terms of its
//     kind (bulge or internal loop initiation with the asymmetry; the stack
//     across one bulged base; terminal mismatches or A-T penalties at its
//     closing pairs) split into a part of its own and a part at each closing
//     pair, each at its minimum: lambda + exit(k') + entry(k) + c. Loop
//     initiations are pure entropy and grow with T; where lambda + c is
//     negative (no such conditions are known) the bound is not used.
//
// The bound then relaxes the chain's geometry: a chain reaching a pair at
// position k of the first strand on diagonal d either starts there, stacks
// or mismatches along d, or comes through such a loop from any pair before
// it on both strands (the loops' length limit is dropped). The least value over this
// larger set of chains, a programme over positions with the diagonals as
// lanes, is at most the least over the real ones.
// The terms of PairBoundByBases by a position's context: the first strand's
// bases at k-2, k-1, k and k+1 (0..4 each, 4 a non-base), and the second
// strand's base z that the term reads, at context * 5 + z. A strand keeps
// only its contexts, so that a large panel does not hold these per base.
struct ByBasesTable {
    std::vector<float> mismatch;
    std::vector<float> leftEnd;
    std::vector<float> rightEnd;
    std::vector<float> exit;
    std::vector<float> entry;
};

struct BoundTerms {
    double initiation = 0.0;  // cal/mol
    double loop = 0.0;        // lambda + c, cal/mol
    double salt = 0.0;        // c, cal/mol per step
    double kelvin = 0.0;
    bool usable = false;
    std::shared_ptr<const ByBasesTable> byBases;
};

double BoundEnergy(const Increment& v, double kelvin) {
    return Finite(v) ? FreeEnergy(v, kelvin) : kInfinity;
}

// The lowest end at the pair x.(3-x), the neighbours mx and my.
double LowestEnd(int x, int mx, int my, double kelvin) {
    const int y = 3 - x;
    const Increment bare = TerminalAT(x, y);
    auto g = [&](const Increment& v) { return BoundEnergy(v, kelvin); };
    double end = g(bare);
    end = std::min(end, g(bare + Mismatch(detail::kTerminalMismatches, x, mx, y, my)));
    end = std::min(end, g(bare + Dangle3(x, mx, y)));
    end = std::min(end, g(bare + Dangle5(x, y, my)));
    end = std::min(end, g(bare + Dangle3(x, mx, y) + Dangle5(x, y, my)));
    return end;
}

// The kinds of loop other than a single mismatch, by their own part (the
// lowest initiation, with the asymmetry or the stack across one base).
struct LoopKinds {
    double internal = kInfinity;
    double bulge = kInfinity;     // two bases or more
    double oneBulge = kInfinity;  // with the lowest stack across it
    double Lowest() const { return std::min({internal, bulge, oneBulge}); }
};

LoopKinds MakeLoopKinds(double kelvin) {
    auto g = [&](const Increment& v) { return BoundEnergy(v, kelvin); };
    LoopKinds kinds;
    double anyStack = kInfinity;
    for (int key = 0; key < 256; ++key) {
        anyStack = std::min(anyStack, g(detail::kStacks[static_cast<std::size_t>(key)]));
    }
    kinds.oneBulge = g(detail::kLoops[0].bulge) + anyStack;
    for (int size = 2; size <= kMaxLoop; ++size) {
        const auto& loops = detail::kLoops[static_cast<std::size_t>(size - 1)];
        kinds.bulge = std::min(kinds.bulge, g(loops.bulge));
        for (int gapA = 1; gapA < size; ++gapA) {
            const int gapB = size - gapA;
            if (gapA == 1 && gapB == 1) continue;
            const double asymmetry = -kelvin * kLoopAsymmetryEntropy * std::abs(gapA - gapB);
            kinds.internal = std::min(kinds.internal, g(loops.internal) + asymmetry);
        }
    }
    return kinds;
}

std::shared_ptr<const ByBasesTable> MakeByBasesTable(const BoundTerms& t);

BoundTerms MakeBoundTerms(const DuplexConditions& conditions) {
    BoundTerms t;
    t.kelvin = conditions.tempCelsius + kZeroCelsius;
    t.salt = -t.kelvin * SaltEntropyPerStep(conditions);
    t.initiation = BoundEnergy(detail::kDuplexInitiation, t.kelvin);
    t.loop = MakeLoopKinds(t.kelvin).Lowest() + t.salt;
    t.usable = std::isfinite(t.initiation) && std::isfinite(t.loop) && t.loop >= 0.0;
    if (t.usable) t.byBases = MakeByBasesTable(t);
    return t;
}

// Four float lanes, as one SSE register holds them.
constexpr std::size_t kLaneWidth = 4;
using Lanes = float __attribute__((vector_size(16)));

Lanes Splat(float v) {
    return Lanes{v, v, v, v};
}
Lanes Load(const float* from) {
    Lanes v;
    std::memcpy(&v, from, sizeof v);
    return v;
}
void Store(float* to, Lanes v) {
    std::memcpy(to, &v, sizeof v);
}
Lanes Min(Lanes x, Lanes y) {
    return x < y ? x : y;
}
Lanes Max(Lanes x, Lanes y) {
    return x > y ? x : y;
}
float Lowest(Lanes v) {
    return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}

// Four pairing bits as lanes: -infinity where a bit is set, +infinity where
// not, so that the larger of a lane's value and its mask keeps the value
// only where the bases pair. A table, since the second strand changes with
// every pair: masks of its own would be read from memory for each pair.
const std::array<Lanes, 16>& LaneMasks() {
    static const std::array<Lanes, 16> masks = [] {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        std::array<Lanes, 16> m{};
        for (unsigned bits = 0; bits < 16; ++bits) {
            for (unsigned lane = 0; lane < kLaneWidth; ++lane) {
                m[bits][lane] = (bits >> lane) & 1u ? -kInf : kInf;
            }
        }
        return m;
    }();
    return masks;
}

// One strand prepared for the bound, in either role. As the first strand:
// its terms at each position, at the conditions, rounded down to float; as
// the second: for each base, the positions that pair with it.
struct BoundStrand {
    std::vector<std::uint8_t> codes;
    std::vector<float> stack;     // at k >= 1: the stack of k-1 and k, with c
    std::vector<float> mismatch;  // at k >= 2: a single mismatch at k-1, with c
    std::vector<float> leftEnd;   // a helix starting at k
    std::vector<float> rightEnd;  // a helix ending at k
    std::vector<float> exit;      // a loop leaving the pair at k
    std::vector<float> entry;     // a loop reaching the pair at k, with lambda and c
    // The context of each position for ByBasesTable: with the second
    // strand's base z given, for the pair's second-strand position p, the
    // mismatch, the left end and a loop's entry read z at p + 1, the right
    // end and a loop's exit at p - 1.
    std::vector<std::uint16_t> context;
    std::array<std::uint64_t, 5> pairsWith{};
    int length = 0;
};

float Down(double v) {
    constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();
    if (!(v < kInfinity)) return kFloatInfinity;
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = std::nextafter(f, -kFloatInfinity);
    return f;
}

BoundStrand PrepareBound(std::string_view s, const BoundTerms& t) {
    static thread_local double kindsKelvin = std::numeric_limits<double>::quiet_NaN();
    static thread_local LoopKinds kinds;
    if (!(kindsKelvin == t.kelvin)) {
        kinds = MakeLoopKinds(t.kelvin);
        kindsKelvin = t.kelvin;
    }
    const double lambda = kinds.Lowest();
    BoundStrand p;
    p.length = static_cast<int>(s.size());
    const auto size = static_cast<std::size_t>(p.length);
    p.codes.assign(size + 2, kOther);  // a non-base on either side
    for (int k = 0; k < p.length; ++k) {
        const std::uint8_t code = Code(s[static_cast<std::size_t>(k)]);
        p.codes[static_cast<std::size_t>(k + 1)] = code;
        if (k >= 64) continue;
        for (int x = 0; x < 4; ++x) {
            if (Pairs(x, code)) p.pairsWith[static_cast<std::size_t>(x)] |= std::uint64_t{1} << k;
        }
    }
    // Positions before the strand's start, two at most, read as non-bases.
    auto code = [&](int k) {
        return k < -1 ? static_cast<int>(kOther)
                      : static_cast<int>(p.codes[static_cast<std::size_t>(k + 1)]);
    };
    auto g = [&](const Increment& v) { return BoundEnergy(v, t.kelvin); };
    constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();
    p.stack.assign(size, kFloatInfinity);
    p.mismatch.assign(size, kFloatInfinity);
    p.leftEnd.assign(size, kFloatInfinity);
    p.rightEnd.assign(size, kFloatInfinity);
    p.exit.assign(size, kFloatInfinity);
    p.entry.assign(size, kFloatInfinity);
    p.context.resize(size);
    for (int k = 0; k < p.length; ++k) {
        const auto at = static_cast<std::size_t>(k);
        p.context[at] = static_cast<std::uint16_t>(
            ((code(k - 2) * 5 + code(k - 1)) * 5 + code(k)) * 5 + code(k + 1));
        const int x = code(k);
        if (x == kOther) continue;
        const int before = code(k - 1);
        const int after = code(k + 1);
        // The ends, over the second strand's neighbour z (a non-base too).
        double left = kInfinity;
        double right = kInfinity;
        for (int z = 0; z <= kOther; ++z) {
            left = std::min(left, LowestEnd(3 - x, z, before, t.kelvin));
            right = std::min(right, LowestEnd(x, after, z, t.kelvin));
        }
        p.leftEnd[at] = Down(left);
        p.rightEnd[at] = Down(right);
        // A loop's closing pairs: the terminal mismatch into the loop, over
        // the second strand's unpaired base, or the A-T penalty of a bulge;
        // a bulge of one base keeps nothing at its pairs.
        double exitMismatch = kInfinity;
        double entryMismatch = kInfinity;
        for (int z = 0; z < 4; ++z) {
            exitMismatch = std::min(exitMismatch,
                                    g(Mismatch(detail::kTerminalMismatches, x, after, 3 - x, z)));
            entryMismatch = std::min(entryMismatch,
                                     g(Mismatch(detail::kTerminalMismatches, 3 - x, z, x, before)));
        }
        const double at37 = g(TerminalAT(x, 3 - x));
        const double exitPart =
            std::min({(kinds.internal - lambda) / 2 + exitMismatch,
                      (kinds.bulge - lambda) / 2 + at37, (kinds.oneBulge - lambda) / 2});
        const double entryPart =
            std::min({(kinds.internal - lambda) / 2 + entryMismatch,
                      (kinds.bulge - lambda) / 2 + at37, (kinds.oneBulge - lambda) / 2});
        p.exit[at] = Down(exitPart);
        p.entry[at] = Down(entryPart + t.loop);
        if (before == kOther) continue;
        p.stack[at] = Down(g(Step(detail::kStacks, before, x, 3 - before, 3 - x)) + t.salt);
        const int twoBefore = code(k - 2);
        if (twoBefore == kOther) continue;
        // The pairs at k-2 and k, the first strand's unpaired base at k-1
        // facing any base z of the second.
        double mismatchLeft = kInfinity;
        double mismatchRight = kInfinity;
        for (int z = 0; z < 4; ++z) {
            mismatchLeft =
                std::min(mismatchLeft,
                         g(Step(detail::kInternalMismatches, twoBefore, before, 3 - twoBefore, z)));
            mismatchRight =
                std::min(mismatchRight, g(Step(detail::kInternalMismatches, 3 - x, z, x, before)));
        }
        p.mismatch[at] = Down(mismatchLeft + mismatchRight + t.salt);
    }
    return p;
}

// The same terms as PrepareBound's, for every context and every base z of
// the second strand (a non-base there leaves a loop's terminal mismatch out).
std::shared_ptr<const ByBasesTable> MakeByBasesTable(const BoundTerms& t) {
    const LoopKinds kinds = MakeLoopKinds(t.kelvin);
    const double lambda = kinds.Lowest();
    auto g = [&](const Increment& v) { return BoundEnergy(v, t.kelvin); };
    constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();
    auto table = std::make_shared<ByBasesTable>();
    for (std::vector<float>* v :
         {&table->mismatch, &table->leftEnd, &table->rightEnd, &table->exit, &table->entry}) {
        v->assign(625 * 5, kFloatInfinity);
    }
    for (int twoBefore = 0; twoBefore <= kOther; ++twoBefore) {
        for (int before = 0; before <= kOther; ++before) {
            for (int x = 0; x < kOther; ++x) {
                for (int after = 0; after <= kOther; ++after) {
                    const auto context =
                        static_cast<std::size_t>(((twoBefore * 5 + before) * 5 + x) * 5 + after);
                    const double at37 = g(TerminalAT(x, 3 - x));
                    for (int z = 0; z <= kOther; ++z) {
                        const std::size_t at = context * 5 + static_cast<std::size_t>(z);
                        table->leftEnd[at] = Down(LowestEnd(3 - x, z, before, t.kelvin));
                        table->rightEnd[at] = Down(LowestEnd(x, after, z, t.kelvin));
                        const double exitBy =
                            g(Mismatch(detail::kTerminalMismatches, x, after, 3 - x, z));
                        const double entryBy =
                            g(Mismatch(detail::kTerminalMismatches, 3 - x, z, x, before));
                        table->exit[at] = Down(std::min({(kinds.internal - lambda) / 2 + exitBy,
                                                         (kinds.bulge - lambda) / 2 + at37,
                                                         (kinds.oneBulge - lambda) / 2}));
                        table->entry[at] = Down(std::min({(kinds.internal - lambda) / 2 + entryBy,
                                                          (kinds.bulge - lambda) / 2 + at37,
                                                          (kinds.oneBulge - lambda) / 2}) +
                                                t.loop);
                        if (before == kOther || twoBefore == kOther || z == kOther) continue;
                        table->mismatch[at] = Down(
                            g(Step(detail::kInternalMismatches, twoBefore, before, 3 - twoBefore,
                                   z)) +
                            g(Step(detail::kInternalMismatches, 3 - x, z, x, before)) + t.salt);
                    }
                }
            }
        }
    }
    return table;
}

// Whether the bound applies: the diagonals of the two strands fit the lanes.
bool Bounded(const BoundStrand& a, const BoundStrand& b) {
    return a.length > 0 && b.length > 0 && a.length + b.length - 1 <= 64;
}

// The bound's programme, in cal/mol: lane d holds the lowest chain ending at
// the pair of the first strand's position k and the second's d - k, without
// its right end.
double PairBound(const BoundStrand& a, const BoundStrand& b, const BoundTerms& t) {
    constexpr float kNoChain = std::numeric_limits<float>::infinity();
    // A lane's value counts only where the masks say it is paired.
    std::array<std::array<float, 64>, 3> lanes;
    float* before = lanes[0].data();  // at k-1
    float* twoBefore = lanes[1].data();
    float* now = lanes[2].data();
    // leaving[p]: the lowest chain, with a loop's exit, ending at an earlier
    // position of the first strand and at position p or beyond of the second
    // (a loop's earlier pair lies further along the second strand).
    std::array<float, 65> leaving;
    leaving.fill(kNoChain);
    std::uint64_t pairedBefore = 0;
    std::uint64_t pairedTwoBefore = 0;
    float lowest = kNoChain;  // the lowest whole chain
    for (int k = 0; k < a.length; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const std::uint64_t paired = b.pairsWith[a.codes[at + 1]] << k;
        const float leftEnd = a.leftEnd[at];
        const float entry = a.entry[at];
        const float stack = a.stack[at];
        const float mismatch = a.mismatch[at];
        float rowLowest = kNoChain;
        for (std::uint64_t rest = paired; rest != 0; rest &= rest - 1) {
            const int d = std::countr_zero(rest);
            const auto lane = static_cast<std::size_t>(d);
            const float looped = leaving[static_cast<std::size_t>(d - k + 1)] + entry;
            const float stacked = (pairedBefore >> d) & 1 ? before[lane] + stack : kNoChain;
            const float mismatched =
                (pairedTwoBefore >> d) & 1 ? twoBefore[lane] + mismatch : kNoChain;
            const float v = std::min({leftEnd, looped, stacked, mismatched});
            now[lane] = v;
            rowLowest = std::min(rowLowest, v);
        }
        const float exit = a.exit[at];
        for (std::uint64_t rest = paired; rest != 0; rest &= rest - 1) {
            const int d = std::countr_zero(rest);
            const float v = now[static_cast<std::size_t>(d)] + exit;
            for (int p = d - k; p >= 0 && v < leaving[static_cast<std::size_t>(p)]; --p) {
                leaving[static_cast<std::size_t>(p)] = v;
            }
        }
        float* const reused = twoBefore;
        twoBefore = before;
        before = now;
        now = reused;
        pairedTwoBefore = pairedBefore;
        pairedBefore = paired;
        lowest = std::min(lowest, rowLowest + a.rightEnd[at]);
    }
    return t.initiation + static_cast<double>(lowest);
}

// PairBound with the second strand's bases next to each pair read where a
// term depends on them (its mismatches, its ends, the terminal mismatches
// into its loops), not taken at their worst: tighter, and dearer, so it runs
// only on pairs the other bounds leave.
double PairBoundByBases(const BoundStrand& a, const BoundStrand& b, const BoundTerms& t) {
    constexpr float kNoChain = std::numeric_limits<float>::infinity();
    // Lane d of a row k is the pair of the first strand's k and the
    // second's d - k; a lane that does not pair holds +infinity, so that a
    // stack or a mismatch from it needs no test.
    std::array<std::array<float, 64>, 3> lanes;
    for (auto& row : lanes) row.fill(kNoChain);
    float* before = lanes[0].data();
    float* twoBefore = lanes[1].data();
    float* now = lanes[2].data();
    std::array<float, 65> leaving;
    leaving.fill(kNoChain);
    float lowest = kNoChain;
    // The second strand's base at position p, a non-base past either end.
    const std::uint8_t* const bases = b.codes.data() + 1;
    const std::uint8_t* const codes = a.codes.data() + 1;
    const auto width = static_cast<std::size_t>(b.length);
    const ByBasesTable& byBases = *t.byBases;
    for (int k = 0; k < a.length; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const std::uint64_t paired = b.pairsWith[codes[k]] << k;
        const float stack = a.stack[at];
        const std::size_t context = std::size_t{a.context[at]} * 5;
        const float* const leftEnd = byBases.leftEnd.data() + context;
        const float* const rightEnd = byBases.rightEnd.data() + context;
        const float* const entry = byBases.entry.data() + context;
        const float* const exit = byBases.exit.data() + context;
        const float* const mismatch = byBases.mismatch.data() + context;
        std::fill_n(now + at, width, kNoChain);
        // In order of the second strand's position p: a pair reads the
        // chains leaving beyond p, and updates those at p and before, which
        // the pairs before it in the row have read already.
        for (std::uint64_t rest = paired; rest != 0; rest &= rest - 1) {
            const int d = std::countr_zero(rest);
            const int p = d - k;
            const auto lane = static_cast<std::size_t>(d);
            const std::size_t next = bases[p + 1];
            const std::size_t previous = bases[p - 1];
            const float v =
                std::min({leftEnd[next], leaving[static_cast<std::size_t>(p + 1)] + entry[next],
                          before[lane] + stack, twoBefore[lane] + mismatch[next]});
            now[lane] = v;
            lowest = std::min(lowest, v + rightEnd[previous]);
            const float leave = v + exit[previous];
            for (int q = p; q >= 0 && leave < leaving[static_cast<std::size_t>(q)]; --q) {
                leaving[static_cast<std::size_t>(q)] = leave;
            }
        }
        float* const reused = twoBefore;
        twoBefore = before;
        before = now;
        now = reused;
    }
    return t.initiation + static_cast<double>(lowest);
}

// A cheaper and looser form of PairBound, for a first pass: a loop may come
// from any pair at an earlier position of the first strand, on any diagonal
// (the second strand's order dropped too). With that, a row needs nothing
// but its own lanes and the two rows before, so every lane of a row is
// computed alike, without a branch, a vector of lanes at a time: a lane
// that does not pair holds +infinity, which no sum below it makes finite.
double PairBoundUnordered(const BoundStrand& a, const BoundStrand& b, const BoundTerms& t) {
    constexpr float kNoChain = std::numeric_limits<float>::infinity();
    // Lane d of a row k is the pair of the first strand's position k and the
    // second's d - k; the row touches lanes k to k + m - 1, padded.
    constexpr std::size_t kLanes = 64 + 2 * kLaneWidth;
    alignas(16) std::array<std::array<float, kLanes>, 3> lanes;
    const std::size_t used = static_cast<std::size_t>(a.length + b.length) + kLaneWidth;
    for (auto& row : lanes) std::fill_n(row.begin(), used, kNoChain);
    float* before = lanes[0].data();  // at k-1
    float* twoBefore = lanes[1].data();
    float* now = lanes[2].data();
    const std::size_t vectors = (static_cast<std::size_t>(b.length) + kLaneWidth - 1) / kLaneWidth;
    const std::array<Lanes, 16>& masks = LaneMasks();
    float leaving = kNoChain;  // the lowest chain of an earlier pair, with its exit
    float lowest = kNoChain;   // the lowest whole chain
    for (int k = 0; k < a.length; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const std::uint64_t paired = b.pairsWith[a.codes[at + 1]];
        const Lanes fresh = Splat(std::min(a.leftEnd[at], leaving + a.entry[at]));
        const Lanes stack = Splat(a.stack[at]);
        const Lanes mismatch = Splat(a.mismatch[at]);
        Lanes rowLowest = Splat(kNoChain);
        for (std::size_t v = 0; v < vectors; ++v) {
            const std::size_t lane = at + v * kLaneWidth;
            Lanes x =
                Min(fresh, Min(Load(before + lane) + stack, Load(twoBefore + lane) + mismatch));
            x = Max(x, masks[(paired >> (v * kLaneWidth)) & 15u]);
            Store(now + lane, x);
            rowLowest = Min(rowLowest, x);
        }
        float* const reused = twoBefore;
        twoBefore = before;
        before = now;
        now = reused;
        const float low = Lowest(rowLowest);
        leaving = std::min(leaving, low + a.exit[at]);
        lowest = std::min(lowest, low + a.rightEnd[at]);
    }
    return t.initiation + static_cast<double>(lowest);
}

// The bound sums in float and the programme in double; the margin covers
// the rounding of both.
constexpr double kBoundMargin = 1e-3;  // kcal/mol

// ---------------------------------------------------------------- the block pass
//
// Before any pair's own bound, the bound of PairBound (loops from earlier
// pairs on both strands) runs for one first strand against a block of 32
// second strands at once: lane q of every vector is the q-th strand of the
// block, so each cell of the programme is a handful of vector operations for
// 32 pairs, and a loop's earlier pair, further along the second strand, is
// the running minimum over the positions, not across lanes. The terms are
// those of PairBound rounded down to whole units of `unit` cal/mol in 16-bit
// lanes, so the sum stays a lower bound; the unit is chosen so that no chain
// can overflow (see MakeBlockPass), and +infinity is kBlockInfinity, of
// which no sum of three leaves the lanes.
constexpr std::size_t kBlock = 32;
using BlockLanes = std::int16_t __attribute__((vector_size(64)));
constexpr std::int16_t kBlockInfinity = 10000;
constexpr std::int16_t kBlockPaired = std::numeric_limits<std::int16_t>::min();
// The most negative chain, in units, the unit is chosen for.
constexpr double kBlockRange = 20000.0;
// The widest second strand, with the two positions past its end that the
// stacks and mismatches read.
constexpr std::size_t kBlockPositions = static_cast<std::size_t>(kMaxDuplexShorter) + 2;
// Past this many primers the masks of the blocks would take too much memory
// (half a megabyte per thousand); such panels go without the block pass.
constexpr std::size_t kBlockMaxPrimers = 100000;

// One first strand's terms, in units.
struct BlockStrand {
    std::vector<std::uint8_t> codes;
    std::vector<std::int16_t> stack;
    std::vector<std::int16_t> mismatch;
    std::vector<std::int16_t> leftEnd;
    std::vector<std::int16_t> rightEnd;
    std::vector<std::int16_t> exit;
    std::vector<std::int16_t> entry;
};

struct BlockPass {
    double unit = 1.0;      // cal/mol
    int threshold = 0;      // units: a lane above it cannot reach the cut-off
    double initiation = 0;  // cal/mol, outside the lanes
    std::vector<BlockStrand> strands;
    // Block b, base x, position p of the second strands: kBlockPaired in the
    // lanes whose strand's base there pairs with x, kBlockInfinity elsewhere.
    std::vector<BlockLanes> masks;
    std::vector<int> widths;  // the longest strand of each block
    std::uint64_t id = 0;     // tells the panels apart in the threads' caches
};

std::int16_t Units(float v, double unit) {
    if (!(v < std::numeric_limits<float>::infinity())) return kBlockInfinity;
    const double units = std::floor(static_cast<double>(v) / unit);
    return units >= kBlockInfinity ? kBlockInfinity : static_cast<std::int16_t>(units);
}

// The lowest chain of `a` with each strand of one block, in units without
// the initiation: a lane's value is at most the PairBound of the pair, as
// its terms are rounded down. Inlined into one function per instruction set.
[[gnu::always_inline]] inline void BlockKernel(const BlockStrand& a, const BlockLanes* masks,
                                               int width, std::int16_t* lowestOut) {
    const BlockLanes infinity = BlockLanes{} + kBlockInfinity;
    // Rows k-2, k-1 and k, by position of the second strand, and the lowest
    // chain with a loop's exit at an earlier row and at that position or
    // beyond; two positions past the widest strand stay +infinity.
    alignas(64) std::array<std::array<BlockLanes, kBlockPositions>, 3> rows;
    alignas(64) std::array<BlockLanes, kBlockPositions + 1> leaving;
    const auto used = static_cast<std::size_t>(width) + 2;
    for (auto& row : rows) std::fill_n(row.begin(), used, infinity);
    std::fill_n(leaving.begin(), used + 1, infinity);
    BlockLanes* twoBefore = rows[0].data();
    BlockLanes* before = rows[1].data();
    BlockLanes* now = rows[2].data();
    BlockLanes lowest = infinity;
    const auto n = a.stack.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t code = a.codes[k];
        BlockLanes rowLowest = infinity;
        if (code == kOther) {
            std::fill_n(now, width, infinity);
        } else {
            const BlockLanes* mask = masks + std::size_t{code} * kBlockPositions;
            const BlockLanes stack = BlockLanes{} + a.stack[k];
            const BlockLanes mismatch = BlockLanes{} + a.mismatch[k];
            const BlockLanes entry = BlockLanes{} + a.entry[k];
            const BlockLanes fresh = BlockLanes{} + a.leftEnd[k];
            const BlockLanes exit = BlockLanes{} + a.exit[k];
            // From the strand's end down, so that each position's leaving
            // chains are read (from before this row) and updated in one go:
            // `run` is the new minimum from p + 1 on, `above` the old one.
            BlockLanes run = infinity;
            BlockLanes above = infinity;
            for (int p = width; p-- > 0;) {
                const auto at = static_cast<std::size_t>(p);
                const BlockLanes old = leaving[at];
                const BlockLanes looped = above + entry;
                const BlockLanes stacked = before[at + 1] + stack;
                const BlockLanes mismatched = twoBefore[at + 2] + mismatch;
                BlockLanes x = looped < fresh ? looped : fresh;
                x = stacked < x ? stacked : x;
                x = mismatched < x ? mismatched : x;
                x = mask[at] > x ? mask[at] : x;
                now[at] = x;
                rowLowest = x < rowLowest ? x : rowLowest;
                const BlockLanes left = x + exit;
                run = old < run ? old : run;
                run = left < run ? left : run;
                leaving[at] = run;
                above = old;
            }
            const BlockLanes ends = rowLowest + a.rightEnd[k];
            lowest = ends < lowest ? ends : lowest;
        }
        BlockLanes* const reused = twoBefore;
        twoBefore = before;
        before = now;
        now = reused;
    }
    std::memcpy(lowestOut, &lowest, sizeof lowest);
}

using BlockKernelFunction = void (*)(const BlockStrand&, const BlockLanes*, int, std::int16_t*);

void PlainBlockKernel(const BlockStrand& a, const BlockLanes* masks, int width,
                      std::int16_t* lowest) {
    BlockKernel(a, masks, width, lowest);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target("arch=x86-64-v4")]] void Avx512BlockKernel(const BlockStrand& a,
                                                         const BlockLanes* masks, int width,
                                                         std::int16_t* lowest) {
    BlockKernel(a, masks, width, lowest);
}

[[gnu::target("avx2")]] void Avx2BlockKernel(const BlockStrand& a, const BlockLanes* masks,
                                             int width, std::int16_t* lowest) {
    BlockKernel(a, masks, width, lowest);
}

BlockKernelFunction BestBlockKernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return Avx512BlockKernel;
    if (__builtin_cpu_supports("avx2")) return Avx2BlockKernel;
    return PlainBlockKernel;
}
#else
BlockKernelFunction BestBlockKernel() {
    return PlainBlockKernel;
}
#endif

void RunBlockKernel(const BlockStrand& a, const BlockLanes* masks, int width,
                    std::int16_t* lowest) {
    static const BlockKernelFunction kernel = BestBlockKernel();
    kernel(a, masks, width, lowest);
}

// The block pass of prepared strands for a limit in cal/mol, or none where
// the panel is too large or the limit too high for the lanes.
std::unique_ptr<BlockPass> MakeBlockPass(const std::vector<BoundStrand>& prepared,
                                         const BoundTerms& t, double limit) {
    if (prepared.empty() || prepared.size() > kBlockMaxPrimers) return nullptr;
    // The most negative term a chain's step can add (a stack, a mismatch, a
    // loop's exit and entry) or its ends; a chain has at most one step per
    // position of the first strand.
    double steepest = 0.0;
    int longest = 0;
    for (const BoundStrand& s : prepared) {
        longest = std::max(longest, s.length);
        float exitLow = 0.0f;
        float entryLow = 0.0f;
        for (std::size_t k = 0; k < s.stack.size(); ++k) {
            exitLow = std::min(exitLow, s.exit[k]);
            entryLow = std::min(entryLow, s.entry[k]);
            for (float v : {s.stack[k], s.mismatch[k], s.leftEnd[k], s.rightEnd[k]}) {
                steepest = std::max(steepest, -static_cast<double>(v));
            }
        }
        steepest = std::max(steepest, -static_cast<double>(exitLow + entryLow));
    }
    if (!std::isfinite(steepest)) return nullptr;
    auto pass = std::make_unique<BlockPass>();
    // Each term rounds down by less than a unit: a chain of `longest` steps
    // and two ends stays above -(kBlockRange + 2 * longest + 2) units.
    pass->unit = std::max(1.0, (longest + 2) * steepest / kBlockRange);
    pass->initiation = t.initiation;
    const double threshold = std::floor((limit - t.initiation) / pass->unit);
    if (!(threshold < kBlockInfinity / 2)) return nullptr;
    pass->threshold = static_cast<int>(std::max(threshold, -30000.0));
    static std::atomic<std::uint64_t> panels{0};
    pass->id = ++panels;
    pass->strands.reserve(prepared.size());
    for (const BoundStrand& s : prepared) {
        BlockStrand b;
        const auto n = static_cast<std::size_t>(s.length);
        b.codes.assign(s.codes.begin() + 1, s.codes.begin() + 1 + static_cast<std::ptrdiff_t>(n));
        auto units = [&](const std::vector<float>& from, std::vector<std::int16_t>& to) {
            to.resize(n);
            for (std::size_t k = 0; k < n; ++k) to[k] = Units(from[k], pass->unit);
        };
        units(s.stack, b.stack);
        units(s.mismatch, b.mismatch);
        units(s.leftEnd, b.leftEnd);
        units(s.rightEnd, b.rightEnd);
        units(s.exit, b.exit);
        units(s.entry, b.entry);
        pass->strands.push_back(std::move(b));
    }
    const std::size_t blocks = (prepared.size() + kBlock - 1) / kBlock;
    pass->masks.assign(blocks * 4 * kBlockPositions, BlockLanes{} + kBlockInfinity);
    pass->widths.assign(blocks, 0);
    for (std::size_t q = 0; q < prepared.size(); ++q) {
        const std::size_t block = q / kBlock;
        const std::size_t lane = q % kBlock;
        const BoundStrand& s = prepared[q];
        int& width = pass->widths[block];
        width = std::max(width, s.length);
        for (int p = 0; p < s.length; ++p) {
            const int base = s.codes[static_cast<std::size_t>(p + 1)];
            for (int x = 0; x < 4; ++x) {
                if (!Pairs(x, base)) continue;
                pass->masks[(block * 4 + static_cast<std::size_t>(x)) * kBlockPositions +
                            static_cast<std::size_t>(p)][lane] = kBlockPaired;
            }
        }
    }
    return pass;
}

// The lane values of one first strand against one block, each thread
// keeping the last block it computed: a run goes through a first strand's
// partners in order.
const std::array<std::int16_t, kBlock>& BlockLowest(const BlockPass& pass, std::size_t first,
                                                    std::size_t block) {
    struct Cached {
        std::uint64_t id = 0;
        std::size_t first = 0;
        std::size_t block = 0;
        std::array<std::int16_t, kBlock> lowest{};
    };
    thread_local Cached cached;
    if (cached.id != pass.id || cached.first != first || cached.block != block) {
        RunBlockKernel(pass.strands[first], &pass.masks[block * 4 * kBlockPositions],
                       pass.widths[block], cached.lowest.data());
        cached.id = pass.id;
        cached.first = first;
        cached.block = block;
    }
    return cached.lowest;
}

Result<DuplexStructure> Duplex(std::string_view first, std::string_view second, DuplexMode mode,
                               const DuplexConditions& conditions, bool everyLoop,
                               bool draw = true) {
    if (Status ok = CheckDuplexConditions(conditions); !ok) return ok.error();
    if (Status ok = CheckLength(first.size(), second.size()); !ok) return ok.error();
    if (first.empty() || second.empty()) return DuplexStructure{};
    const double rc = ConcentrationTerm(first, second, conditions);
    const DimerTable forward(first, second, rc, DimerSpace::OfThread(0), everyLoop);
    DuplexStructure s;
    if (mode == DuplexMode::Any) {
        s = DimerStructure(BestDimer(forward, false), conditions, rc);
    } else {
        DuplexStructure own = DimerStructure(BestDimer(forward, true), conditions, rc);
        const DimerTable backward(second, first, rc, DimerSpace::OfThread(1), everyLoop);
        DuplexStructure other = DimerStructure(BestDimer(backward, true), conditions, rc);
        for (BasePair& p : other.pairs) std::swap(p.first, p.second);
        std::reverse(other.pairs.begin(), other.pairs.end());
        const bool takeOther = other.dg && (!own.dg || *other.dg < *own.dg);
        s = takeOther ? std::move(other) : std::move(own);
    }
    if (draw && s.dg) s.drawing = DrawDimer(first, second, s.pairs);
    return s;
}

}  // namespace

Result<DuplexStructure> ComputeDuplex(std::string_view first, std::string_view second,
                                      DuplexMode mode, const DuplexConditions& conditions) {
    return Duplex(first, second, mode, conditions, false);
}

Result<DuplexStructure> detail::ComputeDuplexEveryLoop(std::string_view first,
                                                       std::string_view second, DuplexMode mode,
                                                       const DuplexConditions& conditions) {
    return Duplex(first, second, mode, conditions, true);
}

double detail::DuplexLowerBound(std::string_view first, std::string_view second, DuplexMode mode,
                                const DuplexConditions& conditions) {
    const BoundTerms terms = MakeBoundTerms(conditions);
    const BoundStrand a = PrepareBound(first, terms);
    const BoundStrand b = PrepareBound(second, terms);
    if (!terms.usable || !Bounded(a, b)) return -kInfinity;
    auto both = [&](const BoundStrand& x, const BoundStrand& y) {
        return std::max({PairBoundUnordered(x, y, terms), PairBound(x, y, terms),
                         PairBoundByBases(x, y, terms)});
    };
    double bound = both(a, b);
    if (mode == DuplexMode::End) bound = std::min(bound, both(b, a));
    return bound / 1000.0;
}

std::vector<double> detail::DuplexBlockLowerBounds(std::span<const std::string> sequences,
                                                   std::size_t first,
                                                   const DuplexConditions& conditions,
                                                   double maxDg) {
    const BoundTerms terms = MakeBoundTerms(conditions);
    std::vector<double> bounds;
    if (!terms.usable) return bounds;
    std::vector<BoundStrand> prepared;
    for (const std::string& s : sequences) prepared.push_back(PrepareBound(s, terms));
    const auto pass = MakeBlockPass(prepared, terms, (maxDg + kBoundMargin) * 1000.0);
    if (!pass) return bounds;
    for (std::size_t second = 0; second < sequences.size(); ++second) {
        const auto& lowest = BlockLowest(*pass, first, second / kBlock);
        const std::int16_t units = lowest[second % kBlock];
        bounds.push_back(units >= kBlockInfinity / 2
                             ? kInfinity
                             : (pass->initiation + units * pass->unit) / 1000.0);
    }
    return bounds;
}

double DgAsWritten(double dg) {
    // Written and read back, as the rows are: the digits are those of the
    // nearest number with two decimals, whatever the binary value's rounding.
    std::array<char, 64> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), dg,
                                       std::chars_format::fixed, kDgDecimals);
    double value = dg;
    std::from_chars(text.data(), written.ptr, value);
    return value == 0.0 ? 0.0 : value;
}

bool WithinCutOff(const DuplexStructure& s, std::optional<double> maxDg, CutOffRule rule) {
    if (!maxDg) return true;
    if (!s.dg) return false;
    return (rule == CutOffRule::AsWritten ? DgAsWritten(*s.dg) : *s.dg) <= *maxDg;
}

struct DuplexPanel::Bounds {
    BoundTerms terms;
    std::vector<BoundStrand> strands;
    double limit = 0.0;                 // cal/mol: a pair whose bound lies above cannot stay
    std::unique_ptr<BlockPass> blocks;  // none for a panel too large
};

DuplexPanel::DuplexPanel(DuplexPanel&&) noexcept = default;
DuplexPanel& DuplexPanel::operator=(DuplexPanel&&) noexcept = default;
DuplexPanel::~DuplexPanel() = default;

Result<DuplexPanel> DuplexPanel::Prepare(std::span<const std::string> sequences, DuplexMode mode,
                                         const DuplexConditions& conditions,
                                         std::optional<double> maxDg, CutOffRule rule) {
    if (Status ok = CheckDuplexConditions(conditions); !ok) return ok.error();
    if (maxDg && std::isnan(*maxDg)) {
        return Error{kBadDuplexCondition, "the free-energy cut-off must be a number (kcal/mol)"};
    }
    for (std::size_t k = 0; k < sequences.size(); ++k) {
        if (Status ok = CheckLength(sequences[k].size(), sequences[k].size()); !ok) {
            return Error{kDuplexTooLong, "sequence " + std::to_string(k + 1) + " has " +
                                             std::to_string(sequences[k].size()) +
                                             " bases: a dimer needs one strand of at most " +
                                             std::to_string(kMaxDuplexShorter)};
        }
    }
    DuplexPanel panel;
    panel.sequences_ = sequences;
    panel.mode_ = mode;
    panel.conditions_ = conditions;
    panel.maxDg_ = maxDg;
    panel.rule_ = rule;
    const BoundTerms terms = MakeBoundTerms(conditions);
    if (maxDg && terms.usable) {
        auto bounds = std::make_unique<Bounds>();
        bounds->terms = terms;
        // A value written at most the cut-off lies at most half the last
        // decimal above it.
        const double written =
            rule == CutOffRule::AsWritten ? 0.5 * std::pow(10.0, -kDgDecimals) : 0.0;
        bounds->limit = (*maxDg + written + kBoundMargin) * 1000.0;
        bounds->strands.reserve(sequences.size());
        for (const std::string& s : sequences) bounds->strands.push_back(PrepareBound(s, terms));
        bounds->blocks = MakeBlockPass(bounds->strands, terms, bounds->limit);
        panel.bounds_ = std::move(bounds);
    }
    return panel;
}

Result<DuplexPanel::Outcome> DuplexPanel::Pair(std::size_t first, std::size_t second) const {
    Outcome outcome;
    // The block pass first, where there is one: it settles most pairs of a
    // run for a few vector operations each.
    const BlockPass* blocks = bounds_ ? bounds_->blocks.get() : nullptr;
    bool outForward = false;
    if (blocks) {
        outForward =
            BlockLowest(*blocks, first, second / kBlock)[second % kBlock] > blocks->threshold;
        if (outForward && mode_ == DuplexMode::Any) return outcome;
    }
    if (bounds_) {
        const BoundStrand& a = bounds_->strands[first];
        const BoundStrand& b = bounds_->strands[second];
        const double limit = bounds_->limit;
        const BoundTerms& terms = bounds_->terms;
        // Then the pair's own bounds, the cheapest first.
        auto out = [&](const BoundStrand& x, const BoundStrand& y, bool blockPassed) {
            if (!Bounded(x, y)) return false;
            if (!blockPassed && PairBoundUnordered(x, y, terms) > limit) return true;
            return PairBoundByBases(x, y, terms) > limit;
        };
        if ((outForward || out(a, b, blocks != nullptr)) &&
            (mode_ == DuplexMode::Any || out(b, a, false))) {
            return outcome;
        }
    }
    outcome.computed = true;
    const std::string& x = sequences_[first];
    const std::string& y = sequences_[second];
    Result<DuplexStructure> s = Duplex(x, y, mode_, conditions_, false, false);
    if (!s) return s.error();
    if (!WithinCutOff(*s, maxDg_, rule_)) return outcome;
    if (s->dg) s->drawing = DrawDimer(x, y, s->pairs);
    outcome.structure = std::move(*s);
    return outcome;
}

Result<DuplexesCount> ComputeDuplexes(std::span<const std::string> sequences, DuplexMode mode,
                                      const DuplexConditions& conditions,
                                      std::optional<double> maxDg, const DuplexSink& sink,
                                      CutOffRule rule) {
    Result<DuplexPanel> panel = DuplexPanel::Prepare(sequences, mode, conditions, maxDg, rule);
    if (!panel) return panel.error();
    DuplexesCount count;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        for (std::size_t j = i; j < sequences.size(); ++j) {
            ++count.pairs;
            Result<DuplexPanel::Outcome> outcome = panel->Pair(i, j);
            if (!outcome) return outcome.error();
            count.computed += outcome->computed;
            if (outcome->structure) sink(i, j, *outcome->structure);
        }
    }
    return count;
}

Result<DuplexStructure> ComputeHairpin(std::string_view sequence,
                                       const DuplexConditions& conditions) {
    if (Status ok = CheckDuplexConditions(conditions); !ok) return ok.error();
    if (sequence.size() > static_cast<std::size_t>(kMaxHairpinLength)) {
        return Error{kDuplexTooLong, "a strand of " + std::to_string(sequence.size()) +
                                         " bases: a hairpin is computed for at most " +
                                         std::to_string(kMaxHairpinLength)};
    }
    DuplexStructure s;
    if (sequence.size() < 2) return s;
    const double kelvin = conditions.tempCelsius + kZeroCelsius;
    const FoldTable table(sequence, kelvin);
    const Prefix& whole = table.Whole();
    if (!Finite(whole.value)) return s;
    s.pairs = table.BasePairs();
    // The salt correction counts the steps of the stems from the paired
    // bases before the last one.
    int paired = 0;
    for (const BasePair& p : s.pairs) {
        paired += p.first < static_cast<int>(sequence.size()) - 1;
        paired += p.second < static_cast<int>(sequence.size()) - 1;
    }
    const double entropy = whole.value.entropy + (paired / 2 - 1) * SaltEntropyPerStep(conditions);
    s.enthalpy = whole.value.enthalpy / 1000.0;
    s.entropy = entropy;
    s.dg = (whole.value.enthalpy - kelvin * entropy) / 1000.0;
    s.tm = whole.value.enthalpy / entropy - kZeroCelsius;
    std::string brackets(sequence.size(), '.');
    for (const BasePair& p : s.pairs) {
        brackets[static_cast<std::size_t>(p.first)] = '(';
        brackets[static_cast<std::size_t>(p.second)] = ')';
    }
    s.drawing = std::string(sequence) + "\n" + brackets + "\n";
    return s;
}

}  // namespace vantrel
