/*
 * Feeds the rest of the bytes to the primer reader as BED, TSV, CSV or FASTA, picked by the first
 * byte mod 4, with room for 64 primers. A refusal must carry a message of at most 1200 bytes with
 * no C0 control byte and no DEL; an accepted list must hold at least one primer and no more than
 * the capacity, with matching name, sequence and site counts and non-empty, letters-only sequences
 * within kMaxSequenceLength.
 */
#include "fuzz/table_input.hpp"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/primers/read_primers.hpp"

namespace vantrel {

int CheckTableInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr PrimerFileFormat kFormats[] = {PrimerFileFormat::Bed, PrimerFileFormat::Tsv,
                                             PrimerFileFormat::Csv, PrimerFileFormat::Fasta};
    const PrimerFileFormat format = kFormats[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadOptions options;
    options.capacity = 64;
    const auto list = ParsePrimers(text, "fuzz.tsv", format, options);
    if (!list) {
        // Whatever the input held, the message quotes a few dozen characters of it.
        const std::string& message = list.error().message;
        if (message.size() > 1200) std::abort();
        for (const char c : message) {
            // Bytes from 0x80 up pass, so UTF-8 text in a message is allowed.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) std::abort();
        }
        return 0;
    }
    const std::size_t n = list->sequences.size();
    // A table places each primer; FASTA places none.
    const std::size_t sites = format == PrimerFileFormat::Fasta ? 0 : n;
    if (n == 0 || list->count() > options.capacity || list->names.size() != n ||
        list->sites.size() != sites)
        std::abort();
    for (const std::string& sequence : list->sequences) {
        if (sequence.empty() || sequence.size() > kMaxSequenceLength) std::abort();
        for (const char c : sequence)
            if (!std::isalpha(static_cast<unsigned char>(c))) std::abort();
    }
    return 0;
}

}  // namespace vantrel
