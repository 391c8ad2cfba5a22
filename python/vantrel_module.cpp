// The `vantrel` Python module: a whole panel screened in one call, for
// pipelines. The screens run with the interpreter's lock released; the hits
// stay C++ values until Python asks for one.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/analysis/hit_table.hpp"
#include "core/analysis/interaction_matrix.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/common/utf8_text.hpp"
#include "core/export/hit_export.hpp"
#include "core/options/run_inputs.hpp"
#include "core/output/duplex_text.hpp"
#include "core/output/hit_text.hpp"
#include "core/output/output_settings.hpp"
#include "core/output/output_sinks.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/duplex.hpp"
#include "report/report_buffer.hpp"

namespace py = pybind11;

namespace vantrel {
namespace {

// A core failure on its way to Python, where it becomes vantrel.Error.
struct CoreError {
    // Thrown from the module's functions, with or without the interpreter lock; the translator
    // registered at import turns it into a vantrel.Error carrying the message text and the code.
    Error error;
};

// A keyword left at its default: the core's resolver decides its value, as it
// does for an option the command line was not given.
struct DefaultValue {};

// The Python types the module creates at import and its functions use. The
// module's attributes own them; these handles only borrow them, so nothing
// is released after the interpreter has ended.
struct ModuleTypes {
    py::handle error;         // vantrel.Error
    py::handle hit;           // vantrel.Hit, a collections.namedtuple
    py::handle duplexResult;  // vantrel.DuplexResult
    py::handle duplex;        // vantrel.Duplex
    py::handle fold;          // vantrel.Fold
};

// The handles are null until PYBIND11_MODULE sets them during import; the functions that use them
// are only reachable from Python after that.
ModuleTypes& Types() {
    static ModuleTypes types;  // lives as long as the module
    return types;
}

// The loaded primers, shared by every result made from them.
struct Primers {
    // Copying a Primers copies only the pointer, so Hits, LabelledMatrix and every Python handle
    // of the panel share one list, which nothing here changes through this pointer.
    std::shared_ptr<const PrimerList> list;
};

// The hits of one screen, with what a report, its header and the exports
// need to be written again.
struct Hits {
    // The panel as screened, tails included: it can differ from the Primers the call was given.
    std::shared_ptr<const PrimerList> primers;
    std::vector<Hit> hits;
    // Picks "pairs" or "primers" in __repr__.
    bool dimer = true;
    // Pairs (dimer) or primers (hairpin) compared, from the run's summary.
    std::int64_t comparisons = 0;
    OutputSettings output;    // what the run was asked for
    ExportSettings settings;  // the condition texts as the estimates last read them
    // Read from the run's ThermoConditions after the screen and used only for the saved report's
    // header in ReportBytes.
    double naMolarity = 0.0;  // as the saved report's header records it
};

// Python text of 8-bit file text: UTF-8 as it is, anything else as Latin-1,
// as the JSON export reads it.
py::str Text(std::string_view bytes) {
    // Strict UTF-8 first; when that fails the Python error it set is cleared and the bytes are
    // decoded as Latin-1, which maps every byte to a code point, so a lone byte 0xE9 becomes é.
    // reinterpret_steal takes over the new reference the decoder returns.
    const auto size = static_cast<Py_ssize_t>(bytes.size());
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), size, "strict");
    if (text == nullptr) {
        PyErr_Clear();
        text = PyUnicode_DecodeLatin1(bytes.data(), size, "strict");
    }
    // Still null only when the Latin-1 decoding failed too, with its Python error set.
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// A list from a table of (name, sequence) pairs, plain sequences, or a dict
// of names to sequences.
Primers PrimersFrom(const py::handle& items) {
    // Sites stay empty: a panel built from Python values places no primer, so its table columns
    // read None.
    auto list = std::make_shared<PrimerList>();
    auto add = [&](std::string name, std::string sequence) {
        // The 1-based position the primer will take, used in the messages.
        const int number = list->count() + 1;
        if (sequence.empty())
            throw CoreError{Error{kNoSequences, "primer " + std::to_string(number) + " (\"" + name +
                                                    "\") has no sequence"}};
        // The same length limit the file readers are held to; e.g. a sequence one base over
        // kMaxSequenceLength is refused.
        if (sequence.size() > kMaxSequenceLength)
            throw CoreError{Error{kSequenceTooLong, "primer " + std::to_string(number) + " (\"" +
                                                        name + "\") is longer than " +
                                                        std::to_string(kMaxSequenceLength) +
                                                        " bases"}};
        // Name and sequence are pushed together, so names and sequences stay the same length.
        list->names.push_back(std::move(name));
        list->sequences.push_back(std::move(sequence));
    };
    // A string is iterable and would otherwise be read character by character as one-letter
    // primers; bytes are refused with it.
    if (py::isinstance<py::str>(items) || py::isinstance<py::bytes>(items))
        throw py::type_error(
            "primers: expected a list of sequences or (name, sequence) pairs, "
            "not one string");
    if (py::isinstance<py::dict>(items)) {
        // Dict order is insertion order; keys go through str(), so a non-string key becomes its
        // text.
        for (const auto& [name, sequence] : items.cast<py::dict>())
            add(py::str(name).cast<std::string>(), sequence.cast<std::string>());
    } else {
        for (const py::handle item : py::iter(items)) {
            if (py::isinstance<py::str>(item)) {
                // A bare sequence gets an empty name.
                add({}, item.cast<std::string>());
            } else {
                // Any other item is taken as a pair; only its length is checked here, and the
                // casts of its two items raise when they are not strings.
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
    // A Primers shares its list; any other value is read anew on every call, so passing raw
    // sequences to several functions builds several lists.
    if (py::isinstance<Primers>(primers)) return primers.cast<const Primers&>().list;
    return PrimersFrom(primers).list;
}

// The keyword of a setting, as Python's messages name it.
const char* KeywordOf(Setting setting) {
    switch (setting) {
        case Setting::Threshold:
            return "threshold";
        case Setting::MaxDeltaG:
            return "max_dg";
        case Setting::MinTm:
            return "min_tm";
        case Setting::Salt:
            return "salt";
        case Setting::Ct:
            return "ct";
        case Setting::DgTemp:
            return "temp";
        case Setting::Mg:
            return "mg";
        case Setting::Dntp:
            return "dntp";
        case Setting::TailLeft:
            return "tail_left";
        case Setting::TailRight:
            return "tail_right";
        case Setting::Degenerate:
            return "degenerate";
        case Setting::Engine:
            return "engine";
        case Setting::ThreePrimeWithin:
            return "three_prime_within";
        case Setting::Format:
            return "format";
        case Setting::Header:
            return "header";
        case Setting::WithinPools:
            return "within_pools";
        case Setting::ThreePrimeOnly:
            return "three_prime_only";
        case Setting::HideTailOnly:
            return "hide_tail_only";
        case Setting::MatrixValue:
            return "value";
        case Setting::MaxPrimers:
            // MaxPrimers leaves the switch for the final return, as does any value outside the
            // listed cases.
            break;
    }
    return "max_primers";
}

[[noreturn]] void Refuse(const InputError& error) {
    // Names the error by the keyword of its setting and throws; it never returns, so callers need
    // no value after it.
    throw CoreError{error.Named(KeywordOf(error.setting))};
}

// The text of an input as the CLI's option would hold it: a str as given, a
// number as Python writes it (0.085, 1.0, 37.0); none when left at its default.
std::optional<std::string> InputText(const py::handle& value, Setting setting) {
    // Default gives no text, so the resolver takes vantrel-cli's default.
    if (py::isinstance<DefaultValue>(value)) return std::nullopt;
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    // bool is an int subclass whose str() is True or False, and None holds no number, so both are
    // refused here with their repr quoted rather than passed on as text.
    if (py::isinstance<py::bool_>(value) || value.is_none())
        Refuse(
            InputError{setting, Error{kConditionNotANumber,
                                      "is not a number: " + py::repr(value).cast<std::string>()}});
    // Anything else, an int, a float or an object with its own __str__, goes on as str() writes
    // it; e.g. 37 becomes "37" and 0.085 stays "0.085".
    return py::str(value).cast<std::string>();
}

// The screen's inputs, checked before the run as the CLI checks its options.
struct ScreenRun {
    // What the resolver made of the keywords: the run's options, the output settings and the
    // condition texts.
    ScreenSetup setup;
    // The source the estimates read during the run; it also collects their messages for Warn.
    TextConditions conditions;
};

// What the screens' keywords give the resolver; None for a cut-off is none,
// for the minimum score any score.
ScreenInputs InputsOf(bool dimer, const py::object& threshold, const py::object& salt,
                      const py::object& ct, const py::object& temp, const py::object& mg,
                      const py::object& dntp, unsigned threads, const std::string& engine,
                      const py::object& maxDg, const py::object& minTm, bool threePrimeOnly,
                      const std::string& degenerate) {
    ScreenInputs in;
    in.screen = dimer ? ScreenKind::Dimer : ScreenKind::Hairpin;
    // None means any score, Default the resolver's default; for max_dg and min_tm below, None
    // (their default) means no cut-off.
    in.threshold = threshold.is_none() ? std::optional<std::string>(kAnyScoreText)
                                       : InputText(threshold, Setting::Threshold);
    if (!maxDg.is_none()) in.maxDeltaG = InputText(maxDg, Setting::MaxDeltaG);
    if (!minTm.is_none()) in.minTm = InputText(minTm, Setting::MinTm);
    // For the conditions None is not allowed: InputText refuses it.
    in.salt = InputText(salt, Setting::Salt);
    in.ct = InputText(ct, Setting::Ct);
    in.dgTemp = InputText(temp, Setting::DgTemp);
    in.mg = InputText(mg, Setting::Mg);
    in.dntp = InputText(dntp, Setting::Dntp);
    // engine and degenerate go on as texts for the resolver to check.
    in.engine = engine;
    in.degenerate = degenerate;
    in.threePrimeOnly = threePrimeOnly;
    in.threads = threads;
    return in;
}

ScreenRun Resolve(const ScreenInputs& in) {
    // Refused inputs leave as a CoreError named by the Python keyword, before the primer argument
    // is read.
    auto setup = ResolveScreen(in);
    if (!setup) Refuse(setup.error());
    ScreenRun run;
    run.setup = std::move(*setup);
    // The estimates read their inputs from this TextConditions at the call, so it starts with the
    // resolved texts and the divalent setting; setup is moved into run first and these are read
    // from the moved copy.
    run.conditions.salt = run.setup.conditions.salt;
    run.conditions.ct = run.setup.conditions.ct;
    run.conditions.dgTemp = run.setup.conditions.dgTemp;
    run.conditions.divalent = run.setup.divalent;
    return run;
}

// Replaced values are told as the CLI tells them on standard error.
void Warn(const std::string& messages) {
    // One UserWarning per non-empty line, blamed one frame up (stacklevel 2) on the Python caller;
    // e.g. "a\n\nb" gives two warnings. It needs the interpreter lock, so callers warn only after
    // their release scopes end.
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find('\n', start);
        if (end == std::string::npos) end = messages.size();
        const std::string line = messages.substr(start, end - start);
        // PyErr_WarnEx fails when a warnings filter turns the warning into an error; that
        // exception then propagates.
        if (!line.empty() && PyErr_WarnEx(PyExc_UserWarning, line.c_str(), 2) != 0)
            throw py::error_already_set();
        start = end + 1;
    }
}

// The panel a screen runs on: the primers as given, with their tails in
// front as the CLI puts them: those of --tail-left and --tail-right, and a
// table's tail column.
std::shared_ptr<const PrimerList> TailedList(const py::object& primersArg, const Tails& tails) {
    auto list = ListOf(primersArg);
    // A table's own tail column counts as well as the tail keywords.
    const bool ownTails = std::any_of(list->sites.begin(), list->sites.end(),
                                      [](const PrimerSite& site) { return !site.tail.empty(); });
    // Nothing to add: the caller's list is shared as it is.
    if (!tails.any() && !ownTails) return list;
    // Tails go onto a copy, so the Primers the caller holds keeps its untailed sequences.
    auto tailed = std::make_shared<PrimerList>(*list);
    AddTails(*tailed, tails);
    return tailed;
}

Hits Screen(bool dimer, const py::object& primersArg, ScreenInputs in) {
    Hits out;
    ScreenRun run = Resolve(in);
    // The tails are the resolved ones, so tail_left and tail_right reach the panel only through
    // Resolve.
    out.primers = TailedList(primersArg, run.setup.output.tails);
    out.dimer = dimer;
    out.output = run.setup.output;
    // The pools are applied to out.output, the settings the run and the exports then use.
    if (run.setup.withinPools) CompareWithinPools(out.output, *out.primers);
    ThermoConditions thermo;
    std::optional<Result<CollectedHits>> collected;
    {
        // Inside this scope only C++ values are used; run.conditions and thermo collect what the
        // estimates read during the run.
        py::gil_scoped_release release;
        collected.emplace(
            CollectHits(out.output.screen, *out.primers, out.output.run, run.conditions, thermo));
    }
    // A run that never reached an estimate still tells which value it replaces.
    Warn(run.conditions.messages.empty() ? ReplacementNotes(run.setup.conditions)
                                         : run.conditions.messages);
    // Warnings come before the failure, so a failed run still tells the replaced values.
    if (!*collected) throw CoreError{collected->error()};
    // The hits are moved out of the collected result, which is not used after.
    out.hits = std::move((*collected)->hits);
    out.comparisons = (*collected)->summary.comparisons;
    // thermo holds the Na+ the estimates last used; the condition texts come from run.conditions
    // for the same reason.
    out.naMolarity = thermo.naMolarity;
    out.settings = ExportSettingsOf(
        out.output, *out.primers, {run.conditions.salt, run.conditions.ct, run.conditions.dgTemp});
    return out;
}

py::object HitTuple(const Hits& hits, std::size_t index) {
    const HitRow row = MakeHitRow(hits.hits[index], *hits.primers);
    // Indices become 1-based here; the twelve fields follow kHitFields in order.
    py::tuple fields = py::make_tuple(
        py::int_(row.first + 1), Text(row.firstName), py::int_(row.second + 1),
        Text(row.secondName), py::str(std::string(KindText(row.kind))), py::int_(row.offset),
        py::int_(row.matches), py::int_(row.score), py::float_(row.tm), py::float_(row.deltaG),
        Text(row.paired), py::bool_(row.threePrimeEnd));
    // tuple.__new__(Hit, fields), as the named tuple's _make does, without
    // running its Python __new__ for every hit.
    PyObject* tuple = PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(Types().hit.ptr()),
                                          py::make_tuple(fields).ptr(), nullptr);
    // tp_new returns a new reference, or null with a Python error set; make_tuple(fields) above
    // passes the fields as the one argument tuple.__new__ takes.
    if (tuple == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(tuple);
}

// The report's bytes, behind the saved report's header when asked.
std::string ReportBytes(const Hits& hits, const std::optional<std::string>& header) {
    std::string text;
    // Without a header the report is the hits' blocks alone.
    if (header) {
        // Runs with the lock released (report()), so the refusal is a C++ exception; it leaves the
        // release scope, which takes the lock back, before it reaches Python.
        if (*header != "save-data" && *header != "save-as")
            Refuse(InputError{Setting::Header,
                              Error{kNotAChoice, "is \"save-data\", \"save-as\" or None, not " +
                                                     QuoteFound(*header)}});
        // The last argument is true for save-data and false for save-as.
        text = SaveHeaderText(SaveHeaderOf(hits.output, static_cast<std::int64_t>(hits.hits.size()),
                                           hits.primers->count(), hits.naMolarity,
                                           hits.settings.run.ctText, *header == "save-data"));
    }
    const CLocaleFormatter numbers;
    // Appends the blocks behind the header, in the order of the hits.
    HitText(hits.output, *hits.primers, numbers).Append(text, hits.hits);
    return text;
}

// The counts the exports' header gives, from the stored Hits: primers, comparisons, hits.
ExportCounts CountsOf(const Hits& hits) {
    ExportCounts counts;
    counts.primers = hits.primers->count();
    counts.comparisons = hits.comparisons;
    counts.hits = static_cast<std::int64_t>(hits.hits.size());
    return counts;
}

// The hits as one export file: TSV or JSON.
std::string ExportBytes(const Hits& hits, OutputFormat format) {
    // A copy of the run's settings with only the format changed; the stored Hits stays as it was,
    // so tsv() and json() can be called in any order.
    OutputSettings settings = hits.output;
    settings.format = format;
    return HitsExport(settings, hits.settings, CountsOf(hits), hits.hits, *hits.primers);
}

// The matrix of the primer-dimer screen: per pair the worst score or the
// lowest free energy of its hits, NaN where the pair has none. With
// within_pools, `compared` says which pairs were compared at all.
struct MatrixCells {
    std::shared_ptr<const PrimerList> primers;
    // Row-major n by n: cell (r, c) is at r * n + c.
    py::array_t<float> values;
    std::vector<int> groups;  // per primer its tube; empty: every pair compared
};

MatrixCells MatrixOf(const py::object& primersArg, const py::object& threshold, unsigned threads,
                     const std::string& engine, const std::string& degenerate,
                     const std::string& tailLeft, const std::string& tailRight, bool withinPools,
                     const std::string& value, const py::object& salt, const py::object& ct,
                     const py::object& temp) {
    // Checked before anything is resolved, so a bad value refuses without a run.
    if (value != "score" && value != "dg")
        throw CoreError{
            Error{kNotAChoice, "value: expected \"score\" or \"dg\", not \"" + value + "\""}};
    const bool byScore = value == "score";
    const py::object unset = py::cast(DefaultValue{});
    // mg and dntp stay at their defaults, with no cut-offs and no 3'-end filter: the matrix takes
    // only threshold, salt, ct and temp from the caller.
    ScreenInputs inputs = InputsOf(true, threshold, salt, ct, temp, unset, unset, threads, engine,
                                   py::none(), py::none(), false, degenerate);
    // Tails are set on the inputs afterwards; InputsOf does not take them.
    inputs.tailLeft = tailLeft;
    inputs.tailRight = tailRight;
    ScreenRun in = Resolve(inputs);
    MatrixCells out;
    out.primers = TailedList(primersArg, in.setup.output.tails);
    if (withinPools) {
        // The groups go both into the run, which then skips the cross-pool pairs, and into the
        // result, for compared and for the None cells.
        out.groups = PoolGroups(*out.primers);
        in.setup.output.run.groups = out.groups;
    }
    const auto n = static_cast<py::ssize_t>(out.primers->count());
    // The array is allocated while the lock is held; only its raw memory is written inside the
    // release scope.
    out.values = py::array_t<float>({n, n});
    float* cells = out.values.mutable_data();
    std::optional<Result<RunSummary>> summary;
    {
        py::gil_scoped_release release;
        // Every cell starts as NaN; the loop below overwrites only the pairs the matrix holds, so
        // pairs without a hit stay NaN.
        std::fill(cells, cells + n * n, std::numeric_limits<float>::quiet_NaN());
        InteractionMatrixBuilder builder(out.primers->count());
        MatrixSink sink(builder);
        // A ThermoConditions of its own for this call; the matrix keeps no naMolarity.
        ThermoConditions thermo;
        summary.emplace(
            RunDimerScreen(*out.primers, in.setup.output.run, in.conditions, thermo, sink));
        // Build consumes the builder after the screen has fed it every pass through the sink.
        const InteractionMatrix matrix = std::move(builder).Build();
        for (int r = 0; r < matrix.size(); ++r) {
            for (const PairCell& cell : matrix.Row(r)) {
                // The worst score is cast to float32; dg is taken as it is.
                cells[static_cast<py::ssize_t>(r) * n + cell.column] =
                    byScore ? static_cast<float>(cell.worstScore) : cell.lowestDeltaG;
            }
        }
    }
    // Warnings before the error, as in Screen.
    Warn(in.conditions.messages);
    if (!*summary) throw CoreError{summary->error()};
    return out;
}

// What a pandas DataFrame of the matrix holds per cell: the value, NaN for
// a pair without a hit, None for a pair never compared.
py::object LabelledFrame(const MatrixCells& m) {
    py::list names;
    // Names as Python text, used for both axes.
    for (const std::string& name : m.primers->names) names.append(Text(name));
    const auto n = static_cast<std::size_t>(m.primers->count());
    const float* cells = m.values.data();
    py::dict columns;
    py::list order;
    for (std::size_t c = 0; c < n; ++c) {
        py::list column;
        for (std::size_t r = 0; r < n; ++r) {
            // Cross-pool pairs become None, the others their float value, NaN included.
            if (!m.groups.empty() && m.groups[r] != m.groups[c])
                column.append(py::none());
            else
                column.append(py::float_(static_cast<double>(cells[r * n + c])));
        }
        // Columns are keyed 0..n-1 rather than by name, so duplicate primer names do not merge in
        // the dict; the names replace both axes afterwards.
        columns[py::int_(c)] = column;
        order.append(py::int_(c));
    }
    // Imported directly: a missing pandas raises the plain ImportError, without the hint DataFrame
    // adds.
    py::object pandas = py::module_::import("pandas");
    // dtype object keeps None apart from NaN in the cells.
    py::object frame =
        pandas.attr("DataFrame")(columns, py::arg("columns") = order, py::arg("dtype") = "object");
    // Index and columns are set separately from the same names, each as an object Index.
    frame.attr("index") = pandas.attr("Index")(names, py::arg("dtype") = "object");
    frame.attr("columns") = pandas.attr("Index")(names, py::arg("dtype") = "object");
    return frame;
}

// The split of vantrel-cli pools: the same steps on the same core calls, the
// summary as values. Its time holds the pair screen and the search.
py::dict Pools(const py::object& primersArg, int pools, int maxSize, bool keepPools, bool tiling,
               double seconds, std::int64_t iterations, std::uint64_t seed, unsigned threads,
               const std::string& by, const py::object& threshold, const py::object& salt,
               const py::object& temp, const std::string& engine) {
    if (by != "score" && by != "dg")
        throw CoreError{
            Error{kNotAChoice, "rank_by: expected \"score\" or \"dg\", not \"" + by + "\""}};
    // Written as a negation so that a NaN time fails too: every comparison with NaN is false.
    if (!(seconds > 0.0 && seconds <= 1e7))
        throw CoreError{Error{kOutOfRange, "time: expected seconds above 0 and at most 10000000"}};
    // The ranges of vantrel-cli pools's options.
    if (pools < 1 || pools > 1000)
        throw CoreError{Error{kOutOfRange, "pools: expected 1 to 1000 pools"}};
    if (maxSize < 0 || maxSize > 10'000'000)
        throw CoreError{
            Error{kOutOfRange, "max_size: expected 0 (no limit) to 10000000 amplicons"}};
    // The move cap is 2**60; e.g. -1 or 2**60 + 1 is refused.
    if (iterations < 0 || iterations > (std::int64_t{1} << 60))
        throw CoreError{Error{kOutOfRange, "iterations: expected 0 (no limit) to 2**60 moves"}};
    const auto primers = ListOf(primersArg);
    // The clock starts before the pair screen, so the search gets only what is left of the time.
    const auto started = std::chrono::steady_clock::now();
    // The pair screen's inputs read as vantrel-cli pools reads its options:
    // the pools' own default score, the report's conditions.
    ScreenInputs inputs;
    // Left at its default, threshold takes the pair screen's own default as std::to_string writes
    // it; None is refused by InputText here, unlike in the screens.
    inputs.threshold = InputText(threshold, Setting::Threshold)
                           .value_or(std::to_string(PairScreenOptions{}.threshold));
    inputs.salt = InputText(salt, Setting::Salt);
    inputs.dgTemp = InputText(temp, Setting::DgTemp);
    inputs.engine = engine;
    inputs.threads = threads;
    // Resolve refuses bad threshold, salt, temp and engine texts with their keywords, before any
    // amplicon is grouped.
    const ScreenRun resolved = Resolve(inputs);
    PairScreenOptions screen;
    screen.threshold = resolved.setup.output.run.threshold;
    screen.measure = by == "dg" ? PairMeasure::DeltaG : PairMeasure::Score;
    // The resolved salt and temperature texts read back as numbers for the pair screen.
    screen.naMolar = *ParseNumber(resolved.setup.conditions.salt);
    screen.celsius = *ParseNumber(resolved.setup.conditions.dgTemp);
    screen.engine = resolved.setup.output.run.engine;
    // The raw threads go to the pair screen and the search, 0 included.
    screen.threads = threads;

    // Amplicons and their overlaps are found with the lock held, before the screen; a sharedName
    // from GroupAmplicons is thrown as the error.
    const AmpliconSet set = GroupAmplicons(*primers);
    if (set.sharedName) throw CoreError{*set.sharedName};
    // tiling decides whether numbered names count as overlaps, beside coordinates.
    const AmpliconOverlaps overlaps = FindAmpliconOverlaps(*primers, set, tiling);
    std::optional<Result<AmpliconPairs>> pairs;
    std::optional<Result<SplitResult>> split;
    {
        py::gil_scoped_release release;
        pairs.emplace(ScreenAmpliconPairs(*primers, set, screen));
        // The split runs only on a screened panel.
        if (pairs->ok()) {
            SplitRequest request;
            request.pools = pools;
            request.maxSize = maxSize;
            request.keepPools = keepPools;
            // What is left of the time, never below 0: e.g. time 60 with a 12.5 s screen gives the
            // search 47.5 s.
            request.seconds = std::max(
                0.0,
                seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                              .count());
            request.iterations = iterations;
            request.seed = seed;
            request.threads = threads;
            split.emplace(SplitIntoPools(set, **pairs, overlaps.pairs, request));
        }
    }
    // pairs is checked first: when it failed, split was never filled, and reading it would read an
    // empty optional.
    if (!*pairs) throw CoreError{pairs->error()};
    if (!*split) throw CoreError{split->error()};
    const AmpliconPairs& links = **pairs;
    const SplitResult& result = **split;

    py::list poolOfPrimer;
    // Each primer's pool is its amplicon's, 1-based for Python.
    for (std::size_t p = 0; p < set.ampliconOf.size(); ++p)
        poolOfPrimer.append(result.poolOf[static_cast<std::size_t>(set.ampliconOf[p])] + 1);
    py::list amplicons;
    py::list poolOfAmplicon;
    for (std::size_t a = 0; a < set.amplicons.size(); ++a) {
        amplicons.append(Text(set.amplicons[a].name));
        poolOfAmplicon.append(result.poolOf[a] + 1);
    }
    py::list perPool;
    for (const PoolSummary& summary : SummarizePools(set, links, result.poolOf, pools)) {
        py::dict d;
        d["amplicons"] = summary.amplicons;
        d["primers"] = summary.primers;
        // A pool whose worstLevel is negative has no worst pair and gets None; otherwise
        // LevelValue turns the level into its value.
        d["worst"] = summary.worstLevel >= 0
                         ? py::object(py::int_(links.LevelValue(summary.worstLevel)))
                         : py::object(py::none());
        d["pairs_at_worst"] = summary.pairsAtWorst;
        perPool.append(d);
    }
    py::dict summary;
    summary["primers"] = primers->count();
    summary["amplicons"] = set.amplicons.size();
    summary["overlapping_pairs"] = overlaps.pairs.size();
    summary["overlaps_by_coordinates"] = overlaps.fromCoordinates;
    summary["overlaps_by_tiling"] = overlaps.fromTiling;
    // None when no overlap is unknown, else the explanation the overlap search gave.
    summary["note"] =
        overlaps.unknown.empty() ? py::object(py::none()) : py::object(py::str(overlaps.unknown));
    summary["interacting_pairs"] = links.primerPairs();
    summary["pools"] = perPool;
    summary["objective"] = ObjectiveText(result.objective, links, 6);
    summary["optimal"] = result.optimal;
    summary["moves"] = result.iterations;
    summary["seconds"] = result.seconds;
    // The note warns too, with a pointer to tiling=True when tiling was off.
    if (!overlaps.unknown.empty())
        Warn(overlaps.unknown +
             (tiling ? std::string()
                     : std::string("; tiling=True takes amplicons numbered one after the other "
                                   "in a scheme's names (_1_LEFT, _2_LEFT) to overlap")));
    py::dict out;
    out["pools"] = poolOfPrimer;
    out["amplicons"] = amplicons;
    out["amplicon_pools"] = poolOfAmplicon;
    out["summary"] = summary;
    return out;
}

// The columns of the TSV export, in its order, with what each holds.
struct HitField {
    const char* name;
    const char* doc;
};
// The order here is the order of the fields HitTuple builds, and to_pandas pairs hit[c] with
// kHitFields[c].name, so the two must change together.
constexpr HitField kHitFields[] = {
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
};

// vantrel.Hit: a collections.namedtuple, so that pandas, pickle and
// everything else that knows named tuples takes it as one.
py::object MakeHitType(const py::module_& m) {
    py::list names;
    for (const HitField& field : kHitFields) names.append(field.name);
    // module= sets the type's __module__ to the module's name, which pickle needs to find
    // vantrel.Hit again.
    py::object type = py::module_::import("collections")
                          .attr("namedtuple")("Hit", names, py::arg("module") = m.attr("__name__"));
    type.attr("__doc__") = "One hit of a screen: the columns of the TSV export, as a named tuple.";
    // Each field's property gets its line of docs.
    for (const HitField& field : kHitFields) type.attr(field.name).attr("__doc__") = field.doc;
    return type;
}

// The table's columns of each primer, None where the file tells none (a
// primer list file tells none at all).
py::list SiteColumn(const Primers& p, py::object (*value)(const PrimerSite&)) {
    py::list out;
    // A list without sites, such as one built from Python values or read from a primer list file,
    // gives None for every primer; otherwise sites is indexed by primer.
    for (int i = 0; i < p.list->count(); ++i)
        out.append(p.list->sites.empty() ? py::none()
                                         : value(p.list->sites[static_cast<std::size_t>(i)]));
    return out;
}

py::object TextOrNone(const std::string& text) {
    // An empty text stands for none in a site.
    return text.empty() ? py::object(py::none()) : py::object(Text(text));
}

py::object PositionOrNone(std::int64_t position) {
    // A negative position stands for unknown.
    return position < 0 ? py::object(py::none()) : py::object(py::int_(position));
}

constexpr const char* kPrimerColumns[] = {"name",      "sequence", "pool", "amplicon",
                                          "reference", "start",    "end",  "strand"};

py::dict PrimerColumns(const Primers& p) {
    // Builds all eight columns on every call, so each Primers property below builds them all to
    // return one.
    py::dict columns;
    py::list names, sequences;
    for (const auto& name : p.list->names) names.append(Text(name));
    for (const auto& sequence : p.list->sequences) sequences.append(Text(sequence));
    columns["name"] = names;
    columns["sequence"] = sequences;
    columns["pool"] = SiteColumn(p, [](const PrimerSite& s) { return TextOrNone(s.pool); });
    columns["amplicon"] = SiteColumn(p, [](const PrimerSite& s) { return TextOrNone(s.amplicon); });
    columns["reference"] =
        SiteColumn(p, [](const PrimerSite& s) { return TextOrNone(s.reference); });
    columns["start"] = SiteColumn(p, [](const PrimerSite& s) { return PositionOrNone(s.start); });
    columns["end"] = SiteColumn(p, [](const PrimerSite& s) { return PositionOrNone(s.end); });
    columns["strand"] = SiteColumn(p, [](const PrimerSite& s) {
        // A strand of 0 is unset; otherwise it is one character.
        return s.strand == 0 ? py::object(py::none())
                             : py::object(py::str(std::string(1, s.strand)));
    });
    return columns;
}

// pandas, imported only when a table is asked for.
py::object DataFrame(const py::dict& columns, const py::list& order) {
    py::object pandas;
    try {
        pandas = py::module_::import("pandas");
    } catch (py::error_already_set& e) {
        // Only a failed import becomes the hint; any other error pandas raises on import
        // propagates as it is.
        if (!e.matches(PyExc_ImportError)) throw;
        throw py::import_error("to_pandas() needs pandas (python3-pandas, or pip install pandas)");
    }
    // columns= fixes the column order to `order`, whatever order the dict gives.
    return pandas.attr("DataFrame")(columns, py::arg("columns") = order);
}

// Pickling: the values themselves, as bytes and numbers, never the file.
py::tuple PrimersState(const PrimerList& list) {
    py::list names, sequences, sites;
    // Texts go as bytes, so names and sequences that are not UTF-8 come back byte for byte.
    for (const auto& name : list.names) names.append(py::bytes(name));
    for (const auto& sequence : list.sequences) sequences.append(py::bytes(sequence));
    // The eight site fields in the order PrimersFromState reads them as t[0] to t[7], the strand
    // as its int value.
    for (const PrimerSite& s : list.sites)
        sites.append(py::make_tuple(py::bytes(s.reference), s.start, s.end,
                                    static_cast<int>(s.strand), py::bytes(s.pool),
                                    py::bytes(s.amplicon), s.line, py::bytes(s.tail)));
    return py::make_tuple(names, sequences, py::bytes(list.fileName), sites, list.tailLengths);
}

std::shared_ptr<const PrimerList> PrimersFromState(const py::tuple& state) {
    // Five items: names, sequences, file name, sites, tail lengths.
    if (state.size() != 5) throw py::value_error("vantrel.Primers: not a state this version wrote");
    auto list = std::make_shared<PrimerList>();
    // Items are cast back to std::string, so the bytes PrimersState wrote come back as they were.
    for (const auto& name : state[0]) list->names.push_back(name.cast<std::string>());
    for (const auto& sequence : state[1]) list->sequences.push_back(sequence.cast<std::string>());
    list->fileName = state[2].cast<std::string>();
    for (const auto& item : state[3]) {
        const auto t = item.cast<py::tuple>();
        PrimerSite site;
        site.reference = t[0].cast<std::string>();
        site.start = t[1].cast<std::int64_t>();
        site.end = t[2].cast<std::int64_t>();
        // The strand is the int PrimersState wrote, cast back to a char.
        site.strand = static_cast<char>(t[3].cast<int>());
        site.pool = t[4].cast<std::string>();
        site.amplicon = t[5].cast<std::string>();
        site.line = t[6].cast<std::size_t>();
        site.tail = t[7].cast<std::string>();
        list->sites.push_back(std::move(site));
    }
    list->tailLengths = state[4].cast<std::vector<int>>();
    // Checked after every item is read: names and sequences must agree, and sites are either
    // absent or one per primer, as SiteColumn takes them.
    if (list->names.size() != list->sequences.size() ||
        (!list->sites.empty() && list->sites.size() != list->sequences.size()))
        throw py::value_error("vantrel.Primers: a state whose columns differ in length");
    return list;
}

py::object Optional(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

py::tuple HitsState(const Hits& h) {
    py::list hits;
    // Eleven fields per hit, in the order HitsFromState reads t[0] to t[10]: kind as its int
    // value, texts as bytes.
    for (const Hit& hit : h.hits)
        hits.append(py::make_tuple(static_cast<int>(hit.kind), hit.first, hit.second, hit.offset,
                                   hit.matches, hit.score, py::bytes(hit.marker),
                                   py::bytes(hit.paired), hit.tm, hit.deltaG,
                                   py::bytes(hit.dgTempText)));
    const RunOptions& run = h.output.run;
    // Seventeen items; HitsFromState reads items 13 and 14 only when there are at least 15, and 15
    // and 16 only when there are at least 17.
    py::tuple output = py::make_tuple(
        static_cast<int>(h.output.screen), py::bytes(h.output.thresholdText), run.threshold,
        Optional(run.cutOffs.maxDeltaG), Optional(run.cutOffs.minTm), run.threePrimeOnly,
        static_cast<int>(run.degenerate), static_cast<int>(run.engine), run.threads, run.groups,
        py::bytes(h.output.tails.left), py::bytes(h.output.tails.right), h.output.poolColumns,
        run.positions.hideTailOnly, run.positions.threePrimeWithin, py::bytes(h.output.mgText),
        py::bytes(h.output.dntpText));
    py::tuple texts =
        py::make_tuple(py::bytes(h.settings.run.saltText), py::bytes(h.settings.run.ctText),
                       py::bytes(h.settings.run.dgTempText));
    // Seven items, in the order HitsFromState reads state[0] to state[6].
    return py::make_tuple(PrimersState(*h.primers), hits, h.dimer, h.comparisons, output, texts,
                          h.naMolarity);
}

Hits HitsFromState(const py::tuple& state) {
    if (state.size() != 7) throw py::value_error("vantrel.Hits: not a state this version wrote");
    Hits h;
    h.primers = PrimersFromState(state[0].cast<py::tuple>());
    for (const auto& item : state[1]) {
        const auto t = item.cast<py::tuple>();
        Hit hit;
        const int kind = t[0].cast<int>();
        // Kinds outside FivePrimeEnd..HairpinLoop5 are refused before the cast to HitKind.
        if (kind < static_cast<int>(HitKind::FivePrimeEnd) ||
            kind > static_cast<int>(HitKind::HairpinLoop5))
            throw py::value_error("vantrel.Hits: a hit of an unknown kind");
        hit.kind = static_cast<HitKind>(kind);
        hit.first = t[1].cast<int>();
        hit.second = t[2].cast<int>();
        hit.offset = t[3].cast<int>();
        hit.matches = t[4].cast<int>();
        hit.score = t[5].cast<int>();
        hit.marker = t[6].cast<std::string>();
        hit.paired = t[7].cast<std::string>();
        // tm and delta_g come back as float32 values, as they were stored.
        hit.tm = t[8].cast<float>();
        hit.deltaG = t[9].cast<float>();
        hit.dgTempText = t[10].cast<std::string>();
        // Hits must name primers the state holds, since HitTuple indexes the names with them.
        if (hit.first < 0 || hit.second < 0 || hit.first >= h.primers->count() ||
            hit.second >= h.primers->count())
            throw py::value_error("vantrel.Hits: a hit of a primer the state does not hold");
        h.hits.push_back(std::move(hit));
    }
    h.dimer = state[2].cast<bool>();
    h.comparisons = state[3].cast<std::int64_t>();
    const auto o = state[4].cast<py::tuple>();
    h.output.screen = static_cast<ScreenKind>(o[0].cast<int>());
    h.output.thresholdText = o[1].cast<std::string>();
    RunOptions& run = h.output.run;
    run.threshold = o[2].cast<double>();
    run.cutOffs.maxDeltaG = o[3].cast<std::optional<double>>();
    run.cutOffs.minTm = o[4].cast<std::optional<double>>();
    run.threePrimeOnly = o[5].cast<bool>();
    run.degenerate = static_cast<DegenerateMode>(o[6].cast<int>());
    run.engine = static_cast<Engine>(o[7].cast<int>());
    run.threads = o[8].cast<unsigned>();
    run.groups = o[9].cast<std::vector<int>>();
    h.output.tails.left = o[10].cast<std::string>();
    h.output.tails.right = o[11].cast<std::string>();
    h.output.poolColumns = o[12].cast<bool>();
    // A shorter output tuple leaves the position filters, and below it the mg and dntp texts, at
    // the values a new Hits has.
    if (o.size() > 14) {
        run.positions.hideTailOnly = o[13].cast<bool>();
        run.positions.threePrimeWithin = o[14].cast<int>();
    }
    if (o.size() > 16) {
        h.output.mgText = o[15].cast<std::string>();
        h.output.dntpText = o[16].cast<std::string>();
    }
    const auto t = state[5].cast<py::tuple>();
    // The export settings are rebuilt from the output and the three condition texts rather than
    // stored.
    h.settings = ExportSettingsOf(
        h.output, *h.primers,
        {t[0].cast<std::string>(), t[1].cast<std::string>(), t[2].cast<std::string>()});
    // naMolarity is restored as written, for the saved header.
    h.naMolarity = state[6].cast<double>();
    return h;
}

// The complete estimate's conditions and cut-off, read by the core's resolver
// as the CLI reads --salt, --mg, --dntp, --ct, --temp and --max-dg; a cut-off
// of None is none.
DuplexSetup DuplexSetupOf(const py::object& salt, const py::object& mg, const py::object& dntp,
                          const py::object& ct, const py::object& temp, const py::object& maxDg,
                          const std::string& tailLeft = {}, const std::string& tailRight = {}) {
    DuplexInputs in;
    in.tailLeft = tailLeft;
    in.tailRight = tailRight;
    in.salt = InputText(salt, Setting::Salt);
    in.mg = InputText(mg, Setting::Mg);
    in.dntp = InputText(dntp, Setting::Dntp);
    in.ct = InputText(ct, Setting::Ct);
    in.temp = InputText(temp, Setting::DgTemp);
    if (!maxDg.is_none()) in.maxDeltaG = InputText(maxDg, Setting::MaxDeltaG);
    // A refused input leaves as a CoreError named by its keyword.
    auto setup = ResolveDuplexes(in);
    if (!setup) Refuse(setup.error());
    return *setup;
}

DuplexMode DuplexModeOf(const std::string& mode) {
    if (mode == "any") return DuplexMode::Any;
    if (mode == "end") return DuplexMode::End;
    // Any other text is refused, quoted as found.
    throw CoreError{Error{kNotAChoice, "mode is any or end, not " + QuoteFound(mode)}};
}

// dg, tm and the drawing as the rows write them (its lines joined by ';'),
// None for each where there is no structure.
py::tuple StructureFields(const DuplexStructure& s) {
    auto number = [](const std::optional<double>& v) -> py::object {
        return v ? py::object(py::float_(*v)) : py::object(py::none());
    };
    // The drawing is written only when dg has a value, so a structure without dg gives None for
    // both.
    py::object drawing = s.dg ? py::object(Text(DrawingLine(s.drawing))) : py::object(py::none());
    // The order dg, tm, structure is the field order of DuplexResult, Duplex and Fold after their
    // names.
    return py::make_tuple(number(s.dg), number(s.tm), drawing);
}

// A named tuple of the module, built the way MakeHitType builds Hit.
py::object MakeRowType(const py::module_& m, const char* name,
                       std::initializer_list<HitField> fields, const char* doc) {
    // The same steps as MakeHitType: the module's name for pickling and docs per field.
    py::list names;
    for (const HitField& field : fields) names.append(field.name);
    py::object type = py::module_::import("collections")
                          .attr("namedtuple")(name, names, py::arg("module") = m.attr("__name__"));
    type.attr("__doc__") = doc;
    for (const HitField& field : fields) type.attr(field.name).attr("__doc__") = field.doc;
    return type;
}

// Shared by DuplexResult, Duplex and Fold, in the order StructureFields builds.
constexpr HitField kDgField{"dg", "free energy, kcal/mol at temp; None without a structure"};
constexpr HitField kTmField{"tm", "melting temperature, degrees Celsius at ct; None without one"};
constexpr HitField kStructureField{
    "structure",
    "the drawing's lines joined by ';', as the CLI's structure column; None without one"};

py::object DuplexOf(const std::string& first, const std::string& second, const std::string& mode,
                    const py::object& salt, const py::object& mg, const py::object& dntp,
                    const py::object& ct, const py::object& temp) {
    // Conditions and mode are read while the lock is held: InputText calls str() and repr() on the
    // Python values.
    const DuplexSetup setup = DuplexSetupOf(salt, mg, dntp, ct, temp, py::none());
    const DuplexMode duplexMode = DuplexModeOf(mode);
    std::optional<Result<DuplexStructure>> s;
    {
        py::gil_scoped_release release;
        // setup and duplexMode are plain C++ values by now, so the estimate runs without the lock.
        s.emplace(ComputeDuplex(first, second, duplexMode, setup.conditions));
    }
    if (!*s) throw CoreError{s->error()};
    // The 3-tuple is unpacked into DuplexResult(dg, tm, structure).
    return Types().duplexResult(*StructureFields(**s));
}

// The threads of a run as the CLI gives them: 0 every core, never more.
unsigned ThreadsFor(unsigned threads) {
    // hardware_concurrency may return 0 when it cannot tell, hence at least 1; e.g. on 8 cores 0
    // gives 8 and 16 gives 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return threads == 0 ? cores : std::min(threads, cores);
}

// Runs `row(i, rows[i])` for i = 0 .. n-1 on the threads, each row whole on
// one thread; the first failure (by row) stops the others and is returned.
template <typename Row, typename Compute>
std::optional<Error> RowsOnThreads(int n, unsigned threads, std::vector<Row>& rows,
                                   const Compute& compute) {
    // Rows start empty; a row no thread reaches after a stop stays so.
    rows.assign(static_cast<std::size_t>(std::max(0, n)), Row{});
    std::vector<std::optional<Error>> failures(rows.size());
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        // Each thread claims the next unclaimed row; next++ returns the old value, so each row
        // goes to one thread only, and a claimed row runs only while stop is unset.
        for (int i = next++; i < n && !stop; i = next++) {
            try {
                failures[static_cast<std::size_t>(i)] =
                    compute(i, rows[static_cast<std::size_t>(i)]);
            } catch (const std::bad_alloc&) {
                // Running out of memory in one row is a failure like the others, never an
                // exception out of a thread.
                failures[static_cast<std::size_t>(i)] = OutOfMemoryError();
            }
            // Rows already running finish; no new row starts once stop is set.
            if (failures[static_cast<std::size_t>(i)]) stop = true;
        }
    };
    {
        // pool is declared after failures, next and stop, so leaving the scope joins every thread
        // before the state they share goes away.
        std::vector<std::jthread> pool;
        try {
            // The calling thread works as well, so only min(threads, n) - 1 threads start; e.g. 4
            // threads for 2 rows start one, and an empty panel starts none.
            for (unsigned t = 1; t < std::min(threads, static_cast<unsigned>(std::max(1, n))); ++t)
                pool.emplace_back(work);
        } catch (const std::system_error&) {
            // A thread that cannot start lacks the memory for its stack.
            stop = true;
            // Returning destroys pool, whose jthreads join the threads already started; they stop
            // after their current row.
            return OutOfMemoryError();
        }
        work();
    }
    // Failures are scanned by row, so the lowest failing row's error wins whichever thread met it
    // first.
    for (auto& failure : failures)
        if (failure) return failure;
    return std::nullopt;
}

// Every pair i <= j in the order vantrel-cli duplexes writes them; with a
// cut-off the panel's lower bound rules most pairs out before the programme
// runs, and the rows kept are those whose dg as written stays under it.
py::list DuplexesOf(const py::object& primersArg, const std::string& mode, const py::object& maxDg,
                    bool withinPools, const py::object& salt, const py::object& mg,
                    const py::object& dntp, const py::object& ct, const py::object& temp,
                    unsigned threads, const std::string& tailLeft, const std::string& tailRight) {
    const DuplexSetup setup = DuplexSetupOf(salt, mg, dntp, ct, temp, maxDg, tailLeft, tailRight);
    const DuplexMode duplexMode = DuplexModeOf(mode);
    const auto primers = TailedList(primersArg, setup.tails);
    // Without within_pools every primer is in group 0, so the test below never skips.
    const std::vector<int> groups =
        withinPools ? PoolGroups(*primers) : std::vector<int>(primers->sequences.size(), 0);
    // Per first primer, its rows in order of the second.
    using Rows = std::vector<std::pair<int, DuplexStructure>>;
    std::vector<Rows> rows;
    std::optional<Error> failed;
    {
        py::gil_scoped_release release;
        // Prepare runs once for the whole panel, inside the release scope, before the threads
        // share it.
        Result<DuplexPanel> panel =
            DuplexPanel::Prepare(primers->sequences, duplexMode, setup.conditions, setup.maxDeltaG,
                                 CutOffRule::AsWritten);
        if (!panel) {
            failed = panel.error();
        } else {
            const int n = primers->count();
            failed = RowsOnThreads(
                n, ThreadsFor(threads), rows, [&](int i, Rows& row) -> std::optional<Error> {
                    // j starts at i: the self pair first, then the later primers, e.g. for 3
                    // primers (1,1) (1,2) (1,3) (2,2) (2,3) (3,3) in 1-based terms.
                    for (int j = i; j < n; ++j) {
                        if (groups[static_cast<std::size_t>(i)] !=
                            groups[static_cast<std::size_t>(j)])
                            continue;
                        auto outcome =
                            panel->Pair(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
                        // A failure names the pair, 1-based, behind the core's message.
                        if (!outcome)
                            return Error{outcome.error().code, outcome.error().message +
                                                                   " (primers " +
                                                                   std::to_string(i + 1) + " and " +
                                                                   std::to_string(j + 1) + ")"};
                        // A pair ruled out by its bound has no row, as under the cut-off.
                        if (!outcome->structure ||
                            !WithinMaxDg(*outcome->structure, setup.maxDeltaG))
                            continue;
                        // The row keeps j so that the output can name the second primer.
                        row.emplace_back(j, std::move(*outcome->structure));
                    }
                    return std::nullopt;
                });
        }
    }
    if (failed) throw CoreError{*failed};
    py::list out;
    // Rows are written back in the order of i and then j, whichever thread computed them.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const auto& [j, s] : rows[i]) {
            const py::tuple fields = StructureFields(s);
            out.append(Types().duplex(Text(primers->names[i]),
                                      Text(primers->names[static_cast<std::size_t>(j)]), fields[0],
                                      fields[1], fields[2]));
        }
    return out;
}

py::list FoldsOf(const py::object& primersArg, const py::object& maxDg, const py::object& salt,
                 const py::object& mg, const py::object& dntp, const py::object& ct,
                 const py::object& temp, unsigned threads, const std::string& tailLeft,
                 const std::string& tailRight) {
    const DuplexSetup setup = DuplexSetupOf(salt, mg, dntp, ct, temp, maxDg, tailLeft, tailRight);
    const auto primers = TailedList(primersArg, setup.tails);
    // One optional per primer, filled only when it has a fold within max_dg.
    std::vector<std::optional<DuplexStructure>> rows;
    std::optional<Error> failed;
    {
        py::gil_scoped_release release;
        failed = RowsOnThreads(
            primers->count(), ThreadsFor(threads), rows,
            [&](int k, std::optional<DuplexStructure>& row) -> std::optional<Error> {
                // One hairpin per primer; a failure names the primer, 1-based.
                auto s = ComputeHairpin(primers->sequences[static_cast<std::size_t>(k)],
                                        setup.conditions);
                if (!s)
                    return Error{s.error().code,
                                 s.error().message + " (primer " + std::to_string(k + 1) + ")"};
                // A structure outside max_dg leaves its row empty and gets no Fold.
                if (WithinMaxDg(*s, setup.maxDeltaG)) row = std::move(*s);
                return std::nullopt;
            });
    }
    if (failed) throw CoreError{*failed};
    py::list out;
    // Folds come out in list order, primers without a kept fold left out.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!rows[k]) continue;
        const py::tuple fields = StructureFields(*rows[k]);
        out.append(Types().fold(Text(primers->names[k]), fields[0], fields[1], fields[2]));
    }
    return out;
}

}  // namespace
}  // namespace vantrel

