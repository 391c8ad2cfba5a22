/*
 * Condenses a screen's hits into a sparse symmetric matrix of each pair's worst interaction, and
 * into a per-primer ranking. InteractionMatrixBuilder::Add merges consecutive hits of one pair.
 * Build sorts and merges the rest, then lays the cells out row by row with offsets in rowStart_,
 * storing each off-diagonal pair in both of its rows. Find's binary search relies on the column
 * order that Build produces. PrimerSummaryBuilder counts each hit into its primers and sorts once
 * at the end.
 */
#include "core/analysis/interaction_matrix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analysis/hit_table.hpp"

namespace vantrel {
namespace {

// A free energy as a sort key: a value the estimates could not give (NaN)
// sorts as the mildest.
float Ordered(float deltaG) {
    // NaN compares false with everything, so mapping it to +infinity gives the comparisons below a
    // total order.
    return std::isnan(deltaG) ? std::numeric_limits<float>::infinity() : deltaG;
}

PairCell CellOf(const Hit& hit, std::int64_t index) {
    PairCell cell;
    cell.hits = 1;
    cell.worstScore = hit.score;
    cell.worstHit = index;
    cell.worstTm = hit.tm;
    cell.worstDeltaG = hit.deltaG;
    cell.lowestDeltaG = hit.deltaG;
    cell.lowestDeltaGHit = index;
    return cell;
}

// Whether hit a (score, delta G, index) is worse than hit b.
bool Worse(int scoreA, float dgA, std::int64_t indexA, int scoreB, float dgB, std::int64_t indexB) {
    // A score of 9 beats 7 whatever the energies, and at equal scores -6.0 beats -4.0. When both
    // are equal the earlier index wins, so the result never depends on arrival order.
    if (scoreA != scoreB) return scoreA > scoreB;
    if (Ordered(dgA) != Ordered(dgB)) return Ordered(dgA) < Ordered(dgB);
    return indexA < indexB;
}

}  // namespace

std::span<const PairCell> InteractionMatrix::Row(int row) const {
    if (row < 0 || row >= size_) return {};
    const auto r = static_cast<std::size_t>(row);
    // rowStart_[r] to rowStart_[r + 1] bounds row r; a row outside the matrix or without hits
    // gives an empty span.
    return std::span<const PairCell>(cells_).subspan(rowStart_[r], rowStart_[r + 1] - rowStart_[r]);
}

const PairCell* InteractionMatrix::Find(int row, int column) const {
    const auto cells = Row(row);
    // The binary search needs each row sorted by column, as Build lays it out.
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const PairCell& c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

std::optional<int> InteractionMatrix::HighestScore() const {
    std::optional<int> best;
    // Each off-diagonal cell appears in both its rows, which changes no maximum or minimum; an
    // empty matrix gives none.
    for (const PairCell& c : cells_) best = std::max(best.value_or(c.worstScore), c.worstScore);
    return best;
}

std::optional<int> InteractionMatrix::LowestScore() const {
    std::optional<int> best;
    for (const PairCell& c : cells_) best = std::min(best.value_or(c.worstScore), c.worstScore);
    return best;
}

std::optional<float> InteractionMatrix::LowestDeltaG() const {
    std::optional<float> best;
    // NaN energies are skipped, so cells whose energies are all NaN give none.
    for (const PairCell& c : cells_)
        if (!std::isnan(c.lowestDeltaG))
            best = std::min(best.value_or(c.lowestDeltaG), c.lowestDeltaG);
    return best;
}

std::optional<float> InteractionMatrix::HighestDeltaG() const {
    std::optional<float> best;
    for (const PairCell& c : cells_)
        if (!std::isnan(c.lowestDeltaG))
            best = std::max(best.value_or(c.lowestDeltaG), c.lowestDeltaG);
    return best;
}

void InteractionMatrixBuilder::Merge(PairCell& into, const PairCell& from) {
    // Hit counts add up. The worst-hit fields move together, so they always describe one hit.
    into.hits += from.hits;
    if (Worse(from.worstScore, from.worstDeltaG, from.worstHit, into.worstScore, into.worstDeltaG,
              into.worstHit)) {
        into.worstScore = from.worstScore;
        into.worstHit = from.worstHit;
        into.worstTm = from.worstTm;
        into.worstDeltaG = from.worstDeltaG;
    }
    const float a = Ordered(from.lowestDeltaG);
    const float b = Ordered(into.lowestDeltaG);
    // A tie in energy goes to the lower index.
    if (a < b || (a == b && from.lowestDeltaGHit < into.lowestDeltaGHit)) {
        into.lowestDeltaG = from.lowestDeltaG;
        into.lowestDeltaGHit = from.lowestDeltaGHit;
    }
}

void InteractionMatrixBuilder::Add(const Hit& hit, std::int64_t index) {
    const int low = std::min(hit.first, hit.second);
    const int high = std::max(hit.first, hit.second);
    // A hit with a negative or too-large primer index is dropped.
    if (low < 0 || high >= size_) return;  // not a primer of this list
    const PairCell cell = CellOf(hit, index);
    // Only the last entry is checked, so hits of one pair that arrive together share one entry;
    // scattered hits of a pair are merged in Build.
    if (!entries_.empty() && entries_.back().low == low && entries_.back().high == high) {
        Merge(entries_.back().cell, cell);
        return;
    }
    entries_.push_back({low, high, cell});
}

InteractionMatrix InteractionMatrixBuilder::Build() && {
    // Merging picks the same worst hit in any order, so an unstable sort
    // serves, and it needs no second copy of the entries.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.low != b.low ? a.low < b.low : a.high < b.high;
    });
    // Merge the entries of a pair that arrived apart, in place.
    std::vector<Entry>& pairs = entries_;
    std::size_t kept = 0;
    // Compacts in place: kept counts the distinct pairs so far, and an equal neighbour after
    // sorting is merged into the kept entry.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (kept > 0 && pairs[kept - 1].low == pairs[i].low &&
            pairs[kept - 1].high == pairs[i].high)
            Merge(pairs[kept - 1].cell, pairs[i].cell);
        else
            pairs[kept++] = pairs[i];
    }
    pairs.resize(kept);

    InteractionMatrix m;
    m.size_ = size_;
    m.pairs_ = static_cast<std::int64_t>(pairs.size());
    const auto n = static_cast<std::size_t>(size_);
    std::vector<std::size_t> counts(n + 1, 0);
    for (const Entry& e : pairs) {
        ++counts[static_cast<std::size_t>(e.low)];
        // A self pair counts once, on the diagonal.
        if (e.low != e.high) ++counts[static_cast<std::size_t>(e.high)];
    }
    m.rowStart_.assign(n + 1, 0);
    // Prefix sums: pairs (0,0), (0,2) and (1,2) with n = 3 give counts 2, 1, 2 and rowStart_ 0, 2,
    // 3, 5.
    for (std::size_t r = 0; r < n; ++r) m.rowStart_[r + 1] = m.rowStart_[r] + counts[r];
    m.cells_.resize(m.rowStart_[n]);
    // Sorted by (low, high), each row fills in increasing column order: a
    // row's cells left of the diagonal come from earlier lows than its own.
    std::vector<std::size_t> next(m.rowStart_.begin(), m.rowStart_.end() - 1);
    for (const Entry& e : pairs) {
        PairCell cell = e.cell;
        cell.column = e.high;
        // In that example, row 2 receives column 0 from (0,2) before column 1 from (1,2), so it
        // ends up sorted without a second sort.
        m.cells_[next[static_cast<std::size_t>(e.low)]++] = cell;
        if (e.low != e.high) {
            cell.column = e.low;
            m.cells_[next[static_cast<std::size_t>(e.high)]++] = cell;
        }
    }
    // Releases the entries' memory; the builder is spent.
    entries_ = {};
    return m;
}

