// Footprint and speed of tavik.exe, measured side by side in the same run with
// two references built with the same toolchain and options, so that a busy machine
// moves all figures alike:
//   bare_window.exe   the least a window program does;
//   floor_window.exe  the system work tavik.exe is required to do (its window and
//                     controls, comctl32, the icons, the tray icon, the hotkeys,
//                     the marker, the clock) and nothing else.
// tavik ÷ floor is what the program's own code costs; floor ÷ bare is the cost of
// the required work.
//
//   tavik_bench.exe [--starts N] [--reactions N] [--picks N] [--idle-seconds N]
//                   [--syscall-seconds N] [--only start-up,memory,idle,reactions]
//
// Prints the measured rows of a Markdown table (scripts/bench adds the size row
// and the header) and, before them, one line per measurement run as progress.
//
// Some figures Wine cannot give for another process (its CPU times, for one).
// scripts/bench answers "probes" for those from the Linux side: the driver writes
// the names of the programs to look at into bench\probe.req and the script
// answers in bench\probe.ans with, per program, the Unix process's resident set,
// its anonymous (private) part and its CPU time, read from /proc. Run without the
// script, probes time out once and those figures read "n/a". The same way, the
// driver asks for the system calls each program's Unix process makes over a span of
// idle (bench\syscalls.req: the seconds, then the names); the script counts them
// with `strace -c -f -p`, all programs over the same span, and answers in
// bench\syscalls.ans with the count per program, or why strace could not count.
//
// The floor and tavik.exe hold the same marker file and the same hotkeys: they
// start one at a time, and run side by side only with tavik.exe started first.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../e2e/harness.h"
#include "../e2e/input.h"
#include "../e2e/target_app_ids.h"

namespace tavik::bench {
namespace {

using e2e::bringToFront;
using e2e::captureOf;
using e2e::centreOf;
using e2e::clientPoint;
using e2e::dragTo;
using e2e::kStartTimeoutMs;
using e2e::mouseButton;
using e2e::moveMouseTo;
using e2e::nowMs;
using e2e::Process;
using e2e::sendAltChord;
using e2e::setText;
using e2e::waitUntil;

// ---------------------------------------------------------------- settings

const std::string kBareTitle = "Bare Window";
const std::string kQuestionTitle = "关机助手:";
const std::string kTargetTitle = "Tavik Bench Target";
const std::string kFocusTitle = "Tavik Bench Focus";
const char* const kTavikImage = "tavik.exe";
const char* const kBareImage = "bare_window.exe";
const char* const kFloorImage = "floor_window.exe";

const std::string kArmedCaption = "取消任务";
// Where the task button sits: the task group in the main window, the button in it.
constexpr POINT kTaskGroupAt{5, 109};
constexpr POINT kTaskButtonAt{208, 11};

// Before the first tick of the programs' one-second timers.
constexpr DWORD kStartCpuDelayMs = 300;
constexpr DWORD kSettleMs = 3000;
constexpr DWORD kReactionTimeoutMs = 3000;
constexpr DWORD kMemorySampleDelayMs = 5000;
constexpr DWORD kIdleSettleMs = 5000;
constexpr int kIdleIntervalS = 5;
constexpr DWORD kProbeTimeoutMs = 5000;
constexpr DWORD kPollMs = 1;
constexpr int kDefaultStarts = 20;
constexpr int kDefaultReactions = 50;
constexpr int kDefaultPicks = 20;
constexpr int kDefaultIdleSeconds = 60;
constexpr int kDefaultSyscallSeconds = 30;
// What the script may take beyond the span itself to attach, detach and answer.
constexpr DWORD kSyscallAnswerSlackMs = 20000;
constexpr int kMaxLostChords = 10;

// Targets the program has to reach; the ratios are tavik ÷ floor.
constexpr double kStartRatioTarget = 1.05;
constexpr double kWorkingSetRatioTarget = 1.05;
constexpr double kIdleRatioTarget = 1.1;
constexpr double kIdleHiddenPercentTarget = 0.05;
constexpr double kAltZTargetMs = 50.0;

// Where the controls of the hide group sit: the group box in the main window,
// the picture box and the title box inside the group box.
constexpr POINT kHideGroupAt{5, 24};
constexpr POINT kPictureAt{8, 40};
constexpr POINT kTitleBoxAt{48, 40};
// Where the bench puts its two target_app windows, away from tavik's window.
constexpr POINT kTargetAt{600, 420};
constexpr POINT kFocusAt{600, 120};
// A point of target_app's client area that none of its controls covers.
constexpr POINT kTargetBarePoint{260, 20};

// ---------------------------------------------------------------- clock and statistics

struct Summary {
    double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
    std::size_t count = 0;
};

// Quantile by linear interpolation between the closest ranks.
double quantile(const std::vector<double>& sorted, double q) {
    const double pos = q * static_cast<double>(sorted.size() - 1);
    const std::size_t lower = static_cast<std::size_t>(pos);
    const std::size_t upper = std::min(lower + 1, sorted.size() - 1);
    return sorted[lower] + (sorted[upper] - sorted[lower]) * (pos - static_cast<double>(lower));
}

std::optional<Summary> summarise(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    Summary s;
    s.count = values.size();
    s.median = quantile(values, 0.5);
    s.q1 = quantile(values, 0.25);
    s.q3 = quantile(values, 0.75);
    s.min = values.front();
    s.max = values.back();
    return s;
}

// value with that many decimals.
std::string fixed(double value, int decimals) {
    char buf[64] = {};
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string ms(double value) { return fixed(value, 1) + " ms"; }

std::string describe(const std::optional<Summary>& s) {
    if (!s)
        return "n/a";
    return ms(s->median) + " (IQR " + fixed(s->q1, 1) + "-" + fixed(s->q3, 1) + ", min-max " + fixed(s->min, 1) + "-" +
           fixed(s->max, 1) + ", n=" + std::to_string(s->count) + ")";
}

// The three programs' figures of one measure, in the table's order.
struct Figures {
    std::string bare = "-";
    std::string floor = "-";
    std::string tavik = "-";
};

// One row of the Markdown table: what, the three programs, tavik ÷ floor,
// floor ÷ bare, the target and whether it is met.
void row(const std::string& what, const Figures& f, const std::string& tavikOverFloor, const std::string& floorOverBare,
         const std::string& target, std::optional<bool> met) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), f.bare.c_str(), f.floor.c_str(),
                f.tavik.c_str(), tavikOverFloor.c_str(), floorOverBare.c_str(), target.c_str(),
                met ? (*met ? "met" : "**missed**") : "-");
    std::fflush(stdout);
}

