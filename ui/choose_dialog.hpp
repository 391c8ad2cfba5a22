#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/common/result.hpp"
#include "core/pools/candidate_choice.hpp"
#include "core/primers/candidates.hpp"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vantrel {

class UserDialogs;

// Choose Primers: reads a candidates file (a design tool's Boulder-IO output
// or a candidates table), asks the number of pools, the most targets a pool
// may hold and the time, as vantrel-cli choose does; chooses one candidate
// per target and its pool on a thread of its own with progress and a Stop
// button, and shows the chosen primers and a summary per pool. "Save..."
// writes the table vantrel-cli choose writes. A file that cannot be read is
// said, and what was shown before stays.
class ChooseDialog final : public QDialog {
    Q_OBJECT

  public:
    ChooseDialog(UserDialogs& dialogs, QWidget* parent);
    ~ChooseDialog() override;
    ChooseDialog(const ChooseDialog&) = delete;
    ChooseDialog& operator=(const ChooseDialog&) = delete;

    [[nodiscard]] bool running() const { return thread_.joinable() && !ended_; }
    // Bounds the search by moves per thread as well, for a choice that repeats.
    void SetIterations(std::int64_t iterations) { iterations_ = iterations; }

    void reject() override;

  signals:
    void choiceEnded();

  private:
    // What the worker hands back: the file's candidates, their pairs and the choice.
    struct Outcome {
        std::shared_ptr<const CandidateSet> set;
        std::shared_ptr<const CandidatePairs> pairs;
        ChoiceResult choice;
    };

    void Browse();
    void Start();
    void OnProgress(const ChoiceProgress& progress);
    void OnEnded(Result<Outcome> outcome);
    void ShowChoice();
    void Save();
    void ShowFailure(const QString& text);
    void SetRunning(bool running);

    UserDialogs& dialogs_;
    std::optional<Outcome> shown_;
    bool kept_ = false;  // the shown choice was saved
    std::int64_t iterations_ = 0;
    int pools_ = 0;  // of the shown choice

    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QSpinBox* poolCount_ = nullptr;
    QSpinBox* maxSize_ = nullptr;
    QDoubleSpinBox* seconds_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* best_ = nullptr;
    QTableWidget* summary_ = nullptr;
    QTableWidget* chosen_ = nullptr;

    std::stop_source stop_;
    bool ended_ = true;
    std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace vantrel
