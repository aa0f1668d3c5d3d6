#pragma once
// A recording fake of the platform layer. Every call is written down as a line such as
// "ShowWindow(#1, 5)"; enough of Windows is simulated (windows and their texts and
// checks, files, icons, menus, timers, threads) for the program's handlers to run.
// Windows print as #n, icons and cursors as @n, menus as m#n, kernel handles as k#n.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// Thrown by exitProcess, which never returns.
struct ProcessExit {
    std::uint32_t code;
};

// The exit code `action` ended the process with, or nothing when it returned.
std::optional<std::int32_t> exitCodeOf(const std::function<void()>& action);

// The program's own process and GUI thread, as the fake reports them.
inline constexpr std::uint32_t FakeProcess = 0x100;
inline constexpr std::uint32_t FakeGuiThread = 0x101;

struct FakeWindow {
    std::string className;
    std::string text;
    Hwnd parent = Hwnd::none;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uintptr_t id = 0;
    Rect rect;
    bool visible = false;
    bool destroyed = false;
    bool checked = false;
    // Windows holds a window's text in UTF-16: when set, this is it (another program's
    // title may have characters code page 936 lacks); otherwise it is `text` converted.
    std::optional<std::u16string> unicodeText = std::nullopt;
    bool hung = false;          // a bounded text read times out
    long announcedLength = -1;  // WM_GETTEXTLENGTH answer in UTF-16 units, when not the text's length
    WindowEvents* events = nullptr;
    Hwnd owner = Hwnd::none;  // a top-level window's owner, which GetParent reports
    // The thread and process that made it: the program's GUI thread unless a test says
    // otherwise. ShowWindow on a hung window of another thread would wait for it.
    std::uint32_t threadId = FakeGuiThread;
    std::uint32_t processId = FakeProcess;
};

struct FakeFile {
    std::string bytes;
    std::uint32_t attributes = 0;
    bool directory = false;
    bool readOnly = false;
    int openHandles = 0;       // opened without sharing: nobody else can open it
    bool writeDenied = false;  // the user may read it but not write it
};

class FakePlatform : public Platform {
public:
    FakePlatform();

    // What was called, in order.
    const std::vector<std::string>& calls() const { return calls_; }
    std::vector<std::string> callsNamed(const std::string& name) const;
    void clearCalls() { calls_.clear(); }

