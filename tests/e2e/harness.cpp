/*
 * Provides the helpers the end-to-end tests use to act on the program from outside: polling with
 * deadlines, starting and owning child processes, finding and reading windows, balloons, tray
 * icons and message boxes, reading the pop-up reports of a hook DLL, and probing files and the
 * environment. Most waits go through waitUntil, so each lookup is written as a one-shot check and
 * then wrapped in a poll. Window text passes between UTF-16 and code page 936 bytes through
 * wideFrom936 and narrowTo936, so the titles and texts tests compare are 936 byte strings. The
 * icon-readability and read-only probes keep their first answer in a function-local static for the
 * rest of the run. A MenuProbe must be installed, which deletes the last report, before
 * waitForPopUp can see anything.
 */
#include "harness.h"

#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "standin_marker.h"

namespace tavik::e2e {

// ---------------------------------------------------------------- timing

bool waitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD stepMs) {
    // The 64-bit tick count does not wrap during a run, so the deadline is a plain sum computed
    // once.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The predicate runs before the deadline check, so a zero timeout still gets exactly one
        // try, and a success found after the deadline has passed still counts.
        if (pred())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        // The real wait can overrun timeoutMs by up to one step plus the time the predicate itself
        // takes.
        Sleep(stepMs);
    }
}

double nowMs() {
    // The counter frequency is fixed while the system runs, so it is queried once and kept; with a
    // frequency of 10,000,000 and a count of 25,000,000 the result is 2500 ms.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    // The origin is arbitrary, so only differences between two calls mean anything.
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

// ---------------------------------------------------------------- paths

std::string driverDir() {
    char buf[MAX_PATH * 2] = {};
    // A null module names the running executable; n is the count of characters copied.
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    std::string path(buf, n);
    std::size_t slash = path.find_last_of("\\/");
    // The trailing separator is kept so callers can append a file name: "C:\t\tavik_e2e.exe" gives
    // "C:\t\".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string tavikPath() { return driverDir() + "tavik.exe"; }
std::string targetAppPath() { return driverDir() + "target_app.exe"; }

// ---------------------------------------------------------------- environment

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version and Windows' does not, so finding that export
    // identifies Wine.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string systemWinebootPath() {
    char dir[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    // GetSystemDirectoryA returns no trailing separator, hence the added backslash.
    return std::string(dir, n) + "\\wineboot.exe";
}

bool standInWinebootInstalled() {
    std::optional<std::string> bytes = readFile(systemWinebootPath());
    // An unreadable or missing file gives nullopt and so false; otherwise the marker may appear
    // anywhere in the bytes.
    return bytes && bytes->find(TAVIK_WINEBOOT_STANDIN_MARKER) != std::string::npos;
}

bool winebootOverrideActive() {
    char buf[1024] = {};
    DWORD n = GetEnvironmentVariableA("WINEDLLOVERRIDES", buf, sizeof buf);
    // Zero means the variable is unset or empty; a value of 1024 or more makes the call report the
    // size it needs instead, and both cases count as no override.
    if (n == 0 || n >= sizeof buf)
        return false;
    std::string overrides(buf, n);
    // Lowercasing the whole value makes the DLL names and the load order match regardless of case.
    for (char& c : overrides)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Entries are separated by ';', each "name[,name...]=order".
    std::size_t pos = 0;
    // Using <= lets an empty value or a trailing ';' yield one last empty entry; each pass moves
    // to end + 1, so the loop stops after the entry that ends the string.
    while (pos <= overrides.size()) {
        std::size_t end = overrides.find(';', pos);
        if (end == std::string::npos)
            end = overrides.size();
        std::string entry = overrides.substr(pos, end - pos);
        std::size_t eq = entry.find('=');
        // Only an order of exactly "n" counts, so "n,b" is ignored; for "mshtml=;wineboot.exe=n"
        // the second entry matches.
        if (eq != std::string::npos && entry.substr(eq + 1) == "n") {
            // Commas on both sides make the search match whole names only, so "winebootx" never
            // passes for "wineboot".
            std::string names = "," + entry.substr(0, eq) + ",";
            if (names.find(",wineboot.exe,") != std::string::npos || names.find(",wineboot,") != std::string::npos)
                return true;
        }
        pos = end + 1;
    }
    return false;
}

bool powerCasesAllowed() { return runningUnderWine() && standInWinebootInstalled() && winebootOverrideActive(); }

// ---------------------------------------------------------------- processes

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      pid_(std::exchange(other.pid_, 0)),
      startError_(other.startError_) {}

// Moving into a Process first releases the process it already owns, which terminates that child if
// it is still running.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        pid_ = std::exchange(other.pid_, 0);
        startError_ = other.startError_;
    }
    return *this;
}

