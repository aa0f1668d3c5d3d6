// Footprint and speed of tavik.exe, measured side by side with bare_window.exe
// (the least a window program of the same toolchain does) in the same run, so
// that a busy machine moves both figures alike.
//
//   tavik_bench.exe [--starts N] [--reactions N] [--picks N] [--idle-seconds N]
//
// Prints the measured rows of a Markdown table (scripts/bench adds the size row
// and the header) and, before them, one line per measurement run as progress.
//
// Some figures Wine cannot give for another process (its CPU times, for one).
// scripts/bench answers "probes" for those from the Linux side: the driver writes
// the names of the programs to look at into bench\probe.req and the script
// answers in bench\probe.ans with, per program, the Unix process's resident set,
// its anonymous (private) part and its CPU time, read from /proc. Run without the
// script, probes time out once and those figures read "n/a".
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

constexpr DWORD kSettleMs = 3000;
constexpr DWORD kReactionTimeoutMs = 3000;
constexpr DWORD kMemorySampleDelayMs = 5000;
constexpr DWORD kIdleSettleMs = 5000;
constexpr DWORD kProbeTimeoutMs = 5000;
constexpr DWORD kPollMs = 1;
constexpr int kDefaultStarts = 20;
constexpr int kDefaultReactions = 50;
constexpr int kDefaultPicks = 20;
constexpr int kDefaultIdleSeconds = 60;
constexpr int kMaxLostChords = 10;

// Targets the program has to reach.
constexpr double kStartRatioTarget = 1.15;
constexpr double kWorkingSetRatioTarget = 1.3;
constexpr double kIdlePercentTarget = 0.05;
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

// One row of the Markdown table: what, tavik, bare, the figure, the target, met.
void row(const std::string& what, const std::string& tavik, const std::string& bare, const std::string& figure,
         const std::string& target, std::optional<bool> met) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), tavik.c_str(), bare.c_str(), figure.c_str(),
                target.c_str(), met ? (*met ? "met" : "**missed**") : "-");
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

std::optional<ProbeSample> sampleOf(const Probe& p, const std::string& name) {
    auto it = p.find(name);
    if (it == p.end())
        return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- processes and windows

std::string barePath() { return e2e::driverDir() + kBareImage; }

// A program started and its visible main window; startMs runs from just before
// CreateProcessA to the first poll that sees the window.
using Started = e2e::StartedProgram;

Started startTavik() { return e2e::startTavik(kPollMs); }
Started startBare() { return e2e::startAndWaitForWindow(barePath(), kBareTitle, "", kPollMs); }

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
};

std::string ratioText(double tavik, double bare) {
    return bare > 0 ? fixed(tavik / bare, 2) + "x" : std::string("n/a");
}

// Start-up: the two programs alternately, one unmeasured start of each first so
// that both find their files in the cache. Each tavik copy is ended (by its
// handle, waited for) before the next starts, which releases its marker file.
void measureStartUp(const Options& options) {
    std::vector<double> tavik, bare;
    for (int i = -1; i < options.starts; ++i) {
        Started t = startTavik();
        if (t.window != nullptr && i >= 0)
            tavik.push_back(t.startMs);
        t.process.terminate();
        Started b = startBare();
        if (b.window != nullptr && i >= 0)
            bare.push_back(b.startMs);
        b.process.terminate();
    }
    progress("start-up: " + std::to_string(tavik.size()) + " tavik, " + std::to_string(bare.size()) + " bare");
    const auto t = summarise(tavik), b = summarise(bare);
    std::optional<bool> met;
    std::string figure = "n/a";
    if (t && b) {
        figure = ratioText(t->median, b->median);
        met = t->median / b->median <= kStartRatioTarget;
    }
    row("start-up (CreateProcessA -> main window visible, median of " + std::to_string(options.starts) + ")",
        describe(t), describe(b), figure, "<= " + fixed(kStartRatioTarget, 2) + "x bare", met);
}

bool memoryOf(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) {
    counters = PROCESS_MEMORY_COUNTERS_EX{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters) !=
           FALSE;
}

std::string kib(double bytes) { return fixed(bytes / 1024.0, 0) + " KiB"; }