    // Simulated state, open to the tests.
    std::map<std::uintptr_t, FakeWindow> windows;
    std::map<std::string, FakeFile> files;  // by upper-case path
    bool windowsFolderExists = true;
    // Folders other than C:\WINDOWS that exist, and folders where the user may not
    // create anything; both by upper-case path.
    std::set<std::string> folders{"C:\\USERS\\TAVIK\\APPDATA\\LOCAL"};
    std::set<std::string> unwritableFolders;
    // What SHGetFolderPath answers for the local application data folder; empty: fails.
    std::string localAppData = "C:\\Users\\tavik\\AppData\\Local";
    std::deque<int> messageBoxAnswers;  // answers in order; IDOK / IDNO when none is queued
    std::function<void(const std::string& text, const std::string& title, std::uint32_t style)> onMessageBox;
    std::function<int(MenuHandle menu, int x, int y)> onTrackPopupMenu;
    Point cursor{500, 400};
    Hwnd windowAtPoint = Hwnd::none;
    LocalTime now{2015, 11, 28, 9, 5, 7};
    int screenWidth = 1024;
    int screenHeight = 768;
    int edgeWidth = 2;
    int edgeHeight = 2;
    int lineHeight = 13;
    // Every character of every font is this wide; an edit control's margins (EM_GETMARGINS),
    // with which two digits and the caret just fit a 16-pixel time field at 96 DPI.
    int charWidth = 4;
    int editLeftMargin = 1;
    int editRightMargin = 0;
    int outerSizeSlack = 0;  // a top-level window comes out this much larger than asked
    // Display scale. The stock font is made for the system DPI: `lineHeight`, `charWidth`
    // and `stockFontHeight` (its lfHeight) are its own; a font made with another height
    // has them scaled by that height. Metrics asked for a DPI are their 96-DPI values
    // above scaled to it; a frame is `frameWidth` on each side and `captionHeight` more on top.
    int systemDpi = 96;
    int primaryMonitorDpi = 96;
    int windowDpi = 96;
    int stockFontHeight = -11;
    int cursorSize = 32;
    int frameWidth = 3;
    int captionHeight = 19;
    // Characters that measure `wideCharWidth` instead of `charWidth` in the stock font.
    std::string wideChars;
    int wideCharWidth = 0;
    std::uint32_t platformId = win::VerPlatformWin32Nt;
    bool openTokenSucceeds = true;
    std::uint32_t adjustPrivilegesError = 0;
    bool exitWindowsSucceeds = true;
    bool powerStateSucceeds = true;
    // The last error a failing token open, ExitWindowsEx or SetSystemPowerState leaves,
    // and the system's messages by error code (as FormatMessage has them, line break
    // included).
    std::uint32_t openTokenError = 5;
    std::uint32_t exitWindowsError = 1;
    std::uint32_t powerStateError = 50;
    std::map<std::uint32_t, std::string> systemMessages;
    // The thread the program's code runs on (a worker's, while it runs).
    std::uint32_t currentThread = FakeGuiThread;
    // Called when the capture holder loses the capture (WM_CAPTURECHANGED).
    std::function<void(Hwnd lost)> onCaptureChanged;
    bool createThreadFails = false;
    bool bindSucceeds = true;
    bool createMainWindowFails = false;
    bool iconFromResourceExFails = false;
    bool iconFromResourceFails = false;
    // Hotkeys held by anyone, this program included: (modifiers, key).
    std::set<std::pair<std::uint32_t, std::uint32_t>> takenHotkeys;
    // Shell_NotifyIcon messages (NIM_ADD ...) the shell refuses, as a busy or missing taskbar does.
    std::set<std::uint32_t> refusedNotifyMessages;
    std::uint32_t lastError = 0;
    std::uintptr_t capture = 0;
    // The left button as GetKeyState reports it; what the pump handles from the queue.
    bool leftButtonDown = true;
    std::function<void()> onPump;
    // Called once a timer is set, as if it ticked at once.
    std::function<void(Hwnd timer)> onSetTimer;
    // Called before every file call and Sleep with the call's name: where two copies'
    // starts can interleave.
    std::function<void(const char* call)> onFileStep;

    // Command line and other copies.
    std::vector<std::u16string> arguments;  // after the program's name
    // The standard output: a file or pipe gets UTF-8 bytes; else the parent's console,
    // when it can be attached, gets the texts.
    bool standardOutputFileOrPipe = false;
    std::string standardOutput;
    bool parentConsole = false;
    std::string console;
    // What ReplyMessage answered the sender with.
    std::optional<std::intptr_t> reply;

    Hwnd addWindow(FakeWindow window);
    FakeWindow& window(Hwnd handle);
    Hwnd findByText(const std::string& text) const;
    // Handles handed out and not yet released.
    std::size_t liveIcons() const { return liveIcons_.size(); }
    std::size_t liveMenus() const { return liveMenus_.size(); }
    std::size_t liveFonts() const { return fonts_.size(); }
    std::size_t liveKernelHandles() const { return liveKernel_.size(); }
    // This program's hotkeys registered and not unregistered.
    std::size_t liveHotkeys() const { return ownHotkeys_.size(); }
    std::size_t activeTimers() const { return timers_.size(); }
    // Icons shown in the notification area (added and not deleted), windows not yet
    // destroyed, and whether the library bound by name is still loaded.
    std::size_t liveNotifyIcons() const { return notifyIcons_.size(); }
    std::size_t liveWindows() const;
    bool boundLibraryLoaded() const { return bound_; }
    bool timerRunning(Hwnd window) const;
    // Threads created but not yet run; runs them in order.
    std::size_t pendingThreads() const { return threads_.size(); }
    void runPendingThreads();