// Dropping a Process kills a still-running child and closes its handle.
Process::~Process() { release(); }

void Process::release() {
    if (handle_) {
        // terminate waits for the exit with its default timeout before the handle is closed.
        if (running())
            terminate();
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

Process Process::start(const std::string& exePath, const std::string& args) {
    Process p;
    // The executable path is quoted so folders with spaces work; args is appended unchanged, so
    // callers quote their own arguments.
    std::string cmd = "\"" + exePath + "\"";
    if (!args.empty())
        cmd += " " + args;
    // CreateProcessA may write into the command line, so it gets a writable copy with its own
    // terminator.
    std::vector<char> cmdBuf(cmd.begin(), cmd.end());
    cmdBuf.push_back('\0');

    // With no separator, find_last_of gives npos, + 1 wraps to 0 and the folder is empty, so the
    // child inherits the current directory instead of the executable's folder.
    std::string dir = exePath.substr(0, exePath.find_last_of("\\/") + 1);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exePath.c_str(), cmdBuf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        // On failure the returned object holds no handle, only the error code.
        p.startError_ = GetLastError();
        return p;
    }
    // Only the process handle is kept; the primary thread's handle is never used.
    CloseHandle(pi.hThread);
    p.handle_ = pi.hProcess;
    p.pid_ = pi.dwProcessId;
    return p;
}

Process Process::startWide(const std::string& exePath, const std::wstring& args, DWORD creationFlags,
                           std::optional<HANDLE> standardOutput) {
    Process p;
    // The path is taken as 936 bytes and widened, so paths with characters outside the ANSI code
    // page still reach CreateProcessW intact.
    const std::wstring exe = wideFrom936(exePath);
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!args.empty())
        cmd += L" " + args;
    const std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (standardOutput) {
        // STARTF_USESTDHANDLES applies to all three standard handles; only stdout is filled in
        // here.
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = *standardOutput;
    }
    // Handles are inherited only for a non-null stdout, so passing an explicit nullptr starts the
    // child with no standard output and inherits nothing.
    const BOOL inherit = standardOutput && *standardOutput != nullptr ? TRUE : FALSE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, inherit, creationFlags, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        p.startError_ = GetLastError();
        return p;
    }
    CloseHandle(pi.hThread);
    p.handle_ = pi.hProcess;
    p.pid_ = pi.dwProcessId;
    return p;
}

// Every copy is created suspended and all are resumed in one tight loop afterwards, so the copies
// begin running as close together as possible; a copy that fails to start keeps its error and no
// handle while the rest still run.
std::vector<Process> Process::startTogether(const std::string& exePath, std::size_t count) {
    // The vector is sized up front so each entry can be filled in place and failed entries still
    // occupy their slot.
    std::vector<Process> copies(count);
    std::vector<HANDLE> threads;
    const std::string dir = exePath.substr(0, exePath.find_last_of("\\/") + 1);
    for (Process& p : copies) {
        std::string cmd = "\"" + exePath + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(exePath.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                            dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
            p.startError_ = GetLastError();
            continue;
        }
        threads.push_back(pi.hThread);
        p.handle_ = pi.hProcess;
        p.pid_ = pi.dwProcessId;
    }
    for (HANDLE thread : threads)
        ResumeThread(thread);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    return copies;
}

// A null handle reads as not running, as does any wait result other than a timeout.
bool Process::running() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::waitExit(DWORD timeoutMs) const {
    // nullopt covers a missing handle, a timeout and a failed wait alike, so callers cannot tell
    // these apart.
    if (!handle_ || WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(handle_, &code))
        return std::nullopt;
    return code;
}

