#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

// Candidate primer pairs: a few designs per target, of which one is used.
namespace vantrel {

// The files candidates come from.
enum class CandidateFormat {
    Boulder,  // a primer design tool's TAG=VALUE records, each ended by a line "="
    Tsv,      // a table: target, candidate, name, sequence[, penalty, reference, start, end]
    Csv,      // the same, comma-separated
};

// "boulder", "tsv", "csv".
std::string_view CandidateFormatName(CandidateFormat format);
std::optional<CandidateFormat> ParseCandidateFormat(std::string_view name);

// By content: TAG=VALUE lines are Boulder-IO, a first line with a tab a TSV
// table, anything else CSV.
CandidateFormat DetectCandidateFormat(std::string_view text);

// One design for a target: its primers share a tube whichever pool it goes in.
struct Candidate {
    int target = 0;        // into CandidateSet::targets
    std::string label;     // the input's own number or name for it ("0" is the design tool's best)
    double penalty = 0.0;  // the design tool's penalty; 0 where none was given
    std::vector<int> primers;  // into CandidateSet::primers, in input order
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct CandidateTarget {
    std::string name;
    std::vector<int> candidates;  // into CandidateSet::candidates, in input order: the first is
                                  // the design tool's first choice
    std::size_t line = 0;         // 1-based line where it first appears
    // The span of all its candidates' primers where they have coordinates:
    // targets whose spans overlap never share a pool.
    std::string reference;
    std::int64_t start = -1;
    std::int64_t end = -1;

    [[nodiscard]] bool hasSpan() const { return start >= 0 && end >= 0; }
    friend bool operator==(const CandidateTarget&, const CandidateTarget&) = default;
};

struct CandidateSet {
    PrimerList primers;  // every candidate's primers; sites carry lines and coordinates
    std::vector<Candidate> candidates;
    std::vector<CandidateTarget> targets;  // in input order
    std::vector<int> candidateOf;          // per primer
    CandidateFormat format = CandidateFormat::Boulder;
    // A table's columns besides target, candidate, name and sequence, in
    // order, and per primer its cells there ("" where a row is short).
    std::vector<std::string> otherColumns;
    std::vector<std::vector<std::string>> otherCells;
    friend bool operator==(const CandidateSet&, const CandidateSet&) = default;
};

// The most candidate primers read unless asked for more: a 384-plex with
// five designs per target is 3,840.
inline constexpr int kDefaultCandidatePrimerCapacity = 20000;

// Reads candidates from text in `format` (by content when none). Messages
// name the source, the line and, in a table, the column; a target without a
// single candidate (a design that failed) is refused, naming every such
// target. The capacity is options.capacity primers.
Result<CandidateSet> ParseCandidates(std::string_view text, std::string_view sourceName,
                                     std::optional<CandidateFormat> format,
                                     const ReadOptions& options);

// The same from a regular file, under the primer files' size limit.
Result<CandidateSet> ReadCandidates(const std::filesystem::path& path,
                                    std::optional<CandidateFormat> format,
                                    const ReadOptions& options);

namespace detail {
class PrimerFileRules;

// Collects targets, candidates and their primers as the readers meet them.
class CandidateCollector {
  public:
    CandidateCollector(PrimerFileRules& rules, std::string_view source)
        : rules_(rules), source_(source) {}

    // The target of that name, added at `line` when new.
    int Target(std::string_view name, std::size_t line);
    // The target's candidate of that label, added when new.
    int CandidateOf(int target, std::string_view label);
    // Adds a primer to a candidate (the rules check the sequence and room).
    Status AddPrimer(int candidate, std::string name, std::string_view sequence,
                     std::string_view label, std::size_t line, std::size_t column, PrimerSite site);
    void SetPenalty(int candidate, double penalty) {
        set_.candidates[static_cast<std::size_t>(candidate)].penalty = penalty;
    }
    [[nodiscard]] const CandidateSet& set() const { return set_; }
    CandidateSet& set() { return set_; }

    // The set, or why it cannot be used: no target, or targets without candidates.
    Result<CandidateSet> Finish(CandidateFormat format) &&;

  private:
    PrimerFileRules& rules_;
    std::string_view source_;
    CandidateSet set_;
    std::unordered_map<std::string, int> targetOf_;
    std::vector<std::vector<std::pair<std::string, int>>> labels_;  // per target
};
}  // namespace detail

}  // namespace vantrel