void progress(const std::string& text) {
    std::fprintf(stderr, "[bench] %s\n", text.c_str());
    std::fflush(stderr);
}

// ---------------------------------------------------------------- probes from the Linux side

struct ProbeSample {
    double rssKiB = 0;
    double anonKiB = 0;
    double cpuMs = 0;
};

// Samples keyed by image name ("tavik.exe", ...), plus "wineserver" for the
// prefix's server. Empty when nobody answered.
using Probe = std::map<std::string, ProbeSample>;

bool probesAnswered = true;

std::string benchDir() { return e2e::driverDir() + "bench\\"; }

Probe probe(const std::vector<std::string>& images) {
    Probe result;
    if (!probesAnswered)
        return result;
    const std::string dir = benchDir();
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string request = dir + "probe.req";
    const std::string answer = dir + "probe.ans";
    DeleteFileA(answer.c_str());
    {
        std::ofstream out(request + ".tmp", std::ios::binary | std::ios::trunc);
        for (const std::string& image : images)
            out << image << "\n";
    }
    MoveFileExA((request + ".tmp").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!waitUntil([&] { return GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES; }, kProbeTimeoutMs, 5)) {
        DeleteFileA(request.c_str());
        probesAnswered = false;
        progress("no answer to the /proc probe: Linux-side figures are n/a");
        return result;
    }
    std::ifstream in(answer, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        ProbeSample sample;
        if (fields >> name >> sample.rssKiB >> sample.anonKiB >> sample.cpuMs)
            result[name] = sample;
    }
    in.close();
    DeleteFileA(answer.c_str());
    return result;
}

// System calls counted over a span, by image name; a program strace could not
// count has calls -1 and the reason.
struct SyscallCount {
    long calls = -1;
    std::string whyNot = "not counted";
};
using SyscallCounts = std::map<std::string, SyscallCount>;

