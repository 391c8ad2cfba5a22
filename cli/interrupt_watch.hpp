// Ctrl-C and the end of a command's time as stop requests, for the long
// searches of the command line.
#pragma once

#include <chrono>
#include <stop_token>
#include <thread>

namespace vantrel::cli {

// While it lives, the first Ctrl-C only marks the command interrupted; the
// handler that was there before (which removes a half-written -o and ends the
// program) takes the next. A program started with Ctrl-C ignored keeps it so.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    bool installed_ = false;
};

// Turns Ctrl-C (under an InterruptGuard) and the end of the time into stop
// requests at once, whatever the command is doing: the screens and the
// searches only look at their stop tokens.
class InterruptWatch {
  public:
    explicit InterruptWatch(std::chrono::steady_clock::time_point deadline);

    [[nodiscard]] std::stop_token interrupt() const { return interrupt_.get_token(); }
    [[nodiscard]] std::stop_token timeUp() const { return timeUp_.get_token(); }

  private:
    std::stop_source interrupt_;
    std::stop_source timeUp_;
    std::jthread thread_;  // last: it goes first
};

}  // namespace vantrel::cli
