/*
 * Runs the two screens and streams their hits to a ScreenSink. The dimer screen scans one outer
 * pass (row) at a time, either inline or through an OrderedRows pool that hands back each row's
 * pieces in row order; the hairpin screen folds one primer per pass. Every batch of hits goes
 * through Delivery, which filters it by the 3' and position options, fills in Tm and dG and passes
 * it on as a piece or as the pass's end. With groups, GroupedScanner scans each group as a list of
 * its own and maps hits back to panel indices. Allocation failures inside a scan come back as the
 * out-of-memory error.
 */
#include "core/screens/runs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/screens/hit_positions.hpp"
#include "core/screens/ordered_rows.hpp"
#include "core/thermo/estimates.hpp"

namespace vantrel {
namespace {

// The passes asked for, kept inside the panel.
PassRange PassesOf(const RunOptions& options, int primerCount) {
    // No range asked for means every pass, [0, n).
    if (!options.passes) return {0, primerCount};
    // Both ends are clamped and end never falls below begin: with 10 primers, {3, 50} becomes {3,
    // 10} and {8, 2} becomes the empty {8, 8}.
    const int begin = std::clamp(options.passes->begin, 0, primerCount);
    return {begin, std::clamp(options.passes->end, begin, primerCount)};
}

// Scans each group's primers as a list of their own: row i meets only the
// later primers of its group, in list order, so its hits come in the order of
// the full screen with the other partners left out.
class GroupedScanner final : public DimerRowScanner {
  public:
    GroupedScanner(Engine engine, const PrimerList& primers, const HitRule& rule,
                   std::span<const int> groups)
        : total_(primers.count()), slot_(groups.size()) {
        // Group values get indices in order of first appearance. For groups {5, 2, 5}, group 5 is
        // 0 and group 2 is 1, so slot_ is {(0,0), (1,0), (0,1)} and members_ is {{0,2}, {1}}.
        std::map<int, std::size_t> ids;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            auto [it, added] = ids.try_emplace(groups[i], members_.size());
            if (added) {
                members_.emplace_back();
                lists_.emplace_back();
            }
            const std::size_t g = it->second;
            slot_[i] = {g, members_[g].size()};
            members_[g].push_back(static_cast<int>(i));
            lists_[g].names.push_back(primers.names[i]);
            lists_[g].sequences.push_back(primers.sequences[i]);
        }
        for (const PrimerList& list : lists_)
            scanners_.push_back(MakeDimerScanner(engine, list, rule));
    }

    // Requires `groups` to hold one value per primer, which DimerScreen checks before building
    // this scanner.
    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        const auto [g, local] = slot_[static_cast<std::size_t>(i)];
        const std::vector<int>& members = members_[g];
        std::vector<Hit> found;
        // The hand-off rewrites each piece's group-local indices into panel indices before the
        // hits reach `out`.
        HitOut inGroup(found, [&](std::vector<Hit>& piece) {
            for (Hit& hit : piece) {
                hit.first = members[static_cast<std::size_t>(hit.first)];
                hit.second = members[static_cast<std::size_t>(hit.second)];
                out.push_back(std::move(hit));
            }
        });
        const int next = scanners_[g]->ScanRowTo(static_cast<int>(local), inGroup, stop);
        inGroup.HandOn();
        // An inner result below the group's size means the row stopped at that member, reported as
        // its panel index, which is below total_. A finished row reports total_, as the full
        // screen's scanner reports n.
        return next < static_cast<int>(members.size()) ? members[static_cast<std::size_t>(next)]
                                                       : total_;
    }

  private:
    int total_;
    std::vector<std::pair<std::size_t, std::size_t>> slot_;  // per primer: group, place in it
    std::vector<std::vector<int>> members_;                  // per group: its primers
    std::vector<PrimerList> lists_;
    std::vector<std::unique_ptr<DimerRowScanner>> scanners_;
};

// Memory running out inside a row, on whichever thread scans it, ends that
// row; the run then ends with the out-of-memory error, where an exception
// escaping a worker thread would end the process.
class MemoryGuardedScanner final : public DimerRowScanner {
  public:
    explicit MemoryGuardedScanner(const DimerRowScanner& inner) : inner_(inner) {}

    // Called from worker threads too, which is why failed_ is atomic. Relaxed order is enough,
    // since the flag carries no other data.
    int ScanRowTo(int i, HitOut& out, std::stop_token stop) const override {
        try {
            return inner_.ScanRowTo(i, out, stop);
        } catch (const std::bad_alloc&) {
            // Swapping with an empty vector frees the row's memory, not just its size. Returning
            // i, which is below n, marks the row as unfinished.
            std::vector<Hit>().swap(out.hits());
            failed_.store(true, std::memory_order_relaxed);
            return i;
        }
    }
    [[nodiscard]] bool failed() const { return failed_.load(std::memory_order_relaxed); }