void measureMemory() {
    Started t = startTavik();
    Started b = startBare();
    if (t.window == nullptr || b.window == nullptr) {
        row("working set 5 s after start", "n/a", "n/a", "n/a", "<= 1.3x bare", false);
        return;
    }
    Sleep(kMemorySampleDelayMs);
    PROCESS_MEMORY_COUNTERS_EX tm{}, bm{};
    const bool haveT = memoryOf(t.process.handle(), tm);
    const bool haveB = memoryOf(b.process.handle(), bm);
    const Probe p = probe({kTavikImage, kBareImage});
    t.process.terminate();
    b.process.terminate();

    const double tws = haveT ? static_cast<double>(tm.WorkingSetSize) : 0;
    const double bws = haveB ? static_cast<double>(bm.WorkingSetSize) : 0;
    const double tpb = haveT ? static_cast<double>(tm.PrivateUsage) : 0;
    const double bpb = haveB ? static_cast<double>(bm.PrivateUsage) : 0;
    std::optional<bool> met;
    if (tws > 0 && bws > 0)
        met = tws / bws <= kWorkingSetRatioTarget;
    row("working set 5 s after start (GetProcessMemoryInfo)", haveT ? kib(tws) : "n/a", haveB ? kib(bws) : "n/a",
        ratioText(tws, bws), "<= " + fixed(kWorkingSetRatioTarget, 1) + "x bare", met);
    // Wine leaves PrivateUsage of another process at 0.
    auto privateText = [](bool have, double bytes) { return have && bytes > 0 ? kib(bytes) : std::string("n/a"); };
    row("private bytes 5 s after start (GetProcessMemoryInfo)", privateText(haveT, tpb), privateText(haveB, bpb),
        tpb > 0 ? ratioText(tpb, bpb) : std::string("n/a"), "-", std::nullopt);

    const auto pt = sampleOf(p, kTavikImage), pb = sampleOf(p, kBareImage);
    if (pt && pb) {
        row("RSS of the Wine process 5 s after start (/proc VmRSS)", kib(pt->rssKiB * 1024.0), kib(pb->rssKiB * 1024.0),
            ratioText(pt->rssKiB, pb->rssKiB), "-", std::nullopt);
        row("private RSS of the Wine process (/proc RssAnon)", kib(pt->anonKiB * 1024.0), kib(pb->anonKiB * 1024.0),
            ratioText(pt->anonKiB, pb->anonKiB), "-", std::nullopt);
    }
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
    double winPercent = -1;     // GetProcessTimes
    double procPercent = -1;    // /proc, the Unix process
    double serverPercent = -1;  // the prefix's wineserver over the same time
};

// CPU time of `process` (and of the Unix process of `image`) over `seconds`,
// as a share of one core.
IdleFigures idleOver(HANDLE process, const std::string& image, const std::string& other, HANDLE otherProcess,
                     int seconds, IdleFigures* otherFigures) {
    const std::vector<std::string> names = {image, other, "wineserver"};
    const Probe before = probe(names);
    const double winBefore = cpuMsOf(process);
    const double otherWinBefore = otherProcess != nullptr ? cpuMsOf(otherProcess) : -1;
    const double begin = nowMs();
    Sleep(static_cast<DWORD>(seconds) * 1000);
    const Probe after = probe(names);
    const double winAfter = cpuMsOf(process);
    const double otherWinAfter = otherProcess != nullptr ? cpuMsOf(otherProcess) : -1;
    const double elapsed = nowMs() - begin;

    auto percent = [&](double used) { return used * 100.0 / elapsed; };
    auto procPercent = [&](const std::string& name) {
        const auto b = sampleOf(before, name), a = sampleOf(after, name);
        return a && b ? percent(a->cpuMs - b->cpuMs) : -1.0;
    };
    IdleFigures f;
    if (winBefore >= 0 && winAfter >= 0)
        f.winPercent = percent(winAfter - winBefore);
    f.procPercent = procPercent(image);
    f.serverPercent = procPercent("wineserver");
    if (otherFigures != nullptr) {
        if (otherWinBefore >= 0 && otherWinAfter >= 0)
            otherFigures->winPercent = percent(otherWinAfter - otherWinBefore);
        otherFigures->procPercent = procPercent(other);
        otherFigures->serverPercent = f.serverPercent;
    }
    return f;
}

std::string percentText(double value) { return value < 0 ? std::string("n/a") : fixed(value, 3) + " %"; }

