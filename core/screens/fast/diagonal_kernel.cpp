#include "core/screens/fast/diagonal_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace vantrel::detail {
namespace {

constexpr std::size_t kLanes = 8;
using Lanes = std::uint64_t __attribute__((vector_size(kLanes * sizeof(std::uint64_t))));

}  // namespace

std::int64_t LeastScore(double threshold) {
    constexpr double kFar = 1 << 20;
    return static_cast<std::int64_t>(std::ceil(std::clamp(threshold, -kFar, kFar)));
}

NeedTable::NeedTable(const EncodedPanel& panel, std::int64_t leastScore, int words)
    : NeedTable(panel, words, [leastScore](int k) {
          const std::int64_t twice = leastScore + k;  // 2 * pairs must reach this
          const std::int64_t least = twice <= 0 ? 0 : (twice + 1) / 2;
          return least <= k ? static_cast<int>(least) : -1;
      }) {}

NeedTable::NeedTable(const EncodedPanel& panel, int words,
                     const std::function<int(int k)>& leastCount) {
    const int planes = static_cast<int>(Planes(static_cast<std::size_t>(words)));
    const int diagonals = 64 * words;
    const int impossible = (1 << planes) - 1;
    std::array<bool, EncodedPanel::kKernelLength + 1> present{};
    for (int i = 0; i < panel.count(); ++i)
        if (const int a = panel.length(i); a >= 1 && a <= EncodedPanel::kKernelLength)
            present[static_cast<std::size_t>(a)] = true;

    std::array<int, EncodedPanel::kKernelLength + 1> leastByK{};
    for (int k = 1; k <= EncodedPanel::kKernelLength; ++k)
        leastByK[static_cast<std::size_t>(k)] = leastCount(k);

    // One shared row of impossible entries serves the lengths no primer has.
    constexpr std::size_t kRowWords = std::size_t{kEntries} * kEntryWords;
    rows_.assign(kRowWords, ~std::uint64_t{0});
    for (int a = 1; a <= EncodedPanel::kKernelLength; ++a) {
        if (!present[static_cast<std::size_t>(a)]) continue;
        rowOf_[static_cast<std::size_t>(a)] = rows_.size();
        rows_.resize(rows_.size() + kRowWords, ~std::uint64_t{0});
        std::uint64_t* row = rows_.data() + rowOf_[static_cast<std::size_t>(a)];
        for (int b = 1; b <= EncodedPanel::kKernelLength && a + b - 1 <= diagonals; ++b) {
            if (!present[static_cast<std::size_t>(b)]) continue;
            std::uint64_t* entry = row + static_cast<std::size_t>(b) * kEntryWords;
            std::fill(entry, entry + planes * words, std::uint64_t{0});
            const int s = std::min(a, b);
            const int l = std::max(a, b);
            for (int c = 0; c < diagonals; ++c) {
                int need = impossible;
                if (c <= s + l - 2) {
                    const int k = std::min({c + 1, s, s + l - 1 - c});
                    const int least = leastByK[static_cast<std::size_t>(k)];
                    if (least >= 0 && least < impossible) need = least;
                }
                for (int plane = 0; plane < planes; ++plane)
                    if ((need >> plane) & 1)
                        entry[plane * words + c / 64] |= std::uint64_t{1} << (c % 64);
            }
        }
    }
}

