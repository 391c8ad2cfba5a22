// libFuzzer entry: the primer reader and both screens on what it reads.
#include "fuzz/screen_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vantrel::CheckScreenInput(data, size);
}
