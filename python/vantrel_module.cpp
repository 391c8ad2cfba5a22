// The `vantrel` Python module: a whole panel screened in one call, for
// pipelines. The screens run with the interpreter's lock released; the hits
// stay C++ values until Python asks for one.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/common/number_text.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/output/hit_text.hpp"
#include "core/output/output_settings.hpp"
#include "core/output/output_sinks.hpp"
#include "core/primers/table_reader.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"

namespace py = pybind11;

namespace vantrel {
namespace {

// A core failure on its way to Python, where it becomes vantrel.Error.
struct CoreError {
    Error error;
};

// The most primers the module reads from a file unless told otherwise: the
// CLI's ceiling, since pipelines screen pools far past the window's limit.
constexpr int kModulePrimerCapacity = 10'000'000;

// The Python types the module creates at import and its functions use. The
// module's attributes own them; these handles only borrow them, so nothing
// is released after the interpreter has ended.
struct ModuleTypes {
    py::handle error;  // vantrel.Error
    py::handle hit;    // vantrel.Hit
};

ModuleTypes& Types() {
    static ModuleTypes types;  // lives as long as the module
    return types;
}

// The loaded primers, shared by every result made from them.
struct Primers {
    std::shared_ptr<const PrimerList> list;
};

// The hits of one screen, with what a report, its header and the exports
// need to be written again.
struct Hits {
    std::shared_ptr<const PrimerList> primers;
    std::vector<Hit> hits;
    bool dimer = true;
    std::int64_t comparisons = 0;
    OutputSettings output;    // what the run was asked for
    ExportSettings settings;  // the condition texts as the estimates last read them
    double naMolarity = 0.0;  // as the saved report's header records it
};

// Python text of 8-bit file text: UTF-8 as it is, anything else as Latin-1,
// as the JSON export reads it.
py::str Text(std::string_view bytes) {
    const auto size = static_cast<Py_ssize_t>(bytes.size());
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), size, "strict");
    if (text == nullptr) {
        PyErr_Clear();
        text = PyUnicode_DecodeLatin1(bytes.data(), size, "strict");
    }
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// A list from a table of (name, sequence) pairs, plain sequences, or a dict
// of names to sequences.
Primers PrimersFrom(const py::handle& items) {
    auto list = std::make_shared<PrimerList>();
    auto add = [&](std::string name, std::string sequence) {
        const int number = list->count() + 1;
        if (sequence.empty())
            throw CoreError{Error{kNoSequences, "primer " + std::to_string(number) + " (\"" + name +
                                                    "\") has no sequence"}};
        if (sequence.size() > kMaxSequenceLength)
            throw CoreError{Error{kSequenceTooLong, "primer " + std::to_string(number) + " (\"" +
                                                        name + "\") is longer than " +
                                                        std::to_string(kMaxSequenceLength) +
                                                        " bases"}};
        list->names.push_back(std::move(name));
        list->sequences.push_back(std::move(sequence));
    };
    if (py::isinstance<py::str>(items) || py::isinstance<py::bytes>(items))
        throw py::type_error(
            "primers: expected a list of sequences or (name, sequence) pairs, "
            "not one string");
    if (py::isinstance<py::dict>(items)) {
        for (const auto& [name, sequence] : items.cast<py::dict>())
            add(py::str(name).cast<std::string>(), sequence.cast<std::string>());
    } else {
        for (const py::handle item : py::iter(items)) {
            if (py::isinstance<py::str>(item)) {
                add({}, item.cast<std::string>());
            } else {
                const auto pair = py::reinterpret_borrow<py::sequence>(item);
                if (py::len(pair) != 2)
                    throw py::type_error(
                        "primers: each item must be a sequence or a (name, "
                        "sequence) pair");
                add(pair[0].cast<std::string>(), pair[1].cast<std::string>());
            }
        }
    }
    return Primers{std::move(list)};
}

std::shared_ptr<const PrimerList> ListOf(const py::object& primers) {
    if (py::isinstance<Primers>(primers)) return primers.cast<const Primers&>().list;
    return PrimersFrom(primers).list;
}

// The text of an input as the CLI's option would hold it: a str as given, a
// number as Python writes it (0.085, 1.0, 37.0).
std::string InputText(const py::handle& value, const char* what) {
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::isinstance<py::bool_>(value) || value.is_none())
        throw py::type_error(std::string(what) + ": expected a number");
    return py::str(value).cast<std::string>();
}

double NumberOf(const std::string& text, const char* what) {
    const auto value = ParseNumber(text);
    if (!value)
        throw CoreError{
            Error{kConditionNotANumber, std::string(what) + " is not a number: \"" + text + "\""}};
    return *value;
}

