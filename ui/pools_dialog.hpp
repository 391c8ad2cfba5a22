#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/output/output_settings.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/pools/scheme_split.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/read_primers.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vantrel {

class UserDialogs;

// Split into Pools: asks the number of pools, the most amplicons a pool may
// hold, the time, what ranks the pairs (score, the free energy of their hits
// or their complete duplex free energy, with its conditions), which pairs
// count and the search's seed, as vantrel-cli pools does; the pairs are
// screened with the window's settings (engine, tails, degenerate codes,
// threads). Splits the loaded panel on a thread of its own with
// progress and a Stop button, and shows the split as a table of amplicons and
// a summary per pool. "Save Pools..." writes the primer file with the pools
// as vantrel-cli pools does; "Use These Pools" hands them to the window.
// Closing the dialog with a split neither saved nor used asks first.
class PoolsDialog final : public QDialog {
    Q_OBJECT

  public:
    // `window`: the settings of the window's screens that the pair screen
    // takes too.
    PoolsDialog(PrimerList primers, std::optional<PrimerFileFormat> format,
                const OutputSettings& window, UserDialogs& dialogs, QWidget* parent);
    ~PoolsDialog() override;
    PoolsDialog(const PoolsDialog&) = delete;
    PoolsDialog& operator=(const PoolsDialog&) = delete;

    [[nodiscard]] bool running() const { return thread_.joinable() && !ended_; }
    // Bounds the search by moves per thread as well, for a split that repeats.
    void SetIterations(std::int64_t iterations) { iterations_ = iterations; }
    // The free energy's conditions offered first (the window's own boxes).
    void SetConditions(double naMolar, double celsius);

    void reject() override;

  signals:
    // Per primer, its pool's number (1-based) as text.
    void poolsChosen(const std::vector<std::string>& pools);
    void splitEnded();

  private:
    void BuildSplitBoxes(int amplicons, int inputPools);
    void BuildPairBoxes();
    void BuildButtons();
    void BuildResults(int amplicons);
    void LayOut(QWidget* parent);
    void Connect();
    void Start();
    void Stop();
    void Hold(bool running);
    void OnScreened(const ScreenedPairs& screened);
    void OnProgress(const SplitProgress& progress);
    void OnEnded(Result<SchemeSplit> result);
    void ShowSplit();
    void ShowPoolSummary();
    void ShowAmplicons();
    void SavePools();
    void UsePools();
    void ShowFailure(const QString& text);
    // Says when overlaps cannot be known, and what tiling added.
    void ShowOverlapNote();
    // The threshold box's caption and range follow what ranks the pairs.
    void ShowMeasure();
    [[nodiscard]] PairMeasure Measure() const;
    // The pair screen the boxes and the window's settings ask for.
    [[nodiscard]] PoolScreen Screen() const;
    // The seed box's number, or nothing after saying what is wrong.
    std::optional<std::uint64_t> Seed();
    // "worst score 7: 37 pairs, ..." with the counts in the locale's grouping.
    QString ObjectiveLabel(const SplitObjective& objective, int levels) const;

    PrimerList primers_;
    PrimerFileFormat format_;
    OutputSettings window_;
    UserDialogs& dialogs_;
    AmpliconSet set_;
    AmpliconOverlaps overlaps_;
    ScreenedPairs screened_;  // the pairs of the last screen, kept for the next split
    std::shared_ptr<const AmpliconPairs> pairs_;  // of the split under way or shown
    std::optional<SchemeSplit> split_;
    bool kept_ = false;  // the shown split was saved or used
    std::int64_t iterations_ = 0;

    QSpinBox* poolCount_ = nullptr;
    QSpinBox* maxSize_ = nullptr;
    QDoubleSpinBox* seconds_ = nullptr;
    QCheckBox* keepPools_ = nullptr;
    QCheckBox* tiling_ = nullptr;
    QLabel* note_ = nullptr;          // why overlaps are unknown; hidden when they are known
    bool thresholdIsDuplex_ = false;  // the threshold box holds a free energy
    QLabel* thresholdLabel_ = nullptr;
    QDoubleSpinBox* threshold_ = nullptr;
    QComboBox* by_ = nullptr;
    QDoubleSpinBox* salt_ = nullptr;
    QDoubleSpinBox* celsius_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QPushButton* splitButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* useButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* best_ = nullptr;
    QTableWidget* amplicons_ = nullptr;
    QTableWidget* summary_ = nullptr;

    std::stop_source stop_;
    bool ended_ = true;
    std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace vantrel
