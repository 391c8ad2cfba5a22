// The worker pool of the primer-dimer screen: rows come out in order, whole,
// however many threads scan them and whenever a stop arrives.
#include "core/screens/ordered_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stop_token>
#include <vector>

namespace vantrel {
namespace {

// Row i pairs with every j from i on, one hit per pair naming both. Some rows
// take much longer than their neighbours, so that rows finish out of order.
class CountingScanner final : public DimerRowScanner {
  public:
    explicit CountingScanner(int rows) : rows_(rows) {}

    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        for (int j = i; j < rows_; ++j) {
            if (j > i && stop.stop_requested()) return j;
            if (i % 7 == 3) Spin();
            Hit hit;
            hit.first = i;
            hit.second = j;
            out.push_back(std::move(hit));
        }
        return rows_;
    }

  private:
    static void Spin() {
        volatile int sink = 0;
        for (int k = 0; k < 2000; ++k) sink = sink + k;
    }

    int rows_;
};

// The row is row `i`, and holds exactly the pairs (i, i) .. (i, next - 1);
// after a stop a row not begun holds none.
void ExpectRow(const ScannedRow& row, int i) {
    ASSERT_GE(row.next, i);
    ASSERT_EQ(row.hits.size(), static_cast<std::size_t>(row.next - i)) << "row " << i;
    for (int j = i; j < row.next; ++j) {
        const Hit& hit = row.hits[static_cast<std::size_t>(j - i)];
        ASSERT_EQ(hit.first, i);
        ASSERT_EQ(hit.second, j);
    }
}

TEST(OrderedRows, HandsOutEveryRowWholeAndInOrder) {
    struct Case {
        int first;
        int rows;
        unsigned threads;
    };
    // One row; fewer rows than the window; many short rows claimed in chunks;
    // more threads than rows; a run of the later rows only, as a shard runs.
    const Case cases[] = {{0, 1, 2},    {0, 5, 4},   {0, 300, 3},
                          {0, 3000, 2}, {0, 40, 16}, {1200, 3000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rows " << c.first << ".." << c.rows << ", " << c.threads << " threads");
        const CountingScanner scanner(c.rows);
        OrderedRows pool(scanner, c.first, c.rows, c.threads, {});
        for (int i = c.first; i < c.rows; ++i) {
            const ScannedRow row = pool.Take();
            ExpectRow(row, i);
            ASSERT_EQ(row.next, c.rows);
        }
    }
}

TEST(OrderedRows, AfterAStopTheRowsStillComeInOrderAndEndEarly) {
    const int rows = 2000;
    const CountingScanner scanner(rows);
    std::stop_source stop;
    OrderedRows pool(scanner, 0, rows, 3, stop.get_token());
    for (int i = 0; i < 10; ++i) ExpectRow(pool.Take(), i);
    stop.request_stop();
    bool cut = false;
    for (int i = 10; i < rows; ++i) {
        const ScannedRow row = pool.Take();
        ExpectRow(row, i);
        cut = cut || row.next < rows;
    }
    // Rows after the stop end early or are not begun at all.
    EXPECT_TRUE(cut);
}

// Rows rich in hits: the first 64 pairs of each give a hit with a 4 KiB
// marker; the rest of a row's 4096+ partners give none, so each claim is one row.
class HeavyScanner final : public DimerRowScanner {
  public:
    explicit HeavyScanner(int rows) : rows_(rows) {}

    int ScanRowTo(int i, HitOut& out, std::stop_token) const override {
        for (int j = i; j < std::min(rows_, i + 64); ++j) {
            Hit hit;
            hit.first = i;
            hit.second = j;
            hit.marker.assign(4096, '|');
            out.push_back(std::move(hit));
        }
        return rows_;
    }

  private:
    int rows_;
};

TEST(OrderedRows, WhatWaitsForTheConsumerStaysWithinItsBudget) {
    constexpr std::size_t kBudget = std::size_t{1} << 20;
    const HeavyScanner scanner(5000);
    const std::size_t rowBytes = 64 * (sizeof(Hit) + 4096);
    for (const unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        OrderedRows pool(scanner, 0, 5000, threads, {}, kBudget);
        // A slow consumer: the threads would run ahead a window of rows.
        for (int i = 0; i < 200; ++i) {
            const ScannedRow row = pool.Take();
            ASSERT_EQ(row.hits.size(), 64u);
            ASSERT_EQ(row.hits.front().first, i);
            volatile unsigned spin = 0;
            for (int k = 0; k < 200000; ++k) spin = spin + 1;
        }
        // Past the budget no thread claims more; each may finish the row it has.
        EXPECT_LE(pool.peakPendingBytes(), kBudget + (threads + 1) * 2 * rowBytes);
    }
}

TEST(OrderedRows, ARowRichInHitsComesInPiecesInOrderWithinTheBudget) {
    // Every row gives 64 hits of 4 KiB: pieces of 16 KiB cut each row in
    // several, and the threads run ahead of a slow consumer.
    constexpr std::size_t kBudget = std::size_t{64} << 10;
    constexpr std::size_t kPiece = std::size_t{16} << 10;
    const HeavyScanner scanner(5000);
    for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        OrderedRows pool(scanner, 0, 5000, threads, {}, kBudget, kPiece);
        for (int i = 0; i < 100; ++i) {
            int pieces = 0;
            int j = i;
            for (;;) {
                RowPiece piece = pool.TakePiece();
                ++pieces;
                for (const Hit& hit : piece.hits) {
                    ASSERT_EQ(hit.first, i);
                    ASSERT_EQ(hit.second, j++);
                }
                volatile unsigned spin = 0;
                for (int k = 0; k < 20000; ++k) spin = spin + 1;
                if (piece.last) {
                    ASSERT_EQ(piece.next, 5000);
                    break;
                }
            }
            ASSERT_EQ(j, i + 64);
            ASSERT_GE(pieces, 4) << "row " << i;
        }
        // Past the budget each thread adds a piece or two, and the row the
        // consumer needs keeps a few pieces for it.
        EXPECT_LE(pool.peakPendingBytes(), kBudget + (threads + 4) * 2 * (kPiece + 8192));
    }
}

TEST(OrderedRows, LetsGoOfItsWorkersWithRowsNotTaken) {
    // A run that ends early (its report could not be written) drops the pool
    // with workers busy or waiting for room; the destructor must not hang.
    for (const unsigned threads : {2u, 4u}) {
        const CountingScanner scanner(5000);
        OrderedRows pool(scanner, 0, 5000, threads, {});
        ExpectRow(pool.Take(), 0);
    }
}

// Memory runs out on a worker thread while it scans row `failAt`, after it
// handed on a piece of that row or before its first hit.
class FailingScanner final : public DimerRowScanner {
  public:
    FailingScanner(int rows, int failAt, bool afterPiece)
        : inner_(rows), failAt_(failAt), afterPiece_(afterPiece) {}

    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        if (i != failAt_) return inner_.ScanRowTo(i, out, stop);
        if (afterPiece_) {
            Hit hit;
            hit.first = hit.second = i;
            out.push_back(std::move(hit));
            out.HandOn();
        }
        throw std::bad_alloc();
    }

  private:
    CountingScanner inner_;
    int failAt_;
    bool afterPiece_;
};

TEST(OrderedRows, AWorkerOutOfMemoryEndsTheRunOnTheConsumersThread) {
    // Thrown on a worker, the failure would end the process; the consumer
    // gets it instead, having taken only whole rows in order, and the pool
    // lets go of its other workers.
    struct Case {
        int failAt;
        bool afterPiece;
        unsigned threads;
    };
    const Case cases[] = {{0, false, 2}, {0, true, 4}, {111, false, 8}, {299, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.failAt << ", " << c.threads << " threads");
        const FailingScanner scanner(300, c.failAt, c.afterPiece);
        OrderedRows pool(scanner, 0, 300, c.threads, {});
        int i = 0;
        EXPECT_THROW(
            {
                for (; i < 300; ++i) {
                    const ScannedRow row = pool.Take();
                    ExpectRow(row, i);
                    ASSERT_EQ(row.next, 300);
                }
            },
            std::bad_alloc);
        EXPECT_LE(i, c.failAt);
    }
}

}  // namespace
}  // namespace vantrel