// With no process, terminate reports success; the result is true only if the process has ended
// within timeoutMs.
bool Process::terminate(UINT exitCode, DWORD timeoutMs) {
    if (!handle_)
        return true;
    if (running())
        TerminateProcess(handle_, exitCode);
    // TerminateProcess does not wait, so the exit is awaited separately; a process that had
    // already ended returns at once.
    return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------- the program under test

namespace {

// FindWindowEx looks only at the titles, without a message to any window, so the look
// costs little even every millisecond; it compares them ignoring case, so the exact
// title is checked on the windows it finds.
HWND visibleWindowOf(const std::wstring& title, const std::string& exact, DWORD pid) {
    // Passing the last match as the child-after argument continues the search from there, visiting
    // every top-level window with the title.
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title.c_str()); w != nullptr;
         w = FindWindowExW(nullptr, w, nullptr, title.c_str())) {
        // Windows of other processes and hidden windows are skipped before the costlier text read.
        if (windowPid(w) != pid || !IsWindowVisible(w))
            continue;
        wchar_t buf[512] = {};
        const int n = GetWindowTextW(w, buf, 512);
        // The exact comparison runs on 936 bytes, the same form the caller passed the title in.
        if (narrowTo936(std::wstring(buf, n > 0 ? n : 0)) == exact)
            return w;
    }
    return nullptr;
}

}  // namespace

StartedProgram startAndWaitForWindow(const std::string& exePath, const std::string& title, const std::string& args,
                                     DWORD pollMs, DWORD timeoutMs) {
    StartedProgram started;
    const std::wstring wideTitle = wideFrom936(title);
    // The start time is taken before the process is created, so startMs includes the creation
    // itself.
    const double begin = nowMs();
    started.process = Process::start(exePath, args);
    // If the process never started, the window stays null and no polling happens.
    if (!started.process.valid())
        return started;
    const double deadline = begin + timeoutMs;
    for (;;) {
        started.window = visibleWindowOf(wideTitle, title, started.process.pid());
        if (started.window != nullptr) {
            // With a start at 1000 ms and the window found at 1450 ms, startMs is 450.
            started.startMs = nowMs() - begin;
            return started;
        }
        // The look comes before the deadline check, so a window appearing right at the deadline is
        // still found.
        if (nowMs() >= deadline)
            return started;
        Sleep(pollMs);
    }
}

StartedProgram startTavik(DWORD pollMs) { return startAndWaitForWindow(tavikPath(), kMainTitle, "", pollMs); }

// ---------------------------------------------------------------- windows

std::wstring wideFrom936(const std::string& text) {
    if (text.empty())
        return {};
    // The first call only measures; a failed conversion gives n <= 0 and an empty result.
    const int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

namespace {

std::string narrow(UINT codePage, const std::wstring& text) {
    if (text.empty())
        return {};
    // Mirrors wideFrom936: a sizing call, then the conversion into the sized buffer.
    const int n =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::string narrowTo936(const std::wstring& text) { return narrow(936, text); }

// Bytes in 936 are re-encoded into the current ANSI code page through UTF-16; characters that page
// lacks become its default character.
std::string ansiFrom936(const std::string& text) { return narrow(CP_ACP, wideFrom936(text)); }

UINT expectedCodePage() {
    char value[16] = {};
    const DWORD n = GetEnvironmentVariableA("TAVIK_E2E_CODE_PAGE", value, sizeof value);
    // An unset, empty or 16-character-plus value gives 936; a value with no leading digits gives
    // 0, since strtoul returns 0 then.
    return n > 0 && n < sizeof value ? static_cast<UINT>(std::strtoul(value, nullptr, 10)) : 936u;
}

int expectedDpi() {
    char value[16] = {};
    const DWORD n = GetEnvironmentVariableA("TAVIK_E2E_DPI", value, sizeof value);
    // Same parsing as expectedCodePage, with 96 as the default.
    return n > 0 && n < sizeof value ? static_cast<int>(std::strtoul(value, nullptr, 10)) : 96;
}

void becomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    // The function is looked up at run time since older systems lack it; a missing function or a
    // refused call falls back to system-wide DPI awareness.
    auto setContext =
        reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext == nullptr || !setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
        SetProcessDPIAware();
}

int systemDpi() {
    HDC dc = GetDC(nullptr);
    // The screen DC's vertical DPI depends on the awareness set earlier, which the driver sets
    // before printing this value.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// MulDiv rounds to nearest: at 144 DPI, 16 becomes 24 and 17 becomes 26 (25.5 rounded up).
int scaledToDpi(int value) { return MulDiv(value, expectedDpi(), 96); }

std::string windowText(HWND hwnd) {
    DWORD_PTR len = 0;
    // WM_GETTEXT is sent to the window itself, so controls in another process report their own
    // text; SMTO_ABORTIFHUNG and 2 s make a hung window give an empty string rather than block the
    // test.
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len))
        return {};
    // Two spare characters leave room for the terminator even if the length grew between the two
    // messages.
    std::vector<wchar_t> buf(len + 2, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000,
                             &copied))
        return {};
    // The shorter of the copied count and the string's null-terminated length is kept, so neither
    // an embedded null nor a count that disagrees adds junk.
    return narrowTo936(std::wstring(buf.data(), std::min<std::size_t>(copied, std::wcslen(buf.data()))));
}