namespace {

// The pair counts of all diagonals are summed bit-sliced, several partners at
// a time: each base q of the row primer adds the partner's mask for q's code,
// moved to the diagonals it touches, through carry-save adders. Then the
// counts are compared with the least numbers the diagonals need, bit-sliced too.
// With `Steps`, base q adds only the pairs whose next base along the diagonal
// (q + 1 against the partner's base before) pairs too, so the counts are the
// stacked steps of each diagonal.
template <std::size_t Words, bool Steps>
[[gnu::always_inline]] inline void Kernel(const std::uint8_t* rowCodes, int rowLength,
                                          const EncodedPanel& panel, const std::uint64_t* need,
                                          int begin, int end, BlockDiagonals& out) {
    constexpr std::size_t kPlanes = NeedTable::Planes(Words);
    // The row's bases, padded to a multiple of four with bases that pair with nothing.
    std::array<const std::uint64_t*, EncodedPanel::kKernelLength + 4> rows{};
    const int inputs = (rowLength + 3) / 4 * 4;
    for (int q = 0; q <= inputs; ++q)
        rows[static_cast<std::size_t>(q)] = panel.partnerRow(q < rowLength ? rowCodes[q] : kNoCode);
    const std::uint8_t* lengths = panel.clippedLengths();
    out.withHits.fill(0);

    // Full adder: (high, low) = a + b + c, bit by bit; low may be a. Vectors
    // go by reference: by value they would change the ABI between variants.
    const auto add3 = [](Lanes& high, Lanes& low, const Lanes& a, const Lanes& b, const Lanes& c) {
        const Lanes u = a ^ b;
        const Lanes carry = (a & b) | (u & c);
        low = u ^ c;
        high = carry;
    };

    for (int j = begin; j < end; j += static_cast<int>(kLanes)) {
        const auto at = static_cast<std::size_t>(j);
        // Partner masks moved by q: diagonals q to q + 63, over one or two words.
        const auto moved = [&](Lanes(&x)[Words], int q) {
            Lanes mask;
            std::memcpy(&mask, rows[static_cast<std::size_t>(q)] + at, sizeof mask);
            const auto shift = static_cast<std::uint64_t>(q);
            x[0] = mask << shift;
            if constexpr (Words == 2) x[1] = (mask >> 1) >> (63 - shift);  // q = 0 moves nothing up
        };
        const auto load = [&](Lanes(&x)[Words], int q) {
            moved(x, q);
            if constexpr (Steps) {
                if (q + 1 >= rowLength) {
                    for (std::size_t w = 0; w < Words; ++w) x[w] = Lanes{};
                    return;
                }
                Lanes next[Words];
                moved(next, q + 1);
                for (std::size_t w = 0; w < Words; ++w) x[w] &= next[w];
            }
        };
        Lanes count[kPlanes][Words] = {};
        // Adds `carry`, worth 2^from, into the planes from `from` up.
        const auto ripple = [&](std::size_t w, const Lanes& in, std::size_t from) {
            Lanes carry = in;
            for (std::size_t p = from; p < kPlanes; ++p) {
                const Lanes next = count[p][w] & carry;
                count[p][w] ^= carry;
                carry = next;
            }
        };
        int q = 0;
        for (; q + 8 <= inputs; q += 8) {
            Lanes x[8][Words];
            for (int t = 0; t < 8; ++t) load(x[t], q + t);
            for (std::size_t w = 0; w < Words; ++w) {
                Lanes twosA, twosB, foursA, foursB, eights;
                add3(twosA, count[0][w], count[0][w], x[0][w], x[1][w]);
                add3(twosB, count[0][w], count[0][w], x[2][w], x[3][w]);
                add3(foursA, count[1][w], count[1][w], twosA, twosB);
                add3(twosA, count[0][w], count[0][w], x[4][w], x[5][w]);
                add3(twosB, count[0][w], count[0][w], x[6][w], x[7][w]);
                add3(foursB, count[1][w], count[1][w], twosA, twosB);
                add3(eights, count[2][w], count[2][w], foursA, foursB);
                ripple(w, eights, 3);
            }
        }
        if (q < inputs) {  // four more
            Lanes x[4][Words];
            for (int t = 0; t < 4; ++t) load(x[t], q + t);
            for (std::size_t w = 0; w < Words; ++w) {
                Lanes twosA, twosB, fours;
                add3(twosA, count[0][w], count[0][w], x[0][w], x[1][w]);
                add3(twosB, count[0][w], count[0][w], x[2][w], x[3][w]);
                add3(fours, count[1][w], count[1][w], twosA, twosB);
                ripple(w, fours, 2);
            }
        }

        const std::uint64_t* entries[kLanes];
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            entries[lane] = need + std::size_t{lengths[at + lane]} * NeedTable::kEntryWords;
        const std::size_t first = at - static_cast<std::size_t>(begin);
        Lanes any{};
        for (std::size_t w = 0; w < Words; ++w) {
            // counts >= need, from the top plane down.
            Lanes greater{};
            Lanes equal = ~Lanes{};
            for (std::size_t p = kPlanes; p-- > 0;) {
                Lanes needed;
                for (std::size_t lane = 0; lane < kLanes; ++lane)
                    needed[lane] = entries[lane][p * Words + w];
                greater |= equal & count[p][w] & ~needed;
                equal &= ~(count[p][w] ^ needed);
            }
            const Lanes reached = greater | equal;
            any |= reached;
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                out.diagonals[(first + lane) * Words + w] = reached[lane];
        }
        std::uint64_t lanes = 0;
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            lanes |= std::uint64_t{any[lane] != 0} << lane;
        // Groups start at multiples of kLanes from begin, so never straddle a word.
        out.withHits[first / 64] |= lanes << (first % 64);
    }
    // Partners past the end of the panel are padding.
    const auto partners = static_cast<std::size_t>(end - begin);
    if (partners % 64 != 0)
        out.withHits[partners / 64] &= (std::uint64_t{1} << (partners % 64)) - 1;
}

}  // namespace

