// vantrel-bench: the primer-dimer screen on generated and real panels, the
// reference and the fast engine on one thread and on every core, each run
// in a child process so that its peak memory is its own.
//
//   vantrel-bench [--data DIR] [--threshold T] [--budget SECONDS] [--write-panels DIR]
//
// Generated panels come from a fixed seed: 100, 1500 and 20,000 primers of 18
// to 30 random bases. Real panels are the *.txt primer lists in DIR. The
// report of every run is rendered as the CLI renders it and written to
// /dev/null. A reference run expected to take longer than the budget is
// skipped and marked so.
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/common/number_text.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"

namespace {

using namespace vantrel;

// A panel carries its mean primer length so that the reference cost can be scaled by the squared
// mean length when estimating a later run.
struct Panel {
    std::string name;
    PrimerList primers;
    double meanLength = 0.0;
};

// Lengths are 18 plus engine() % 13, so 18 to 30 bases. Names run r1, r2, and so on. The same seed
// always yields the same panel.
PrimerList RandomPrimers(int count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    PrimerList panel;
    for (int i = 0; i < count; ++i) {
        const auto length = 18 + engine() % 13;
        std::string s;
        for (std::uint32_t k = 0; k < length; ++k) s.push_back("ACGT"[engine() % 4]);
        panel.names.push_back(fmt::format("r{}", i + 1));
        panel.sequences.push_back(std::move(s));
    }
    return panel;
}

double MeanLength(const PrimerList& primers) {
    double total = 0.0;
    for (const std::string& s : primers.sequences) total += static_cast<double>(s.size());
    // An empty list gives 0 rather than dividing by zero.
    return primers.empty() ? 0.0 : total / primers.count();
}

// Renders each pass as the CLI does and writes it to /dev/null.
class NullReport final : public ScreenSink {
  public:
    // Only a reference to the primer list is kept, so the list must outlive the report.
    explicit NullReport(const PrimerList& primers)
        : primers_(primers), out_(std::fopen("/dev/null", "wb")) {}
    ~NullReport() override {
        if (out_ != nullptr) std::fclose(out_);
    }
    // Copying is deleted so that the one FILE handle is closed exactly once, by the destructor.
    NullReport(const NullReport&) = delete;
    NullReport& operator=(const NullReport&) = delete;

    // The text buffer is reused: it is cleared each pass so its capacity carries over. `bytes`
    // accumulates the rendered size over every pass of the run.
    Status OnPass(int, std::span<const Hit> hits) override {
        text_.clear();
        for (const Hit& h : hits) WriteBlock(text_, h, primers_, numbers_);
        bytes += text_.size();
        std::fwrite(text_.data(), 1, text_.size(), out_);
        return Ok{};
    }

    std::uint64_t bytes = 0;