// Same as windowText but through the ANSI messages, so the bytes are in the system's ANSI code
// page, not converted to 936.
std::string ansiWindowText(HWND hwnd) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len))
        return {};
    std::vector<char> buf(len + 2, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000,
                             &copied))
        return {};
    return std::string(buf.data(), std::min<std::size_t>(copied, std::strlen(buf.data())));
}

std::string className(HWND hwnd) {
    char buf[256] = {};
    // A name longer than 255 characters is cut off.
    int n = GetClassNameA(hwnd, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

DWORD windowPid(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

LONG_PTR windowStyle(HWND hwnd) { return GetWindowLongPtrA(hwnd, GWL_STYLE); }
LONG_PTR windowExStyle(HWND hwnd) { return GetWindowLongPtrA(hwnd, GWL_EXSTYLE); }

bool sameText(const std::string& a, const std::string& b) { return a == b; }

// Class names are compared ignoring case, as the system treats them.
bool sameClass(const std::string& a, const char* expected) { return _stricmp(a.c_str(), expected) == 0; }

Rect screenRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // Width and height come from the edges, giving left, top, width, height.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Rect rectInParentClient(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // For a top-level window GA_PARENT gives the desktop, so the result stays in screen
    // coordinates.
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, parent, pts, 2);
    return {pts[0].x, pts[0].y, pts[1].x - pts[0].x, pts[1].y - pts[0].y};
}

namespace {

struct EnumState {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND>* out;
};

BOOL CALLBACK collectTopLevel(HWND hwnd, LPARAM lp) {
    auto* st = reinterpret_cast<EnumState*>(lp);
    // A pid of 0 accepts windows of any process; returning TRUE in every case keeps the
    // enumeration going to the end.
    if (st->pid && windowPid(hwnd) != st->pid)
        return TRUE;
    if (st->visibleOnly && !IsWindowVisible(hwnd))
        return TRUE;
    st->out->push_back(hwnd);
    return TRUE;
}

}  // namespace

std::vector<HWND> topLevelWindows(DWORD pid, bool visibleOnly) {
    std::vector<HWND> out;
    EnumState st{pid, visibleOnly, &out};
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&st));
    return out;
}

std::vector<HWND> childWindows(HWND parent, bool visibleOnly) {
    std::vector<HWND> out;
    // Only direct children are listed, in Z order from the top.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (visibleOnly && !IsWindowVisible(c))
            continue;
        out.push_back(c);
    }
    return out;
}

HWND childAt(HWND parent, int left, int top) {
    for (HWND c : childWindows(parent)) {
        Rect r = rectInParentClient(c);
        // Only an exact match of the top-left corner counts; the first such child in Z order wins.
        if (r.left == left && r.top == top)
            return c;
    }
    return nullptr;
}

HWND childWithText(HWND parent, const std::string& text) {
    for (HWND c : childWindows(parent))
        if (windowText(c) == text)
            return c;
    return nullptr;
}

// Collects children whose top edge lies in the inclusive range and returns them left to right.
std::vector<HWND> childrenInRow(HWND parent, int topFrom, int topTo) {
    std::vector<std::pair<int, HWND>> row;
    for (HWND c : childWindows(parent)) {
        const Rect r = rectInParentClient(c);
        if (r.top >= topFrom && r.top <= topTo)
            row.emplace_back(r.left, c);
    }
    // The stable sort keeps Z order among children sharing a left edge.
    std::stable_sort(row.begin(), row.end(),
                     [](const std::pair<int, HWND>& a, const std::pair<int, HWND>& b) { return a.first < b.first; });
    std::vector<HWND> out;
    for (const auto& entry : row)
        out.push_back(entry.second);
    return out;
}