  private:
    const DimerRowScanner& inner_;
    mutable std::atomic<bool> failed_{false};
};

Error NotANumber(std::string_view what, std::string_view text) {
    return Error{kConditionNotANumber,
                 fmt::format("{} is not a number: {}", what, QuoteFound(text))};
}

void AddDuplexEstimates(std::vector<Hit>& hits, ConditionSource& source,
                        ThermoConditions& conditions) {
    for (Hit& hit : hits) {
        // Each hit also keeps the temperature text, which DimerScreen has already rewritten in its
        // general form.
        hit.tm = DuplexTm(hit.paired, source, conditions);
        hit.deltaG = DuplexDeltaG(hit.paired, source, conditions);
        hit.dgTempText = source.Text(Condition::DGTemp);
    }
}

void AddHairpinEstimates(std::vector<Hit>& hits, ConditionSource& source,
                         ThermoConditions& conditions) {
    for (Hit& hit : hits) {
        hit.tm = HairpinTm(hit.paired, source, conditions);
        hit.deltaG = HairpinDeltaG(hit.paired, source, conditions);
        hit.dgTempText = source.Text(Condition::DGTemp);
    }
}

// Drops the hits no polymerase can extend, when the run keeps only the
// others, and the hits that pair where the position filters do not look.
void KeepThreePrimeHits(const RunOptions& options, const PrimerList& primers,
                        std::vector<Hit>& hits) {
    // These filters run before the estimates, so no Tm or dG is computed for a hit that is
    // dropped.
    if (options.threePrimeOnly)
        std::erase_if(hits, [&](const Hit& hit) { return !TouchesThreePrimeEnd(hit, primers); });
    if (options.positions.any())
        std::erase_if(hits, [&](const Hit& hit) {
            return !PassesPositionFilters(options.positions, hit, primers);
        });
}

// Ends a scan from inside its hand-off when the sink could not take a piece.
struct SinkFailed {};

// Hands a pass's hits to the sink as they come, each piece with its estimates:
// the pieces of a pass rich in hits, then its last hits, which end it.
class Delivery {
  public:
    Delivery(ScreenKind kind, const RunOptions& options, const PrimerList& primers,
             ConditionSource& source, ThermoConditions& conditions, ScreenSink& sink)
        : kind_(kind),
          options_(options),
          primers_(primers),
          source_(source),
          conditions_(conditions),
          sink_(sink) {}

    // `last` selects TakePass, which ends the pass, over TakePiece. hits_ counts only the hits
    // that survive the filters.
    Status Deliver(int runIndex, std::vector<Hit>& hits, bool last) {
        KeepThreePrimeHits(options_, primers_, hits);
        if (kind_ == ScreenKind::Dimer) {
            AddDuplexEstimates(hits, source_, conditions_);
        } else {
            AddHairpinEstimates(hits, source_, conditions_);
        }
        hits_ += static_cast<std::int64_t>(hits.size());
        return last ? sink_.TakePass(runIndex, hits) : sink_.TakePiece(runIndex, hits);
    }

    // A hand-off for the pass `runIndex` scanned on this thread. A sink that
    // fails ends the scan: its error waits in failure().
    HitOut::HandOff PiecesOf(int runIndex) {
        // Throwing SinkFailed unwinds through the scanner, which cannot return a Status. failure_
        // is set first, so failure() is valid where the exception is caught.
        return [this, runIndex](std::vector<Hit>& piece) {
            if (Status status = Deliver(runIndex, piece, false); !status) {
                failure_ = status.error();
                throw SinkFailed{};
            }
        };
    }

    // Valid only after a SinkFailed was thrown; otherwise failure_ is empty.
    [[nodiscard]] const Error& failure() const { return *failure_; }
    [[nodiscard]] std::int64_t hits() const { return hits_; }

  private:
    ScreenKind kind_;
    const RunOptions& options_;
    const PrimerList& primers_;
    ConditionSource& source_;
    ThermoConditions& conditions_;
    ScreenSink& sink_;
    std::optional<Error> failure_;
    std::int64_t hits_ = 0;
};

