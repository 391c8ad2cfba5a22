#include "ui/window_conditions.hpp"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>

namespace vantrel {
namespace {

std::size_t IndexOf(Condition which) {
    return static_cast<std::size_t>(which);
}

// The hand-over of one action: the window thread sets `done`, the worker waits for it.
struct Handover {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false;
};

}  // namespace

void WindowConditions::Update(Condition which, const QString& text) {
    std::lock_guard lock(mutex_);
    texts_[IndexOf(which)] = text.toStdString();
}

void WindowConditions::SetGiveUpToken(std::stop_token token) {
    std::lock_guard lock(mutex_);
    giveUp_ = std::move(token);
}

void WindowConditions::SetDivalent(std::optional<DivalentIons> ions) {
    std::lock_guard lock(mutex_);
    divalent_ = ions;
}

std::optional<DivalentIons> WindowConditions::Divalent() {
    std::lock_guard lock(mutex_);
    return divalent_;
}

std::string WindowConditions::Text(Condition which) {
    std::lock_guard lock(mutex_);
    return texts_[IndexOf(which)];
}

void WindowConditions::SetText(Condition which, const std::string& text) {
    // The worker reads the new text at once, whether or not the box shows it yet.
    Update(which, QString::fromStdString(text));
    const QString shown = QString::fromStdString(text);
    DoOnWindowThread([this, which, shown] { actions_.setText(which, shown); });
}

void WindowConditions::Beep() {
    DoOnWindowThread([this] { actions_.beep(); });
}

void WindowConditions::ShowMessage(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    DoOnWindowThread([this, shown] { actions_.showMessage(shown); });
}

void WindowConditions::DoOnWindowThread(std::function<void()> action) {
    if (QThread::currentThread() == window_->thread()) {
        action();
        return;
    }
    std::stop_token giveUp;
    {
        std::lock_guard lock(mutex_);
        giveUp = giveUp_;
    }
    // Shared: the window may run the action after the worker has stopped waiting.
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        window_,
        [handover, action = std::move(action)] {
            action();
            {
                std::lock_guard lock(handover->mutex);
                handover->done = true;
            }
            handover->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handover->mutex);
    handover->changed.wait(lock, giveUp, [&] { return handover->done; });
}

}  // namespace vantrel
