/*
 * Installs a one-shot Ctrl-C handler that only raises a flag and gives the earlier handler back. A
 * watcher thread turns that flag and a deadline into two separate stop requests. The guard clears
 * the flag when it is built, so a watch made after it starts clean. The watcher polls every 10 ms
 * until its jthread is stopped when the watch is destroyed.
 */
#include "cli/interrupt_watch.hpp"

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace vantrel::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previousInterrupt {};

// The earlier handler is put back inside the handler, so the second Ctrl-C reaches it; sigaction
// may be called from a signal handler.
extern "C" void OnChooseInterrupt(int) {
    interrupted = 1;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard() {
    interrupted = 0;
    ::sigaction(SIGINT, nullptr, &previousInterrupt);
    // If SIGINT was ignored, installed_ stays false and the destructor leaves the disposition
    // alone.
    if (previousInterrupt.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnChooseInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    installed_ = true;
}

InterruptGuard::~InterruptGuard() {
    if (installed_) ::sigaction(SIGINT, &previousInterrupt, nullptr);
}

InterruptWatch::InterruptWatch(std::chrono::steady_clock::time_point deadline)
    : thread_([this, deadline](std::stop_token own) {
          std::mutex mutex;
          std::condition_variable_any never;
          std::unique_lock lock(mutex);
          while (!own.stop_requested()) {
              if (interrupted != 0) interrupt_.request_stop();
              if (std::chrono::steady_clock::now() >= deadline) timeUp_.request_stop();
              // The predicate is never true, so this only sleeps for up to 10 ms, waking early
              // when the jthread's own stop is requested.
              never.wait_for(lock, own, std::chrono::milliseconds(10), [] { return false; });
          }
      }) {}

}  // namespace vantrel::cli
