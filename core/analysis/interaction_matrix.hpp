#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"

namespace vantrel {

// The worst interaction of one pair of primers: what a heat-map cell shows
// and its hover tells.
struct PairCell {
    std::int64_t worstHit = -1;  // index of the worst hit: highest score, then lowest
                                 // delta G, then the first
    std::int64_t lowestDeltaGHit =
        -1;                // index of the hit of lowest free energy (the first of equals)
    int column = 0;        // the other primer, 0-based
    int hits = 0;          // hits of the pair
    int worstScore = 0;    // the highest score among them
    float worstTm = 0.0f;  // the worst hit's estimates
    float worstDeltaG = 0.0f;
    float lowestDeltaG = 0.0f;  // the lowest free energy among the pair's hits

    friend bool operator==(const PairCell&, const PairCell&) = default;
};

// The N x N symmetric matrix of the worst interaction of each pair, the self
// pairs on the diagonal. Only pairs with a hit take room, so a panel of
// thousands of primers with few hits stays small.
class InteractionMatrix {
  public:
    InteractionMatrix() = default;

    [[nodiscard]] int size() const { return size_; }
    // The cells of one row with a hit, by increasing column.
    [[nodiscard]] std::span<const PairCell> Row(int row) const;
    // The cell of a pair, or nullptr where the pair has no hit. Find(i, j) and
    // Find(j, i) are the same values.
    [[nodiscard]] const PairCell* Find(int row, int column) const;
    // Pairs with at least one hit, each unordered pair once.
    [[nodiscard]] std::int64_t pairsWithHits() const { return pairs_; }

    [[nodiscard]] std::optional<int> HighestScore() const;
    [[nodiscard]] std::optional<int> LowestScore() const;  // of the cells' worst scores
    [[nodiscard]] std::optional<float> LowestDeltaG() const;
    [[nodiscard]] std::optional<float> HighestDeltaG() const;  // of the cells' lowest delta G

  private:
    friend class InteractionMatrixBuilder;
    int size_ = 0;
    std::int64_t pairs_ = 0;
    std::vector<std::size_t> rowStart_;  // size_ + 1 offsets into cells_
    std::vector<PairCell> cells_;
};

// Collects hits one at a time (a run hands them over pass by pass) and
// builds the matrix at the end. Hits of a pair that arrive one after the
// other, as a screen produces them, take the room of one.
class InteractionMatrixBuilder {
  public:
    explicit InteractionMatrixBuilder(int primerCount) : size_(primerCount) {}

    // `index` is the hit's place in whatever list the caller keeps (report order).
    void Add(const Hit& hit, std::int64_t index);
    [[nodiscard]] InteractionMatrix Build() &&;

  private:
    struct Entry {
        int low = 0, high = 0;  // the pair, low <= high
        PairCell cell;
    };
    static void Merge(PairCell& into, const PairCell& from);

    int size_;
    std::vector<Entry> entries_;
};

// The matrix of a dimer screen's hits, indices being their places in `hits`.
InteractionMatrix BuildInteractionMatrix(int primerCount, std::span<const Hit> hits);

// How one primer fares in a screen's hits.
struct PrimerSummary {
    int primer = 0;                     // 0-based index
    int hits = 0;                       // hits it takes part in; one with itself counts once
    std::optional<int> worstScore;      // the highest score of those hits
    std::optional<float> lowestDeltaG;  // the lowest free energy of those hits
    int threePrimeEndHits = 0;          // of its hits, those that touch a 3' end

    friend bool operator==(const PrimerSummary&, const PrimerSummary&) = default;
};

// One summary per primer, the primer to redesign first: by highest worst
// score, then most hits, then lowest free energy, then list order; primers
// without a hit last, in list order.
std::vector<PrimerSummary> SummarizePrimers(const PrimerList& primers, std::span<const Hit> hits);

// Counts hits into the ranking one at a time, as a run hands them over; the
// order is made at the end.
class PrimerSummaryBuilder {
  public:
    explicit PrimerSummaryBuilder(int primerCount);

    // `threePrimeEnd`: the hit touches a 3' end (TouchesThreePrimeEnd). A hit
    // naming a primer outside the list is left out.
    void Add(const Hit& hit, bool threePrimeEnd);
    [[nodiscard]] std::vector<PrimerSummary> Build() &&;

  private:
    std::vector<PrimerSummary> summaries_;  // by primer
};

}  // namespace vantrel
