// Whole processes, each pair run interleaved in this one process: the
// component's side and its baseline take turns (and swap which goes first),
// so that the machine's drift falls on both alike.
//
// - startup: `tessaly-host report` writing a request's result report as a
//   whole process, against a bare Qt program (bench_bare_report) writing the
//   same report's HTML with QTextDocument onto QPdfWriter: what the component's
//   libraries cost a process that only writes a report.
// - memory: peak resident size of the headless demo walk (tessaly-demo on
//   the offscreen platform: the result-entry window, the take-over, the
//   save, the report viewer) against a bare QPdfView showing the PDF of the
//   same request's report (bench_bare_pdfview).
// - memory-viewer: the same for the report viewer alone showing that report
//   (bench_report_viewer); no target, it tells the viewer's share.
// - peer report: `tessaly-host report` against wkhtmltopdf writing the same
//   report as HTML into a PDF.
//
// Each pair's ratio is component/baseline of the medians, printed at the end
// as "ratio NAME component/baseline = X.XX [LOW-HIGH] ... (target <= T)":
// the range is that of the ratios of the iterations (each runs both sides
// once), CPU time (the child's user and system time) beside wall time, and
// OVER TARGET when the median is above the target. Everything runs on the offscreen
// platform against a demo laboratory made in a temporary folder, with its own
// settings folder and class registry.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

namespace {

// What one child process took: wall time from spawn to exit, its peak
// resident size and whether it ended with 0.
struct Outcome
{
    double seconds = 0;
    double cpuSeconds = 0; // user and system

    long peakKilobytes = 0;
    bool succeeded = false;
};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The children's environment: this process's, with the bench's own
// settings, registry and platform, and fixed allocator thresholds. glibc
// raises its mmap and trim thresholds as a process frees large blocks, so a
// peak resident size would depend on the order of the run's allocations;
// fixed thresholds (the tunables for the children, mallopt for this process
// in main) keep the figures comparable between the two sides of a pair.
class ChildEnvironment
{
public:
    void set(const std::string &name, const std::string &value) { m_values[name] = value; }