Engine EngineOf(const std::string& name) {
    if (name == "fast") return Engine::Fast;
    if (name == "reference") return Engine::Reference;
    throw py::value_error("engine: expected \"fast\" or \"reference\", not \"" + name + "\"");
}

// The screen's inputs, checked before the run as the CLI checks its options.
struct ScreenInputs {
    std::string thresholdText;
    RunOptions options;
    TextConditions conditions;
};

// The cut-offs: None, or a number (or its text) as --max-dg and --min-tm take.
std::optional<double> CutOffOf(const py::object& value, const char* what) {
    if (value.is_none()) return std::nullopt;
    return NumberOf(InputText(value, what), what);
}

ScreenInputs InputsOf(const py::object& threshold, const py::object& salt, const py::object& ct,
                      const py::object& temp, unsigned threads, const std::string& engine,
                      const py::object& maxDg = py::none(), const py::object& minTm = py::none(),
                      bool threePrimeOnly = false, const std::string& degenerate = "off") {
    ScreenInputs in;
    const auto mode = ParseDegenerateMode(degenerate);
    if (!mode)
        throw py::value_error("degenerate: expected \"off\" or \"worst-case\", not \"" +
                              degenerate + "\"");
    in.options.degenerate = *mode;
    in.options.cutOffs.maxDeltaG = CutOffOf(maxDg, "max_dg");
    in.options.cutOffs.minTm = CutOffOf(minTm, "min_tm");
    in.options.threePrimeOnly = threePrimeOnly;
    in.thresholdText =
        threshold.is_none() ? std::string(kAnyScoreText) : InputText(threshold, "threshold");
    const auto value = ParseThreshold(in.thresholdText);
    if (!value)
        throw CoreError{
            Error{kConditionNotANumber, "threshold is not a number: \"" + in.thresholdText + "\""}};
    in.options.threshold = *value;
    in.options.engine = EngineOf(engine);
    in.options.threads = threads;
    in.conditions.salt = InputText(salt, "salt");
    in.conditions.ct = InputText(ct, "ct");
    in.conditions.dgTemp = InputText(temp, "temp");
    NumberOf(in.conditions.salt, "salt");
    NumberOf(in.conditions.ct, "ct");
    NumberOf(in.conditions.dgTemp, "temp");
    return in;
}

// Replaced values are told as the CLI tells them on standard error.
void Warn(const std::string& messages) {
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string::npos) end = messages.size();
        const std::string line = messages.substr(start, end - start);
        if (!line.empty() && PyErr_WarnEx(PyExc_UserWarning, line.c_str(), 2) != 0)
            throw py::error_already_set();
        start = end + 1;
    }
}

Hits Screen(bool dimer, const py::object& primersArg, const py::object& threshold,
            const py::object& salt, const py::object& ct, const py::object& temp, unsigned threads,
            const std::string& engine, const py::object& maxDg, const py::object& minTm,
            bool threePrimeOnly, const std::string& degenerate) {
    Hits out;
    out.primers = ListOf(primersArg);
    out.dimer = dimer;
    ScreenInputs in = InputsOf(threshold, salt, ct, temp, threads, engine, maxDg, minTm,
                               threePrimeOnly, degenerate);
    out.output.screen = dimer ? ScreenKind::Dimer : ScreenKind::Hairpin;
    out.output.run = in.options;
    out.output.thresholdText = in.thresholdText;
    ThermoConditions thermo;
    std::optional<Result<CollectedHits>> collected;
    {
        py::gil_scoped_release release;
        collected.emplace(
            CollectHits(out.output.screen, *out.primers, in.options, in.conditions, thermo));
    }
    Warn(in.conditions.messages);
    if (!*collected) throw CoreError{collected->error()};
    out.hits = std::move((*collected)->hits);
    out.comparisons = (*collected)->summary.comparisons;
    out.naMolarity = thermo.naMolarity;
    out.settings = ExportSettingsOf(out.output, *out.primers,
                                    {in.conditions.salt, in.conditions.ct, in.conditions.dgTemp});
    return out;
}

