// libFuzzer entry: the hits TSV, the JSON and the matrix of a screen's hits.
#include "fuzz/export_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vantrel::CheckExportInput(data, size);
}