  private:
    const PrimerList& primers_;
    std::FILE* out_;
    CLocaleFormatter numbers_;
    std::string text_;
};

// The child sends this struct to the parent as raw bytes through the pipe. The parent then fills
// peakKiB and cpuSeconds from the child's resource usage.
struct Measurement {
    double seconds = 0.0;
    std::int64_t pairs = 0;
    std::int64_t hits = 0;
    std::uint64_t reportBytes = 0;
    long peakKiB = 0;
    double cpuSeconds = 0.0;  // user and system time of the whole child
};

// Runs one screen in a child process; the child's peak resident memory is
// what the run needed on top of the (small) benchmark process.
std::optional<Measurement> MeasureInChild(const Panel& panel, Engine engine, unsigned threads,
                                          double threshold) {
    // The pipe carries the child's Measurement back to the parent.
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    // Flushing before fork keeps text buffered in stdout from being printed again by the child.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    // The child runs the screen and ends with _exit, which does not flush stdio buffers copied
    // from the parent. It exits 1 if the screen failed or the write was short.
    if (child == 0) {
        ::close(fds[0]);
        TextConditions box;
        ThermoConditions held;
        NullReport sink(panel.primers);
        RunOptions options;
        options.threshold = threshold;
        options.engine = engine;
        options.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        const auto summary = RunDimerScreen(panel.primers, options, box, held, sink);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        Measurement m;
        m.seconds = took.count();
        // On a failed screen, pairs and hits stay 0, but the exit status of 1 makes the parent
        // discard the result.
        if (summary) {
            m.pairs = summary->comparisons;
            m.hits = summary->hits;
        }
        m.reportBytes = sink.bytes;
        const bool written = ::write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        ::_exit(summary && written ? 0 : 1);
    }
    ::close(fds[1]);
    Measurement m;
    // The read blocks until the child writes or closes its end. wait4 then reaps the child and
    // returns its own resource usage, apart from the parent's.
    const bool got = ::read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // Only a complete read and a normal exit with status 0 count as a measurement.
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // On Linux, ru_maxrss is in kilobytes.
    m.peakKiB = usage.ru_maxrss;
    const auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    m.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    return m;
}

// Examples: 2,500,000 gives "2.50e6", 1500 gives "1.5e3", and 999 gives "999".
std::string Count(double value) {
    if (value >= 1e9) return fmt::format("{:.2f}e9", value / 1e9);
    if (value >= 1e6) return fmt::format("{:.2f}e6", value / 1e6);
    if (value >= 1e3) return fmt::format("{:.1f}e3", value / 1e3);
    return fmt::format("{:.0f}", value);
}

// A missing or non-directory path gives no panels. A file that fails to read is reported and
// skipped. Panels are sorted by primer count, smallest first.
std::vector<Panel> RealPanels(const std::filesystem::path& dir) {
    std::vector<Panel> panels;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return panels;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        ReadOptions options;
        options.capacity = 1'000'000;
        auto primers = ReadPrimers(entry.path(), PrimerFileFormat::List, options);
        if (!primers) {
            fmt::print(stderr, "skipping {}: {}\n", entry.path().string(), primers.error().Text());
            continue;
        }
        Panel p{entry.path().stem().string(), std::move(*primers), 0.0};
        p.meanLength = MeanLength(p.primers);
        panels.push_back(std::move(p));
    }
    std::sort(panels.begin(), panels.end(),
              [](const Panel& a, const Panel& b) { return a.primers.count() < b.primers.count(); });
    return panels;
}

// Writes a '>' name line and a sequence line per primer, with CRLF line ends.
void WritePanel(const Panel& panel, const std::filesystem::path& dir) {
    std::ofstream out(dir / (panel.name + ".txt"), std::ios::binary);
    for (int i = 0; i < panel.primers.count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        out << '>' << panel.primers.names[at] << "\r\n" << panel.primers.sequences[at] << "\r\n";
    }
}

