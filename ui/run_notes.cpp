/*
 * Builds the notes the Hits and Matrix tabs show beside a screen's results, each pair given as
 * (Hits tab, Matrix tab). Empty checks its cases in a fixed order: no kept results, then a hairpin
 * screen, then a partial list of hits, then zero hits; the first case that matches chooses the
 * note. MatrixContext writes the line above a complete matrix, and Running gives the notes shown
 * while a screen is still under way.
 */
#include "ui/run_notes.hpp"

#include <QFileInfo>
#include <QLocale>

#include "core/pools/amplicons.hpp"
#include "ui/locale_numbers.hpp"
#include "ui/screen_results.hpp"

namespace vantrel {

std::pair<QString, QString> RunNotes::Empty(const ScreenResults* results, bool dimer,
                                            std::int64_t hits) {
    const QLocale locale;
    if (results == nullptr) {
        const QString lost =
            tr("The hits of this screen did not fit in memory. The report holds "
               "them all.");
        // Both tabs show the same note, because neither has any hits to draw from.
        return {lost, lost};
    }
    if (!dimer) {
        // The Hits tab keeps its hairpin hits (a null first string); only the matrix is replaced
        // by this note.
        return {QString(), tr("The matrix shows the pairs of a primer-dimer screen; the last "
                              "screen was the hairpin screen.")};
    }
    // complete() compares the report's block count with the hits kept. For example, 1,000,000
    // written and 250,000 kept gives a note with both counts, in the locale's digit grouping.
    if (!results->complete()) {
        return {QString(),
                tr("This screen found %1 hits, more than the %2 the window keeps, so its "
                   "matrix would leave most pairs out. Raise the minimum score, or draw it "
                   "with vantrel-cli matrix.")
                    .arg(locale.toString(static_cast<qlonglong>(results->written)),
                         locale.toString(static_cast<qlonglong>(results->hits.size())))};
    }
    if (hits == 0) return {QString(), tr("No pair of primers has a hit at this minimum score.")};
    // Two null strings: both tabs show their results.
    return {};
}

QString RunNotes::MatrixContext(const ScreenResults& results, const std::string& thresholdText) {
    const QLocale locale;
    // The matrix puts a pooled table's primers pool by pool.
    const bool pooled = !PoolLabels(*results.primers).empty();
    // The parts %5 and %6 are empty when the screen ran on all pairs and to its end, so the line
    // then ends at the score, e.g. "primers.bed: 24 primers by pool on both axes, minimum score
    // 3".
    return tr("%1: %2 primers %3 on both axes, minimum score %4%5%6")
        .arg(QFileInfo(QString::fromStdString(results.primers->fileName)).fileName(),
             locale.toString(results.primers->count()),
             pooled ? tr("by pool") : tr("in list order"),
             NumberForBox(QString::fromStdString(thresholdText)),
             results.withinPools ? tr(", same pool only") : QString(),
             results.stopped ? tr(", screen ended early") : QString());
}

std::pair<QString, QString> RunNotes::Running() {
    return {tr("The hits of this screen appear here when it ends."),
            tr("The interaction matrix of this screen appears here when it ends.")};
}

}  // namespace vantrel
