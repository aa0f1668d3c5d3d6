#pragma once

// Helpers for the end-to-end driver: start the program under test, look at its
// windows from outside, answer its message boxes and inspect the files it uses.
// Everything here works on another process's windows through the ordinary
// Win32 calls, the way a user or another program would see them.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavik::e2e {

// ---------------------------------------------------------------- timing
// Calls pred every stepMs until it returns true or timeoutMs has passed.
bool waitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD stepMs = 20);
// Milliseconds of the performance counter, for measuring intervals.
double nowMs();

// ---------------------------------------------------------------- paths
std::string driverDir();  // folder of tavik_e2e.exe, with a trailing backslash
std::string tavikPath();  // driverDir() + "tavik.exe"
std::string targetAppPath();

// ---------------------------------------------------------------- environment
bool runningUnderWine();          // ntdll exports wine_get_version
bool standInWinebootInstalled();  // system32\wineboot.exe is our stand-in
// WINEDLLOVERRIDES of this process loads wineboot.exe native (the stand-in).
// Wine takes a new process's load order from the Unix environment it inherits,
// not from the environment block given to CreateProcess, so the override has to
// be in the driver's own environment (scripts/lib/e2e.sh sets it); every
// program the driver starts, and every wineboot those start, inherit it.
bool winebootOverrideActive();
// Power actions (shutdown, reboot, ...) may only be exercised under Wine with the
// stand-in wineboot in place and loaded: anywhere else they would act on the real
// machine, or end the whole test session.
bool powerCasesAllowed();
std::string systemWinebootPath();

// ---------------------------------------------------------------- processes
// A process started by a test. The destructor ends it (by its handle) if it is
// still running, so no test leaves a copy behind.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    // Starts exePath with the given argument string (appended to the quoted path),
    // in the folder of exePath, with the driver's environment.
    static Process start(const std::string& exePath, const std::string& args = "");
    // Starts `count` copies of exePath (no arguments) suspended, then resumes them one
    // right after the other, so that they start as nearly together as the system allows.
    static std::vector<Process> startTogether(const std::string& exePath, std::size_t count);
    // Starts exePath with UTF-16 arguments (CreateProcessW: any text arrives whole) and
    // `creationFlags`. With `standardOutput` given, the process gets exactly that
    // standard output (inherited when not null) and no standard input or error.
    static Process startWide(const std::string& exePath, const std::wstring& args, DWORD creationFlags = 0,
                             std::optional<HANDLE> standardOutput = std::nullopt);

    bool valid() const { return handle_ != nullptr; }
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return handle_; }
    DWORD startError() const { return startError_; }

    bool running() const;
    // Waits for the process to end; returns its exit code, or nothing on time-out.
    std::optional<DWORD> waitExit(DWORD timeoutMs) const;
    // TerminateProcess + wait for the end. Returns true once it has ended.
    bool terminate(UINT exitCode = 1, DWORD timeoutMs = 5000);

private:
    void release();
    HANDLE handle_ = nullptr;
    DWORD pid_ = 0;
    DWORD startError_ = 0;
};

// ---------------------------------------------------------------- the program under test
// The title of tavik.exe's main window.
inline constexpr char kMainTitle[] = "Tavik小助手";
// How long a start may take, from CreateProcess to the visible main window.
constexpr DWORD kStartTimeoutMs = 15000;
// How often a start looks for the window.
constexpr DWORD kStartPollMs = 20;

// A program started afresh and its visible main window.
struct StartedProgram {
    Process process;
    HWND window = nullptr;  // null when the start failed or no window showed in time
    double startMs = 0;     // from just before CreateProcess to the first look that found the window
};

// Starts exePath (args as for Process::start) as a new process and looks every pollMs,
// for at most timeoutMs, for a visible top-level window of that process titled exactly
// title.
StartedProgram startAndWaitForWindow(const std::string& exePath, const std::string& title, const std::string& args = "",
                                     DWORD pollMs = kStartPollMs, DWORD timeoutMs = kStartTimeoutMs);
// tavik.exe started afresh, with its visible main window.
StartedProgram startTavik(DWORD pollMs = kStartPollMs);

