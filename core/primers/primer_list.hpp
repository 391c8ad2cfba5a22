#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Where a primer sits and which tube it goes in, as a primer table tells.
// A primer list file tells none of it.
struct PrimerSite {
    std::string reference;    // BED chrom; empty where unknown
    std::int64_t start = -1;  // BED start (0-based) and end (exclusive); -1 where unknown
    std::int64_t end = -1;
    char strand = 0;        // '+' or '-' as written; 0 where unknown
    std::string pool;       // BED column 5 or the table's pool column; empty where unset
    std::string amplicon;   // the table's amplicon column; empty where there is none
    std::size_t line = 0;   // 1-based line of the file the primer came from
    std::string tail = {};  // the table's tail column: an adapter on the 5' end; empty where none

    friend bool operator==(const PrimerSite&, const PrimerSite&) = default;
};

// The loaded primers. Entry i of `names` belongs to entry i of `sequences`
// (0-based here; the window and the report count from 1).
struct PrimerList {
    std::vector<std::string> names;      // empty string where the file gave none
    std::vector<std::string> sequences;  // as written in the file, spaces removed, case kept
    std::string fileName;                // path of the file the list was read from
    std::vector<PrimerSite> sites = {};  // one per primer from a table; empty from a list file
    // Per primer, how many bases of its 5' end are an added tail; empty when
    // no tails were added.
    std::vector<int> tailLengths = {};
    // What the reader noticed that whoever opened the file should hear (a
    // list file that looks like wrapped FASTA); empty when nothing.
    std::string note = {};

    [[nodiscard]] int count() const { return static_cast<int>(sequences.size()); }
    [[nodiscard]] bool empty() const { return sequences.empty(); }
    friend bool operator==(const PrimerList&, const PrimerList&) = default;
};

// The format's limits.
inline constexpr int kDefaultPrimerCapacity = 1500;
inline constexpr std::size_t kMaxSequenceLength = 32767;
inline constexpr std::size_t kMaxPrimerFileBytes = std::size_t{64} << 20;

}  // namespace vantrel
