/*
 * Wraps an XXH3 64-bit streaming state behind a pointer to an incomplete type, so callers need no
 * xxhash header. Add feeds bytes in any number of pieces, and Text reads the digest without ending
 * the stream, so more Add calls may follow.
 */
#include "core/common/content_hash.hpp"

#include <fmt/format.h>
#include <xxhash.h>

#include <new>

namespace vantrel {

struct ContentHash::State {
    State() : xxh(XXH3_createState()) {
        // XXH3_createState gives null when allocation fails, and throwing here keeps a ContentHash
        // from ever holding a null state.
        if (xxh == nullptr) throw std::bad_alloc();
        XXH3_64bits_reset(xxh);
    }
    ~State() { XXH3_freeState(xxh); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    XXH3_state_t* xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {}
ContentHash::~ContentHash() = default;
ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;

void ContentHash::Add(std::string_view bytes) {
    if (!bytes.empty()) XXH3_64bits_update(state_->xxh, bytes.data(), bytes.size());
}

std::string ContentHash::Text() const {
    return fmt::format("xxh3-64:{:016x}", XXH3_64bits_digest(state_->xxh));
}

std::string ContentHashText(std::string_view bytes) {
    ContentHash hash;
    hash.Add(bytes);
    return hash.Text();
}

}  // namespace vantrel
