#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/thermo/nearest_neighbour.hpp"

namespace vantrel::detail {

// The pairing rule as 2-bit codes chosen so that two bases pair exactly when
// their codes add up to 3: A=0, C=1, G=2, T and U=3 (either case). Every other
// byte (N, IUPAC letters, punctuation, bytes past ASCII) has no code.
inline constexpr std::uint8_t kNoCode = 4;

constexpr std::uint8_t BaseCode(char c) {
    if (c == 'U' || c == 'u') return 3;  // pairs as T does, though it has no neighbour class
    const int index = DnaBaseIndex(c);
    return index < 0 ? kNoCode : static_cast<std::uint8_t>(index);
}

// One sequence as three bit planes, 64 bases a word: bit p of `valid` says
// base p has a code, bits p of `hi` and `lo` hold it. Bits past the end are 0.
struct PlaneView {
    const std::uint64_t* hi = nullptr;
    const std::uint64_t* lo = nullptr;
    const std::uint64_t* valid = nullptr;
    int words = 0;
};

// 64 bits of a plane from bit `start` on; `start` may be negative, and bits
// before the first or past the last word read as 0.
inline std::uint64_t Window(const std::uint64_t* plane, int words, int start) {
    const int first = start >> 6;  // floor division, also for negative starts
    const int shift = start & 63;
    const auto word = [&](int w) { return w >= 0 && w < words ? plane[w] : std::uint64_t{0}; };
    const std::uint64_t low = word(first) >> shift;
    return shift == 0 ? low : low | (word(first + 1) << (64 - shift));
}

// Bit i set when base from + i of `forward` pairs with base from + i + shift
// of `reverse` (see CountPairs), for i below count (at most 64).
inline std::uint64_t PairMask(const PlaneView& forward, const PlaneView& reverse, int shift,
                              int from, int count) {
    const int start = from + shift;
    const std::uint64_t differ =
        (Window(forward.hi, forward.words, from) ^ Window(reverse.hi, reverse.words, start)) |
        (Window(forward.lo, forward.words, from) ^ Window(reverse.lo, reverse.words, start));
    const std::uint64_t pairs = Window(forward.valid, forward.words, from) &
                                Window(reverse.valid, reverse.words, start) & ~differ;
    return count >= 64 ? pairs : pairs & ((std::uint64_t{1} << count) - 1);
}

// Bit i set when base from + i is C or G (codes 1 and 2), for bases with a code.
inline std::uint64_t StrongMask(const PlaneView& forward, int from) {
    return Window(forward.hi, forward.words, from) ^ Window(forward.lo, forward.words, from);
}

// How many bases p in [from, to) of `forward` pair with base p + shift of
// `reverse`, where `reverse` holds a sequence read last base first with every
// code complemented, so that pairing bases carry equal codes.
int CountPairs(const PlaneView& forward, const PlaneView& reverse, int shift, int from, int to);

// Every primer of a panel encoded once: its upper-case text (for the hit
// strings), its codes, its planes read forward, and its planes read backward
// and complemented. The diagonal kernel's partner rows are kept here too: for
// each code b, the bases of every short primer that pair with b.
class EncodedPanel {
  public:
    // Primers up to this length fit one word and go through the diagonal kernel.
    static constexpr int kKernelLength = 64;
    // Partner rows are padded by this many zero entries, so the kernel can
    // read whole groups past the last primer.
    static constexpr int kPad = 8;

    explicit EncodedPanel(const PrimerList& primers);

    [[nodiscard]] int count() const { return static_cast<int>(lengths_.size()); }
    [[nodiscard]] int length(int i) const { return lengths_[Index(i)]; }
    [[nodiscard]] std::string_view upper(int i) const;
    [[nodiscard]] const std::uint8_t* codes(int i) const {
        return codes_.data() + offsets_[Index(i)];
    }
    [[nodiscard]] PlaneView forward(int i) const { return View(i, 0); }
    [[nodiscard]] PlaneView reverse(int i) const { return View(i, 3); }

    // Row b (0 to 3) of the partner masks: bit p of entry j is set when base p
    // of primer j pairs with code b. Row 4 is all zero (a base with no code).
    // Entries of primers longer than kKernelLength are 0.
    [[nodiscard]] const std::uint64_t* partnerRow(int b) const {
        return partners_.data() + static_cast<std::size_t>(b) * stride();
    }
    [[nodiscard]] std::size_t stride() const { return lengths_.size() + kPad; }
    // min(length, kKernelLength + 1) per primer, then kPad zeros.
    [[nodiscard]] const std::uint8_t* clippedLengths() const { return clipped_.data(); }
    // The least and the greatest of the clipped lengths (0 for no primers).
    [[nodiscard]] int shortestClipped() const { return shortestClipped_; }
    [[nodiscard]] int longestClipped() const { return longestClipped_; }

  private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    [[nodiscard]] PlaneView View(int i, int plane) const;

    std::vector<int> lengths_;
    std::vector<std::size_t> offsets_;      // of each primer's text and codes
    std::string upper_;                     // all primers' upper-case text, back to back
    std::vector<std::uint8_t> codes_;       // all primers' codes, back to back
    std::vector<std::size_t> wordOffsets_;  // of each primer's six planes
    std::vector<std::uint64_t> planes_;     // per primer: hi, lo, valid forward, then backward
    std::vector<std::uint64_t> partners_;   // five rows of stride() entries
    std::vector<std::uint8_t> clipped_;
    int shortestClipped_ = 0;
    int longestClipped_ = 0;
};

}  // namespace vantrel::detail