std::vector<HWND> timeRow(HWND taskGroup) {
    // The fields and labels are described at 17 from the group's top, the spinners at 16.
    return childrenInRow(taskGroup, scaledToDpi(16) - 1, scaledToDpi(17) + 1);
}

std::vector<HWND> windowsWithTitle(const std::string& title, DWORD pid, bool visibleOnly) {
    std::vector<HWND> out;
    for (HWND w : topLevelWindows(pid, visibleOnly)) {
        wchar_t buf[512] = {};
        // GetWindowTextW reads the stored title without messaging the window, which is cheap for
        // top-level windows polled repeatedly.
        int n = GetWindowTextW(w, buf, 512);
        if (narrowTo936(std::wstring(buf, n > 0 ? n : 0)) == title)
            out.push_back(w);
    }
    return out;
}

HWND waitForWindow(const std::string& title, DWORD pid, DWORD timeoutMs, const char* cls) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            // Only visible windows are considered; the first one in enumeration order whose class
            // also matches is kept.
            for (HWND w : windowsWithTitle(title, pid, true)) {
                if (cls && !sameClass(className(w), cls))
                    continue;
                found = w;
                return true;
            }
            return false;
        },
        timeoutMs);
    // found stays null when the wait times out.
    return found;
}

bool windowIconsReadableFromOutside() {
    // -1 means not yet probed; afterwards 1 or 0 is reused for the rest of the run.
    static int known = -1;
    if (known >= 0)
        return known == 1;
    const std::string title = "Tavik E2E Icon Probe";
    // The title is quoted so target_app.exe receives it as one argument.
    Process probe = Process::start(targetAppPath(), "\"" + title + "\"");
    HWND w = probe.valid() ? waitForWindow(title, probe.pid(), 10000) : nullptr;
    DWORD_PTR icon = 0;
    // A probe that does not start, shows no window, hangs or returns no big icon caches false.
    known = w && SendMessageTimeoutA(w, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 2000, &icon) && icon ? 1 : 0;
    probe.terminate();
    return known == 1;
}

// ---------------------------------------------------------------- balloons

std::vector<std::string> shownBalloonTexts() {
    constexpr LONG_PTR kBalloonStyle = 0x40;  // TTS_BALLOON
    std::vector<std::string> texts;
    // A pid of 0 makes this look at balloons of every process.
    for (HWND w : topLevelWindows(0, true)) {
        // Only tooltip windows carrying the balloon style count, so ordinary tooltips are ignored.
        if (sameClass(className(w), "tooltips_class32") && (windowStyle(w) & kBalloonStyle) != 0)
            texts.push_back(windowText(w));
    }
    return texts;
}

bool waitForBalloon(const std::string& text, DWORD timeoutMs) {
    return waitUntil(
        [&] {
            const std::vector<std::string> texts = shownBalloonTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        },
        timeoutMs, 100);
}

// ---------------------------------------------------------------- the tray

HWND systemTray() { return FindWindowA("__winex11_standalone_tray", "Wine System Tray"); }

std::vector<HWND> trayIcons() {
    // With no tray window the list is empty.
    std::vector<HWND> icons;
    if (HWND tray = systemTray()) {
        for (HWND child : childWindows(tray)) {
            if (sameClass(className(child), "__winex11_tray_icon"))
                icons.push_back(child);
        }
    }
    // Icons are ordered by their left screen edge, so index 0 is the leftmost icon.
    std::sort(icons.begin(), icons.end(), [](HWND a, HWND b) { return screenRect(a).left < screenRect(b).left; });
    return icons;
}

HWND onlyTrayIcon() {
    const std::vector<HWND> icons = trayIcons();
    // Null unless exactly one icon is present, so a stray extra icon fails the lookup.
    return icons.size() == 1 ? icons.front() : nullptr;
}

// ---------------------------------------------------------------- the pop-up menu's lines

MenuProbe::~MenuProbe() {
    // The hook is removed before the module is freed, because the hook procedure lives in that
    // module.
    if (hook_ != nullptr)
        UnhookWindowsHookEx(hook_);
    if (module_ != nullptr)
        FreeLibrary(module_);
}