SyscallCounts countSyscalls(const std::vector<std::string>& images, int seconds) {
    SyscallCounts result;
    for (const std::string& image : images)
        result[image] = SyscallCount{};
    if (!probesAnswered)
        return result;
    const std::string dir = benchDir();
    const std::string request = dir + "syscalls.req";
    const std::string answer = dir + "syscalls.ans";
    DeleteFileA(answer.c_str());
    {
        std::ofstream out(request + ".tmp", std::ios::binary | std::ios::trunc);
        out << seconds << "\n";
        for (const std::string& image : images)
            out << image << "\n";
    }
    MoveFileExA((request + ".tmp").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!waitUntil([&] { return GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   static_cast<DWORD>(seconds) * 1000 + kSyscallAnswerSlackMs, 50)) {
        DeleteFileA(request.c_str());
        for (auto& entry : result)
            entry.second.whyNot = "no answer from scripts/bench";
        return result;
    }
    std::ifstream in(answer, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, calls;
        if (!(fields >> name >> calls) || result.count(name) == 0)
            continue;
        if (calls == "-") {
            std::getline(fields >> std::ws, result[name].whyNot);
        } else {
            result[name].calls = std::atol(calls.c_str());
        }
    }
    in.close();
    DeleteFileA(answer.c_str());
    return result;
}

std::optional<ProbeSample> sampleOf(const Probe& p, const std::string& name) {
    auto it = p.find(name);
    if (it == p.end())
        return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- processes and windows

// One of the three programs the bench compares.
struct Program {
    const char* image;  // file name, also the Unix process's name for the probes
    std::string title;  // of its main window
};

const Program kBare{kBareImage, kBareTitle};
const Program kFloor{kFloorImage, e2e::kMainTitle};
const Program kTavik{kTavikImage, e2e::kMainTitle};

// A program started and its visible main window; startMs runs from just before
// CreateProcessA to the first poll that sees the window. The floor and tavik.exe share
// the title: the window is the one of the process started.
using Started = e2e::StartedProgram;

Started start(const Program& program, const std::string& args = "") {
    return e2e::startAndWaitForWindow(e2e::driverDir() + program.image, program.title, args, kPollMs);
}

// ---------------------------------------------------------------- windows

bool hasText(HWND window) {
    DWORD_PTR length = 0;
    return SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, e2e::kSendMessageTimeoutMs, &length) !=
               0 &&
           length > 0;
}

// Polls pred every millisecond; returns the time from `from` to the first true,
// or nothing after timeoutMs.
template <typename Pred>
std::optional<double> timeUntil(double from, Pred pred, DWORD timeoutMs) {
    const double deadline = from + timeoutMs;
    while (nowMs() < deadline) {
        if (pred())
            return nowMs() - from;
        Sleep(kPollMs);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- measurements

struct Options {
    int starts = kDefaultStarts;
    int reactions = kDefaultReactions;
    int picks = kDefaultPicks;
    int idleSeconds = kDefaultIdleSeconds;
    int syscallSeconds = kDefaultSyscallSeconds;
    std::string only;  // comma-separated measures to run; empty for all
    bool runs(const std::string& measure) const {
        return only.empty() || ("," + only + ",").find("," + measure + ",") != std::string::npos;
    }
};

std::optional<double> ratio(double over, double under) {
    return over >= 0 && under > 0 ? std::optional<double>(over / under) : std::nullopt;
}

std::string ratioText(std::optional<double> r) { return r ? fixed(*r, 2) + "x" : std::string("n/a"); }

std::string targetText(double ratioTarget) { return "<= " + fixed(ratioTarget, 2) + "x floor"; }

std::optional<bool> within(std::optional<double> r, double ratioTarget) {
    return r ? std::optional<bool>(*r <= ratioTarget) : std::nullopt;
}

// The task button of a main window of `pid`, shown or not, once it reads armed.
HWND armedTaskButton(DWORD pid) {
    for (HWND window : e2e::windowsWithTitle(e2e::kMainTitle, pid, false)) {
        HWND group = e2e::childAt(window, kTaskGroupAt.x, kTaskGroupAt.y);
        HWND button = group != nullptr ? e2e::childAt(group, kTaskButtonAt.x, kTaskButtonAt.y) : nullptr;
        if (button != nullptr && e2e::windowText(button) == kArmedCaption)
            return button;
    }
    return nullptr;
}

// A start given a line: `/tray /at T /suspend` arms the task and goes to the tray without
// the window ever showing. T is the second just gone, so the task would first fire a
// day later; each copy is ended long before. Timed from CreateProcessA to the task
// button's armed caption, read from the hidden window; tavik.exe alone.
void measureTrayStart(const Options& options) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char time[16];
    std::snprintf(time, sizeof time, "%u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    const std::string args = std::string("/tray /at ") + time + " /suspend";
    std::vector<double> times;
    for (int i = -1; i < options.starts; ++i) {
        const double from = nowMs();
        Process copy = Process::start(e2e::driverDir() + kTavikImage, args);
        const std::optional<double> armed = timeUntil(
            from, [&] { return armedTaskButton(copy.pid()) != nullptr; }, kStartTimeoutMs);
        if (armed && i >= 0)
            times.push_back(*armed);
        copy.terminate();
    }
    row("start-up with /tray /at ... (CreateProcessA -> task armed, window hidden in the tray, median of " +
            std::to_string(options.starts) + ")",
        {"-", "-", describe(summarise(times))}, "-", "-", "-", std::nullopt);
}

// Start-up: the three programs in turn, one unmeasured start of each first so
// that all find their files in the cache. Each copy is ended (by its handle,
// waited for) before the next starts, which releases the marker file and the
// hotkeys.
void measureStartUp(const Options& options) {
    // Wall-clock times, and the CPU time each start took in the program's own
    // process, which leaves out its waits on the server, the shell and the display.
    std::vector<double> bare, floor, tavik, bareCpu, floorCpu, tavikCpu;
    const struct {
        const Program* program;
        std::vector<double>* times;
        std::vector<double>* cpu;
    } programs[] = {{&kBare, &bare, &bareCpu}, {&kFloor, &floor, &floorCpu}, {&kTavik, &tavik, &tavikCpu}};
    for (int i = -1; i < options.starts; ++i) {
        for (const auto& p : programs) {
            Started s = start(*p.program);
            if (s.window != nullptr && i >= 0) {
                p.times->push_back(s.startMs);
                Sleep(kStartCpuDelayMs);
                if (const auto sample = sampleOf(probe({p.program->image}), p.program->image))
                    p.cpu->push_back(sample->cpuMs);
            }
            s.process.terminate();
        }
    }
    // The times in the order they were taken, for a look at trends.
    auto list = [](const std::vector<double>& times) {
        std::string text;
        for (double t : times)
            text += " " + fixed(t, 1);
        return text;
    };
    progress("start-up, ms: bare" + list(bare) + "; floor" + list(floor) + "; tavik" + list(tavik));
    progress("CPU time of the starts, ms: bare" + list(bareCpu) + "; floor" + list(floorCpu) + "; tavik" +
             list(tavikCpu));
    const auto median = [](const std::optional<Summary>& s) { return s ? s->median : -1.0; };
    const auto b = summarise(bare), f = summarise(floor), t = summarise(tavik);
    const auto tf = ratio(median(t), median(f));
    row("start-up (CreateProcessA -> main window visible, median of " + std::to_string(options.starts) + ")",
        {describe(b), describe(f), describe(t)}, ratioText(tf), ratioText(ratio(median(f), median(b))),
        targetText(kStartRatioTarget), within(tf, kStartRatioTarget));
    const auto bc = summarise(bareCpu), fc = summarise(floorCpu), tc = summarise(tavikCpu);
    row("CPU time of a start (the Unix process, " + std::to_string(kStartCpuDelayMs) +
            " ms after the window shows, /proc)",
        {describe(bc), describe(fc), describe(tc)}, ratioText(ratio(median(tc), median(fc))),
        ratioText(ratio(median(fc), median(bc))), "-", std::nullopt);
    measureTrayStart(options);
}

bool memoryOf(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) {
    counters = PROCESS_MEMORY_COUNTERS_EX{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters) !=
           FALSE;
}

std::string kib(double bytes) { return fixed(bytes / 1024.0, 0) + " KiB"; }

// The three programs running at once, for the figures taken side by side.
// tavik.exe starts first, so that it holds the marker file and the hotkeys; the
// floor then finds them taken, which changes nothing of its memory or idle work
// (it does not look at the results, and tavik.exe would refuse to run instead).
struct Running {
    Started bare, floor, tavik;
    bool ok() const { return bare.window != nullptr && floor.window != nullptr && tavik.window != nullptr; }
    void terminate() {
        tavik.process.terminate();
        floor.process.terminate();
        bare.process.terminate();
    }
};

Running startAll() {
    Running r;
    r.tavik = start(kTavik);
    r.floor = start(kFloor);
    r.bare = start(kBare);
    return r;
}

// Memory of one program; -1 for a figure that could not be had.
struct Memory {
    double workingSet = -1;    // bytes, GetProcessMemoryInfo
    double privateBytes = -1;  // bytes, GetProcessMemoryInfo (Wine leaves it at 0)
    double rssKiB = -1;        // /proc VmRSS
    double anonKiB = -1;       // /proc RssAnon
};

Memory memoryOf(const Program& program, const Started& s, const Probe& p) {
    Memory m;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (memoryOf(s.process.handle(), counters)) {
        m.workingSet = static_cast<double>(counters.WorkingSetSize);
        m.privateBytes = counters.PrivateUsage > 0 ? static_cast<double>(counters.PrivateUsage) : -1;
    }
    if (const auto sample = sampleOf(p, program.image)) {
        m.rssKiB = sample->rssKiB;
        m.anonKiB = sample->anonKiB;
    }
    return m;
}

void memoryRow(const std::string& what, double bare, double floor, double tavik, double unitBytes,
               std::optional<double> ratioTarget) {
    auto text = [&](double value) { return value >= 0 ? kib(value * unitBytes) : std::string("n/a"); };
    const auto tf = ratio(tavik, floor);
    row(what, {text(bare), text(floor), text(tavik)}, ratioText(tf), ratioText(ratio(floor, bare)),
        ratioTarget ? targetText(*ratioTarget) : "-", ratioTarget ? within(tf, *ratioTarget) : std::nullopt);
}

void measureMemory(const Options&) {
    Running r = startAll();
    if (!r.ok()) {
        row("working set 5 s after start", {}, "n/a", "n/a", targetText(kWorkingSetRatioTarget), false);
        r.terminate();
        return;
    }
    Sleep(kMemorySampleDelayMs);
    const Probe p = probe({kBare.image, kFloor.image, kTavik.image});
    const Memory b = memoryOf(kBare, r.bare, p);
    const Memory f = memoryOf(kFloor, r.floor, p);
    const Memory t = memoryOf(kTavik, r.tavik, p);
    r.terminate();
    memoryRow("working set 5 s after start (GetProcessMemoryInfo)", b.workingSet, f.workingSet, t.workingSet, 1,
              kWorkingSetRatioTarget);
    memoryRow("private bytes 5 s after start (GetProcessMemoryInfo)", b.privateBytes, f.privateBytes, t.privateBytes, 1,
              std::nullopt);
    memoryRow("RSS of the Wine process 5 s after start (/proc VmRSS)", b.rssKiB, f.rssKiB, t.rssKiB, 1024,
              std::nullopt);
    memoryRow("private RSS of the Wine process (/proc RssAnon)", b.anonKiB, f.anonKiB, t.anonKiB, 1024, std::nullopt);
}

double cpuMsOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return -1;
    auto toMs = [](const FILETIME& f) {
        return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4;
    };
    return toMs(kernel) + toMs(user);
}

struct IdleFigures {
    double winPercent = -1;     // GetProcessTimes over the whole time
    double procPercent = -1;    // /proc, the Unix process, over the whole time
    double medianPercent = -1;  // /proc, the median of the intervals
};

// The three programs' CPU time over `seconds`, as shares of one core, and the
// prefix's wineserver's, which serves all three. The /proc figures are read every
// kIdleIntervalS seconds too: the median of those intervals leaves out the odd
// interval with a burst the program did not cause (on a shared machine the
// references show such bursts of several milliseconds as well).
struct IdleRun {
    IdleFigures bare, floor, tavik;
    double serverPercent = -1;
};

IdleRun idleOver(const Running& r, int seconds) {
    const std::vector<std::string> names = {kBare.image, kFloor.image, kTavik.image, "wineserver"};
    const HANDLE processes[] = {r.bare.process.handle(), r.floor.process.handle(), r.tavik.process.handle()};
    constexpr std::size_t kPrograms = 3;
    const int intervals = std::max(1, seconds / kIdleIntervalS);
    double winBefore[kPrograms], winAfter[kPrograms];
    std::vector<Probe> probes{probe(names)};
    std::vector<double> times{nowMs()};
    for (std::size_t i = 0; i < kPrograms; ++i)
        winBefore[i] = cpuMsOf(processes[i]);
    for (int i = 1; i <= intervals; ++i) {
        const double due = times.front() + 1000.0 * seconds * i / intervals;
        Sleep(static_cast<DWORD>(std::max(0.0, due - nowMs())));
        probes.push_back(probe(names));
        times.push_back(nowMs());
    }
    for (std::size_t i = 0; i < kPrograms; ++i)
        winAfter[i] = cpuMsOf(processes[i]);

    // The share of one core `name` used from probe `from` to probe `to`, or -1.
    auto procPercent = [&](const std::string& name, std::size_t from, std::size_t to) {
        const auto b = sampleOf(probes[from], name), a = sampleOf(probes[to], name);
        return a && b ? (a->cpuMs - b->cpuMs) * 100.0 / (times[to] - times[from]) : -1.0;
    };
    const std::size_t last = probes.size() - 1;
    IdleRun run;
    IdleFigures* figures[] = {&run.bare, &run.floor, &run.tavik};
    for (std::size_t i = 0; i < kPrograms; ++i) {
        if (winBefore[i] >= 0 && winAfter[i] >= 0)
            figures[i]->winPercent = (winAfter[i] - winBefore[i]) * 100.0 / (times[last] - times[0]);
        figures[i]->procPercent = procPercent(names[i], 0, last);
        std::vector<double> each;
        for (std::size_t k = 1; k <= last; ++k) {
            const double p = procPercent(names[i], k - 1, k);
            if (p >= 0)
                each.push_back(p);
        }
        if (const auto s = summarise(each))
            figures[i]->medianPercent = s->median;
    }
    run.serverPercent = procPercent("wineserver", 0, last);
    return run;
}

std::string percentText(double value) { return value < 0 ? std::string("n/a") : fixed(value, 3) + " %"; }

// The figure that decides: the median of the Unix process's intervals when the
// script could read them (under Wine GetProcessTimes does not see other
// processes' time), otherwise GetProcessTimes over the whole time.
double decidingPercent(const IdleFigures& f) { return f.medianPercent >= 0 ? f.medianPercent : f.winPercent; }

std::string idleText(const IdleFigures& f) {
    return percentText(decidingPercent(f)) + " (whole time " + percentText(f.procPercent) + "; GetProcessTimes " +
           percentText(f.winPercent) + ")";
}

std::optional<double> idleRatio(const IdleFigures& over, const IdleFigures& under) {
    return ratio(decidingPercent(over), decidingPercent(under));
}

// Hides the three windows the way their users would: tavik.exe to the tray
// through its close question (WM_CLOSE, answered No); the references have no
// tray, so their windows are hidden from here, as tavik.exe hides another
// program's window.
bool hideAll(const Running& r) {
    ShowWindow(r.bare.window, SW_HIDE);
    ShowWindow(r.floor.window, SW_HIDE);
    PostMessageA(r.tavik.window, WM_CLOSE, 0, 0);
    HWND box = e2e::waitForMessageBox(kQuestionTitle, r.tavik.process.pid(), kSettleMs);
    return box != nullptr && e2e::answerMessageBox(box, IDNO) &&
           waitUntil(
               [&] {
                   return !IsWindowVisible(r.tavik.window) && !IsWindowVisible(r.floor.window) &&
                          !IsWindowVisible(r.bare.window) && !IsWindow(box);
               },
               kSettleMs);
}

// The system calls of one span as a table cell: the count and the count per second,
// or why there is none.
std::string callsText(const SyscallCount& c, int seconds) {
    if (c.calls < 0)
        return "n/a (" + c.whyNot + ")";
    return std::to_string(c.calls) + " (" + fixed(static_cast<double>(c.calls) / seconds, 1) + "/s)";
}

std::optional<double> callsRatio(const SyscallCount& over, const SyscallCount& under) {
    return over.calls >= 0 && under.calls > 0
               ? std::optional<double>(static_cast<double>(over.calls) / static_cast<double>(under.calls))
               : std::nullopt;
}

// The CPU row and the system-call row of one state (shown or hidden). The CPU shares
// of a fraction of a millisecond a second move by a factor of two from run to run on a
// shared machine; the system calls can be counted, so they decide the ratio to the
// floor wherever strace counted both. Where it did not, the CPU ratio decides.
void idleRows(const std::string& state, const Options& options, const IdleRun& cpu, const SyscallCounts& calls,
              const std::optional<std::string>& cpuTarget, std::optional<bool> cpuMet) {
    const std::string over = " over " + std::to_string(options.idleSeconds) + " s (share of one core, median of " +
                             std::to_string(kIdleIntervalS) + " s intervals), ";
    const SyscallCount& bare = calls.at(kBare.image);
    const SyscallCount& floor = calls.at(kFloor.image);
    const SyscallCount& tavik = calls.at(kTavik.image);
    const std::optional<double> callRatio = callsRatio(tavik, floor);
    const auto cpuRatio = idleRatio(cpu.tavik, cpu.floor);
    std::string target = cpuTarget.value_or(targetText(kIdleRatioTarget));
    std::optional<bool> met = cpuTarget ? cpuMet : within(cpuRatio, kIdleRatioTarget);
    if (!cpuTarget && callRatio) {
        target = "- (the counted system calls decide)";
        met = std::nullopt;
    }
    row("idle CPU" + over + state + "; wineserver " + percentText(cpu.serverPercent),
        {idleText(cpu.bare), idleText(cpu.floor), idleText(cpu.tavik)}, ratioText(cpuRatio),
        ratioText(idleRatio(cpu.floor, cpu.bare)), target, met);
    row("system calls of the Wine process over " + std::to_string(options.syscallSeconds) +
            " s of idle (strace -c -f -p, all threads), " + state + "; wineserver " +
            callsText(calls.at("wineserver"), options.syscallSeconds),
        {callsText(bare, options.syscallSeconds), callsText(floor, options.syscallSeconds),
         callsText(tavik, options.syscallSeconds)},
        ratioText(callRatio), ratioText(callsRatio(floor, bare)), targetText(kIdleRatioTarget),
        within(callRatio, kIdleRatioTarget));
}

// Idle: the three programs side by side, their windows shown, then hidden. In each
// state the CPU time is read first, then the system calls are counted over a span of
// their own (a traced process runs slower, which would swell its CPU time).
void measureIdle(const Options& options) {
    const std::string shownWhat = "window shown";
    const std::string hiddenWhat = "hidden (tavik: to the tray, WM_CLOSE answered No; the others: SW_HIDE)";
    const std::string hiddenTarget = "tavik <= " + fixed(kIdleHiddenPercentTarget, 2) + " % of a core";
    const std::vector<std::string> names = {kBare.image, kFloor.image, kTavik.image, "wineserver"};
    Running r = startAll();
    if (!r.ok()) {
        row("idle, " + shownWhat, {}, "n/a", "n/a", targetText(kIdleRatioTarget), false);
        r.terminate();
        return;
    }
    Sleep(kIdleSettleMs);
    const IdleRun shown = idleOver(r, options.idleSeconds);
    idleRows(shownWhat, options, shown, countSyscalls(names, options.syscallSeconds), std::nullopt, std::nullopt);
    if (!hideAll(r)) {
        row("idle, " + hiddenWhat, {"-", "-", "n/a (the close question did not hide the window)"}, "n/a", "n/a",
            hiddenTarget, false);
        r.terminate();
        return;
    }
    Sleep(kIdleSettleMs);
    const IdleRun hidden = idleOver(r, options.idleSeconds);
    const SyscallCounts hiddenCalls = countSyscalls(names, options.syscallSeconds);
    r.terminate();
    const double tavikHidden = decidingPercent(hidden.tavik);
    idleRows(hiddenWhat, options, hidden, hiddenCalls, hiddenTarget,
             tavikHidden >= 0 ? std::optional<bool>(tavikHidden <= kIdleHiddenPercentTarget) : false);
}

struct HideGroup {
    HWND picture = nullptr;
    HWND titleBox = nullptr;
};

HideGroup hideGroupOf(HWND main) {
    HideGroup g;
    HWND group = e2e::childAt(main, kHideGroupAt.x, kHideGroupAt.y);
    if (group == nullptr)
        return g;
    g.picture = e2e::childAt(group, kPictureAt.x, kPictureAt.y);
    g.titleBox = e2e::childAt(group, kTitleBoxAt.x, kTitleBoxAt.y);
    return g;
}

HWND startTarget(std::vector<Process>& started, const std::string& title, POINT at) {
    started.push_back(Process::start(e2e::targetAppPath(), "\"" + title + "\""));
    HWND window = e2e::waitForWindow(title, started.back().pid(), kStartTimeoutMs, kTargetClassName);
    if (window != nullptr)
        SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return window;
}

// Alt+Z (SendInput) -> the target invisible, while a third window holds the
// focus; Alt+X shows the target again between runs.
void measureAltZ(const Options& options, HWND target, HWND focus) {
    std::vector<double> times;
    int lost = 0;
    while (static_cast<int>(times.size()) < options.reactions && lost < kMaxLostChords) {
        if (!IsWindowVisible(target)) {
            sendAltChord('X');
            if (!waitUntil([&] { return IsWindowVisible(target) != FALSE; }, kReactionTimeoutMs)) {
                ++lost;
                continue;
            }
        }
        if (!bringToFront(focus)) {
            ++lost;
            continue;
        }
        const double begin = nowMs();
        sendAltChord('Z');
        const auto took = timeUntil(
            begin, [&] { return IsWindowVisible(target) == FALSE; }, kReactionTimeoutMs);
        if (took) {
            times.push_back(*took);
        } else {
            ++lost;
        }
    }
    const auto s = summarise(times);
    row("Alt+Z (SendInput) -> target invisible, median of " + std::to_string(options.reactions) + " (" +
            std::to_string(lost) + " chords lost)",
        {"-", "-", describe(s)}, "-", "-", "tavik <= " + fixed(kAltZTargetMs, 0) + " ms median",
        s ? std::optional<bool>(s->median <= kAltZTargetMs && static_cast<int>(s->count) == options.reactions)
          : std::optional<bool>(false));
    if (!IsWindowVisible(target)) {
        sendAltChord('X');
        waitUntil([&] { return IsWindowVisible(target) != FALSE; }, kReactionTimeoutMs);
    }
}

// Picker: a real press on the picture box, a drag onto the target, the release;
// timed from the release to the title box holding text.
void measurePicker(const Options& options, const HideGroup& group, HWND target) {
    std::vector<double> times;
    const POINT onTarget = clientPoint(target, kTargetBarePoint);
    if (WindowFromPoint(onTarget) != target)
        progress("picker: the drop point is not on the target window");
    for (int i = 0; i < options.picks; ++i) {
        setText(group.titleBox, "");
        if (!moveMouseTo(centreOf(group.picture)))
            continue;
        Sleep(100);
        mouseButton(true);
        if (!waitUntil([&] { return captureOf(group.picture) == group.picture; }, kSettleMs)) {
            mouseButton(false);
            continue;
        }
        dragTo(onTarget);
        Sleep(50);
        const double begin = nowMs();
        mouseButton(false);
        const auto took = timeUntil(
            begin, [&] { return hasText(group.titleBox); }, kSettleMs);
        if (took)
            times.push_back(*took);
        waitUntil([&] { return captureOf(group.picture) == nullptr; }, kSettleMs);
    }
    const auto s = summarise(times);
    row("picker release -> title box filled, median of " + std::to_string(options.picks), {"-", "-", describe(s)}, "-",
        "-", "-", std::nullopt);
}

void measureReactions(const Options& options) {
    std::vector<Process> started;
    started.reserve(3);
    HWND target = startTarget(started, kTargetTitle, kTargetAt);
    HWND focus = startTarget(started, kFocusTitle, kFocusAt);
    Started t = start(kTavik);
    const HideGroup group = t.window != nullptr ? hideGroupOf(t.window) : HideGroup{};
    if (target == nullptr || focus == nullptr || group.picture == nullptr || group.titleBox == nullptr) {
        row("Alt+Z (SendInput) -> target invisible", {"-", "-", "n/a (set-up failed)"}, "-", "-",
            "tavik <= " + fixed(kAltZTargetMs, 0) + " ms median", false);
    } else {
        setText(group.titleBox, kTargetTitle);
        measureAltZ(options, target, focus);
        measurePicker(options, group, target);
    }
    t.process.terminate();
    for (Process& p : started)
        p.terminate();
}

int intArgument(const char* text) { return std::max(1, std::atoi(text)); }

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = intArgument(argv[i + 1]);
        if (name == "--only")
            o.only = argv[i + 1];
        else if (name == "--starts")
            o.starts = value;
        else if (name == "--reactions")
            o.reactions = value;
        else if (name == "--picks")
            o.picks = value;
        else if (name == "--idle-seconds")
            o.idleSeconds = value;
        else if (name == "--syscall-seconds")
            o.syscallSeconds = value;
    }
    return o;
}

}  // namespace
}  // namespace tavik::bench

int main(int argc, char** argv) {
    using namespace tavik::bench;
    const Options options = parse(argc, argv);
    // The single-instance marker may stay; only a copy holding it would stop the next start.
    const struct {
        const char* name;
        void (*measure)(const Options&);
    } measures[] = {
        {"start-up", measureStartUp},
        {"memory", measureMemory},
        {"idle", measureIdle},
        {"reactions", measureReactions},
    };
    for (const auto& m : measures) {
        if (options.runs(m.name)) {
            progress(m.name);
            m.measure(options);
        }
    }
    return 0;
}