// What makes an alignment a hit in this run. The cut-offs are weighed at the
// conditions the run starts with, which have been checked by then.
HitRule RuleOf(const RunOptions& options, ConditionSource& source) {
    HitRule rule;
    rule.threshold = options.threshold;
    // With neither cut-offs nor degenerate codes read as bases, no condition is read, and the
    // default pairing stays in place.
    if (!options.cutOffs.any() && options.degenerate == DegenerateMode::Off) return rule;
    EstimateConditions conditions;
    conditions.naMolar = ReadSodium(source);
    conditions.ctMicromolar = ReadCondition(source, Condition::Ct);
    conditions.kelvin = KelvinOf(ReadCondition(source, Condition::DGTemp));
    if (options.cutOffs.any()) rule.cutOffs = CutOffTest(options.cutOffs, conditions);
    rule.pairing = PairingRule{options.degenerate, conditions};
    return rule;
}

}  // namespace

// Surrounding spaces and tabs are trimmed. OR-ing 0x20 lower-cases ASCII letters, so "  NONE\t"
// matches kAnyScoreText and gives minus infinity; any other text goes to ParseNumber.
std::optional<double> ParseThreshold(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const std::string_view any = kAnyScoreText;
    if (text.size() == any.size() && std::equal(text.begin(), text.end(), any.begin(),
                                                [](char a, char b) { return (a | 0x20) == b; }))
        return -std::numeric_limits<double>::infinity();
    return ParseNumber(text);
}

unsigned RunThreads(const RunOptions& options) {
    // hardware_concurrency may report 0, so at least one core is assumed. With 8 cores, threads =
    // 16 without oversubscribe gives 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (options.threads == 0) return cores;
    return options.oversubscribe ? options.threads : std::min(options.threads, cores);
}

std::int64_t DimerComparisonCount(int primerCount) {
    // Widened to 64 bits before multiplying, so large panels do not overflow int. With 4 primers
    // the result is 4·5/2 = 10.
    const auto n = static_cast<std::int64_t>(primerCount);
    return n * (n + 1) / 2;
}

std::int64_t GroupedComparisonCount(std::span<const int> groups, std::optional<PassRange> passes) {
    const int n = static_cast<int>(groups.size());
    const PassRange range = passes.value_or(PassRange{0, n});
    // Pass i meets the primers of its group from i on: count them from the end.
    std::map<int, std::int64_t> later;
    std::int64_t pairs = 0;
    // For groups {1, 2, 1}: i=2 counts 1, i=1 counts 1, i=0 counts 2 (itself and primer 2), so the
    // total is 4. Only the passes inside the range add to the total.
    for (int i = n - 1; i >= 0; --i) {
        const std::int64_t partners = ++later[groups[static_cast<std::size_t>(i)]];
        if (i >= range.begin && i < range.end) pairs += partners;
    }
    return pairs;
}

static Result<RunSummary> DimerScreen(const PrimerList& primers, const RunOptions& options,
                                      ConditionSource& source, ThermoConditions& conditions,
                                      ScreenSink& sink, std::stop_token stop) {
    const std::string tempText = source.Text(Condition::DGTemp);
    const auto temperature = ParseNumber(tempText);
    if (!temperature) return NotANumber("The temperature for the dG calculation", tempText);
    // The rewritten text is stored in the source before any hit is estimated, so every hit and the
    // sink see the same form.
    source.SetText(Condition::DGTemp, GeneralNumberText(*temperature));

    const int n = primers.count();
    const PassRange passes = PassesOf(options, n);
    const bool grouped = !options.groups.empty();
    if (grouped && options.groups.size() != static_cast<std::size_t>(n))
        return Error{kGroupsMismatch, "the pools do not match the primer list"};
    RunSummary summary;
    summary.comparisons =
        grouped ? GroupedComparisonCount(options.groups, passes) : DimerPairsIn(n, passes);
    // An empty range returns zero passes without reading or checking any condition.
    if (passes.size() == 0) return summary;

    if (options.cutOffs.any() || options.degenerate != DegenerateMode::Off)
        ValidateConditions(source);
    const HitRule rule = RuleOf(options, source);
    std::unique_ptr<DimerRowScanner> scanner;
    if (grouped) {
        scanner = std::make_unique<GroupedScanner>(options.engine, primers, rule, options.groups);
    } else {
        scanner = MakeDimerScanner(options.engine, primers, rule);
    }
    const MemoryGuardedScanner guarded(*scanner);
    // There are never more threads than passes. With one thread the rows run inline, without a
    // pool.
    const unsigned threads =
        std::min<unsigned>(RunThreads(options), static_cast<unsigned>(passes.size()));
    std::optional<OrderedRows> pool;
    if (threads > 1) pool.emplace(guarded, passes.begin, passes.end, threads, stop);

    Delivery delivery(ScreenKind::Dimer, options, primers, source, conditions, sink);
    for (int i = passes.begin; i < passes.end; ++i) {
        ScannedRow row;
        if (pool) {
            // The pieces of row i arrive in order. Earlier pieces go straight to the sink, and the
            // piece marked last carries the rest of the row and its `next`.
            for (RowPiece piece = pool->TakePiece();; piece = pool->TakePiece()) {
                // A row that ran out of memory has dropped its hits, so the run stops before
                // delivering any more of them.
                if (guarded.failed()) throw std::bad_alloc();
                if (piece.last) {
                    row.hits = std::move(piece.hits);
                    row.next = piece.next;
                    break;
                }
                if (Status status = delivery.Deliver(i + 1, piece.hits, false); !status)
                    return status.error();
            }
        } else {
            // Inline path: the scanner hands full pieces to the sink through Delivery while it
            // runs.
            HitOut out(row.hits, delivery.PiecesOf(i + 1));
            try {
                row.next = guarded.ScanRowTo(i, out, stop);
            } catch (const SinkFailed&) {
                return delivery.failure();
            }
        }
        if (guarded.failed()) throw std::bad_alloc();
        if (Status status = delivery.Deliver(i + 1, row.hits, true); !status) return status.error();
        ++summary.passes;
        // A row that reported next below n, or a stop request, ends the run once this pass has
        // been delivered. After the final pass nothing is left to stop, so that pass is not marked
        // as stopped.
        if (i + 1 < passes.end && (row.next < n || stop.stop_requested())) {
            summary.stopped = true;
            break;
        }
    }
    summary.hits = delivery.hits();
    return summary;
}