PYBIND11_MODULE(vantrel, m) {
    using namespace vantrel;
    m.doc() =
        "Primer-dimer and hairpin screens of whole primer panels. read_primers() reads a "
        "panel, dimer_screen() and hairpin_screen() return its hits, matrix() the worst score "
        "of every pair, pools() the split of its amplicons into pools, report() the report's "
        "text.";
    m.attr("__version__") = VANTREL_VERSION;

    // Error derives from ValueError, so except ValueError catches it too.
    Types().error = py::exception<CoreError>(m, "Error", PyExc_ValueError).ptr();
    Types().error.attr("__doc__") =
        "A failure of the screening core: its message names what is wrong (the file, the "
        "line, the value); `code` is the core's error code.";
    // Only CoreError is handled here; any other exception leaves this lambda and goes on to
    // pybind11's other translators.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const CoreError& e) {
            // The exception object is built with the message and gets code before it is raised.
            py::object exc = Types().error(e.error.Text());
            exc.attr("code") = e.error.code;
            PyErr_SetObject(Types().error.ptr(), exc.ptr());
        }
    });

    m.attr("Hit") = MakeHitType(m);
    // Each handle is taken from the module attribute that owns the type.
    Types().hit = m.attr("Hit").ptr();
    m.attr("DuplexResult") =
        MakeRowType(m, "DuplexResult", {kDgField, kTmField, kStructureField},
                    "The most stable structure of two strands: duplex()'s answer.");
    Types().duplexResult = m.attr("DuplexResult").ptr();
    m.attr("Duplex") = MakeRowType(
        m, "Duplex",
        {{"first_name", "the first primer's name (first <= second in list order)"},
         {"second_name", "the second primer's name; the first again for a self pair"},
         kDgField,
         kTmField,
         kStructureField},
        "One pair's most stable structure: a row of vantrel-cli duplexes, as a named tuple.");
    Types().duplex = m.attr("Duplex").ptr();
    m.attr("Fold") = MakeRowType(
        m, "Fold", {{"name", "the primer's name"}, kDgField, kTmField, kStructureField},
        "One primer's most stable hairpin: a row of vantrel-cli folds, as a named tuple.");
    Types().fold = m.attr("Fold").ptr();

    py::class_<Primers>(m, "Primers",
                        "A primer panel: names and sequences in list order. Made by "
                        "read_primers() or from a list of sequences or (name, sequence) pairs.")
        .def(py::init([](const py::object& items) { return PrimersFrom(items); }), py::arg("items"))
        .def("__len__", [](const Primers& p) { return p.list->count(); })
        .def("__getitem__",
             [](const Primers& p, py::ssize_t i) {
                 // Negative indices count from the end, as for a Python list: -1 is the last
                 // primer.
                 const auto n = static_cast<py::ssize_t>(p.list->count());
                 if (i < 0) i += n;
                 if (i < 0 || i >= n) throw py::index_error("primer index out of range");
                 const auto k = static_cast<std::size_t>(i);
                 // An item is (name, sequence), a shape PrimersFrom takes back.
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
        .def_property_readonly(
            "pools", [](const Primers& p) { return py::object(PrimerColumns(p)["pool"]); },
            "each primer's pool (BED column 5, the table's pool column), None where unset")
        .def_property_readonly(
            "amplicons", [](const Primers& p) { return py::object(PrimerColumns(p)["amplicon"]); },
            "each primer's amplicon (the table's amplicon column), None where there is none")
        .def_property_readonly(
            "references",
            [](const Primers& p) { return py::object(PrimerColumns(p)["reference"]); },
            "each primer's reference (BED column 1), None where unknown")
        .def_property_readonly(
            "starts", [](const Primers& p) { return py::object(PrimerColumns(p)["start"]); },
            "each primer's 0-based start (BED column 2), None where unknown")
        .def_property_readonly(
            "ends", [](const Primers& p) { return py::object(PrimerColumns(p)["end"]); },
            "each primer's end, exclusive (BED column 3), None where unknown")
        .def_property_readonly(
            "strands", [](const Primers& p) { return py::object(PrimerColumns(p)["strand"]); },
            "each primer's strand, \"+\" or \"-\" (BED column 6), None where unknown")
        .def(
            "to_pandas",
            [](const Primers& p) {
                py::list order;
                for (const char* column : kPrimerColumns) order.append(column);
                return DataFrame(PrimerColumns(p), order);
            },
            "The panel as a pandas DataFrame, a row per primer: name, sequence, pool, amplicon, "
            "reference, start, end and strand (None where the file tells none). Imports pandas.")
        .def(py::pickle([](const Primers& p) { return PrimersState(*p.list); },
                        [](const py::tuple& state) { return Primers{PrimersFromState(state)}; }))
        .def("__repr__", [](const Primers& p) {
            return "<vantrel.Primers: " + std::to_string(p.list->count()) + " primers>";
        });

    py::class_<Hits>(m, "Hits",
                     "The hits of one screen in report order: a sequence of vantrel.Hit, with "
                     "the run's counts and conditions.")
        .def("__len__", [](const Hits& h) { return h.hits.size(); })
        .def("__getitem__",
             [](const Hits& h, py::ssize_t i) {
                 // Negative indices wrap once; e.g. -1 of 10 hits is 9.
                 const auto n = static_cast<py::ssize_t>(h.hits.size());
                 if (i < 0) i += n;
                 if (i < 0 || i >= n) throw py::index_error("hit index out of range");
                 return HitTuple(h, static_cast<std::size_t>(i));
             })
        .def("__getitem__",
             [](const Hits& h, const py::slice& slice) {
                 // slice.compute clips the slice to the hits' count; when it fails its Python
                 // error is raised.
                 py::ssize_t start = 0, stop = 0, step = 0, length = 0;
                 if (!slice.compute(static_cast<py::ssize_t>(h.hits.size()), &start, &stop, &step,
                                    &length))
                     throw py::error_already_set();
                 py::list out;
                 // start + k * step also walks negative steps, e.g. [::-1] of 3 hits gives 2, 1,
                 // 0.
                 for (py::ssize_t k = 0; k < length; ++k)
                     out.append(HitTuple(h, static_cast<std::size_t>(start + k * step)));
                 return out;
             })
        .def("__iter__",
             [](const Hits& h) {
                 // Iteration builds every Hit up front into a list and iterates that.
                 py::list out;
                 for (std::size_t k = 0; k < h.hits.size(); ++k) out.append(HitTuple(h, k));
                 return py::iter(out);
             })
        .def(
            "to_pandas",
            [](const Hits& h) {
                py::dict columns;
                py::list order;
                std::vector<py::list> values(std::size(kHitFields));
                for (std::size_t k = 0; k < h.hits.size(); ++k) {
                    // Each Hit is built as for indexing and split into its columns by position.
                    const py::object hit = HitTuple(h, k);
                    for (std::size_t c = 0; c < values.size(); ++c)
                        values[c].append(hit[py::int_(c)]);
                }
                for (std::size_t c = 0; c < values.size(); ++c) {
                    // The DataFrame's columns follow kHitFields in order and by name.
                    order.append(kHitFields[c].name);
                    columns[kHitFields[c].name] = values[c];
                }
                return DataFrame(columns, order);
            },
            "The hits as a pandas DataFrame with the columns of vantrel.Hit, a row per hit in "
            "report order. Imports pandas.")
        .def(py::pickle([](const Hits& h) { return HitsState(h); },
                        [](const py::tuple& state) { return HitsFromState(state); }))
        .def_property_readonly("screen", [](const Hits& h) { return h.settings.screen; })
        .def_property_readonly(
            "comparisons", [](const Hits& h) { return h.comparisons; },
            "pairs (dimer) or primers (hairpin) compared")
        .def_property_readonly("primers", [](const Hits& h) { return Primers{h.primers}; })
        .def_property_readonly(
            "conditions",
            [](const Hits& h) {
                py::dict d;
                // The texts as the export settings hold them, not as numbers.
                d["threshold"] = h.settings.run.thresholdText;
                d["salt"] = h.settings.run.saltText;
                d["ct"] = h.settings.run.ctText;
                d["temp"] = h.settings.run.dgTempText;
                // mg and dntp appear only when either was given a text.
                if (!h.settings.run.mgText.empty() || !h.settings.run.dntpText.empty()) {
                    d["mg"] = h.settings.run.mgText;
                    d["dntp"] = h.settings.run.dntpText;
                }
                return d;
            },
            "the input texts as the estimates last read them (mg and dntp only when given)")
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
            // auto leaves the format unset, so the reader picks it by the file's extension.
            if (format != "auto") {
                chosen = ParsePrimerFileFormat(format);
                if (!chosen)
                    throw CoreError{Error{
                        kNotAChoice,
                        "format is auto, list, bed, tsv, csv or fasta, not " + QuoteFound(format)}};
            }
            // max_primers must be 1 to kPipelinePrimerCapacity, checked before the file is opened.
            if (maxPrimers < 1 || maxPrimers > kPipelinePrimerCapacity)
                throw CoreError{Error{kOutOfRange, "max_primers is a number of primers from 1 to " +
                                                       std::to_string(kPipelinePrimerCapacity) +
                                                       ", not " + std::to_string(maxPrimers)}};
            ReadOptions options;
            options.capacity = maxPrimers;
            Result<PrimerList> list = [&] {
                // The file is read without the lock; the lambda's result leaves the release scope
                // before list is used.
                py::gil_scoped_release release;
                return ReadPrimers(path, chosen, options);
            }();
            if (!list) throw CoreError{list.error()};
            // The reader's note, when there is one, warns line by line.
            Warn(list->note);
            // The read list moves into a new shared list owned by the Primers.
            return Primers{std::make_shared<PrimerList>(std::move(*list))};
        },
        py::arg("path"), py::arg("format") = "auto",
        py::arg("max_primers") = kPipelinePrimerCapacity,
        "Reads a primer list file, a BED, TSV or CSV primer table or a FASTA file (format "
        "auto: by the file's extension; format list, bed, tsv, csv or fasta); max_primers is the "
        "most primers the file may hold.");

    // A keyword left at `default` takes the core's default, as an option left
    // out of a vantrel-cli command does.
    py::class_<DefaultValue>(m, "Default",
                             "The value of a keyword left at its default: vantrel-cli's default "
                             "for the same option.")
        .def("__repr__", [](const DefaultValue&) { return "default"; });
    // One Default object is the default of every condition keyword and is vantrel.default;
    // InputText tests the type, so any Default instance works the same.
    const py::object unset = py::cast(DefaultValue{});
    m.attr("default") = unset;

    // What the screens' keywords mean; each function's docstring names its own.
    const std::string conditionsDoc =
        std::string(" threshold is the minimum score (default ") + kDefaultThresholdText +
        "; none when max_dg or min_tm is given), salt the Na+ concentration (mol/L, default " +
        kDefaultSaltText + "), ct the total strand concentration (micromolar, default " +
        kDefaultCtText + "), temp the free energy's temperature (degrees Celsius, default " +
        kDefaultDgTempText +
        "); each a number or its text, read as vantrel-cli reads its options. "
        "threshold=None (or \"none\") drops the score condition; max_dg (kcal/mol) and min_tm "
        "(degrees Celsius) keep only hits at most that free energy or at least that Tm; "
        "three_prime_only keeps the hits that pair a primer's 3'-terminal base; "
        "three_prime_within=N those with a paired position at most N bases from a primer's 3' "
        "end, the 3'-terminal base counting as 1 (1 is three_prime_only); hide_tail_only drops "
        "the hits whose every paired position lies in the tails. As vantrel-cli "
        "--three-prime-only, --three-prime-within and --hide-tail-only. mg and dntp are the "
        "Mg2+ and dNTP concentrations (mmol/L, default 0); given, the estimates take the Na+ "
        "as its equivalent with the Mg2+ not bound by dNTP, as vantrel-cli --mg and --dntp.";
    const std::string commonDoc =
        " degenerate=\"worst-case\" reads the IUPAC codes as the bases they stand for (the "
        "worst case over the sequences a degenerate primer stands for). tail_left and "
        "tail_right put an adapter tail on the 5' end of the forward and the reverse primers "
        "(a table's strand, else names ending LEFT or F, RIGHT or R; a table's tail column "
        "gives a primer's own), as vantrel-cli --tail-left and --tail-right do. engine is "
        "\"fast\" or \"reference\", which find the same hits.";
    const std::string threadsDoc = " threads=0 uses every core.";
    m.def(
        "dimer_screen",
        [](const py::object& primers, const py::object& threshold, const py::object& salt,
           const py::object& ct, const py::object& temp, unsigned threads,
           const std::string& engine, const py::object& maxDg, const py::object& minTm,
           bool threePrimeOnly, const std::string& degenerate, bool withinPools,
           const std::string& tailLeft, const std::string& tailRight,
           const std::optional<int>& threePrimeWithin, bool hideTailOnly, const py::object& mg,
           const py::object& dntp) {
            // true picks the dimer screen; the keywords InputsOf does not take are set after it.
            ScreenInputs in = InputsOf(true, threshold, salt, ct, temp, mg, dntp, threads, engine,
                                       maxDg, minTm, threePrimeOnly, degenerate);
            in.withinPools = withinPools;
            in.tailLeft = tailLeft;
            in.tailRight = tailRight;
            in.threePrimeWithin = threePrimeWithin;
            in.hideTailOnly = hideTailOnly;
            return Screen(true, primers, in);
        },
        py::arg("primers"), py::arg("threshold") = unset, py::arg("salt") = unset,
        py::arg("ct") = unset, py::arg("temp") = unset, py::arg("threads") = 0,
        py::arg("engine") = "fast", py::arg("max_dg") = py::none(), py::arg("min_tm") = py::none(),
        py::arg("three_prime_only") = false, py::arg("degenerate") = "off",
        py::arg("within_pools") = false, py::arg("tail_left") = "", py::arg("tail_right") = "",
        py::arg("three_prime_within") = py::none(), py::arg("hide_tail_only") = false,
        py::arg("mg") = unset, py::arg("dntp") = unset,
        ("The primer-dimer screen of every pair of the panel." + conditionsDoc + commonDoc +
         " within_pools=True compares only primers of the same pool (BED column 5, a table's "
         "pool column) and skips the other pairs, as vantrel-cli --within-pools does; the "
         "exports then name each primer's pool." +
         threadsDoc)
            .c_str());
    m.def(
        "hairpin_screen",
        [](const py::object& primers, const py::object& threshold, const py::object& salt,
           const py::object& ct, const py::object& temp, const std::string& engine,
           const py::object& maxDg, const py::object& minTm, bool threePrimeOnly,
           const std::string& degenerate, const std::string& tailLeft, const std::string& tailRight,
           const std::optional<int>& threePrimeWithin, bool hideTailOnly, const py::object& mg,
           const py::object& dntp) {
            // The hairpin screen always gets one thread.
            ScreenInputs in = InputsOf(false, threshold, salt, ct, temp, mg, dntp, 1, engine, maxDg,
                                       minTm, threePrimeOnly, degenerate);
            in.tailLeft = tailLeft;
            in.tailRight = tailRight;
            in.threePrimeWithin = threePrimeWithin;
            in.hideTailOnly = hideTailOnly;
            return Screen(false, primers, in);
        },
        py::arg("primers"), py::arg("threshold") = unset, py::arg("salt") = unset,
        py::arg("ct") = unset, py::arg("temp") = unset, py::arg("engine") = "fast",
        py::arg("max_dg") = py::none(), py::arg("min_tm") = py::none(),
        py::arg("three_prime_only") = false, py::arg("degenerate") = "off",
        py::arg("tail_left") = "", py::arg("tail_right") = "",
        py::arg("three_prime_within") = py::none(), py::arg("hide_tail_only") = false,
        py::arg("mg") = unset, py::arg("dntp") = unset,
        ("The hairpin screen of every primer of the panel, on one thread." + conditionsDoc +
         commonDoc)
            .c_str());
    py::class_<MatrixCells>(
        m, "LabelledMatrix",
        "The matrix with the primers' names on both axes: matrix(..., labelled=True).")
        .def_property_readonly(
            "names",
            [](const MatrixCells& c) {
                py::list out;
                for (const auto& name : c.primers->names) out.append(Text(name));
                return out;
            },
            "the primers' names, the rows' and the columns' labels")
        .def_property_readonly(
            "values", [](const MatrixCells& c) { return c.values; },
            "n x n float32: the value of each pair, NaN where it has no hit or was not compared")
        .def_property_readonly(
            "compared",
            [](const MatrixCells& c) {
                const auto n = static_cast<py::ssize_t>(c.primers->count());
                // A pair counts as compared when there are no groups or both primers share a
                // group.
                py::array_t<bool> out({n, n});
                bool* cells = out.mutable_data();
                for (py::ssize_t r = 0; r < n; ++r)
                    for (py::ssize_t k = 0; k < n; ++k)
                        cells[r * n + k] =
                            c.groups.empty() || c.groups[static_cast<std::size_t>(r)] ==
                                                    c.groups[static_cast<std::size_t>(k)];
                return out;
            },
            "n x n bool: False where the pair was never compared (within_pools=True, two pools)")
        .def(
            "__getitem__",
            [](const MatrixCells& c, const std::pair<py::ssize_t, py::ssize_t>& at) -> py::object {
                const auto n = static_cast<py::ssize_t>(c.primers->count());
                auto [r, k] = at;
                // Both indices wrap as in Python, then must fall inside 0..n-1.
                if (r < 0) r += n;
                if (k < 0) k += n;
                if (r < 0 || r >= n || k < 0 || k >= n)
                    throw py::index_error("primer index out of range");
                // Cross-pool pairs are None even though their value cell holds NaN.
                if (!c.groups.empty() &&
                    c.groups[static_cast<std::size_t>(r)] != c.groups[static_cast<std::size_t>(k)])
                    return py::none();
                // The value as a Python float, NaN for a compared pair without a hit.
                return py::float_(static_cast<double>(c.values.data()[r * n + k]));
            },
            "The cell of (row, column), 0-based: the value, NaN for no hit, None for a pair "
            "never compared.")
        .def("__len__", [](const MatrixCells& c) { return c.primers->count(); })
        .def("to_pandas", &LabelledFrame,
             "A pandas DataFrame, names on the index and the columns, of object cells: the "
             "value, NaN for a pair without a hit, None for a pair never compared "
             "(.astype(float) makes both NaN). Imports pandas.")
        .def("__repr__", [](const MatrixCells& c) {
            return "<vantrel.LabelledMatrix: " + std::to_string(c.primers->count()) + " x " +
                   std::to_string(c.primers->count()) + ">";
        });
    m.def(
        "matrix",
        [](const py::object& primers, const py::object& threshold, unsigned threads,
           const std::string& engine, const std::string& degenerate, const std::string& tailLeft,
           const std::string& tailRight, bool withinPools, const std::string& value, bool labelled,
           const py::object& salt, const py::object& ct, const py::object& temp) -> py::object {
            MatrixCells cells = MatrixOf(primers, threshold, threads, engine, degenerate, tailLeft,
                                         tailRight, withinPools, value, salt, ct, temp);
            // labelled=True gives the whole MatrixCells as a LabelledMatrix; otherwise only the
            // float32 array goes back.
            if (labelled) return py::cast(std::move(cells));
            return cells.values;
        },
        py::arg("primers"), py::arg("threshold") = unset, py::arg("threads") = 0,
        py::arg("engine") = "fast", py::arg("degenerate") = "off", py::arg("tail_left") = "",
        py::arg("tail_right") = "", py::arg("within_pools") = false, py::arg("value") = "score",
        py::arg("labelled") = false, py::arg("salt") = unset, py::arg("ct") = unset,
        py::arg("temp") = unset,
        ("The worst of each pair of the primer-dimer screen as an n x n float32 array, "
         "symmetric, the self pairs on the diagonal, NaN where a pair has no hit: value "
         "\"score\" is the highest score, \"dg\" the lowest free energy (kcal/mol, at salt, ct "
         "and temp). threshold is the minimum score (a number or its text, None or \"none\" "
         "for any score). within_pools=True compares only primers of the same pool. "
         "labelled=True returns a vantrel.LabelledMatrix instead: the names on both axes, "
         "NaN for a pair without a hit and None for a pair never compared, and to_pandas()." +
         commonDoc + threadsDoc)
            .c_str());
    m.def(
        "pools", &Pools, py::arg("primers"), py::arg("pools"), py::arg("max_size") = 0,
        py::arg("keep_pools") = false, py::arg("tiling") = false, py::arg("time") = 60.0,
        py::arg("iterations") = 0, py::arg("seed") = 1, py::arg("threads") = 0,
        py::arg("rank_by") = "score", py::arg("threshold") = unset, py::arg("salt") = unset,
        py::arg("temp") = unset, py::arg("engine") = "fast",
        "Splits the panel's amplicons into `pools` pools as vantrel-cli pools does: "
        "overlapping amplicons never share a pool, at most max_size amplicons a pool (0: no "
        "limit), as few interacting primer pairs in a pool as the search finds within `time` "
        "seconds (the pair screen included) or `iterations` moves per thread. keep_pools=True "
        "keeps the input's pools; tiling=True takes amplicons numbered one after the other in "
        "a scheme's names (_1_LEFT, _2_LEFT) to overlap. rank_by=\"score\" or \"dg\" ranks the "
        "pairs, at threshold and above, their free energies at salt and temp; engine, threads and "
        "seed as vantrel-cli takes them (threads=0 uses every core). Returns a dict: \"pools\" "
        "(per primer its pool, from "
        "1), \"amplicons\" and \"amplicon_pools\", and \"summary\" (the counts, \"note\": why "
        "overlaps are unknown or None, per-pool \"pools\", \"objective\", \"optimal\"). The "
        "note is also a UserWarning.");
    const std::string duplexConditionsDoc =
        " salt is Na+ in mol/L, mg and dntp Mg2+ and dNTP in mmol/L, ct the total strand "
        "concentration in micromolar and temp the free energy's temperature in degrees Celsius, "
        "each a number or its text, with vantrel-cli's defaults. dg is in kcal/mol, tm in "
        "degrees Celsius; dg, tm and structure are None where there is no structure.";
    const std::string cutOffDoc =
        " max_dg keeps only the rows whose dg, as the CLI writes it (two decimals), is at most "
        "it (None: every row).";
    m.def("duplex", &DuplexOf, py::arg("seq1"), py::arg("seq2"), py::arg("mode") = "any",
          py::arg("salt") = unset, py::arg("mg") = unset, py::arg("dntp") = unset,
          py::arg("ct") = unset, py::arg("temp") = unset,
          ("The most stable structure the two strands seq1 and seq2 (each 5' to 3') form "
           "together by the complete nearest-neighbour estimate, as a "
           "vantrel.DuplexResult(dg, tm, structure). mode \"any\" is the most stable dimer, "
           "\"end\" the most stable one with a strand's 3'-terminal base paired." +
           duplexConditionsDoc)
              .c_str());
    const std::string panelDoc =
        " threads=0 uses every core (never more than there are); the rows keep their order. "
        "tail_left and tail_right put a tail on the 5' end of the forward and reverse primers "
        "(a table's tail column gives a primer's own), as the screens and vantrel-cli "
        "--tail-left and --tail-right do.";
    m.def("duplexes", &DuplexesOf, py::arg("primers"), py::arg("mode") = "any",
          py::arg("max_dg") = py::none(), py::arg("within_pools") = false, py::arg("salt") = unset,
          py::arg("mg") = unset, py::arg("dntp") = unset, py::arg("ct") = unset,
          py::arg("temp") = unset, py::arg("threads") = 0, py::arg("tail_left") = "",
          py::arg("tail_right") = "",
          ("The most stable structure of every pair of primers, each primer with itself too, as "
           "a list of vantrel.Duplex in the order of vantrel-cli duplexes' rows (first <= "
           "second, in list order). mode as duplex() takes it. within_pools=True pairs only "
           "primers of the same pool." +
           cutOffDoc + duplexConditionsDoc + panelDoc)
              .c_str());
    m.def("folds", &FoldsOf, py::arg("primers"), py::arg("max_dg") = py::none(),
          py::arg("salt") = unset, py::arg("mg") = unset, py::arg("dntp") = unset,
          py::arg("ct") = unset, py::arg("temp") = unset, py::arg("threads") = 0,
          py::arg("tail_left") = "", py::arg("tail_right") = "",
          ("The most stable hairpin of every primer, as a list of vantrel.Fold in list order, "
           "as vantrel-cli folds writes them." +
           cutOffDoc + duplexConditionsDoc + panelDoc)
              .c_str());
    m.def(
        "report",
        [](const Hits& hits, const std::optional<std::string>& header) {
            std::string bytes;
            {
                // The report is built without the lock and decoded with Text after the lock is
                // taken back.
                py::gil_scoped_release release;
                bytes = ReportBytes(hits, header);
            }
            return Text(bytes);
        },
        py::arg("hits"), py::arg("header") = py::none(),
        "The report's text (CR LF line ends) as vantrel-cli writes it; header \"save-data\" "
        "or \"save-as\" puts the saved report's header in front.");
}
