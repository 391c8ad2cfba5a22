#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "core/thermo/conditions.hpp"

namespace vantrel {

// The window's three condition boxes as a screen reads them on its worker
// thread. The worker reads a copy of the texts that the window keeps current
// (every edit goes into it, so an edit reaches the next hit). Replacing a
// text, the beep and the messages are done by the window on its own thread
// while the worker waits; the wait also ends when the window gives the run up,
// so closing the window can never wait on a worker that waits on the window.
class WindowConditions final : public ConditionSource {
  public:
    // What the window does for the worker, on the window's thread.
    struct Actions {
        std::function<void(Condition, const QString&)> setText;
        std::function<void()> beep;
        std::function<void(const QString&)> showMessage;
    };

    WindowConditions(QObject* window, Actions actions);

    // Window thread: the box `which` now reads `text`.
    void Update(Condition which, const QString& text);
    // Window thread, before a run starts: a request on `token` ends every wait of that run.
    void SetGiveUpToken(std::stop_token token);
    // Window thread, before a run starts: its Mg2+ and dNTP, fixed for the run.
    void SetDivalent(std::optional<DivalentIons> ions);

    // Worker thread (or the window's own thread, where they act at once).
    std::string Text(Condition which) override;
    void SetText(Condition which, const std::string& text) override;
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    std::optional<DivalentIons> Divalent() override;

  private:
    void DoOnWindowThread(std::function<void()> action);

    QObject* const window_;  // outlives every run: it waits for the worker before it goes
    Actions actions_;
    std::mutex mutex_;
    std::array<std::string, 3> texts_;   // by Condition
    std::atomic<std::uint64_t> change_;  // the last change of texts_, unique to it
    std::stop_token giveUp_;
    std::optional<DivalentIons> divalent_;
};

}  // namespace vantrel