namespace {

using KernelFunction = void (*)(const std::uint8_t*, int, const EncodedPanel&, const std::uint64_t*,
                                int, int, BlockDiagonals&);

template <std::size_t Words, bool Steps>
void PlainKernel(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                 const std::uint64_t* need, int begin, int end, BlockDiagonals& out) {
    Kernel<Words, Steps>(rowCodes, rowLength, panel, need, begin, end, out);
}

// The kernel compiled for wider vector units too, picked once at run time.
// (Not through ifunc: its resolvers run before a sanitizer's runtime is up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
template <std::size_t Words, bool Steps>
[[gnu::target("arch=x86-64-v4")]] void Avx512Kernel(const std::uint8_t* rowCodes, int rowLength,
                                                    const EncodedPanel& panel,
                                                    const std::uint64_t* need, int begin, int end,
                                                    BlockDiagonals& out) {
    Kernel<Words, Steps>(rowCodes, rowLength, panel, need, begin, end, out);
}

template <std::size_t Words, bool Steps>
[[gnu::target("avx2")]] void Avx2Kernel(const std::uint8_t* rowCodes, int rowLength,
                                        const EncodedPanel& panel, const std::uint64_t* need,
                                        int begin, int end, BlockDiagonals& out) {
    Kernel<Words, Steps>(rowCodes, rowLength, panel, need, begin, end, out);
}

template <std::size_t Words, bool Steps>
KernelFunction BestKernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return Avx512Kernel<Words, Steps>;
    if (__builtin_cpu_supports("avx2")) return Avx2Kernel<Words, Steps>;
    return PlainKernel<Words, Steps>;
}
#else
template <std::size_t Words, bool Steps>
KernelFunction BestKernel() {
    return PlainKernel<Words, Steps>;
}
#endif

}  // namespace

void FindHitDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                      const std::uint64_t* need, int begin, int end, BlockDiagonals& out) {
    static const KernelFunction kernel = BestKernel<1, false>();
    kernel(rowCodes, rowLength, panel, need, begin, end, out);
}

void FindHitDiagonalsWide(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                          const std::uint64_t* need, int begin, int end, BlockDiagonals& out) {
    static const KernelFunction kernel = BestKernel<2, false>();
    kernel(rowCodes, rowLength, panel, need, begin, end, out);
}

void FindStepDiagonals(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                       const std::uint64_t* need, int begin, int end, BlockDiagonals& out) {
    static const KernelFunction kernel = BestKernel<1, true>();
    kernel(rowCodes, rowLength, panel, need, begin, end, out);
}

void FindStepDiagonalsWide(const std::uint8_t* rowCodes, int rowLength, const EncodedPanel& panel,
                           const std::uint64_t* need, int begin, int end, BlockDiagonals& out) {
    static const KernelFunction kernel = BestKernel<2, true>();
    kernel(rowCodes, rowLength, panel, need, begin, end, out);
}

}  // namespace vantrel::detail