static Result<RunSummary> HairpinScreen(const PrimerList& primers, const RunOptions& options,
                                        ConditionSource& source, ThermoConditions& conditions,
                                        ScreenSink& sink, std::stop_token stop) {
    // Unlike the dimer screen, the conditions are always checked, because every hairpin hit gets
    // estimates that read them.
    ValidateConditions(source);

    const int n = primers.count();
    const PassRange passes = PassesOf(options, n);
    RunSummary summary;
    // One comparison per primer folded.
    summary.comparisons = passes.size();
    const auto scanner = MakeFoldScanner(options.engine, primers, RuleOf(options, source));
    Delivery delivery(ScreenKind::Hairpin, options, primers, source, conditions, sink);
    std::vector<Hit> hits;
    for (int i = passes.begin; i < passes.end; ++i) {
        // The buffer is reused across primers and cleared each time, since the sink may have moved
        // hits out of it.
        hits.clear();
        HitOut out(hits, delivery.PiecesOf(i + 1));
        try {
            scanner->ScanPrimerTo(i, out);
        } catch (const SinkFailed&) {
            return delivery.failure();
        }
        if (Status status = delivery.Deliver(i + 1, hits, true); !status) return status.error();
        ++summary.passes;
        // Stop requests are seen only between primers, never inside one.
        if (i + 1 < passes.end && stop.stop_requested()) {
            summary.stopped = true;
            break;
        }
    }
    summary.hits = delivery.hits();
    return summary;
}

Error OutOfMemoryError() {
    return Error{kOutOfMemory,
                 "Out of memory: the screen needs more memory than the system gives it; a "
                 "higher minimum score or fewer primers need less"};
}

Result<RunSummary> RunDimerScreen(const PrimerList& primers, const RunOptions& options,
                                  ConditionSource& source, ThermoConditions& conditions,
                                  ScreenSink& sink, std::stop_token stop) {
    // This also catches the bad_alloc that DimerScreen rethrows when a worker's row ran out of
    // memory.
    try {
        return DimerScreen(primers, options, source, conditions, sink, stop);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

Result<RunSummary> RunHairpinScreen(const PrimerList& primers, const RunOptions& options,
                                    ConditionSource& source, ThermoConditions& conditions,
                                    ScreenSink& sink, std::stop_token stop) {
    try {
        return HairpinScreen(primers, options, source, conditions, sink, stop);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError();
    }
}

const char* ScreenName(ScreenKind kind) {
    return kind == ScreenKind::Dimer ? "dimer" : "hairpin";
}

Result<RunSummary> RunScreen(ScreenKind kind, const PrimerList& primers, const RunOptions& options,
                             ConditionSource& source, ThermoConditions& conditions,
                             ScreenSink& sink, std::stop_token stop) {
    return kind == ScreenKind::Dimer
               ? RunDimerScreen(primers, options, source, conditions, sink, std::move(stop))
               : RunHairpinScreen(primers, options, source, conditions, sink, std::move(stop));
}

}  // namespace vantrel
