/*
 * Writes an interaction matrix as tab-separated text: a header of primer names after an empty
 * corner cell, then one row per primer whose cells hold each pair's worst score. Rows are built
 * one at a time by AppendMatrixTsvRow, so a caller can hand them out as they come;
 * InteractionMatrixTsv joins the header and every row into one string.
 */
#include "core/export/matrix_tsv.hpp"

#include <fmt/format.h>

#include "core/export/hit_export.hpp"

namespace vantrel {

void AppendMatrixTsvHeader(std::string& out, const PrimerList& primers) {
    for (const std::string& name : primers.names) {
        out.push_back('\t');
        out += TsvField(name);
    }
    out.push_back('\n');
}

void AppendMatrixTsvRow(std::string& out, const InteractionMatrix& matrix,
                        const PrimerList& primers, int row, std::span<const int> groups) {
    out += TsvField(primers.names[static_cast<std::size_t>(row)]);
    if (!groups.empty()) {
        const int tube = groups[static_cast<std::size_t>(row)];
        const auto cells = matrix.Row(row);
        auto next = cells.begin();
        for (int c = 0; c < matrix.size(); ++c) {
            out.push_back('\t');
            while (next != cells.end() && next->column < c) ++next;
            // A pair of different tubes prints kNotCompared even where the matrix holds a cell for
            // it; `next` is still advanced past lower columns so it stays in step with c.
            if (groups[static_cast<std::size_t>(c)] != tube)
                out += kNotCompared;
            else if (next != cells.end() && next->column == c)
                out += fmt::format("{}", next->worstScore);
        }
        out.push_back('\n');
        return;
    }
    int column = 0;
    for (const PairCell& cell : matrix.Row(row)) {
        // Pads the empty columns before this cell, which relies on the row's cells ascending by
        // column. With 4 primers and cells at columns 1 and 3 the row becomes name, one tab,
        // "\t5", one tab, "\t7" and no trailing tabs: "name\t\t5\t\t7\n".
        out.append(static_cast<std::size_t>(cell.column - column), '\t');
        column = cell.column;
        out += fmt::format("\t{}", cell.worstScore);
        ++column;
    }
    out.append(static_cast<std::size_t>(matrix.size() - column), '\t');
    out.push_back('\n');
}

std::string InteractionMatrixTsv(const InteractionMatrix& matrix, const PrimerList& primers,
                                 std::span<const int> groups) {
    std::string out;
    AppendMatrixTsvHeader(out, primers);
    for (int r = 0; r < matrix.size(); ++r) AppendMatrixTsvRow(out, matrix, primers, r, groups);
    return out;
}

}  // namespace vantrel