InteractionMatrix BuildInteractionMatrix(int primerCount, std::span<const Hit> hits) {
    InteractionMatrixBuilder builder(primerCount);
    for (std::size_t i = 0; i < hits.size(); ++i)
        builder.Add(hits[i], static_cast<std::int64_t>(i));
    return std::move(builder).Build();
}

PrimerSummaryBuilder::PrimerSummaryBuilder(int primerCount)
    : summaries_(static_cast<std::size_t>(std::max(primerCount, 0))) {
    for (std::size_t i = 0; i < summaries_.size(); ++i) summaries_[i].primer = static_cast<int>(i);
}

void PrimerSummaryBuilder::Add(const Hit& hit, bool threePrimeEnd) {
    const int count = static_cast<int>(summaries_.size());
    // Out-of-range hits are left out before either primer is touched.
    if (std::max(hit.first, hit.second) >= count || std::min(hit.first, hit.second) < 0) return;
    const auto note = [&](int primer) {
        PrimerSummary& s = summaries_[static_cast<std::size_t>(primer)];
        ++s.hits;
        s.worstScore = std::max(s.worstScore.value_or(hit.score), hit.score);
        s.lowestDeltaG = std::min(s.lowestDeltaG.value_or(hit.deltaG), hit.deltaG);
        if (threePrimeEnd) ++s.threePrimeEndHits;
    };
    note(hit.first);
    // A hairpin counts once for its primer.
    if (hit.second != hit.first) note(hit.second);
}

std::vector<PrimerSummary> PrimerSummaryBuilder::Build() && {
    std::vector<PrimerSummary> out = std::move(summaries_);
    std::stable_sort(out.begin(), out.end(), [](const PrimerSummary& a, const PrimerSummary& b) {
        // Primers with a hit come first. Two primers without a hit compare equal, and stable_sort
        // keeps list order for them and for any full tie.
        if (a.worstScore.has_value() != b.worstScore.has_value()) return a.worstScore.has_value();
        if (!a.worstScore) return false;  // neither has a hit: list order
        if (*a.worstScore != *b.worstScore) return *a.worstScore > *b.worstScore;
        if (a.hits != b.hits) return a.hits > b.hits;
        // A primer with a hit always has lowestDeltaG, because Add sets it together with
        // worstScore.
        if (Ordered(*a.lowestDeltaG) != Ordered(*b.lowestDeltaG))
            return Ordered(*a.lowestDeltaG) < Ordered(*b.lowestDeltaG);
        return false;
    });
    return out;
}

std::vector<PrimerSummary> SummarizePrimers(const PrimerList& primers, std::span<const Hit> hits) {
    PrimerSummaryBuilder builder(primers.count());
    for (const Hit& hit : hits) {
        // Skipping out-of-range hits here, and not only in Add, keeps them from reaching
        // TouchesThreePrimeEnd.
        if (std::max(hit.first, hit.second) >= primers.count() ||
            std::min(hit.first, hit.second) < 0)
            continue;
        builder.Add(hit, TouchesThreePrimeEnd(hit, primers));
    }
    return std::move(builder).Build();
}

}  // namespace vantrel
