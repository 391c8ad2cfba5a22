#include "core/screens/fast/diagonal_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::detail {
namespace {

// The kernel's helpers pass vectors by value; they are inlined and never
// cross a library boundary, so the ABI note GCC gives for them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

constexpr int kLanes = 4;
using Lanes = std::uint64_t __attribute__((vector_size(kLanes * sizeof(std::uint64_t))));

}  // namespace

std::int64_t LeastScore(double threshold) {
    constexpr double kFar = 1 << 20;
    return static_cast<std::int64_t>(std::ceil(std::clamp(threshold, -kFar, kFar)));
}

NeedTable::NeedTable(const EncodedPanel& panel, std::int64_t leastScore) {
    std::array<bool, EncodedPanel::kKernelLength + 1> present{};
    for (int i = 0; i < panel.count(); ++i)
        if (const int a = panel.length(i); a >= 1 && a <= EncodedPanel::kKernelLength)
            present[static_cast<std::size_t>(a)] = true;

    // One shared row of impossible entries serves the lengths no primer has.
    constexpr std::size_t kRowWords = std::size_t{kEntries} * kEntryWords;
    rows_.assign(kRowWords, ~std::uint64_t{0});
    for (int a = 1; a <= EncodedPanel::kKernelLength; ++a) {
        if (!present[static_cast<std::size_t>(a)]) continue;
        rowOf_[static_cast<std::size_t>(a)] = rows_.size();
        rows_.resize(rows_.size() + kRowWords, ~std::uint64_t{0});
        std::uint64_t* row = rows_.data() + rowOf_[static_cast<std::size_t>(a)];
        for (int b = 1; a + b <= EncodedPanel::kKernelLength + 1; ++b) {
            if (!present[static_cast<std::size_t>(b)]) continue;
            std::uint64_t* entry = row + static_cast<std::size_t>(b) * kEntryWords;
            std::fill(entry, entry + kPlanes, std::uint64_t{0});
            const int s = std::min(a, b);
            const int l = std::max(a, b);
            for (int c = 0; c < 64; ++c) {
                int need = kImpossible;
                if (c <= s + l - 2) {
                    const int k = std::min({c + 1, s, s + l - 1 - c});
                    const std::int64_t twice = leastScore + k;  // 2 * pairs must reach this
                    const std::int64_t least = twice <= 0 ? 0 : (twice + 1) / 2;
                    if (least <= k) need = static_cast<int>(least);
                }
                for (int plane = 0; plane < kPlanes; ++plane)
                    if ((need >> plane) & 1) entry[plane] |= std::uint64_t{1} << c;
            }
        }
    }
}

// The pair counts of all diagonals are summed bit-sliced, four partners at a
// time: each base q of the row primer adds the partner's mask for q's code,
// moved to the diagonals it touches, through carry-save adders.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void FindHitDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                      const std::uint64_t* need, int begin, int end, std::uint64_t* out) {
    // The row's bases, padded to a multiple of four with bases that pair with nothing.
    std::array<const std::uint64_t*, EncodedPanel::kKernelLength + kLanes> rows{};
    const int inputs = (rowLength + kLanes - 1) / kLanes * kLanes;
    for (int q = 0; q < inputs; ++q)
        rows[static_cast<std::size_t>(q)] = panel.partnerRow(q < rowLength ? rowCodes[q] : kNoCode);
    const std::uint8_t* lengths = panel.clippedLengths();

    for (int j = begin; j < end; j += kLanes) {
        const auto at = static_cast<std::size_t>(j);
        const auto load = [&](int q) {
            Lanes v;
            std::memcpy(&v, rows[static_cast<std::size_t>(q)] + at, sizeof v);
            return v << static_cast<std::uint64_t>(q);
        };
        // Full adder: (high, low) = a + b + c, bit by bit.
        const auto add3 = [](Lanes& high, Lanes& low, Lanes a, Lanes b, Lanes c) {
            const Lanes u = a ^ b;
            high = (a & b) | (u & c);
            low = u ^ c;
        };
        Lanes ones{}, twos{}, fours{}, eights{}, sixteens{}, thirtyTwos{};
        for (int q = 0; q < inputs; q += kLanes) {
            Lanes twosA, twosB, foursA;
            add3(twosA, ones, ones, load(q), load(q + 1));
            add3(twosB, ones, ones, load(q + 2), load(q + 3));
            add3(foursA, twos, twos, twosA, twosB);
            const Lanes carry8 = fours & foursA;
            fours ^= foursA;
            const Lanes carry16 = eights & carry8;
            eights ^= carry8;
            const Lanes carry32 = sixteens & carry16;
            sixteens ^= carry16;
            thirtyTwos |= carry32;  // counts stay below 64 for the lengths that matter
        }

        const Lanes counts[NeedTable::kPlanes] = {ones, twos, fours, eights, sixteens, thirtyTwos};
        const std::uint64_t* entries[kLanes];
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            entries[lane] = need + std::size_t{lengths[at + lane]} * NeedTable::kEntryWords;
        // counts >= need, compared bit-sliced from the top plane down.
        Lanes greater{};
        Lanes equal = ~Lanes{};
        for (int plane = NeedTable::kPlanes - 1; plane >= 0; --plane) {
            const auto p = static_cast<std::size_t>(plane);
            const Lanes needed = {entries[0][p], entries[1][p], entries[2][p], entries[3][p]};
            greater |= equal & counts[p] & ~needed;
            equal &= ~(counts[p] ^ needed);
        }
        const Lanes reached = greater | equal;
        std::memcpy(out + (j - begin), &reached, sizeof reached);
    }
}

}  // namespace vantrel::detail
