/*
 * Encodes each primer once into bit planes and counts base pairings a word at a time. The
 * constructor lays every primer's six planes end to end in one buffer and fills the partner rows
 * and clipped lengths the diagonal kernel reads. View slices a primer's forward or backward planes
 * out of that buffer, and CountPairs compares one forward view with a shifted backward view.
 */
#include "core/screens/fast/planes.hpp"

#include <algorithm>
#include <bit>

#include "core/primers/reverse.hpp"

namespace vantrel::detail {

int CountPairs(const PlaneView& forward, const PlaneView& reverse, int shift, int from, int to) {
    if (from >= to) return 0;
    const int firstWord = from >> 6;
    const int lastWord = (to - 1) >> 6;
    int count = 0;
    for (int w = firstWord; w <= lastWord; ++w) {
        const int start = w * 64 + shift;
        const auto at = static_cast<std::size_t>(w);
        const std::uint64_t differ = (forward.hi[at] ^ Window(reverse.hi, reverse.words, start)) |
                                     (forward.lo[at] ^ Window(reverse.lo, reverse.words, start));
        std::uint64_t pairs =
            forward.valid[at] & Window(reverse.valid, reverse.words, start) & ~differ;
        // Example: from 3 and to 70 touch words 0 and 1. Word 0 drops bits 0 to 2 here, and word 1
        // has end 6 on the next line, which keeps bits 0 to 5 (positions 64 to 69). The end < 64
        // test keeps the shift below 64 and leaves full words whole.
        if (w == firstWord) pairs &= ~std::uint64_t{0} << (from & 63);
        if (const int end = to - w * 64; end < 64) pairs &= (std::uint64_t{1} << end) - 1;
        count += std::popcount(pairs);
    }
    return count;
}

EncodedPanel::EncodedPanel(const PrimerList& primers) {
    const std::size_t n = primers.sequences.size();
    lengths_.reserve(n);
    offsets_.reserve(n + 1);
    wordOffsets_.reserve(n + 1);
    std::size_t letters = 0;
    std::size_t words = 0;
    for (const std::string& seq : primers.sequences) {
        offsets_.push_back(letters);
        wordOffsets_.push_back(words);
        lengths_.push_back(static_cast<int>(seq.size()));
        letters += seq.size();
        // Six planes of ceil(length / 64) words each: a 70-base primer takes 2 words a plane, 12
        // in all, and an empty one takes none.
        words += 6 * ((seq.size() + 63) / 64);
    }
    offsets_.push_back(letters);
    wordOffsets_.push_back(words);

    upper_.reserve(letters);
    codes_.reserve(letters);
    planes_.assign(words, 0);
    partners_.assign(5 * stride(), 0);
    clipped_.assign(stride(), 0);

    for (std::size_t i = 0; i < n; ++i) {
        const std::string& seq = primers.sequences[i];
        upper_ += UpperCase(seq);
        const std::size_t length = seq.size();
        const std::size_t planeWords = (length + 63) / 64;
        std::uint64_t* fwd = planes_.data() + wordOffsets_[i];
        std::uint64_t* bwd = fwd + 3 * planeWords;
        for (std::size_t p = 0; p < length; ++p) {
            const std::uint8_t code = BaseCode(seq[p]);
            // Every byte gets a code entry, kNoCode included, so codes(i) lines up with the
            // primer's text. A base without a code sets no plane bit, so it never counts as valid.
            codes_.push_back(code);
            if (code == kNoCode) continue;
            const std::size_t t = length - 1 - p;  // position when read backward
            // XOR with 3 swaps A with T and C with G, so bases that pair carry equal codes in the
            // backward planes.
            const std::uint8_t complement = code ^ 3;
            const std::uint64_t bitP = std::uint64_t{1} << (p & 63);
            const std::uint64_t bitT = std::uint64_t{1} << (t & 63);
            if (code & 2) fwd[p >> 6] |= bitP;
            if (code & 1) fwd[planeWords + (p >> 6)] |= bitP;
            fwd[2 * planeWords + (p >> 6)] |= bitP;
            if (complement & 2) bwd[t >> 6] |= bitT;
            if (complement & 1) bwd[planeWords + (t >> 6)] |= bitT;
            bwd[2 * planeWords + (t >> 6)] |= bitT;
            // Row b gets bit p when b is base p's complement. Only primers of at most
            // kKernelLength bases fill rows, which keeps p below 64.
            if (length <= kKernelLength) partners_[(complement)*stride() + i] |= bitP;
        }
        clipped_[i] = static_cast<std::uint8_t>(std::min<std::size_t>(length, kKernelLength + 1));
    }
    // The range stops at n, so the kPad zeros after it never become the shortest length; with no
    // primers both values stay 0.
    if (n > 0) {
        const auto [shortest, longest] = std::minmax_element(
            clipped_.begin(), clipped_.begin() + static_cast<std::ptrdiff_t>(n));
        shortestClipped_ = *shortest;
        longestClipped_ = *longest;
    }
}

std::string_view EncodedPanel::upper(int i) const {
    const std::size_t at = Index(i);
    return std::string_view(upper_).substr(offsets_[at], offsets_[at + 1] - offsets_[at]);
}

PlaneView EncodedPanel::View(int i, int plane) const {
    const std::size_t at = Index(i);
    const auto words = static_cast<std::size_t>((lengths_[at] + 63) / 64);
    const std::uint64_t* base =
        planes_.data() + wordOffsets_[at] + static_cast<std::size_t>(plane) * words;
    return PlaneView{base, base + words, base + 2 * words, static_cast<int>(words)};
}

}  // namespace vantrel::detail