bool MenuProbe::install(HWND window) {
    // Deleting the old report first keeps a report from an earlier probe from being mistaken for a
    // new one.
    DeleteFileA(reportPath().c_str());
    // The DLL is loaded here too, since SetWindowsHookExA needs this process's module handle and
    // the procedure's address in it.
    module_ = LoadLibraryA((driverDir() + "tavik_menu_probe.dll").c_str());
    if (module_ == nullptr)
        return false;
    const auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, "menuProbeHook")));
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // Hooking only the window's thread limits the hook to the process under test.
    hook_ = proc != nullptr ? SetWindowsHookExA(WH_CALLWNDPROC, proc, module_, thread) : nullptr;
    if (hook_ == nullptr)
        return false;
    // Under Wine a hook set from another process may take effect in the hooked thread only
    // some time later, and a pop-up opened before then goes unreported: messages are sent
    // to the window until the hook says it is live.
    return waitUntil(
        [&] {
            // Sending WM_NULL gives the hooked thread a message to process, which is when the hook
            // can run; the probe counts as live once a report whose first line is "#0" appears.
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
            return waitForPopUp(0, 100).has_value();
        },
        5000);
}

// Reads the report afresh on each poll and returns nullopt if pop-up number never shows up before
// the timeout.
std::optional<std::vector<std::string>> MenuProbe::waitForPopUp(unsigned number, DWORD timeoutMs) const {
    std::optional<std::vector<std::string>> lines;
    waitUntil(
        [&] {
            const std::optional<std::string> report = readFile(reportPath());
            if (!report)
                return false;
            std::vector<std::string> all;
            std::size_t start = 0;
            // Lines are split on '\n'; a last line without a terminating newline is ignored until
            // it is complete.
            for (std::size_t end; (end = report->find('\n', start)) != std::string::npos; start = end + 1) {
                all.push_back(report->substr(start, end - start));
            }
            // A report "#2\nOpen\nExit\n" asked for number 2 gives {"Open", "Exit"}; asked for 1,
            // polling continues.
            if (all.empty() || all[0] != "#" + std::to_string(number))
                return false;
            lines = std::vector<std::string>(all.begin() + 1, all.end());
            return true;
        },
        timeoutMs);
    return lines;
}

std::string MenuProbe::reportPath() { return driverDir() + "menu-probe.txt"; }

// ---------------------------------------------------------------- message boxes

