/*
 * Works out where a hit pairs and applies the position rules a run keeps hits by. FacingPositions
 * turns a hit's kind and offset into the two base numbers each marker character sets against each
 * other. The other functions walk that list, look only at positions marked '|', and test them
 * against the primers' lengths or their 5' tail lengths. PassesPositionFilters combines the tail
 * test and the 3'-distance test.
 */
#include "core/screens/hit_positions.hpp"

#include <algorithm>

namespace vantrel {
namespace {

int LengthOf(const PrimerList& primers, int index) {
    return static_cast<int>(primers.sequences[static_cast<std::size_t>(index)].size());
}

}  // namespace

std::vector<FacingBases> FacingPositions(const Hit& hit, int firstLength, int secondLength) {
    // With S the first primer's sequence and L the second's, position w
    // (1-based) of each alignment compares:
    //   5'-end overlap of length k:  L[w]          with S[k+1-w]
    //   3'-end overlap of length k:  L[|L|+1-w]    with S[|S|-k+w]
    //   internal at offset W:        L[W-1+w]      with S[|S|+1-w]
    //   fold at j, four-base loop:   5' arm base j+1-w with base j+w
    //   fold at j, five-base loop:   5' arm base j+1-w with base j+1+w
    const int s = firstLength;
    const int l = secondLength;
    const int k = hit.offset;
    std::vector<FacingBases> out;
    out.reserve(hit.marker.size());
    // Example: a 5'-end overlap with k 3 gives, for w 1, 2, 3, S bases 3, 2, 1 against L bases 1,
    // 2, 3. For a 3'-end overlap with k 3, |S| 20 and |L| 25, w 1 sets S base 18 against L base
    // 25.
    for (int w = 1; w <= static_cast<int>(hit.marker.size()); ++w) {
        switch (hit.kind) {
            case HitKind::FivePrimeEnd:
                out.push_back({k + 1 - w, w});
                break;
            case HitKind::ThreePrimeEnd:
                out.push_back({s - k + w, l + 1 - w});
                break;
            case HitKind::Internal:
                out.push_back({s + 1 - w, k - 1 + w});
                break;
            case HitKind::HairpinLoop4:
                out.push_back({k + 1 - w, k + w});
                break;
            case HitKind::HairpinLoop5:
                out.push_back({k + 1 - w, k + 1 + w});
                break;
        }
    }
    return out;
}

bool TouchesThreePrimeEnd(const Hit& hit, const PrimerList& primers) {
    const int firstLength = LengthOf(primers, hit.first);
    const int secondLength = LengthOf(primers, hit.second);
    const auto facing = FacingPositions(hit, firstLength, secondLength);
    for (std::size_t w = 0; w < facing.size(); ++w) {
        // Only '|' positions count, and other marker characters are skipped, so an unpaired
        // terminal base leaves the result false.
        if (hit.marker[w] != '|') continue;
        if (facing[w].first == firstLength || facing[w].second == secondLength) return true;
    }
    return false;
}

int ThreePrimeDistance(const Hit& hit, const PrimerList& primers) {
    const int firstLength = LengthOf(primers, hit.first);
    const int secondLength = LengthOf(primers, hit.second);
    const auto facing = FacingPositions(hit, firstLength, secondLength);
    int least = 0;
    for (std::size_t w = 0; w < facing.size(); ++w) {
        if (hit.marker[w] != '|') continue;
        // The 3'-terminal base counts as distance 1. With lengths 20 and 25, positions 18 and 25
        // give 3 and 1, so this position's distance is 1.
        const int distance =
            std::min(firstLength + 1 - facing[w].first, secondLength + 1 - facing[w].second);
        if (least == 0 || distance < least) least = distance;
    }
    return least;
}

bool InTailsOnly(const Hit& hit, const PrimerList& primers) {
    const auto tail = [&](int primer) {
        const auto u = static_cast<std::size_t>(primer);
        // A primer past the end of tailLengths counts as untailed, with tail 0.
        return u < primers.tailLengths.size() ? primers.tailLengths[u] : 0;
    };
    const int firstTail = tail(hit.first);
    const int secondTail = tail(hit.second);
    if (firstTail <= 0 || secondTail <= 0) return false;
    const auto facing =
        FacingPositions(hit, LengthOf(primers, hit.first), LengthOf(primers, hit.second));
    bool paired = false;
    for (std::size_t w = 0; w < facing.size(); ++w) {
        if (hit.marker[w] != '|') continue;
        // Tails are numbered from the 5' end, so a base lies in the tail when its number is at
        // most the tail length. One paired base outside either tail ends the test.
        if (facing[w].first > firstTail || facing[w].second > secondTail) return false;
        paired = true;
    }
    // The paired flag keeps a hit with no '|' position from passing.
    return paired;
}

TailPairs PairedInTails(const Hit& hit, const PrimerList& primers) {
    const auto tail = [&](int primer) {
        const auto u = static_cast<std::size_t>(primer);
        return u < primers.tailLengths.size() ? primers.tailLengths[u] : 0;
    };
    TailPairs pairs;
    const int firstTail = tail(hit.first);
    const int secondTail = tail(hit.second);
    // Unlike InTailsOnly, one tailed primer is enough here; the untailed side has tail 0 and
    // collects nothing.
    if (firstTail <= 0 && secondTail <= 0) return pairs;
    const auto facing =
        FacingPositions(hit, LengthOf(primers, hit.first), LengthOf(primers, hit.second));
    for (std::size_t w = 0; w < facing.size(); ++w) {
        if (hit.marker[w] != '|') continue;
        if (facing[w].first <= firstTail) pairs.first.push_back(facing[w].first);
        if (facing[w].second <= secondTail) pairs.second.push_back(facing[w].second);
    }
    // Marker order can run a side backwards (S bases fall as w rises in a 5'-end overlap), which
    // is why both lists are sorted.
    std::sort(pairs.first.begin(), pairs.first.end());
    std::sort(pairs.second.begin(), pairs.second.end());
    return pairs;
}

bool PassesPositionFilters(const PositionFilters& filters, const Hit& hit,
                           const PrimerList& primers) {
    if (filters.hideTailOnly && InTailsOnly(hit, primers)) return false;
    if (filters.threePrimeWithin > 0) {
        const int distance = ThreePrimeDistance(hit, primers);
        // A threePrimeWithin of 0 turns this test off. Otherwise, with 3, hits at distances 1 to 3
        // stay, and a hit with no paired position (distance 0) is dropped.
        if (distance == 0 || distance > filters.threePrimeWithin) return false;
    }
    return true;
}

}  // namespace vantrel
