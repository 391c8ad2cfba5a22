#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// Reads arbitrary bytes as a primer list (the first byte picks the minimum
// score), runs the primer-dimer screen and checks what the exports make of
// its hits: every TSV line splits into the header's columns and every field
// reads back as written; the JSON parses and holds every hit with its
// primers' names; the matrix is symmetric, agrees with the hits, and its TSV
// is square. Aborts otherwise; returns 0.
int CheckExportInput(const std::uint8_t* data, std::size_t size);

}  // namespace vantrel