    // Platform
    Hwnd createWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x,
                        int y, int width, int height, Hwnd parent, std::uintptr_t controlId,
                        WindowEvents* events) override;
    bool destroyWindow(Hwnd window) override;
    bool showWindow(Hwnd window, int command) override;
    bool moveWindow(Hwnd window, int x, int y, int width, int height) override;
    Rect getWindowRect(Hwnd window) override;
    Hwnd getParent(Hwnd window) override;
    Hwnd getNextWindow(Hwnd window) override;
    bool isWindow(Hwnd window) override;
    bool isWindowVisible(Hwnd window) override;
    bool invalidateRect(Hwnd window, bool erase) override;
    bool updateWindow(Hwnd window) override;
    bool setForegroundWindow(Hwnd window) override;
    std::intptr_t sendMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool postMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::unique_ptr<char[]> getText(Hwnd window) override;
    bool setText(Hwnd window, const char* text) override;
    std::unique_ptr<char[]> getTextTimeout(Hwnd window, std::uint32_t timeoutMs, std::size_t byteLimit) override;
    std::unique_ptr<char[]> getClassName(Hwnd window) override;
    int getSystemMetrics(int index) override;
    FontHandle defaultGuiFont() override;
    int fontLineHeight(FontHandle font) override;
    Size getTextExtentPoint32(FontHandle font, const char* text, int length) override;
    void setTextColour(Hwnd control, Rgb colour) override;
    void setPictureIcon(Hwnd picture, IconHandle icon) override;
    int getDpiForSystem() override;
    int getDpiForWindow(Hwnd window) override;
    int getDpiForPrimaryMonitor() override;
    int getSystemMetricsForDpi(int index, int dpi) override;
    Rect adjustWindowRectExForDpi(Rect rect, std::uint32_t style, bool menu, std::uint32_t exStyle, int dpi) override;
    int fontHeight(FontHandle font) override;
    FontHandle createFontWithHeight(FontHandle font, int height) override;
    bool deleteFont(FontHandle font) override;
    bool setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs) override;
    bool killTimer(Hwnd window, std::uintptr_t id) override;
    int runMessageLoop(Hwnd dialogWindow) override;
    void pumpPendingMessages() override;
    int messageBox(Hwnd owner, const char* text, const char* title, std::uint32_t style) override;
    MenuHandle createMenu() override;
    MenuHandle createPopupMenu() override;
    bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrSubMenu, const char* caption) override;
    int trackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner) override;
    bool destroyMenu(MenuHandle menu) override;
    IconHandle createIconFromResourceEx(const unsigned char* bits, std::uint32_t size, bool icon, std::uint32_t version,
                                        int width, int height, std::uint32_t flags) override;
    IconHandle createIconFromResource(const unsigned char* bits, std::uint32_t size, bool icon,
                                      std::uint32_t version) override;
    bool destroyIcon(IconHandle icon) override;
    bool destroyCursor(IconHandle cursor) override;
    IconHandle setCursor(IconHandle cursor) override;
    Point getCursorPos() override;
    bool setCursorPos(int x, int y) override;
    Hwnd setCapture(Hwnd window) override;
    bool releaseCapture() override;
    Hwnd windowFromPoint(Point point) override;
    std::int16_t getKeyState(int virtualKey) override;
    bool shellNotifyIcon(std::uint32_t message, const NotifyIconData& data) override;
    bool registerHotKey(Hwnd window, int id, std::uint32_t modifiers, std::uint32_t virtualKey) override;
    bool unregisterHotKey(Hwnd window, int id) override;
    bool bindByName() override;
    Hwnd boundFindWindow(const char* className, const char* title) override;
    bool boundShowWindow(Hwnd window, int command) override;
    void unloadBoundLibraries() override;
    bool boundShowWindowAsync(Hwnd window, int command) override;
    std::uint32_t getWindowThreadProcessId(Hwnd window, std::uint32_t& processId) override;
    std::uint32_t getCurrentThreadId() override;
    std::uint32_t getCurrentProcessId() override;
    bool allowSetForegroundWindow(std::uint32_t processId) override;
    std::unique_ptr<char[]> formatMessage(std::uint32_t code, std::size_t byteLimit) override;
    KernelHandle findFirstFile(const char* path) override;
    bool findClose(KernelHandle search) override;
    KernelHandle createFile(const char* path, std::uint32_t access, std::uint32_t shareMode, bool inheritHandle,
                            std::uint32_t disposition, std::uint32_t attributes) override;
    bool writeFile(KernelHandle file, const void* bytes, std::uint32_t size) override;
    bool setFileAttributes(const char* path, std::uint32_t attributes) override;
    std::uint32_t getFileAttributes(const char* path) override;
    bool createDirectory(const char* path) override;
    bool getFolderPath(int csidl, char* path, std::size_t capacity) override;
    bool closeHandle(KernelHandle handle) override;
    [[noreturn]] void exitProcess(std::uint32_t code) override;
    KernelHandle createThread(ThreadRoutine routine, void* context) override;
    LocalTime getLocalTime() override;
    std::uint32_t getLastError() override;
    void sleep(std::uint32_t milliseconds) override;
    bool getVersionEx(OsVersionInfo& info) override;
    KernelHandle getCurrentProcess() override;
    bool openProcessToken(KernelHandle process, std::uint32_t access, KernelHandle& token) override;
    bool lookupPrivilegeValue(const char* systemName, const char* name, Luid& luid) override;
    bool adjustTokenPrivileges(KernelHandle token, Luid luid, std::uint32_t attributes) override;
    bool exitWindowsEx(std::uint32_t flags, std::uint32_t reason) override;
    bool setSystemPowerState(bool suspend, bool force) override;
    // Command line and other copies. A window sent WM_COPYDATA answers through its
    // events (another copy's program); one without events answers 0, as a window that
    // does not know the message does, and a hung one does not answer.
    CommandLineArguments commandLineArguments() override;
    std::unique_ptr<char[]> narrowUtf16(const char16_t* text) override;
    Hwnd findWindowEx(Hwnd parent, Hwnd after, const char* className) override;
    bool sendCopyData(Hwnd window, std::uintptr_t tag, const void* bytes, std::size_t size, std::uint32_t timeoutMs,
                      std::intptr_t& answer) override;
    bool replyMessage(std::intptr_t answer) override;
    bool standardOutputIsFileOrPipe() override;
    bool writeStandardOutput(const char* text) override;
    bool attachParentConsole() override;
    bool writeConsole(const char* text) override;
    void releaseStandardHandles() override;
    std::unique_ptr<char[]> readWholeFile(const char* path, std::size_t limit, std::size_t& size) override;
    bool moveFileEx(const char* from, const char* to, std::uint32_t flags) override;
    bool deleteFile(const char* path) override;