HWND waitForMessageBox(const std::string& title, DWORD pid, DWORD timeoutMs,
                       const std::function<void()>& whileWaiting) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            // whileWaiting runs before each look, so a caller can keep prompting the program until
            // the box appears.
            if (whileWaiting)
                whileWaiting();
            for (HWND w : windowsWithTitle(title, pid, true)) {
                // Message boxes use the dialog class "#32770", so other windows with the same
                // title are skipped.
                if (!sameClass(className(w), "#32770"))
                    continue;
                found = w;
                return true;
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::string messageBoxText(HWND box) {
    // The text is read from the child whose control ID is 0xFFFF; a box without it gives an empty
    // string.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? windowText(text) : std::string();
}

HWND messageBoxIconControl(HWND box) {
    for (HWND c : childWindows(box, true)) {
        if (!sameClass(className(c), "Static"))
            continue;
        // Only a Static control whose type bits equal SS_ICON counts; the first visible one is
        // returned.
        if ((windowStyle(c) & SS_TYPEMASK) == SS_ICON)
            return c;
    }
    return nullptr;
}

std::vector<int> messageBoxButtons(HWND box) {
    std::vector<int> ids;
    for (HWND c : childWindows(box, true))
        if (sameClass(className(c), "Button"))
            ids.push_back(GetDlgCtrlID(c));
    // Sorting makes the result independent of button layout and Z order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool answerMessageBox(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    // The click is posted, so this returns without waiting for the box to close; true means only
    // that the message was queued.
    return PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

const char* toString(StandardIcon icon) {
    switch (icon) {
    case StandardIcon::Warning: return "warning";
    case StandardIcon::Error: return "error";
    case StandardIcon::Information: return "information";
    case StandardIcon::Question: return "question";
    case StandardIcon::None: break;
    }
    return "none";
}

namespace {

// A 32-bit top-down DIB section of w x h with a memory DC selected into it.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    const DWORD* bits = nullptr;
    int w = 0, h = 0;

    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so bits[0] is the top-left pixel and rows
        // run downwards.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<const DWORD*>(p);
        // The old object is kept so the destructor can restore it before the bitmap is deleted.
        old = SelectObject(dc, bmp);
    }
    ~Canvas() {
        // The bitmap must be deselected before DeleteObject, which cannot delete a bitmap still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// Averages the absolute difference of the blue, green and red bytes over all pixels, on a 0 to 255
// scale; both canvases must be the same size.
double meanDifference(const Canvas& a, const Canvas& b) {
    double sum = 0;
    const int n = a.w * a.h;
    for (int i = 0; i < n; ++i) {
        // Shifts 0, 8 and 16 cover blue, green and red; the top byte is skipped.
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = (a.bits[i] >> shift) & 0xFF;
            int cb = (b.bits[i] >> shift) & 0xFF;
            sum += std::abs(ca - cb);
        }
    }
    // One pixel off by 30 in red alone in a 2 x 2 image gives 30 / 12 = 2.5; an empty image gives
    // the worst score, 255.
    return n ? sum / (3.0 * n) : 255.0;
}

}  // namespace

// Captures the control's client area from the screen, draws each stock icon at the same size over
// the same background, and picks the closest; distance is 255 when nothing was compared.
StandardIcon recogniseIcon(HWND iconControl, double* distance) {
    if (distance)
        *distance = 255.0;
    if (!iconControl)
        return StandardIcon::None;
    RECT client{};
    GetClientRect(iconControl, &client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return StandardIcon::None;
    POINT origin{0, 0};
    // BitBlt reads from the screen DC, so the client origin is converted to screen coordinates;
    // anything covering the control is captured too.
    ClientToScreen(iconControl, &origin);

    Canvas shot(w, h);
    HDC screen = GetDC(nullptr);
    BitBlt(shot.dc, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch drawing, so it is flushed before the pixel bits are read.
    GdiFlush();
    // Icon corners are transparent: the top-left pixel shows the background.
    const DWORD background = shot.bits[0] & 0xFFFFFF;

    struct Candidate {
        StandardIcon kind;
        LPCSTR id;
    };
    const Candidate candidates[] = {
        {StandardIcon::Warning, MAKEINTRESOURCEA(32515)},      // IDI_WARNING / IDI_EXCLAMATION
        {StandardIcon::Error, MAKEINTRESOURCEA(32513)},        // IDI_ERROR / IDI_HAND
        {StandardIcon::Information, MAKEINTRESOURCEA(32516)},  // IDI_INFORMATION / IDI_ASTERISK
        {StandardIcon::Question, MAKEINTRESOURCEA(32514)},     // IDI_QUESTION
    };
    StandardIcon best = StandardIcon::None;
    double bestDistance = 255.0;
    for (const Candidate& c : candidates) {
        HICON icon = LoadIconA(nullptr, c.id);
        if (!icon)
            continue;
        Canvas drawn(w, h);
        // DIB pixels are 0x00RRGGBB while RGB takes red, green, blue separately, so the three
        // bytes are unpacked by shift.
        HBRUSH brush = CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
        RECT all{0, 0, w, h};
        FillRect(drawn.dc, &all, brush);
        DeleteObject(brush);
        // The stock icon is stretched to the control's size so both images line up pixel for
        // pixel.
        DrawIconEx(drawn.dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
        GdiFlush();
        double d = meanDifference(shot, drawn);
        // A strict comparison keeps the earlier candidate on a tie, and a candidate must score
        // under 255 to be chosen at all.
        if (d < bestDistance) {
            bestDistance = d;
            best = c.kind;
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

StandardIcon waitForIcon(HWND iconControl, StandardIcon expected, DWORD timeoutMs, double* distance) {
    StandardIcon seen = StandardIcon::None;
    double best = 255;
    // Both the expected kind and a distance below 8 are required; polls every 100 ms.
    waitUntil([&] { return (seen = recogniseIcon(iconControl, &best)) == expected && best < 8; }, timeoutMs, 100);
    if (distance != nullptr) {
        *distance = best;
    }
    // On timeout the last recognised kind is returned, with distance from that last attempt.
    return seen;
}

// ---------------------------------------------------------------- input

void clickButton(HWND button) {
    DWORD_PTR result = 0;
    // SendMessageTimeout with 5 s and SMTO_ABORTIFHUNG keeps a hung button from blocking; the
    // result is ignored.
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// ---------------------------------------------------------------- files

const char* const kMarkerPath = "C:\\WINDOWS\\Kemsy1";

bool removePath(const std::string& path) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    // A path that does not exist counts as already removed.
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return true;
    // Attributes are cleared first so a read-only file or folder can be deleted.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        return RemoveDirectoryA(path.c_str()) != 0;
    return DeleteFileA(path.c_str()) != 0;
}

bool writeFile(const std::string& path, const std::string& bytes, DWORD attributes) {
    // CREATE_ALWAYS replaces an existing file; an existing read-only file makes the open fail and
    // the result false.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || written != bytes.size())
        return false;
    // The attributes are set only after writing, since a read-only file could not have been
    // written.
    return attributes == FILE_ATTRIBUTE_NORMAL || SetFileAttributesA(path.c_str(), attributes) != 0;
}

std::optional<std::string> readFile(const std::string& path) {
    // Sharing read, write and delete lets the file be read while the program under test still
    // holds it open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string out;
    char buf[65536];
    DWORD got = 0;
    // Reading stops at end of file or at an error; an error partway still returns the bytes read
    // so far.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        out.append(buf, got);
    CloseHandle(h);
    return out;
}

DWORD fileAttributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

std::optional<unsigned long long> fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    // The two 32-bit halves are joined into the full 64-bit size.
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

DWORD openExclusiveError(const std::string& path) {
    // Opening for read and write with no sharing fails while any other handle is open, so the
    // result is 0 for a free file and otherwise the error, such as ERROR_SHARING_VIOLATION.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

bool readOnlyAttributeEnforced() {
    static int known = -1;
    if (known >= 0)
        return known == 1;
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "tavik-e2e-readonly-probe.txt";
    removePath(path);
    // known is set to 0 before the probe, so a probe file that cannot be written counts as not
    // enforced.
    known = 0;
    if (writeFile(path, "x", FILE_ATTRIBUTE_READONLY)) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The read-only attribute is enforced when opening the file for writing fails.
        if (h == INVALID_HANDLE_VALUE)
            known = 1;
        else
            CloseHandle(h);
    }
    removePath(path);
    return known == 1;
}

std::string hiddenWindowsFilePath() {
    char folder[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE creates the folder if it is missing; a failure gives an empty path.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return std::string(folder) + "\\Tavik\\hidden-windows";
}

std::string virtualStoreMarkerPath() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return std::string(folder) + "\\VirtualStore\\Windows\\Kemsy1";
}

bool windowsFolderWritable() {
    const std::string probe = "C:\\WINDOWS\\tavik-e2e-write-probe.tmp";
    // CREATE_NEW fails on an existing file instead of overwriting it.
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(h);
    DeleteFileA(probe.c_str());
    return true;
}

namespace {

bool environmentFlag(const char* name) {
    char value[4] = {};
    // GetEnvironmentVariableA returns the value's length, so only a value of exactly "1" sets the
    // flag; "10" returns 2 and does not.
    return GetEnvironmentVariableA(name, value, sizeof value) == 1 && value[0] == '1';
}

}  // namespace

bool windowsFolderUnwritableRun() { return environmentFlag("TAVIK_E2E_WINDOWS_UNWRITABLE"); }

bool readOnlyMarkerPlaced() { return environmentFlag("TAVIK_E2E_READONLY_MARKER"); }

std::size_t powerRequestsSize() {
    std::optional<unsigned long long> size = fileSize(TAVIK_POWER_REQUESTS_FILE);
    // A missing file reads as size 0; the size serves as the byte offset to pass to powerRequests
    // later.
    return size ? static_cast<std::size_t>(*size) : 0;
}

std::vector<std::string> powerRequests(std::size_t from) {
    std::vector<std::string> lines;
    std::optional<std::string> all = readFile(TAVIK_POWER_REQUESTS_FILE);
    // An offset at or past the end gives no lines.
    if (!all || from >= all->size())
        return lines;
    std::string rest = all->substr(from);
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = rest.find('\n', pos);
        if (end == std::string::npos)
            end = rest.size();
        std::string line = rest.substr(pos, end - pos);
        // A '\r' before each '\n' is dropped, so "a\r\nb\n" from 0 gives {"a", "b"}.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // The loop stops at the end of the text, so a final '\n' adds no empty line.
        pos = end + 1;
    }
    return lines;
}

}  // namespace tavik::e2e