    std::vector<std::string> entries() const
    {
        std::map<std::string, std::string> all;
        for (char **e = environ; *e; ++e) {
            const std::string entry(*e);
            const auto equals = entry.find('=');
            if (equals != std::string::npos)
                all[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        for (const auto &[name, value] : m_values)
            all[name] = value;
        std::vector<std::string> result;
        for (const auto &[name, value] : all)
            result.push_back(name + '=' + value);
        return result;
    }

private:
    std::map<std::string, std::string> m_values;
};

ChildEnvironment childEnvironment;

// Runs a program to its end, its output thrown away.
Outcome run(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> entries = childEnvironment.entries();
    std::vector<char *> envp;
    for (const std::string &e : entries)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Outcome outcome;
    const double start = now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return outcome;
    outcome.seconds = now() - start;
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
        double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    outcome.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

// The demo laboratory, its settings and the files the pairs share.
struct Workplace
{
    QTemporaryDir dir;
    std::string path(const char *name) const { return QFile::encodeName(dir.filePath(QLatin1String(name))).toStdString(); }
    std::string request = "24001";
    bool ready = false;
};

Workplace *workplace = nullptr;

bool prepare(Workplace &w)
{
    const std::string host = TESSALY_HOST_PROGRAM;
    QDir(w.dir.path()).mkpath(QStringLiteral("runtime"));
    ::chmod(w.path("runtime").c_str(), 0700);
    childEnvironment.set("QT_QPA_PLATFORM", "offscreen");
    childEnvironment.set("XDG_RUNTIME_DIR", w.path("runtime"));
    childEnvironment.set("TESSALY_SETTINGS_DIR", w.path("settings"));
    childEnvironment.set("TESSALY_REGISTRY", w.path("registry.json"));
    childEnvironment.set("GLIBC_TUNABLES", "glibc.malloc.trim_threshold=131072:glibc.malloc.mmap_threshold=131072");
    const std::string lab = w.path("lab");
    const std::vector<std::vector<std::string>> steps = {
        {host, "init", lab, "--demo", "--fax-folder", w.path("fax")},
        {host, "register"},
        {host, "settings", "set", "QUOREL Current User", "Connection", "Server", "sqlite:" + lab},
        {host, "settings", "set", "QUOREL Current User", "Connection", "Database", "LABORATORY"},
        {host, "settings", "set", "QuorelInstrumentID", "Laboratory", "LabMachineInterface", "AX1"},
        {host, "settings", "set", "QuorelInstrumentname", "Laboratory", "LabMachineInterface", "IMMUNOASSAY ANALYSER 1"},
        {host, "report", w.request, "--pdf", w.path("reference.pdf")},
        {BENCH_REPORT_VIEWER, w.request, "--html", w.path("report.html")},
    };
    for (const auto &step : steps)
        if (!run(step).succeeded) {
            std::fprintf(stderr, "bench_process: the preparation failed at: %s %s\n", step.at(0).c_str(),
                         step.size() > 1 ? step.at(1).c_str() : "");
            return false;
        }
    return true;
}

// The samples of one pair, kept for the ratios printed at the end: the
// measure, and the CPU seconds when the measure is a time.
struct Pair
{
    std::vector<double> component;
    std::vector<double> baseline;
    std::vector<double> componentCpu;
    std::vector<double> baselineCpu;
};

std::map<std::string, Pair> pairs;
struct Line
{
    const char *name;
    double target; // 0: none
};
const Line Lines[] = {{"startup", 1.2}, {"memory", 1.3}, {"memory-viewer", 0}, {"peer report", 0.3}};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1.16 [1.08-1.25]": the ratio of the medians and the range of the
// iterations' ratios.
std::string ratioText(const std::vector<double> &component, const std::vector<double> &baseline)
{
    const double ratio = median(component) / median(baseline);
    double low = ratio, high = ratio;
    for (size_t i = 0; i < std::min(component.size(), baseline.size()); ++i)
        if (baseline[i] > 0) {
            low = std::min(low, component[i] / baseline[i]);
            high = std::max(high, component[i] / baseline[i]);
        }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", ratio, low, high);
    return text;
}

// One benchmark per pair: every iteration runs both sides once, in turns.
template<typename Measure>
void runPair(benchmark::State &state, const std::string &name, const std::vector<std::string> &component,
             const std::vector<std::string> &baseline, Measure measure, const char *unit)
{
    if (!workplace || !workplace->ready) {
        state.SkipWithError("the demo laboratory could not be prepared");
        return;
    }
    Pair &pair = pairs[name];
    bool componentFirst = true;
    for (auto _ : state) {
        Outcome c, b;
        if (componentFirst) {
            c = run(component);
            b = run(baseline);
        } else {
            b = run(baseline);
            c = run(component);
        }
        componentFirst = !componentFirst;
        if (!c.succeeded || !b.succeeded) {
            state.SkipWithError(c.succeeded ? "the baseline failed" : "the component failed");
            break;
        }
        pair.component.push_back(measure(c));
        pair.baseline.push_back(measure(b));
        pair.componentCpu.push_back(c.cpuSeconds);
        pair.baselineCpu.push_back(b.cpuSeconds);
    }
    state.counters[std::string("component_") + unit] = median(pair.component);
    state.counters[std::string("baseline_") + unit] = median(pair.baseline);
    state.counters["ratio"] = median(pair.baseline) > 0 ? median(pair.component) / median(pair.baseline) : 0;
}

std::vector<std::string> hostReport(const char *pdf)
{
    return {TESSALY_HOST_PROGRAM, "report", workplace->request, "--pdf", workplace->path(pdf)};
}

void BM_Startup(benchmark::State &state)
{
    runPair(state, "startup", hostReport("component.pdf"),
            {BENCH_BARE_REPORT, workplace->path("report.html"), workplace->path("bare.pdf")},
            [](const Outcome &o) { return o.seconds * 1000; }, "ms");
}
BENCHMARK(BM_Startup)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_Memory(benchmark::State &state)
{
    runPair(state, "memory", {TESSALY_DEMO_PROGRAM, workplace->request, workplace->path("walk")},
            {BENCH_BARE_PDFVIEW, workplace->path("reference.pdf")},
            [](const Outcome &o) { return double(o.peakKilobytes); }, "kB");
}
BENCHMARK(BM_Memory)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MemoryViewer(benchmark::State &state)
{
    runPair(state, "memory-viewer", {BENCH_REPORT_VIEWER, workplace->request},
            {BENCH_BARE_PDFVIEW, workplace->path("reference.pdf")},
            [](const Outcome &o) { return double(o.peakKilobytes); }, "kB");
}
BENCHMARK(BM_MemoryViewer)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PeerReport(benchmark::State &state)
{
    runPair(state, "peer report", hostReport("component.pdf"),
            {"wkhtmltopdf", "--quiet", workplace->path("report.html"), workplace->path("peer.pdf")},
            [](const Outcome &o) { return o.seconds * 1000; }, "ms");
}
BENCHMARK(BM_PeerReport)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This process's allocator thresholds fixed as the children's are
    // (ChildEnvironment): its own figures do not drift with its history.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    Workplace w;
    workplace = &w;
    w.ready = w.dir.isValid() && prepare(w);
    benchmark::RunSpecifiedBenchmarks();
    for (const Line &line : Lines) {
        const auto found = pairs.find(line.name);
        if (found == pairs.end() || found->second.component.empty())
            continue;
        const Pair &p = found->second;
        const double ratio = median(p.component) / median(p.baseline);
        std::printf("ratio %s component/baseline = %s", line.name, ratioText(p.component, p.baseline).c_str());
        if (std::string(line.name).rfind("memory", 0) != 0)
            std::printf(" cpu %s", ratioText(p.componentCpu, p.baselineCpu).c_str());
        if (line.target > 0)
            std::printf(" (target <= %.2f)%s\n", line.target, ratio > line.target ? " OVER TARGET" : "");
        else
            std::printf(" (no target)\n");
    }
    benchmark::Shutdown();
    return w.ready ? 0 : 1;
}
