#include "core/pools/amplicon_pairs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/common/quoted_text.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/duplex.hpp"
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

namespace {

// Per primer pair of two amplicons that counts: the pair and its worst value
// (the score, or minus the floor of the lowest free energy, so that higher is
// worse either way), packed in 64 bits: first, second, value.
constexpr int kValueBias = 1 << 15;

std::uint64_t Pack(int first, int second, int value) {
    return static_cast<std::uint64_t>(first) << 40 | static_cast<std::uint64_t>(second) << 16 |
           static_cast<std::uint64_t>(std::clamp(value + kValueBias, 0, 0xFFFF));
}

int ValueOf(std::uint64_t packed) {
    return static_cast<int>(packed & 0xFFFF) - kValueBias;
}

// A free energy as a value: minus its bin's lower end.
int DeltaGValue(double dg) {
    return -static_cast<int>(std::floor(dg));
}

// Runs `scanRow(row, found, halt)` for every row on `threads` threads, each
// appending its packed pairs to its own list. Memory that runs out on any
// thread, or a thread that cannot start, comes out as std::bad_alloc on the
// calling thread; a row's own failure (an Error thrown) ends every thread.
template <class ScanRow>
std::vector<std::vector<std::uint64_t>> EveryRow(int n, unsigned threads, std::stop_token stop,
                                                 ScanRow scanRow) {
    std::vector<std::vector<std::uint64_t>> found(threads);
    std::atomic<int> nextRow{0};
    // The caller's stop, or a thread's failure, ends every thread.
    std::stop_source halt;
    const std::stop_callback forward(stop, [&] { halt.request_stop(); });
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&](unsigned t) {
        try {
            while (!halt.stop_requested()) {
                const int row = nextRow.fetch_add(1);
                if (row >= n) return;
                scanRow(row, found[t], halt.get_token());
            }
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
    return found;
}

// The Na+ the report's estimate reads: with Mg2+ or dNTP, the equivalent
// monovalent concentration the complete estimate takes.
double EstimateSodium(const PairScreenOptions& options) {
    if (options.mgMillimolar == 0.0 && options.dntpMillimolar == 0.0) return options.naMolar;
    DuplexConditions ions;
    ions.naMolar = options.naMolar;
    ions.mgMillimolar = options.mgMillimolar;
    ions.dntpMillimolar = options.dntpMillimolar;
    return EquivalentSodiumMolar(ions);
}

// The pairs of different amplicons with a hit at the threshold, each valued
// by its worst hit.
auto HitRows(const PrimerList& primers, const AmpliconSet& amplicons,
             const PairScreenOptions& options) {
    HitRule rule;
    rule.threshold = options.threshold;
    const float kelvin = KelvinOf(options.celsius);
    const double naMolar = EstimateSodium(options);
    rule.pairing =
        PairingRule{options.degenerate, EstimateConditions{naMolar, options.ctMicromolar, kelvin}};
    std::shared_ptr<DimerRowScanner> scanner = MakeDimerScanner(options.engine, primers, rule);
    const bool byDeltaG = options.measure == PairMeasure::DeltaG;
    return [&amplicons, scanner, byDeltaG, naMolar, kelvin](
               int row, std::vector<std::uint64_t>& mine, std::stop_token halt) {
        thread_local std::vector<Hit> hits;
        hits.clear();
        scanner->ScanRow(row, hits, halt);
        // A pair's hits come one after the other in its row.
        int lastPartner = -1;
        for (const Hit& hit : hits) {
            const int partner = hit.first == row ? hit.second : hit.first;
            if (amplicons.ampliconOf[static_cast<std::size_t>(row)] ==
                amplicons.ampliconOf[static_cast<std::size_t>(partner)])
                continue;
            const int value =
                byDeltaG ? DeltaGValue(DuplexDeltaG(hit.paired, naMolar, kelvin)) : hit.score;
            if (partner == lastPartner) {
                mine.back() = Pack(row, partner, std::max(ValueOf(mine.back()), value));
            } else {
                mine.push_back(Pack(row, partner, value));
                lastPartner = partner;
            }
        }
    };
}

// The pairs of different amplicons whose complete free energy is at most the
// threshold, each valued by it.
auto DuplexRows(const AmpliconSet& amplicons, const DuplexPanel& panel) {
    return [&amplicons, &panel](int row, std::vector<std::uint64_t>& mine, std::stop_token halt) {
        const auto r = static_cast<std::size_t>(row);
        for (std::size_t partner = r + 1; partner < panel.size(); ++partner) {
            if ((partner & 255) == 0 && halt.stop_requested()) return;
            if (amplicons.ampliconOf[r] == amplicons.ampliconOf[partner]) continue;
            auto outcome = panel.Pair(r, partner);
            if (!outcome) throw outcome.error();
            if (!outcome->structure || !outcome->structure->dg) continue;
            mine.push_back(
                Pack(row, static_cast<int>(partner), DeltaGValue(*outcome->structure->dg)));
        }
    };
}

}  // namespace

std::string_view PairMeasureName(PairMeasure measure) {
    switch (measure) {
        case PairMeasure::Score:
            return "score";
        case PairMeasure::DeltaG:
            return "dg";
        case PairMeasure::DuplexDeltaG:
            return "duplex-dg";
    }
    return "score";
}

std::optional<PairMeasure> ParsePairMeasure(std::string_view name) {
    for (PairMeasure m : {PairMeasure::Score, PairMeasure::DeltaG, PairMeasure::DuplexDeltaG})
        if (PairMeasureName(m) == name) return m;
    return std::nullopt;
}

Result<Ok, InputError> CheckPairScreen(const PairScreenOptions& options) {
    if (options.measure != PairMeasure::DuplexDeltaG) return Ok{};
    if (!std::isfinite(options.threshold))
        return InputError{Setting::Threshold,
                          Error{kConditionNotANumber, "is not a number of kcal/mol"}};
    if (!(options.naMolar > 0.0 && std::isfinite(options.naMolar)))
        return InputError{Setting::Salt,
                          Error{kBadDuplexCondition, "must be a number greater than zero (mol/L)"}};
    if (!(options.ctMicromolar > 0.0 && std::isfinite(options.ctMicromolar)))
        return InputError{
            Setting::Ct, Error{kBadDuplexCondition, "must be a number greater than zero (umol/L)"}};
    if (!(options.celsius > -273.15 && std::isfinite(options.celsius)))
        return InputError{Setting::DgTemp,
                          Error{kBadDuplexCondition, "must be a number above absolute zero (C)"}};
    return Ok{};
}

double DefaultPairThreshold(PairMeasure measure) {
    // A complete free energy of -6 kcal/mol or less is where designers start
    // to look at a dimer; about one random pair of primers in twenty gets there.
    return measure == PairMeasure::DuplexDeltaG ? -6.0 : 3.0;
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
    unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, n)));

    std::vector<std::vector<std::uint64_t>> found;
    if (options.measure == PairMeasure::DuplexDeltaG) {
        DuplexConditions conditions;
        conditions.naMolar = options.naMolar;
        conditions.mgMillimolar = options.mgMillimolar;
        conditions.dntpMillimolar = options.dntpMillimolar;
        conditions.ctMicromolar = options.ctMicromolar;
        conditions.tempCelsius = options.celsius;
        if (auto checked = CheckPairScreen(options); !checked)
            return checked.error().Named(SettingFlag(checked.error().setting));
        // Each primer pairs with itself too: name the first one too long.
        for (int i = 0; i < n; ++i) {
            const auto length = primers.sequences[static_cast<std::size_t>(i)].size();
            if (length > static_cast<std::size_t>(kMaxDuplexShorter))
                return Error{kDuplexTooLong,
                             fmt::format("primer {} (number {}) has {} bases, tails included: the "
                                         "complete duplex estimate takes primers of at most {}",
                                         QuoteFound(primers.names[static_cast<std::size_t>(i)]),
                                         i + 1, length, kMaxDuplexShorter)};
        }
        auto panel =
            DuplexPanel::Prepare(primers.sequences, DuplexMode::Any, conditions, options.threshold);
        if (!panel) return panel.error();
        try {
            found = EveryRow(n, threads, stop, DuplexRows(amplicons, *panel));
        } catch (const Error& error) {
            return error;
        }
    } else {
        found = EveryRow(n, threads, stop, HitRows(primers, amplicons, options));
    }
    if (stop.stop_requested())
        return Error{kPairScreenStopped, "the screen of the primer pairs was stopped"};

    int low = 0;
    int high = 0;
    bool any = false;
    for (const auto& list : found) {
        for (std::uint64_t p : list) {
            const int v = ValueOf(p);
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    // Levels are bytes: values far below the worst share the lowest level.
    constexpr int kMostLevels = 255;
    low = std::max(low, high - (kMostLevels - 1));

    const bool byScore = options.measure == PairMeasure::Score;
    AmpliconPairs pairs;
    pairs.levelCount_ = any ? high - low + 1 : 0;
    pairs.measure_ = options.measure;
    pairs.base_ = byScore ? low : -low;
    FillLinks(ampliconCount, pairs.start_, pairs.links_, [&](auto&& add) {
        for (const auto& list : found) {
            for (std::uint64_t p : list) {
                const auto first = static_cast<std::size_t>(p >> 40);
                const auto second = static_cast<std::size_t>((p >> 16) & 0xFFFFFF);
                add(amplicons.ampliconOf[first], amplicons.ampliconOf[second],
                    std::max(0, ValueOf(p) - low));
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
