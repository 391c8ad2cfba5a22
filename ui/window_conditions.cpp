#include "ui/window_conditions.hpp"

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

// Every change of every instance's texts takes a number of its own, so that
// a reader's copy is current exactly while the number it was read at is.
std::atomic<std::uint64_t> lastChange{0};

// The texts a thread last read, with the instance and the change they come
// from. The estimates read a text several times for every hit: from this
// copy they take no lock until a text changes.
struct ReadCopy {
    const WindowConditions* owner = nullptr;
    std::uint64_t change = 0;
    std::array<std::string, 3> texts;
};
thread_local ReadCopy readCopy;

}  // namespace

WindowConditions::WindowConditions(QObject* window, Actions actions)
    : window_(window), actions_(std::move(actions)), change_(++lastChange) {}

void WindowConditions::Update(Condition which, const QString& text) {
    std::lock_guard lock(mutex_);
    texts_[IndexOf(which)] = text.toStdString();
    change_.store(++lastChange, std::memory_order_release);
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
    ReadCopy& copy = readCopy;
    if (copy.owner != this || copy.change != change_.load(std::memory_order_acquire)) {
        std::lock_guard lock(mutex_);
        copy.texts = texts_;
        copy.change = change_.load(std::memory_order_relaxed);
        copy.owner = this;
    }
    return copy.texts[IndexOf(which)];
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