// Returns the text after ": " on the first "model name" line, or "unknown" if there is none.
std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dataDir;
    std::filesystem::path writeDir;
    double threshold = 7.0;
    double budget = 60.0;
    // Options are read as name and value pairs. A trailing option with no value is ignored, and an
    // unknown name exits with 2.
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string option = argv[a];
        if (option == "--data")
            dataDir = argv[a + 1];
        else if (option == "--write-panels")
            writeDir = argv[a + 1];
        else if (option == "--threshold")
            threshold = std::stod(argv[a + 1]);
        else if (option == "--budget")
            budget = std::stod(argv[a + 1]);
        else {
            fmt::print(stderr, "unknown option {}\n", option);
            return 2;
        }
    }

    std::vector<Panel> panels;
    // Each size has its own seed, 20240607 plus the count, so each panel is fixed from run to run.
    for (const int count : {100, 1500, 20000}) {
        Panel p{fmt::format("random-{}", count),
                RandomPrimers(count, 20240607u + static_cast<std::uint32_t>(count)), 0.0};
        p.meanLength = MeanLength(p.primers);
        panels.push_back(std::move(p));
    }
    // Panels are written before the real ones are appended, so only generated panels are written.
    if (!writeDir.empty()) {
        std::filesystem::create_directories(writeDir);
        for (const Panel& p : panels) WritePanel(p, writeDir);
    }
    for (Panel& p : RealPanels(dataDir)) panels.push_back(std::move(p));

    // hardware_concurrency may return 0, so the count is raised to at least 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    fmt::print("CPU: {}, {} cores; threshold {}; report rendered and written to /dev/null\n",
               CpuName(), cores, threshold);
    fmt::print("{:<30} {:>7} {:>9} {:>9} {:>7} {:>8} {:>9} {:>9} {:>10} {:>10} {:>8} {:>8}\n",
               "panel", "primers", "pairs", "engine", "threads", "hits", "seconds", "cpu s",
               "pairs/s", "per core", "peak MB", "speed-up");

    // Reference cost per pair and squared mean length, from its first run.
    std::optional<double> referenceCost;
    for (const Panel& panel : panels) {
        const double pairs = static_cast<double>(DimerComparisonCount(panel.primers.count()));
        const double size = panel.meanLength * panel.meanLength;
        for (const unsigned threads : {1u, cores}) {
            // On a single core the second pass would repeat the first, so it is skipped.
            if (threads == cores && cores == 1) continue;
            double referenceRate = 0.0;
            for (const Engine engine : {Engine::Reference, Engine::Fast}) {
                const char* engineName = engine == Engine::Fast ? "fast" : "reference";
                // The estimate is pairs times squared mean length times the cost per unit, divided
                // by threads. Example: a first run of 0.01 s over 5,000 pairs at mean length 24
                // (size 576) gives a cost of about 3.47e-9. A panel of 2e8 pairs at that length on
                // one thread is then expected to take about 400 s, over the default 60 s budget,
                // and is skipped.
                if (engine == Engine::Reference && referenceCost) {
                    const double expected = pairs * size * *referenceCost / threads;
                    if (expected > budget) {
                        fmt::print(
                            "{:<30} {:>7} {:>9} {:>9} {:>7}  skipped: about {:.0f} s expected "
                            "(over the budget of {:.0f} s)\n",
                            panel.name, panel.primers.count(), Count(pairs), engineName, threads,
                            expected, budget);
                        // A skipped reference leaves referenceRate at 0, so the fast row after it
                        // shows no speed-up.
                        continue;
                    }
                }
                const auto m = MeasureInChild(panel, engine, threads, threshold);
                if (!m) {
                    fmt::print("{:<30} {:>7} {:>9} {:>9} {:>7}  failed\n", panel.name,
                               panel.primers.count(), Count(pairs), engineName, threads);
                    continue;
                }
                // The rate uses the child's wall time, not its CPU time.
                const double rate = static_cast<double>(m->pairs) / m->seconds;
                if (engine == Engine::Reference) {
                    referenceRate = rate;
                    // Only the first single-thread reference run that succeeds sets the cost.
                    // Generated panels run first, so normally this is random-100, the cheapest.
                    if (threads == 1 && !referenceCost) referenceCost = m->seconds / (pairs * size);
                }
                // The speed-up compares fast and reference at the same thread count. It is empty
                // when that reference was skipped or failed.
                const std::string speedUp = engine == Engine::Fast && referenceRate > 0
                                                ? fmt::format("{:.0f}x", rate / referenceRate)
                                                : "";
                // Peak memory is shown in MB, as KiB divided by 1024. The per-core figure is the
                // rate divided by the thread count.
                fmt::print(
                    "{:<30} {:>7} {:>9} {:>9} {:>7} {:>8} {:>9.3f} {:>9.3f} {:>10} {:>10} {:>8.1f} "
                    "{:>8}\n",
                    panel.name, panel.primers.count(), Count(static_cast<double>(m->pairs)),
                    engineName, threads, m->hits, m->seconds, m->cpuSeconds, Count(rate),
                    Count(rate / threads), static_cast<double>(m->peakKiB) / 1024.0, speedUp);
            }
        }
    }
    return 0;
}
