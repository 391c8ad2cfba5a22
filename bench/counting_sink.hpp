#pragma once

#include <cstdint>
#include <span>

#include "core/screens/runs.hpp"

namespace vantrel::bench {

// A sink that only counts, so a benchmark times the screen and not its output.
class CountingSink final : public ScreenSink {
  public:
    Status OnPass(int, std::span<const Hit> pass) override {
        hits += static_cast<std::int64_t>(pass.size());
        return Ok{};
    }

    std::int64_t hits = 0;
};

}  // namespace vantrel::bench
