#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

// A checksum of bytes handed in pieces, to tell whether a file is still the
// one that was written: XXH3 with 64 bits, fast enough to run beside any
// write or read. It finds accidents and careless edits, not a forger who
// computes it anew.
class ContentHash {
  public:
    ContentHash();
    ~ContentHash();
    ContentHash(ContentHash&&) noexcept;
    ContentHash& operator=(ContentHash&&) noexcept;
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void Add(std::string_view bytes);
    // "xxh3-64:" and sixteen hexadecimal digits, of everything added so far.
    [[nodiscard]] std::string Text() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The checksum of `bytes` as ContentHash writes it.
std::string ContentHashText(std::string_view bytes);

}  // namespace vantrel