// ---------------------------------------------------------------- texts
// The program's texts, and every expected text here, are code page 936 bytes. Other
// windows are read and written with the wide functions and the texts converted, so
// that the checks hold whatever the ANSI code page is.
std::wstring wideFrom936(const std::string& text);
std::string narrowTo936(const std::wstring& text);
// A code page 936 text as an ANSI reader of this system's code page gets it.
std::string ansiFrom936(const std::string& text);
// The ANSI code page the run was asked for (TAVIK_E2E_CODE_PAGE, 936 when not given).
UINT expectedCodePage();

// ---------------------------------------------------------------- display scale
// The display DPI the run was asked for (TAVIK_E2E_DPI, 96 when not given).
int expectedDpi();
// Makes the driver per-monitor DPI aware, as tavik.exe is, so that it sees the program's
// windows in the same pixels (an unaware caller would get them scaled back to 96 DPI).
void becomeDpiAware();
// The system DPI as this process sees it.
int systemDpi();
// A place or size of the window description (96 DPI) at the run's DPI: MulDiv(value, dpi, 96).
int scaledToDpi(int value);

// ---------------------------------------------------------------- windows
std::string windowText(HWND hwnd);      // WM_GETTEXT, wide, in code page 936
std::string ansiWindowText(HWND hwnd);  // WM_GETTEXT as an ANSI program reads it
std::string className(HWND hwnd);
DWORD windowPid(HWND hwnd);
LONG_PTR windowStyle(HWND hwnd);
LONG_PTR windowExStyle(HWND hwnd);
bool sameText(const std::string& a, const std::string& b);   // exact bytes
bool sameClass(const std::string& a, const char* expected);  // case-insensitive

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};
Rect screenRect(HWND hwnd);          // GetWindowRect as left/top/width/height
Rect rectInParentClient(HWND hwnd);  // window rect relative to its parent's client area

// Top-level windows in Z order, optionally only those of one process / only visible ones.
std::vector<HWND> topLevelWindows(DWORD pid = 0, bool visibleOnly = false);
// Direct children of parent in Z order.
std::vector<HWND> childWindows(HWND parent, bool visibleOnly = false);
// First direct child whose rect relative to the parent's client area starts at (left, top).
HWND childAt(HWND parent, int left, int top);
// First direct child with exactly this text.
HWND childWithText(HWND parent, const std::string& text);
// Direct children whose top, in the parent's client area, lies from topFrom to topTo,
// from left to right.
std::vector<HWND> childrenInRow(HWND parent, int topFrom, int topTo);
// The task group's row of time fields, each followed by its spinner and unit label, from
// left to right (nine controls), wherever the fields' widths put them.
std::vector<HWND> timeRow(HWND taskGroup);

// Top-level windows of pid with exactly this title (pid 0: any process).
std::vector<HWND> windowsWithTitle(const std::string& title, DWORD pid, bool visibleOnly);
// Waits for a visible top-level window of pid with that title (and class, if given).
HWND waitForWindow(const std::string& title, DWORD pid, DWORD timeoutMs, const char* cls = nullptr);

// Whether WM_GETICON can be answered across processes here. Wine 8 fails such
// a send (icons are per-process objects there); Windows answers it. Probed once
// with target_app.exe, which sets both icons.
bool windowIconsReadableFromOutside();

// ---------------------------------------------------------------- balloons
// The texts of the tray balloons shown now: visible top-level tooltips_class32 windows
// with TTS_BALLOON, which the shell's tray makes (under Wine, explorer's stand-alone
// tray, 1 to 2 s after the request). WM_GETTEXT gives a balloon's text.
std::vector<std::string> shownBalloonTexts();
// Waits for a balloon with exactly that text.
bool waitForBalloon(const std::string& text, DWORD timeoutMs);

// ---------------------------------------------------------------- the tray
// Under Wine without an XEmbed tray, explorer shows the icons in a window titled "Wine
// System Tray", one 20x20 child of class __winex11_tray_icon per icon.
HWND systemTray();
// The icons from left to right, which is the order they were added in.
std::vector<HWND> trayIcons();
// The one icon in the tray; null while there is none or more than one (the icon of a copy
// ended from outside stays a moment after it).
HWND onlyTrayIcon();

