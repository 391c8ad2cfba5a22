#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {

// The complete estimate's free energy of each pair of a panel (mode any), as
// a matrix shows it: the value as the duplex rows write it (two decimals),
// none where the pair forms no structure or stays above the cut-off, and
// never compared for two primers of different pools in a same-pool run. Each
// unordered pair is held once, in hundredths of a kcal/mol.
class DuplexDgMatrix {
  public:
    DuplexDgMatrix() = default;

    [[nodiscard]] int size() const { return size_; }
    // The value of a pair in kcal/mol; (i, j) and (j, i) are the same pair.
    [[nodiscard]] std::optional<double> At(int row, int column) const;
    [[nodiscard]] bool Compared(int row, int column) const;
    [[nodiscard]] std::int64_t compared() const { return compared_; }  // pairs
    [[nodiscard]] std::int64_t valued() const { return valued_; }      // pairs with a value
    // Of the pairs' values; none without any.
    [[nodiscard]] std::optional<double> Lowest() const;
    [[nodiscard]] std::optional<double> Highest() const;

  private:
    friend Result<DuplexDgMatrix> ComputeDuplexDgMatrix(std::span<const std::string>,
                                                        std::span<const int>,
                                                        const DuplexConditions&,
                                                        std::optional<double>, unsigned);
    [[nodiscard]] std::size_t Index(int row, int column) const;
    int size_ = 0;
    std::int64_t compared_ = 0;
    std::int64_t valued_ = 0;
    std::vector<std::int32_t> cells_;  // the upper triangle, row by row
};

// Computes every pair i <= j of the sequences (only those of one group when
// `groups` is given, per sequence its pool) on `threads` threads (0: every
// core; never more than the rows), each pair's structure in mode any at the conditions, with the
// cut-off compared to the value as written. A panel too large for its
// matrix ends with the out-of-memory error.
Result<DuplexDgMatrix> ComputeDuplexDgMatrix(std::span<const std::string> sequences,
                                             std::span<const int> groups,
                                             const DuplexConditions& conditions,
                                             std::optional<double> maxDg, unsigned threads);

// The matrix as TSV, as the score matrix is written (its first line is
// AppendMatrixTsvHeader's): per primer its name and, per column, the pair's
// value with two decimals, empty where it has none, NA where never compared.
void AppendDuplexMatrixTsvRow(std::string& out, const DuplexDgMatrix& matrix,
                              const PrimerList& primers, int row);

}  // namespace vantrel