py::object HitTuple(const Hits& hits, std::size_t index) {
    const HitRow row = MakeHitRow(hits.hits[index], *hits.primers);
    py::object tuple = py::reinterpret_steal<py::object>(
        PyStructSequence_New(reinterpret_cast<PyTypeObject*>(Types().hit.ptr())));
    if (!tuple) throw py::error_already_set();
    const py::object fields[] = {
        py::int_(row.first + 1),
        Text(row.firstName),
        py::int_(row.second + 1),
        Text(row.secondName),
        py::str(std::string(KindText(row.kind))),
        py::int_(row.offset),
        py::int_(row.matches),
        py::int_(row.score),
        py::float_(row.tm),
        py::float_(row.deltaG),
        Text(row.paired),
        py::bool_(row.threePrimeEnd),
    };
    for (Py_ssize_t i = 0; i < static_cast<Py_ssize_t>(std::size(fields)); ++i)
        PyStructSequence_SetItem(tuple.ptr(), i, fields[i].inc_ref().ptr());
    return tuple;
}

// The report's bytes, behind the saved report's header when asked.
std::string ReportBytes(const Hits& hits, const std::optional<std::string>& header) {
    std::string text;
    if (header) {
        if (*header != "save-data" && *header != "save-as")
            throw py::value_error("header: expected \"save-data\", \"save-as\" or None, not \"" +
                                  *header + "\"");
        text = SaveHeaderText(SaveHeaderOf(hits.output, static_cast<std::int64_t>(hits.hits.size()),
                                           hits.primers->count(), hits.naMolarity,
                                           hits.settings.ctText, *header == "save-data"));
    }
    const CLocaleFormatter numbers;
    HitText(hits.output, *hits.primers, numbers).Append(text, hits.hits);
    return text;
}

ExportCounts CountsOf(const Hits& hits) {
    ExportCounts counts;
    counts.primers = hits.primers->count();
    counts.comparisons = hits.comparisons;
    counts.hits = static_cast<std::int64_t>(hits.hits.size());
    return counts;
}

// The hits as one export file: TSV or JSON.
std::string ExportBytes(const Hits& hits, OutputFormat format) {
    OutputSettings settings = hits.output;
    settings.format = format;
    return HitsExport(settings, hits.settings, CountsOf(hits), hits.hits, *hits.primers);
}

// The worst score of every pair as an n x n float32 array, NaN where the
// pair has no hit.
py::array_t<float> Matrix(const py::object& primersArg, const py::object& threshold,
                          unsigned threads, const std::string& engine,
                          const std::string& degenerate) {
    const auto primers = ListOf(primersArg);
    ScreenInputs in = InputsOf(threshold, py::str(kDefaultSaltText), py::str(kDefaultCtText),
                               py::str(kDefaultDgTempText), threads, engine, py::none(), py::none(),
                               false, degenerate);
    const auto n = static_cast<py::ssize_t>(primers->count());
    py::array_t<float> out({n, n});
    float* cells = out.mutable_data();
    std::optional<Result<RunSummary>> summary;
    {
        py::gil_scoped_release release;
        std::fill(cells, cells + n * n, std::numeric_limits<float>::quiet_NaN());
        InteractionMatrixBuilder builder(primers->count());
        MatrixSink sink(builder);
        ThermoConditions thermo;
        summary.emplace(RunDimerScreen(*primers, in.options, in.conditions, thermo, sink));
        const InteractionMatrix matrix = std::move(builder).Build();
        for (int r = 0; r < matrix.size(); ++r) {
            for (const PairCell& cell : matrix.Row(r)) {
                cells[static_cast<py::ssize_t>(r) * n + cell.column] =
                    static_cast<float>(cell.worstScore);
            }
        }
    }
    if (!*summary) throw CoreError{summary->error()};
    return out;
}

PyStructSequence_Field kHitFields[] = {
    {"first_index",
     "1-based list position of the primer that gave the shorter strand S, or "
     "of the folded primer"},
    {"first_name", "its name"},
    {"second_index",
     "1-based list position of the primer that gave the longer strand L; the "
     "folded primer again for a hairpin"},
    {"second_name", "its name"},
    {"kind", "5'-end, 3'-end, internal, hairpin 4-base loop or hairpin 5-base loop"},
    {"offset", "k of the end overlaps, W of the internal one, the fold point j of a hairpin"},
    {"matches", "paired positions"},
    {"score", "the alignment's score"},
    {"tm", "melting temperature estimate, degrees Celsius (a 32-bit float's value)"},
    {"delta_g", "free energy estimate, kcal/mol (a 32-bit float's value)"},
    {"paired", "the paired-base string of the report"},
    {"three_prime_end", "True when a paired position holds a primer's 3'-terminal base"},
    {nullptr, nullptr},
};

PyStructSequence_Desc kHitDesc = {
    "vantrel.Hit",
    "One hit of a screen: the columns of the TSV export, as a named tuple.",
    kHitFields,
    12,
};

}  // namespace
}  // namespace vantrel