// The figure that decides: the Unix process's CPU time when the script could
// read it (under Wine GetProcessTimes does not see other processes' time),
// otherwise GetProcessTimes.
double decidingPercent(const IdleFigures& f) { return f.procPercent >= 0 ? f.procPercent : f.winPercent; }

std::string idleText(const IdleFigures& f) {
    return percentText(f.winPercent) + " (GetProcessTimes), " + percentText(f.procPercent) + " (/proc)";
}

void idleRow(const std::string& what, const IdleFigures& tavik, const std::optional<IdleFigures>& bare) {
    const double decide = decidingPercent(tavik);
    row(what, idleText(tavik), bare ? idleText(*bare) : "-",
        percentText(decide) + " of a core; wineserver " + percentText(tavik.serverPercent),
        "<= " + fixed(kIdlePercentTarget, 2) + " % of a core",
        decide >= 0 ? std::optional<bool>(decide <= kIdlePercentTarget) : std::nullopt);
}

// Idle: the window shown (the bare program idles alongside), then hidden to the
// tray the way a user does it: WM_CLOSE, and "No" in the question box.
void measureIdle(const Options& options) {
    Started t = startTavik();
    Started b = startBare();
    if (t.window == nullptr || b.window == nullptr) {
        row("idle CPU, window shown", "n/a", "n/a", "n/a", "<= 0.05 % of a core", false);
        return;
    }
    Sleep(kIdleSettleMs);
    IdleFigures bareFigures;
    const IdleFigures shown =
        idleOver(t.process.handle(), kTavikImage, kBareImage, b.process.handle(), options.idleSeconds, &bareFigures);
    b.process.terminate();
    idleRow("idle CPU over " + std::to_string(options.idleSeconds) + " s, window shown", shown, bareFigures);

    PostMessageA(t.window, WM_CLOSE, 0, 0);
    HWND box = e2e::waitForMessageBox(kQuestionTitle, t.process.pid(), kSettleMs);
    if (box == nullptr || !e2e::answerMessageBox(box, IDNO) ||
        !waitUntil([&] { return IsWindowVisible(t.window) == FALSE && !IsWindow(box); }, kSettleMs)) {
        row("idle CPU, hidden in the tray", "n/a (the close question did not hide the window)", "-", "n/a",
            "<= 0.05 % of a core", false);
        t.process.terminate();
        return;
    }
    Sleep(kIdleSettleMs);
    const IdleFigures hidden =
        idleOver(t.process.handle(), kTavikImage, kBareImage, nullptr, options.idleSeconds, nullptr);
    idleRow("idle CPU over " + std::to_string(options.idleSeconds) + " s, hidden in the tray (WM_CLOSE, answered No)",
            hidden, std::nullopt);
    t.process.terminate();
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
        describe(s), "-", s ? ms(s->median) : "n/a", "<= " + fixed(kAltZTargetMs, 0) + " ms median",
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
    row("picker release -> title box filled, median of " + std::to_string(options.picks), describe(s), "-",
        s ? ms(s->median) : "n/a", "-", std::nullopt);
}

void measureReactions(const Options& options) {
    std::vector<Process> started;
    started.reserve(3);
    HWND target = startTarget(started, kTargetTitle, kTargetAt);
    HWND focus = startTarget(started, kFocusTitle, kFocusAt);
    Started t = startTavik();
    const HideGroup group = t.window != nullptr ? hideGroupOf(t.window) : HideGroup{};
    if (target == nullptr || focus == nullptr || group.picture == nullptr || group.titleBox == nullptr) {
        row("Alt+Z (SendInput) -> target invisible", "n/a (set-up failed)", "-", "n/a", "<= 50 ms median", false);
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
        if (name == "--starts")
            o.starts = value;
        else if (name == "--reactions")
            o.reactions = value;
        else if (name == "--picks")
            o.picks = value;
        else if (name == "--idle-seconds")
            o.idleSeconds = value;
    }
    return o;
}

}  // namespace
}  // namespace tavik::bench

int main(int argc, char** argv) {
    using namespace tavik::bench;
    const Options options = parse(argc, argv);
    // The single-instance marker may stay; only a copy holding it would stop the next start.
    progress("start-up");
    measureStartUp(options);
    progress("memory");
    measureMemory();
    progress("idle");
    measureIdle(options);
    progress("reactions");
    measureReactions(options);
    return 0;
}
