#include "core/pools/amplicon_pairs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/estimates.hpp"

namespace vantrel {
namespace {

// Fills the links of amplicon pairs given as (a, b, level) by `each`, which
// calls its argument once per primer pair.
template <class Each>
void FillLinks(int amplicons, std::vector<std::size_t>& start, std::vector<std::uint32_t>& links,
               Each each) {
    start.assign(static_cast<std::size_t>(amplicons) + 1, 0);
    each([&](int a, int b, int) {
        ++start[static_cast<std::size_t>(a) + 1];
        ++start[static_cast<std::size_t>(b) + 1];
    });
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    links.assign(start.back(), 0);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    each([&](int a, int b, int level) {
        links[fill[static_cast<std::size_t>(a)]++] = AmpliconPairs::MakeLink(b, level);
        links[fill[static_cast<std::size_t>(b)]++] = AmpliconPairs::MakeLink(a, level);
    });
    for (std::size_t a = 0; a + 1 < start.size(); ++a)
        std::sort(links.begin() + static_cast<std::ptrdiff_t>(start[a]),
                  links.begin() + static_cast<std::ptrdiff_t>(start[a + 1]));
}

}  // namespace

AmpliconPairs AmpliconPairs::FromEntries(int amplicons, std::span<const Entry> entries, int levels,
                                         PairMeasure measure, int base) {
    AmpliconPairs pairs;
    pairs.levelCount_ = levels;
    pairs.measure_ = measure;
    pairs.base_ = base;
    FillLinks(amplicons, pairs.start_, pairs.links_, [&](auto&& add) {
        for (const Entry& e : entries) add(e.a, e.b, e.level);
    });
    return pairs;
}

// Memory that runs out on any of its threads, or a thread that cannot start,
// comes out of it as std::bad_alloc on the calling thread.
Result<AmpliconPairs> detail::ScreenPairs(const PrimerList& primers, const AmpliconSet& amplicons,
                                          const PairScreenOptions& options, std::stop_token stop) {
    const int n = primers.count();
    const int ampliconCount = static_cast<int>(amplicons.amplicons.size());
    if (n >= AmpliconPairs::kMostAmplicons)
        return Error{kPairScreenTooLarge,
                     fmt::format("{} primers; splitting into pools takes at most {}", n,
                                 AmpliconPairs::kMostAmplicons - 1)};
    const auto scanner = MakeDimerScanner(options.engine, primers, options.threshold);
    const bool byDeltaG = options.measure == PairMeasure::DeltaG;
    const float kelvin = KelvinOf(options.celsius);

    // Per primer pair of two amplicons with a hit: the pair and its worst
    // value (the score, or minus the floor of the lowest free energy, so that
    // higher is worse either way), packed in 64 bits: first, second, value.
    unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, n)));
    std::vector<std::vector<std::uint64_t>> found(threads);
    constexpr int kValueBias = 1 << 15;
    auto pack = [](int first, int second, int value) {
        return static_cast<std::uint64_t>(first) << 40 | static_cast<std::uint64_t>(second) << 16 |
               static_cast<std::uint64_t>(std::clamp(value + kValueBias, 0, 0xFFFF));
    };
    auto valueOf = [](std::uint64_t packed) {
        return static_cast<int>(packed & 0xFFFF) - kValueBias;
    };
    std::atomic<int> nextRow{0};
    // The caller's stop, or a thread's failure, ends every thread.
    std::stop_source halt;
    const std::stop_callback forward(stop, [&] { halt.request_stop(); });
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto scan = [&](unsigned t) {
        std::vector<Hit> hits;
        auto& mine = found[t];
        while (!halt.stop_requested()) {
            const int row = nextRow.fetch_add(1);
            if (row >= n) return;
            hits.clear();
            scanner->ScanRow(row, hits, halt.get_token());
            // A pair's hits come one after the other in its row.
            int lastPartner = -1;
            for (const Hit& hit : hits) {
                const int partner = hit.first == row ? hit.second : hit.first;
                if (amplicons.ampliconOf[static_cast<std::size_t>(row)] ==
                    amplicons.ampliconOf[static_cast<std::size_t>(partner)])
                    continue;
                const int value = byDeltaG ? -static_cast<int>(std::floor(
                                                 DuplexDeltaG(hit.paired, options.naMolar, kelvin)))
                                           : hit.score;
                if (partner == lastPartner) {
                    const int worst = std::max(valueOf(mine.back()), value);
                    mine.back() = pack(row, partner, worst);
                } else {
                    mine.push_back(pack(row, partner, value));
                    lastPartner = partner;
                }
            }
        }
    };
    auto work = [&](unsigned t) {
        try {
            scan(t);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
            halt.request_stop();
        }
    };
    {
        std::vector<std::jthread> workers;
        try {
            for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            // A thread that cannot start lacks the memory for its stack.
            halt.request_stop();
            throw std::bad_alloc();
        }
        work(0);
    }
    if (failure) std::rethrow_exception(failure);
    if (stop.stop_requested())
        return Error{kPairScreenStopped, "the screen of the primer pairs was stopped"};

    int low = 0;
    int high = 0;
    bool any = false;
    for (const auto& list : found) {
        for (std::uint64_t p : list) {
            const int v = valueOf(p);
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    // Levels are bytes: values far below the worst share the lowest level.
    constexpr int kMostLevels = 255;
    low = std::max(low, high - (kMostLevels - 1));

    AmpliconPairs pairs;
    pairs.levelCount_ = any ? high - low + 1 : 0;
    pairs.measure_ = options.measure;
    pairs.base_ = byDeltaG ? -low : low;
    FillLinks(ampliconCount, pairs.start_, pairs.links_, [&](auto&& add) {
        for (const auto& list : found) {
            for (std::uint64_t p : list) {
                const auto first = static_cast<std::size_t>(p >> 40);
                const auto second = static_cast<std::size_t>((p >> 16) & 0xFFFFFF);
                add(amplicons.ampliconOf[first], amplicons.ampliconOf[second],
                    std::max(0, valueOf(p) - low));
            }
        }
    });
    return pairs;
}

Result<AmpliconPairs> ScreenAmpliconPairs(const PrimerList& primers, const AmpliconSet& amplicons,
                                          const PairScreenOptions& options, std::stop_token stop) {
    if (amplicons.sharedName) return *amplicons.sharedName;
    try {
        return detail::ScreenPairs(primers, amplicons, options, std::move(stop));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

}  // namespace vantrel
