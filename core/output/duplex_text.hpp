#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/primers/primer_list.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {

// The complete estimate of every pair (or every primer's fold) as rows: TSV
// with a header line, or one JSON object. dg is written with two decimals
// (kcal/mol) and tm with one (C), in the C locale; the cut-off compares the
// dg as written, so a cut-off equal to a printed value keeps its row. A row
// without a structure has dg, tm and structure empty (JSON null).
//
// The drawing is several lines; a TSV field holds them joined by ';' (no
// drawing line holds one: the dimer drawing's bonds are '|', the fold's lines
// are its sequence and its brackets). JSON gives them as an array of lines.

// dg and tm as the rows write them; "-0.00" is written "0.00".
std::string DuplexDgText(double dg);
std::string DuplexTmText(double tm);

// Whether a structure has a row under the cut-off: no cut-off keeps every row;
// a cut-off keeps the structures whose dg as written is at most it.
bool WithinMaxDg(const DuplexStructure& s, std::optional<double> maxDg);

// The drawing's lines joined by ';', without the final line end.
std::string DrawingLine(std::string_view drawing);

// One pair's row: the names, and the pools with pool columns.
struct DuplexRow {
    std::string_view firstName;
    std::string_view secondName;
    std::string_view firstPool;
    std::string_view secondPool;
    const DuplexStructure* structure = nullptr;
};

// One primer's fold.
struct FoldRow {
    std::string_view name;
    const DuplexStructure* structure = nullptr;
};

// What the JSON document records of the run.
struct DuplexRunSettings {
    std::string primerFile;
    std::string mode;  // "any", "end" or "hairpin"
    std::optional<double> maxDg;
    bool withinPools = false;
    DuplexConditions conditions;
};

enum class DuplexTextFormat { Tsv, Json };

// Writes the rows in pieces, so a long run streams them.
class DuplexText {
  public:
    // Folds without pool columns: `pools` applies to pairs only.
    DuplexText(DuplexTextFormat format, bool folds, bool pools);

    [[nodiscard]] std::string Head() const;
    void Append(std::string& out, const DuplexRow& row);
    void Append(std::string& out, const FoldRow& row);
    // The JSON closing with the settings and the counts; nothing for TSV.
    [[nodiscard]] std::string Tail(const DuplexRunSettings& settings, int primers,
                                   std::int64_t compared, std::int64_t rows) const;

  private:
    DuplexTextFormat format_;
    bool folds_;
    bool pools_;
    bool any_ = false;
};

// A primer's pool as the pool columns write it: empty where the file gave none.
std::string_view PoolOf(const PrimerList& primers, int primer);

}  // namespace vantrel
