#pragma once

#include <span>
#include <string>

#include "core/common/number_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/output/output_settings.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/hit.hpp"

namespace vantrel {

// A run's hits as the text of its format: the report's blocks, a TSV row or a
// JSON object per hit (with each primer's pool on a same-pool run, and the
// paired positions in the tails when tails were added). The
// matrix has no text per hit; it is written from the whole matrix.
class HitText {
  public:
    // `numbers` writes the report's numbers; the references must outlive this.
    HitText(const OutputSettings& settings, const PrimerList& primers,
            const NumberFormatter& numbers);

    // What comes before the first hit: the TSV header or the JSON opening.
    [[nodiscard]] std::string Head() const;
    void Append(std::string& out, std::span<const Hit> hits);
    // What comes after the last hit: the JSON closing with its settings and counts.
    [[nodiscard]] std::string Tail(const ExportSettings& settings,
                                   const ExportCounts& counts) const;

  private:
    [[nodiscard]] HitRow RowOf(const Hit& hit) const;

    OutputFormat format_;
    bool poolColumns_;
    bool tailColumns_;           // the primers carry added tails
    DegenerateMode degenerate_;  // how the blocks draw the codes
    const PrimerList& primers_;
    const NumberFormatter& numbers_;
    JsonHitsWriter json_;
};

// The whole export of hits kept in memory, in the settings' format (TSV or JSON).
std::string HitsExport(const OutputSettings& settings, const ExportSettings& exportSettings,
                       const ExportCounts& counts, std::span<const Hit> hits,
                       const PrimerList& primers);

}  // namespace vantrel