private:
    void record(std::string line) { calls_.push_back(std::move(line)); }
    void fileStep(const char* call);
    KernelHandle newKernelHandle(std::string what);
    IconHandle newIcon();
    bool releaseMenu(std::uintptr_t menu);
    bool folderExists(const std::string& upperPath) const;

    std::vector<std::string> calls_;
    std::uintptr_t nextHandle_ = 1;
    std::set<std::uintptr_t> liveIcons_;
    std::set<std::uintptr_t> liveMenus_;
    // Sub-menus by the menu they were appended to: destroying a menu destroys them too.
    std::map<std::uintptr_t, std::vector<std::uintptr_t>> subMenus_;
    std::set<std::pair<std::uintptr_t, std::uint32_t>> notifyIcons_;  // (window, id)
    std::map<std::uintptr_t, std::string> liveKernel_;                // handle -> upper-case path, or what it is
    std::set<std::pair<std::uintptr_t, std::uintptr_t>> timers_;
    std::vector<std::pair<ThreadRoutine, void*>> threads_;
    // The program's own hotkeys by (window, id): their (modifiers, key).
    std::map<std::pair<std::uintptr_t, int>, std::pair<std::uint32_t, std::uint32_t>> ownHotkeys_;
    std::map<std::uintptr_t, int> fonts_;  // fonts made and not deleted, by handle: their heights
    std::uintptr_t nextFont_ = 0xF1;
    // A length measured in the stock font, in `font`.
    int inFont(FontHandle font, int stockLength) const;
    bool bound_ = false;
};

// Code page 936 and UTF-16 as Windows converts them (without MB_ERR_INVALID_CHARS and
// with the default replacement): a character code page 936 lacks becomes '?', each
// unit of a surrogate pair too; bytes that are no character of code page 936 become
// U+FFFD. `byteLimit` keeps at most that many bytes, never half a character.
std::u16string widenCp936(const std::string& text);
std::string narrowCp936(const std::u16string& text, std::size_t byteLimit = std::string::npos);
// UTF-16 without surrogates in UTF-8.
std::string utf8Of(const std::u16string& text);

// Handles as the fake prints them.
std::string show(Hwnd window);
std::string show(IconHandle icon);
std::string show(MenuHandle menu);
std::string show(KernelHandle handle);
std::string hex(std::uint64_t value);
