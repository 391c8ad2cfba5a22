#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/options/run_inputs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/engine.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// What ranks a pair of primers that share a tube.
enum class PairMeasure {
    Score,   // the highest score of the pair's hits
    DeltaG,  // the lowest free energy of its hits, in bins of 1 kcal/mol
    // The pair's complete duplex estimate (its most stable dimer, gaps
    // allowed), in bins of 1 kcal/mol.
    DuplexDeltaG,
};

// "score", "dg" and "duplex-dg", as the command line and Python name them.
std::string_view PairMeasureName(PairMeasure measure);
std::optional<PairMeasure> ParsePairMeasure(std::string_view name);

// What decides whether a pair counts: the least score of a hit, or for
// DuplexDeltaG the highest complete free energy, in kcal/mol, that counts.
// Its default by measure: a score of 3, or -6 kcal/mol.
double DefaultPairThreshold(PairMeasure measure);

struct PairScreenOptions;

// Checks what the settings mean for the measure: by DuplexDeltaG, the
// threshold is a number of kcal/mol (not any score), and Na+ and the strand
// concentration are above zero. The message follows the setting's name.
Result<Ok, InputError> CheckPairScreen(const PairScreenOptions& options);

struct PairScreenOptions {
    // Score and DeltaG: pairs without a hit at this score do not count.
    // DuplexDeltaG: pairs whose complete free energy is above this, in
    // kcal/mol, do not count.
    double threshold = 3.0;
    PairMeasure measure = PairMeasure::Score;
    // The free energy's conditions (DeltaG and DuplexDeltaG), and those at
    // which worst-case degenerate codes take their most stable bases.
    double naMolar = 0.085;     // mol/L
    double celsius = 37.0;      // the temperature of the free energy
    double ctMicromolar = 1.0;  // the strands' concentration
    // Mg2+ and dNTP, mmol/L: the complete estimate reads them as they are, the
    // report's estimate through the equivalent Na+, as the screens do.
    double mgMillimolar = 0.0;
    double dntpMillimolar = 0.0;
    DegenerateMode degenerate = DegenerateMode::Off;  // how hits read IUPAC codes
    Engine engine = Engine::Fast;
    unsigned threads = 0;  // 0: every core

    friend bool operator==(const PairScreenOptions&, const PairScreenOptions&) = default;
};

class AmpliconPairs;
namespace detail {
// ScreenAmpliconPairs without its answers to failures: they are thrown.
Result<AmpliconPairs> ScreenPairs(const PrimerList& primers, const AmpliconSet& amplicons,
                                  const PairScreenOptions& options, std::stop_token stop);
}  // namespace detail

// The interactions between amplicons, from the exact all-pairs screen: per
// pair of amplicons that meet, the level of each of its primer pairs with a
// hit. Levels count up from 0, the least that counts; a higher level is a
// worse pair. Pairs within one amplicon and self pairs are left out: they
// share a tube whatever the split. Amplicon pairs without a hit take no room.
class AmpliconPairs {
  public:
    AmpliconPairs() = default;

    [[nodiscard]] int amplicons() const { return static_cast<int>(start_.size()) - 1; }
    // Levels 0 .. levels() - 1 occur.
    [[nodiscard]] int levels() const { return levelCount_; }
    [[nodiscard]] PairMeasure measure() const { return measure_; }
    // The score of a level, or for the free energies the lower end of its bin in kcal/mol
    // (level L holds free energies in [value, value + 1)).
    [[nodiscard]] int LevelValue(int level) const {
        return measure_ == PairMeasure::Score ? base_ + level : base_ - level;
    }
    // One link per primer pair of the amplicon with a primer of another
    // amplicon, by increasing other amplicon; each pair appears from both ends.
    [[nodiscard]] std::span<const std::uint32_t> Links(int amplicon) const {
        const auto a = static_cast<std::size_t>(amplicon);
        return {links_.data() + start_[a], start_[a + 1] - start_[a]};
    }
    static int LinkAmplicon(std::uint32_t link) { return static_cast<int>(link >> 8); }
    static int LinkLevel(std::uint32_t link) { return static_cast<int>(link & 0xFF); }
    static std::uint32_t MakeLink(int amplicon, int level) {
        return static_cast<std::uint32_t>(amplicon) << 8 | static_cast<std::uint32_t>(level);
    }

    // Primer pairs with a hit between different amplicons, each once.
    [[nodiscard]] std::int64_t primerPairs() const {
        return static_cast<std::int64_t>(links_.size()) / 2;
    }
    [[nodiscard]] std::size_t memoryBytes() const {
        return start_.capacity() * sizeof(std::size_t) + links_.capacity() * sizeof(std::uint32_t);
    }

    // The most amplicons a panel may have: links hold them in 24 bits.
    static constexpr int kMostAmplicons = 1 << 24;

    // From (amplicon a, amplicon b, level) triples with a != b, each primer pair once.
    struct Entry {
        int a = 0;
        int b = 0;
        int level = 0;
    };
    static AmpliconPairs FromEntries(int amplicons, std::span<const Entry> entries, int levels,
                                     PairMeasure measure, int base);

  private:
    friend Result<AmpliconPairs> detail::ScreenPairs(const PrimerList&, const AmpliconSet&,
                                                     const PairScreenOptions&, std::stop_token);
    std::vector<std::size_t> start_{0};  // per amplicon, into links_
    std::vector<std::uint32_t> links_;   // other amplicon << 8 | level
    int levelCount_ = 0;
    PairMeasure measure_ = PairMeasure::Score;
    int base_ = 0;  // the value of level 0
};

// Screens every pair of primers once, over all cores. Refuses a set whose
// amplicons share a name; memory that runs out on any thread ends it with
// kOutOfMemory, a stop request with kPairScreenStopped. By DuplexDeltaG the
// complete estimate (mode any) runs only on the pairs whose lower bound can
// reach the threshold, so no pair under it is missed.
Result<AmpliconPairs> ScreenAmpliconPairs(const PrimerList& primers, const AmpliconSet& amplicons,
                                          const PairScreenOptions& options,
                                          std::stop_token stop = {});

}  // namespace vantrel
