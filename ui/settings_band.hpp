#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "core/options/run_inputs.hpp"
#include "core/screens/engine.hpp"
#include "core/thermo/conditions.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vantrel {

class WindowSettings;

// The band across the top of the window: the screens' buttons and Cancel, the
// minimum score, the counters, the conditions, the cut-offs, the options and
// the tails. It reads its boxes into the core's resolver, keeps their values
// between sessions and shows a run's counts; the window decides what runs.
class SettingsBand final : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsBand(QWidget* parent);

    // The boxes as typed, resolved by the core into a run's settings; a refusal
    // comes back as the message to show, naming the box by its caption.
    [[nodiscard]] Result<ScreenSetup, QString> Read(ScreenKind kind, Engine engine,
                                                    unsigned threads) const;
    // The boxes' inputs as the resolver takes them (the numbers in the C form).
    [[nodiscard]] ScreenInputs Inputs(ScreenKind kind) const;
    // The three conditions as typed, in the C form.
    [[nodiscard]] ConditionTexts Conditions() const;
    // Shows `text` (C form) in the box of `which`: a replacement the estimates made.
    void SetCondition(Condition which, const QString& text);

    // The values the last session kept; those never kept stay as they are.
    void Restore(const WindowSettings& settings);
    void Keep(WindowSettings& settings) const;

    // Disables the commands that may not run in the middle of a screen, or
    // gives them back the state they had. The boxes stay editable: the
    // running screen reads the conditions as they change.
    void Hold(bool hold);

    // A primer file is loaded: its path, how many primers, and whether they have pools.
    void ShowLoaded(const QString& path, int count, bool pools);
    // "Same pool only" shows when the loaded primers have pools.
    void ShowPools(bool pools);
    // "Same pool only" is ticked (a split chose the pools).
    void ChooseSamePool();
    // Whether the dimer screen compares only primers of one pool.
    [[nodiscard]] bool SamePool() const;

    // A screen starts over `passes` passes and `comparisons` comparisons.
    void ShowStart(ScreenKind kind, std::int64_t comparisons, int passes);
    void ShowProgress(int passes, std::int64_t hits);
    // The final counts; `stopped`: ended by End Run.
    void ShowEnd(int passes, std::int64_t hits, bool stopped);
    // The screen's end steps are done: its button takes the focus back from
    // Cancel, where the hold left it, and the report may be saved.
    void ShowFinished(ScreenKind kind);

    // The last control Tab reaches in the band.
    [[nodiscard]] QWidget* lastControl() const;

  signals:
    void screenRequested(ScreenKind kind);
    void cancelRequested();
    void saveRequested();
    // A condition box now reads `text` (C form).
    void conditionEdited(Condition which, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildCommands();
    void BuildCounters();
    void BuildConditions();
    void BuildPcrConditions();
    void BuildCutOffs();
    void BuildOptions();
    void BuildStatus();
    void LayOut();
    void OrderTabs();
    void Connect();
    // The box's caption for a refused setting.
    [[nodiscard]] QString NameOf(Setting setting) const;
    // The file's path, shortened in the middle when the band is too narrow for it.
    void ShowFileName();

    QPushButton* dimerButton_ = nullptr;
    QPushButton* hairpinButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QCheckBox* samePool_ = nullptr;  // screens compare only primers of one pool
    QLabel* thresholdLabel_ = nullptr;
    QComboBox* thresholdBox_ = nullptr;
    QLabel* hitsLabel_ = nullptr;
    QLabel* sequencesLabel_ = nullptr;
    QLineEdit* hits_ = nullptr;
    QLineEdit* sequences_ = nullptr;
    QLineEdit* comparisons_ = nullptr;
    QLabel* comparisonsLabel_ = nullptr;
    QLabel* saltLabel_ = nullptr;
    QLabel* ctLabel_ = nullptr;
    QLabel* dgTempLabel_ = nullptr;
    QLineEdit* salt_ = nullptr;
    QLineEdit* ct_ = nullptr;
    QLineEdit* dgTemp_ = nullptr;
    QGroupBox* pcrConditions_ = nullptr;
    QLabel* mgLabel_ = nullptr;
    QLabel* dntpLabel_ = nullptr;
    QLineEdit* mg_ = nullptr;    // empty: no Mg2+ in the reaction
    QLineEdit* dntp_ = nullptr;  // empty: no dNTP
    QLabel* maxDeltaGLabel_ = nullptr;
    QLineEdit* maxDeltaG_ = nullptr;  // empty: no free-energy cut-off
    QLabel* minTmLabel_ = nullptr;
    QLineEdit* minTm_ = nullptr;  // empty: no melting-temperature cut-off
    QCheckBox* threePrimeOnly_ = nullptr;
    QCheckBox* worstCase_ = nullptr;  // degenerate codes read as their bases
    QLabel* tailLeftLabel_ = nullptr;
    QLabel* tailRightLabel_ = nullptr;
    QLineEdit* tailLeft_ = nullptr;  // empty: no tail on the forward primers
    QLineEdit* tailRight_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* fileName_ = nullptr;
    QString path_;  // of the loaded primer file

    // The enabled states Hold took away.
    struct Held {
        bool dimer, hairpin, save;
    };
    std::optional<Held> held_;
};

}  // namespace vantrel