PYBIND11_MODULE(vantrel, m) {
    using namespace vantrel;
    m.doc() =
        "Primer-dimer and hairpin screens of whole primer panels. read_primers() reads a "
        "panel, dimer_screen() and hairpin_screen() return its hits, matrix() the worst score "
        "of every pair, report() the report's text.";
    m.attr("__version__") = VANTREL_VERSION;

    Types().error = py::exception<CoreError>(m, "Error", PyExc_ValueError).ptr();
    Types().error.attr("__doc__") =
        "A failure of the screening core: its message names what is wrong (the file, the "
        "line, the value); `code` is the core's error code.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const CoreError& e) {
            py::object exc = Types().error(e.error.Text());
            exc.attr("code") = e.error.code;
            PyErr_SetObject(Types().error.ptr(), exc.ptr());
        }
    });

    PyTypeObject* hitType = PyStructSequence_NewType(&kHitDesc);
    if (hitType == nullptr) throw py::error_already_set();
    m.attr("Hit") = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(hitType));
    Types().hit = m.attr("Hit").ptr();

    py::class_<Primers>(m, "Primers",
                        "A primer panel: names and sequences in list order. Made by "
                        "read_primers() or from a list of sequences or (name, sequence) pairs.")
        .def(py::init([](const py::object& items) { return PrimersFrom(items); }), py::arg("items"))
        .def("__len__", [](const Primers& p) { return p.list->count(); })
        .def("__getitem__",
             [](const Primers& p, py::ssize_t i) {
                 const auto n = static_cast<py::ssize_t>(p.list->count());
                 if (i < 0) i += n;
                 if (i < 0 || i >= n) throw py::index_error("primer index out of range");
                 const auto k = static_cast<std::size_t>(i);
                 return py::make_tuple(Text(p.list->names[k]), Text(p.list->sequences[k]));
             })
        .def_property_readonly("names",
                               [](const Primers& p) {
                                   py::list out;
                                   for (const auto& name : p.list->names) out.append(Text(name));
                                   return out;
                               })
        .def_property_readonly("sequences",
                               [](const Primers& p) {
                                   py::list out;
                                   for (const auto& s : p.list->sequences) out.append(Text(s));
                                   return out;
                               })
        .def_property_readonly("file_name", [](const Primers& p) { return Text(p.list->fileName); })
        .def("__repr__", [](const Primers& p) {
            return "<vantrel.Primers: " + std::to_string(p.list->count()) + " primers>";
        });

    py::class_<Hits>(m, "Hits",
                     "The hits of one screen in report order: a sequence of vantrel.Hit, with "
                     "the run's counts and conditions.")
        .def("__len__", [](const Hits& h) { return h.hits.size(); })
        .def("__getitem__",
             [](const Hits& h, py::ssize_t i) {
                 const auto n = static_cast<py::ssize_t>(h.hits.size());
                 if (i < 0) i += n;
                 if (i < 0 || i >= n) throw py::index_error("hit index out of range");
                 return HitTuple(h, static_cast<std::size_t>(i));
             })
        .def("__getitem__",
             [](const Hits& h, const py::slice& slice) {
                 py::ssize_t start = 0, stop = 0, step = 0, length = 0;
                 if (!slice.compute(static_cast<py::ssize_t>(h.hits.size()), &start, &stop, &step,
                                    &length))
                     throw py::error_already_set();
                 py::list out;
                 for (py::ssize_t k = 0; k < length; ++k)
                     out.append(HitTuple(h, static_cast<std::size_t>(start + k * step)));
                 return out;
             })
        .def_property_readonly("screen", [](const Hits& h) { return h.settings.screen; })
        .def_property_readonly(
            "comparisons", [](const Hits& h) { return h.comparisons; },
            "pairs (dimer) or primers (hairpin) compared")
        .def_property_readonly("primers", [](const Hits& h) { return Primers{h.primers}; })
        .def_property_readonly(
            "conditions",
            [](const Hits& h) {
                py::dict d;
                d["threshold"] = h.settings.thresholdText;
                d["salt"] = h.settings.saltText;
                d["ct"] = h.settings.ctText;
                d["temp"] = h.settings.dgTempText;
                return d;
            },
            "the input texts as the estimates last read them")
        .def(
            "tsv", [](const Hits& h) { return Text(ExportBytes(h, OutputFormat::Tsv)); },
            "The hits as vantrel-cli --format tsv writes them.")
        .def(
            "json", [](const Hits& h) { return py::str(ExportBytes(h, OutputFormat::Json)); },
            "The hits as vantrel-cli --format json writes them.")
        .def("__repr__", [](const Hits& h) {
            return "<vantrel.Hits: " + std::to_string(h.hits.size()) + " " + h.settings.screen +
                   " hits of " + std::to_string(h.comparisons) +
                   (h.dimer ? " pairs>" : " primers>");
        });

    m.def(
        "read_primers",
        [](const std::filesystem::path& path, const std::string& format, int maxPrimers) {
            std::optional<PrimerFileFormat> chosen;
            if (format != "auto") {
                chosen = ParsePrimerFileFormat(format);
                if (!chosen)
                    throw py::value_error("format: expected auto, list, bed, tsv or csv, not \"" +
                                          format + "\"");
            }
            if (maxPrimers < 1) throw py::value_error("max_primers: expected at least 1");
            ReadOptions options;
            options.capacity = maxPrimers;
            Result<PrimerList> list = [&] {
                py::gil_scoped_release release;
                return ReadAnyPrimerFile(path, chosen, options);
            }();
            if (!list) throw CoreError{list.error()};
            return Primers{std::make_shared<PrimerList>(std::move(*list))};
        },
        py::arg("path"), py::arg("format") = "auto", py::arg("max_primers") = kModulePrimerCapacity,
        "Reads a primer list file or a BED, TSV or CSV primer table (format auto: by the "
        "file's extension).");

    const char* screenArgs =
        " threshold is the minimum score, salt the Na+ concentration (mol/L), ct the total "
        "strand concentration (micromolar), temp the free energy's temperature (degrees "
        "Celsius); each a number or its text, read as vantrel-cli reads its options. "
        "threshold=None (or \"none\") drops the score condition; max_dg (kcal/mol) and min_tm "
        "(degrees Celsius) keep only hits at most that free energy or at least that Tm; "
        "three_prime_only keeps the hits that pair a primer's 3'-terminal base; "
        "degenerate=\"worst-case\" reads the IUPAC codes as the bases they stand for (the "
        "worst case over the sequences a degenerate primer stands for). threads=0 uses every "
        "core.";
    m.def(
        "dimer_screen",
        [](const py::object& primers, const py::object& threshold, const py::object& salt,
           const py::object& ct, const py::object& temp, unsigned threads,
           const std::string& engine, const py::object& maxDg, const py::object& minTm,
           bool threePrimeOnly, const std::string& degenerate) {
            return Screen(true, primers, threshold, salt, ct, temp, threads, engine, maxDg, minTm,
                          threePrimeOnly, degenerate);
        },
        py::arg("primers"), py::arg("threshold") = 7, py::arg("salt") = 0.085, py::arg("ct") = 1.0,
        py::arg("temp") = 37.0, py::arg("threads") = 0, py::arg("engine") = "fast",
        py::arg("max_dg") = py::none(), py::arg("min_tm") = py::none(),
        py::arg("three_prime_only") = false, py::arg("degenerate") = "off",
        (std::string("The primer-dimer screen of every pair of the panel.") + screenArgs).c_str());
    m.def(
        "hairpin_screen",
        [](const py::object& primers, const py::object& threshold, const py::object& salt,
           const py::object& ct, const py::object& temp, const std::string& engine,
           const py::object& maxDg, const py::object& minTm, bool threePrimeOnly,
           const std::string& degenerate) {
            return Screen(false, primers, threshold, salt, ct, temp, 1, engine, maxDg, minTm,
                          threePrimeOnly, degenerate);
        },
        py::arg("primers"), py::arg("threshold") = 7, py::arg("salt") = 0.085, py::arg("ct") = 1.0,
        py::arg("temp") = 37.0, py::arg("engine") = "fast", py::arg("max_dg") = py::none(),
        py::arg("min_tm") = py::none(), py::arg("three_prime_only") = false,
        py::arg("degenerate") = "off",
        (std::string("The hairpin screen of every primer of the panel.") + screenArgs).c_str());
    m.def("matrix", &Matrix, py::arg("primers"), py::arg("threshold") = 7, py::arg("threads") = 0,
          py::arg("engine") = "fast", py::arg("degenerate") = "off",
          "The worst score of each pair of the primer-dimer screen as an n x n float32 array, "
          "symmetric, the self pairs on the diagonal, NaN where a pair has no hit.");
    m.def(
        "report",
        [](const Hits& hits, const std::optional<std::string>& header) {
            std::string bytes;
            {
                py::gil_scoped_release release;
                bytes = ReportBytes(hits, header);
            }
            return Text(bytes);
        },
        py::arg("hits"), py::arg("header") = py::none(),
        "The report's text (CR LF line ends) as vantrel-cli writes it; header \"save-data\" "
        "or \"save-as\" puts the saved report's header in front.");
}
