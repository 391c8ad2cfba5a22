// libFuzzer entry: the BED, TSV and CSV primer table readers.
#include "fuzz/table_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vantrel::CheckTableInput(data, size);
}
