/*
 * Fills a triangular matrix of duplex free energies for every pair of a primer panel and writes
 * its rows as TSV. ComputeDuplexDgMatrix prepares one DuplexPanel. The calling thread and any
 * extra threads then take rows from a shared atomic counter and write each pair's energy, in
 * hundredths, into cells that only that row owns. At, Compared, Lowest and Highest all read
 * through Index, which folds (i, j) and (j, i) onto one cell.
 */
#include "core/analysis/duplex_matrix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/export/hit_export.hpp"
#include "core/export/matrix_tsv.hpp"
#include "core/output/duplex_text.hpp"
#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

// kNone marks a compared pair with no value (no structure, or above the cut-off); kNotComparedCell
// marks a pair from two different groups.
constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kNotComparedCell = kNone + 1;

}  // namespace

std::size_t DuplexDgMatrix::Index(int row, int column) const {
    const auto low = static_cast<std::size_t>(std::min(row, column));
    const auto high = static_cast<std::size_t>(std::max(row, column));
    // With n = 4, row 0 holds cells 0 to 3 and row 1 starts at 4, so (1, 3) and (3, 1) both give 4
    // - 0 + 2 = 6. For low = 0 the product is 0 even though low - 1 wraps.
    const auto n = static_cast<std::size_t>(size_);
    // Rows 0 .. low-1 of the upper triangle hold n + (n-1) + ... cells.
    return low * n - low * (low - 1) / 2 + (high - low);
}

std::optional<double> DuplexDgMatrix::At(int row, int column) const {
    const std::int32_t cell = cells_[Index(row, column)];
    if (cell == kNone || cell == kNotComparedCell) return std::nullopt;
    return static_cast<double>(cell) / 100.0;
}

bool DuplexDgMatrix::Compared(int row, int column) const {
    return cells_[Index(row, column)] != kNotComparedCell;
}

std::optional<double> DuplexDgMatrix::Lowest() const {
    std::optional<std::int32_t> lowest;
    for (const std::int32_t cell : cells_)
        if (cell != kNone && cell != kNotComparedCell)
            lowest = std::min(cell, lowest.value_or(cell));
    if (!lowest) return std::nullopt;
    return static_cast<double>(*lowest) / 100.0;
}

std::optional<double> DuplexDgMatrix::Highest() const {
    std::optional<std::int32_t> highest;
    for (const std::int32_t cell : cells_)
        if (cell != kNone && cell != kNotComparedCell)
            highest = std::max(cell, highest.value_or(cell));
    if (!highest) return std::nullopt;
    return static_cast<double>(*highest) / 100.0;
}

Result<DuplexDgMatrix> ComputeDuplexDgMatrix(std::span<const std::string> sequences,
                                             std::span<const int> groups,
                                             const DuplexConditions& conditions,
                                             std::optional<double> maxDg, unsigned threads) {
    // The rows' rule: the cut-off keeps what the written value keeps.
    auto panel =
        DuplexPanel::Prepare(sequences, DuplexMode::Any, conditions, maxDg, CutOffRule::AsWritten);
    if (!panel) return panel.error();
    const int n = static_cast<int>(sequences.size());
    // Groups count only when they give one entry per sequence; otherwise every pair is compared.
    const bool grouped = groups.size() == sequences.size();
    DuplexDgMatrix matrix;
    matrix.size_ = n;
    try {
        const auto un = static_cast<std::size_t>(n);
        // Every cell starts as kNone, so a pair without a value needs no write. An allocation that
        // is too large throws, and the throw becomes the out-of-memory error.
        matrix.cells_.assign(un * (un + 1) / 2, kNone);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    } catch (const std::length_error&) {
        return OutOfMemoryError();
    }

    // Rows are handed out one at a time: a row's cells are its own, so the
    // threads never write the same cell.
    std::atomic<int> nextRow{0};
    std::atomic<std::int64_t> compared{0};
    std::atomic<std::int64_t> valued{0};
    std::mutex failed;
    std::optional<Error> failure;
    // Keeps only the first error and sets nextRow to n, so every thread stops before taking
    // another row; other threads finish the row they hold.
    const auto fail = [&](Error error) {
        const std::scoped_lock lock(failed);
        if (!failure) failure = std::move(error);
        nextRow = n;
    };
    const auto rows = [&] {
        std::int64_t rowsCompared = 0;
        std::int64_t rowsValued = 0;
        for (int i = nextRow++; i < n; i = nextRow++) {
            for (int j = i; j < n; ++j) {
                std::int32_t& cell = matrix.cells_[matrix.Index(i, j)];
                if (grouped &&
                    groups[static_cast<std::size_t>(i)] != groups[static_cast<std::size_t>(j)]) {
                    cell = kNotComparedCell;
                    continue;
                }
                ++rowsCompared;
                auto outcome =
                    panel->Pair(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
                if (!outcome) {
                    fail(Error{outcome.error().code,
                               fmt::format("{} (primers {} and {})", outcome.error().message, i + 1,
                                           j + 1)});
                    return;
                }
                const auto& s = outcome->structure;
                if (!s || !s->dg || !WithinCutOff(*s, maxDg, CutOffRule::AsWritten)) continue;
                // Stores the energy as written, in hundredths rounded to the nearest: -5.24
                // kcal/mol becomes -524, which At turns back into -5.24.
                cell = static_cast<std::int32_t>(std::llround(DgAsWritten(*s->dg) * 100.0));
                ++rowsValued;
            }
        }
        // Each thread sums its counts locally and adds them once, which keeps the atomics out of
        // the inner loop.
        compared += rowsCompared;
        valued += rowsValued;
    };
    // No exception may leave a thread: memory that runs out ends the run.
    const auto work = [&] {
        try {
            rows();
        } catch (const std::bad_alloc&) {
            fail(OutOfMemoryError());
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 0 means every core. More threads than rows would find no row to take, so the count is capped
    // at n, with at least 1.
    const unsigned used =
        std::clamp(threads == 0 ? cores : threads, 1u, static_cast<unsigned>(std::max(1, n)));
    {
        std::vector<std::jthread> pool;
        try {
            // Starts used - 1 extra threads because the calling thread also works. The jthreads
            // join when the block ends, before failure is read.
            for (unsigned t = 1; t < used; ++t) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // A thread that cannot start lacks the memory for its stack.
            fail(OutOfMemoryError());
        }
        work();
    }
    if (failure) return *failure;
    matrix.compared_ = compared;
    matrix.valued_ = valued;
    return matrix;
}

void AppendDuplexMatrixTsvRow(std::string& out, const DuplexDgMatrix& matrix,
                              const PrimerList& primers, int row) {
    out += TsvField(primers.names[static_cast<std::size_t>(row)]);
    for (int column = 0; column < matrix.size(); ++column) {
        out.push_back('\t');
        // Pairs that were never compared write NA; compared pairs without a value leave the field
        // empty.
        if (!matrix.Compared(row, column))
            out += kNotCompared;
        else if (const auto dg = matrix.At(row, column))
            out += DuplexDgText(*dg);
    }
    out.push_back('\n');
}

}  // namespace vantrel
