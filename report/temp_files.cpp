#include "report/temp_files.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace vantrel {
namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};

// More than the files one process writes at once (an output, its spool, a save).
constexpr int kSlots = 16;
Slot slots[kSlots];  // NOLINT: the handler can reach nothing but static storage

static_assert(std::atomic<int>::is_always_lock_free);

void RemoveAndReraise(int signal) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
    }
    // The default action ends the process; SA_NODEFER lets it act at once.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

TempFileGuard::TempFileGuard(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
            std::memcpy(slots[i].path, path, length + 1);
            slots[i].state.store(kHeld, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
}

TempFileGuard::~TempFileGuard() {
    Release();
}

void TempFileGuard::Release() {
    if (slot_ < 0) return;
    slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

void RemoveTempFilesOnSignals() {
    // Every signal whose default action ends the process and that a handler
    // may catch: a run can be ended by its time limits (SIGXCPU, SIGALRM,
    // SIGVTALRM), by a crash or an abort, or by a pipe the user closed on its
    // messages (SIGPIPE), and still leave no temporary file behind. It ends
    // as the signal would have ended it, so `| head` and shells see the same.
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    for (const int signal : signals) {
        // A signal ignored from the start (SIGHUP under nohup) stays ignored,
        // and one with a handler of its own (a sanitizer's) keeps it.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndReraise;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vantrel