// ---------------------------------------------------------------- the pop-up menu's lines
// Windows (and Wine) cannot read another process's menu: this installs the hook DLL
// tavik_menu_probe.dll (menu_probe.cpp) on tavik's GUI thread, which reports each pop-up's
// lines as it opens, and reads what it reports.
class MenuProbe {
public:
    MenuProbe() = default;
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;
    ~MenuProbe();

    // Hooks the thread of `window`; true once the hook is live there.
    bool install(HWND window);
    // The lines of the pop-up numbered `number` in tavik's process (counted from 1 over
    // every pop-up and sub-menu opened), once reported: "<id> <caption>", "<id> -" for a
    // separator.
    std::optional<std::vector<std::string>> waitForPopUp(unsigned number, DWORD timeoutMs = 5000) const;

private:
    static std::string reportPath();
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

// ---------------------------------------------------------------- message boxes
// A message box is a "#32770" dialog; its text is the static control 0xFFFF.
HWND waitForMessageBox(const std::string& title, DWORD pid, DWORD timeoutMs,
                       const std::function<void()>& whileWaiting = {});
std::string messageBoxText(HWND box);
HWND messageBoxIconControl(HWND box);          // visible SS_ICON static, or nullptr
std::vector<int> messageBoxButtons(HWND box);  // ids of visible BUTTON children
// Answers like a click on the button with that id (posted, so it never blocks).
bool answerMessageBox(HWND box, int id);

enum class StandardIcon { None, Warning, Error, Information, Question };
const char* toString(StandardIcon icon);
inline void PrintTo(StandardIcon icon, std::ostream* os) { *os << toString(icon); }
// Which of the standard message box icons the icon control shows, told by
// comparing the pixels on screen with each icon drawn by this process.
// distance receives the mean per-channel difference of the best match (0..255).
StandardIcon recogniseIcon(HWND iconControl, double* distance = nullptr);
// The icon the control shows once its box has painted: read again every 100 ms until it
// is `expected` within a mean difference of 8, or `timeoutMs` has passed.
StandardIcon waitForIcon(HWND iconControl, StandardIcon expected, DWORD timeoutMs, double* distance = nullptr);

// ---------------------------------------------------------------- input
void clickButton(HWND button);  // BM_CLICK, sent

// ---------------------------------------------------------------- files
extern const char* const kMarkerPath;  // C:\WINDOWS\Kemsy1
// Where tavik.exe keeps the windows it has hidden: %LOCALAPPDATA%\Tavik\hidden-windows.
std::string hiddenWindowsFilePath();
// Removes a file or an empty folder at path, whatever its attributes.
bool removePath(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
std::optional<std::string> readFile(const std::string& path);
DWORD fileAttributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES if missing
std::optional<unsigned long long> fileSize(const std::string& path);
// Tries to open path with share mode 0. Returns 0 on success or the error code.
DWORD openExclusiveError(const std::string& path);
// Whether a file with FILE_ATTRIBUTE_READONLY refuses to be opened for writing: true
// for a standard user. Wine run as root lets root write it (the attribute is only the
// Unix mode).
bool readOnlyAttributeEnforced();

// Where a 32-bit program of this user finds C:\WINDOWS\Kemsy1 under file
// virtualization: %LOCALAPPDATA%\VirtualStore\Windows\Kemsy1.
std::string virtualStoreMarkerPath();
// Whether this user may create a file in C:\WINDOWS.
bool windowsFolderWritable();
// Whether this is the run in which the scripts made C:\WINDOWS unwritable for this user, as it
// is for a standard user on Windows (TAVIK_E2E_WINDOWS_UNWRITABLE=1). They change the folder's
// Unix mode from outside, before the driver starts: Wine ignores the read-only attribute on
// folders, and a Unix program started from here gives no handle to wait on.
bool windowsFolderUnwritableRun();
// Whether the scripts placed C:\WINDOWS\Kemsy1 before the run (TAVIK_E2E_READONLY_MARKER=1):
// one byte 0x00 that nobody may write, which Wine shows read-only.
bool readOnlyMarkerPlaced();

// Lines the stand-in wineboot recorded, from byte offset `from` of its file.
std::vector<std::string> powerRequests(std::size_t from = 0);
std::size_t powerRequestsSize();

}  // namespace tavik::e2e
