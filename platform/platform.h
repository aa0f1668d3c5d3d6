#pragma once
// The thin layer over user32, shell32, kernel32 and advapi32. The program reaches
// Windows only through `Platform`, injected where it is needed; the Win32
// implementation (platform/win32_platform.cpp) is the only code that includes
// <windows.h>, and the unit tests substitute a recording fake.
//
// Calls mirror the Windows functions of the same names: same arguments, same order,
// same results, so a recorded sequence reads like the real one. Texts, both ways, are
// code page 936 bytes, as the program holds them; the Win32 implementation calls the
// wide functions and converts at its edge, so they read the same on every system.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/win_constants.h"

// Handles are distinct types so that an icon can never be passed as a window.
enum class Hwnd : std::uintptr_t { none = 0 };
// Icons and cursors share one handle type, as they do in Windows.
enum class IconHandle : std::uintptr_t { none = 0 };
enum class MenuHandle : std::uintptr_t { none = 0 };
enum class FontHandle : std::uintptr_t { none = 0 };
// Files, tokens, threads and search handles.
enum class KernelHandle : std::uintptr_t { none = 0, invalid = ~std::uintptr_t{0} };

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Size {
    int cx = 0;
    int cy = 0;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
};

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The fields of NOTIFYICONDATAW the program sets; everything else stays zero. The tip is
// code page 936 bytes, as every text of the program; Windows is given it in UTF-16.
struct NotifyIconData {
    std::uint32_t cbSize = 0;
    Hwnd hWnd = Hwnd::none;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    IconHandle hIcon = IconHandle::none;
    char szTip[64] = {};
    // A balloon (NIF_INFO): its title and text, NUL-terminated, of at most 63 and 255
    // characters (one UTF-16 unit each), and its icon (NIIF_). Zeroed by `{}` like the
    // rest; no initialiser of their own, which would make GCC keep a zeroed copy of the
    // whole record to copy from.
    char szInfoTitle[128];
    char szInfo[512];
    std::uint32_t dwInfoFlags = 0;
};

struct OsVersionInfo {
    std::uint32_t dwOSVersionInfoSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
};

struct Luid {
    std::uint32_t lowPart = 0;
    std::int32_t highPart = 0;
};

// The message the tray icon reports mouse activity with: WM_APP + 100.
inline constexpr std::uint32_t TrayCallbackMessage = win::WmApp + 100;

// Window classes the platform registers before the first window is made.
namespace windowclass {
inline constexpr const char* Main = "TavikMainWindow";
inline constexpr const char* Label = "TavikLabel";
inline constexpr const char* Picture = "TavikPicture";
inline constexpr const char* Timer = "TavikTimer";
// The program's own BUTTON class, registered for this module under the system class's
// name: the system's buttons, whose group boxes also paint their inside and pass what
// the controls they hold report on to the main window.
inline constexpr const char* Button = "BUTTON";
inline constexpr const char* Edit = "EDIT";
inline constexpr const char* UpDown = "msctls_updown32";
}  // namespace windowclass

// Mouse activity on the tray icon, and a click on its balloon, as the shell reports
// them in the callback's lParam.
enum class TrayEvent : int { LeftButtonUp = 1, LeftDoubleClick = 2, RightButtonUp = 3, BalloonClick = 4 };

// The tray event a notification of the icon raises, if any.
constexpr std::optional<TrayEvent> trayEventFor(std::intptr_t notification) {
    switch (notification) {
    case win::WmLButtonUp: return TrayEvent::LeftButtonUp;
    case win::WmLButtonDblClk: return TrayEvent::LeftDoubleClick;
    case win::WmRButtonUp:
    case win::WmContextMenu: return TrayEvent::RightButtonUp;
    case win::NinBalloonUserClick: return TrayEvent::BalloonClick;
    default: return std::nullopt;
    }
}

// The window messages that reach the program, decoded. The Win32 window procedures of
// the main window and of the program's own control classes call one of these per
// message; controls are named by their identifiers.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // WM_CLOSE; true passes it on to the default handling, which destroys the window.
    virtual bool onClose() = 0;
    // WM_DESTROY of the main window, after its own destroy processing.
    virtual void onDestroy() = 0;
    // WM_COMMAND: a control's, a menu item's or a dialog key's identifier, and the
    // notification code.
    virtual void onCommand(std::uint32_t id, std::uint32_t code) = 0;
    // UDN_DELTAPOS from the up-down control `id`: its proposed change, always allowed.
    virtual void onSpinnerDelta(std::uintptr_t id, int delta) = 0;
    virtual void onHotkey(std::uintptr_t id) = 0;
    // The tray icon's callback message, for the mouse messages that raise an event.
    virtual void onTrayEvent(TrayEvent event) = 0;
    // The shell's registered "TaskbarCreated" message.
    virtual void onTaskbarCreated() = 0;
    // WM_TIMER of the timer control `id`, for the timer `timerId` set on it.
    virtual void onTimer(std::uintptr_t id, std::uintptr_t timerId) = 0;
    // Left button pressed (true) or released (false) on the picture box `id`.
    virtual void onPictureButton(std::uintptr_t id, bool pressed) = 0;
    // WM_SETCURSOR for a window under the pointer; true when the program set the pointer.
    virtual bool onSetCursor(Hwnd window) = 0;
    // WM_QUERYENDSESSION: Windows is about to end the session; it is answered TRUE.
    virtual void onQueryEndSession() = 0;
    // WM_ENDSESSION, answered 0: whether the session ends (false: the end was cancelled),
    // and whether only this program is to close while the session goes on
    // (ENDSESSION_CLOSEAPP).
    virtual void onEndSession(bool ending, bool closeAppOnly) = 0;
    // WM_CAPTURECHANGED to the picture box `id`: it no longer holds the mouse.
    virtual void onPictureCaptureLost(std::uintptr_t id) = 0;
    // WM_DPICHANGED: the window's new DPI and the outer rectangle the system suggests for it.
    virtual void onDpiChanged(int dpi, const Rect& suggested) = 0;

    // Command line and other copies.
    // WM_COPYDATA: another program's tag (dwData) and block, valid for this call only;
    // the result is the message's answer.
    virtual std::intptr_t onCopyData(std::uintptr_t tag, const void* bytes, std::size_t size) = 0;
};

using ThreadRoutine = void (*)(void* context);

// The arguments the process was started with after the program's name, NUL-terminated
// UTF-16 each; they are released with this object.
struct CommandLineArguments {
    using Release = void (*)(char16_t** list);
    // The whole list, the program's name first.
    std::unique_ptr<char16_t* [], Release> list { nullptr, nullptr };
    std::size_t count = 0;  // after the name
    const char16_t* const* arguments() const { return count != 0 ? list.get() + 1 : nullptr; }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Windows and controls.
    // `controlId` is a child's identifier, or a top-level window's menu bar.
    virtual Hwnd createWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                                int x, int y, int width, int height, Hwnd parent, std::uintptr_t controlId,
                                WindowEvents* events) = 0;
    virtual bool destroyWindow(Hwnd window) = 0;
    virtual bool showWindow(Hwnd window, int command) = 0;
    virtual bool moveWindow(Hwnd window, int x, int y, int width, int height) = 0;
    virtual Rect getWindowRect(Hwnd window) = 0;
    virtual Hwnd getParent(Hwnd window) = 0;
    // GetWindow with GW_HWNDNEXT.
    virtual Hwnd getNextWindow(Hwnd window) = 0;
    virtual bool isWindow(Hwnd window) = 0;
    virtual bool isWindowVisible(Hwnd window) = 0;
    virtual bool invalidateRect(Hwnd window, bool erase) = 0;
    virtual bool updateWindow(Hwnd window) = 0;
    virtual bool setForegroundWindow(Hwnd window) = 0;
    // SendMessage as it is: no text crosses here (texts have the calls below).
    virtual std::intptr_t sendMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam) = 0;
    virtual bool postMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // Texts of windows, each one call converting once at the edge: Windows holds UTF-16,
    // the program code page 936 (characters it lacks read as '?').
    // One of the program's own windows' text, asked with WM_GETTEXTLENGTH and WM_GETTEXT;
    // null when it is empty.
    virtual std::unique_ptr<char[]> getText(Hwnd window) = 0;
    // WM_SETTEXT; null sets the empty text.
    virtual bool setText(Hwnd window, const char* text) = 0;
    // Any window's text, another program's too: each of the two messages waits at most
    // `timeoutMs` (SMTO_ABORTIFHUNG), and at most `byteLimit` bytes are kept, cut between
    // characters. Null when it is empty, the window does not answer in time or the memory
    // cannot be had.
    virtual std::unique_ptr<char[]> getTextTimeout(Hwnd window, std::uint32_t timeoutMs, std::size_t byteLimit) = 0;
    // GetClassNameW of any window, another program's too: at most 255 UTF-16 units of it.
    // Sends nothing, so a hung window answers at once. Null when it is no window.
    virtual std::unique_ptr<char[]> getClassName(Hwnd window) = 0;

    virtual int getSystemMetrics(int index) = 0;
    virtual FontHandle defaultGuiFont() = 0;
    // Height of one line of text (tmHeight) in the font.
    virtual int fontLineHeight(FontHandle font) = 0;
    // GetTextExtentPoint32A of the first `length` bytes of `text`, measured in `font`.
    virtual Size getTextExtentPoint32(FontHandle font, const char* text, int length) = 0;
    // The colour a label, group box or radio button draws its text in.
    virtual void setTextColour(Hwnd control, Rgb colour) = 0;
    // The icon a picture box draws (borrowed: the caller owns it) to fill its client area;
    // none draws nothing.
    virtual void setPictureIcon(Hwnd picture, IconHandle icon) = 0;

    // Display scale. GetDpiForSystem, GetDpiForWindow, GetSystemMetricsForDpi and
    // AdjustWindowRectExForDpi are bound from user32 by name, GetDpiForMonitor from shcore
    // when the process has it loaded already; a system without them gets the answer for
    // the system DPI (GetDeviceCaps LOGPIXELSY of the screen), so the program still runs there.
    virtual int getDpiForSystem() = 0;
    virtual int getDpiForWindow(Hwnd window) = 0;
    // GetDpiForMonitor (effective DPI) of the primary monitor.
    virtual int getDpiForPrimaryMonitor() = 0;
    virtual int getSystemMetricsForDpi(int index, int dpi) = 0;
    virtual Rect adjustWindowRectExForDpi(Rect rect, std::uint32_t style, bool menu, std::uint32_t exStyle,
                                          int dpi) = 0;
    // The lfHeight of a font's LOGFONT (GetObject).
    virtual int fontHeight(FontHandle font) = 0;
    // CreateFontIndirect of `font`'s LOGFONT with lfHeight set to `height`.
    virtual FontHandle createFontWithHeight(FontHandle font, int height) = 0;
    // DeleteObject of a font the program made.
    virtual bool deleteFont(FontHandle font) = 0;

    // Timers.
    virtual bool setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs) = 0;
    virtual bool killTimer(Hwnd window, std::uintptr_t id) = 0;

    // Message loop. Runs until WM_QUIT and returns its exit code; Tab, Shift+Tab and Esc
    // are handled as in a dialog for `dialogWindow`.
    virtual int runMessageLoop(Hwnd dialogWindow) = 0;
    // Handles every message already waiting in this thread's queue, stopping at WM_QUIT.
    virtual void pumpPendingMessages() = 0;

    // Message boxes.
    virtual int messageBox(Hwnd owner, const char* text, const char* title, std::uint32_t style) = 0;

    // Menus.
    virtual MenuHandle createMenu() = 0;
    virtual MenuHandle createPopupMenu() = 0;
    virtual bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrSubMenu, const char* caption) = 0;
    virtual int trackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner) = 0;
    virtual bool destroyMenu(MenuHandle menu) = 0;

    // Icons, cursors and the mouse.
    virtual IconHandle createIconFromResourceEx(const unsigned char* bits, std::uint32_t size, bool icon,
                                                std::uint32_t version, int width, int height, std::uint32_t flags) = 0;
    virtual IconHandle createIconFromResource(const unsigned char* bits, std::uint32_t size, bool icon,
                                              std::uint32_t version) = 0;
    virtual bool destroyIcon(IconHandle icon) = 0;
    virtual bool destroyCursor(IconHandle cursor) = 0;
    virtual IconHandle setCursor(IconHandle cursor) = 0;
    virtual Point getCursorPos() = 0;
    virtual bool setCursorPos(int x, int y) = 0;
    virtual Hwnd setCapture(Hwnd window) = 0;
    virtual bool releaseCapture() = 0;
    virtual Hwnd windowFromPoint(Point point) = 0;
    // GetKeyState: negative while the key (or mouse button) is down, as of the messages
    // this thread has taken from its queue.
    virtual std::int16_t getKeyState(int virtualKey) = 0;

    // Notification area.
    virtual bool shellNotifyIcon(std::uint32_t message, const NotifyIconData& data) = 0;

    // Hotkeys.
    virtual bool registerHotKey(Hwnd window, int id, std::uint32_t modifiers, std::uint32_t virtualKey) = 0;
    virtual bool unregisterHotKey(Hwnd window, int id) = 0;

    // FindWindowA and ShowWindow, taken from user32 by name. `bindByName` loads them on
    // first use and answers whether both are there; the two calls below need it done.
    virtual bool bindByName() = 0;
    virtual Hwnd boundFindWindow(const char* className, const char* title) = 0;
    virtual bool boundShowWindow(Hwnd window, int command) = 0;
    // Unloads what `bindByName` loaded.
    virtual void unloadBoundLibraries() = 0;
    // ShowWindowAsync, bound by name with the two above: posts the request to the
    // window's thread instead of waiting for it.
    virtual bool boundShowWindowAsync(Hwnd window, int command) = 0;

    // Threads, processes and the windows they own.
    // GetWindowThreadProcessId: the thread that made `window` (0 when it is no window),
    // and its process in `processId`.
    virtual std::uint32_t getWindowThreadProcessId(Hwnd window, std::uint32_t& processId) = 0;
    virtual std::uint32_t getCurrentThreadId() = 0;
    virtual std::uint32_t getCurrentProcessId() = 0;
    virtual bool allowSetForegroundWindow(std::uint32_t processId) = 0;
    // The system's message for an error code (FormatMessageW, inserts ignored, in the
    // user's language) in code page 936, at most `byteLimit` bytes of it; null when the
    // system has none or the memory cannot be had.
    virtual std::unique_ptr<char[]> formatMessage(std::uint32_t code, std::size_t byteLimit) = 0;

    // Files.
    // FindFirstFileA: a search handle, or KernelHandle::invalid when nothing is found.
    virtual KernelHandle findFirstFile(const char* path) = 0;
    virtual bool findClose(KernelHandle search) = 0;
    virtual KernelHandle createFile(const char* path, std::uint32_t access, std::uint32_t shareMode, bool inheritHandle,
                                    std::uint32_t disposition, std::uint32_t attributes) = 0;
    virtual bool writeFile(KernelHandle file, const void* bytes, std::uint32_t size) = 0;
    virtual bool setFileAttributes(const char* path, std::uint32_t attributes) = 0;
    // GetFileAttributesA: win::InvalidFileAttributes when the path names nothing.
    virtual std::uint32_t getFileAttributes(const char* path) = 0;
    // CreateDirectoryA with default security; false also when it exists already.
    virtual bool createDirectory(const char* path) = 0;
    // SHGetFolderPath of the current user's folder `csidl`, written NUL-terminated into
    // `path` (`capacity` bytes). False when there is none or it does not fit.
    virtual bool getFolderPath(int csidl, char* path, std::size_t capacity) = 0;
    virtual bool closeHandle(KernelHandle handle) = 0;

    // Process, threads and clock.
    [[noreturn]] virtual void exitProcess(std::uint32_t code) = 0;
    // CreateThread with default security and stack, no flags; the routine gets `context`.
    virtual KernelHandle createThread(ThreadRoutine routine, void* context) = 0;
    virtual LocalTime getLocalTime() = 0;
    virtual std::uint32_t getLastError() = 0;
    // Sleep: the calling thread waits this many milliseconds.
    virtual void sleep(std::uint32_t milliseconds) = 0;

    // Version, privileges and power.
    virtual bool getVersionEx(OsVersionInfo& info) = 0;
    virtual KernelHandle getCurrentProcess() = 0;
    virtual bool openProcessToken(KernelHandle process, std::uint32_t access, KernelHandle& token) = 0;
    virtual bool lookupPrivilegeValue(const char* systemName, const char* name, Luid& luid) = 0;
    // One privilege, DisableAllPrivileges FALSE, no buffer for the previous state.
    virtual bool adjustTokenPrivileges(KernelHandle token, Luid luid, std::uint32_t attributes) = 0;
    virtual bool exitWindowsEx(std::uint32_t flags, std::uint32_t reason) = 0;
    virtual bool setSystemPowerState(bool suspend, bool force) = 0;

    // Command line and other copies.
    // CommandLineToArgvW of GetCommandLineW; no arguments when it fails.
    virtual CommandLineArguments commandLineArguments() = 0;
    // A UTF-16 text in code page 936, characters it lacks as '?'; null for the empty text.
    virtual std::unique_ptr<char[]> narrowUtf16(const char16_t* text) = 0;
    // FindWindowExW: the next window of `className` after `after` (none: the first) among
    // the children of `parent` (none: the top-level windows).
    virtual Hwnd findWindowEx(Hwnd parent, Hwnd after, const char* className) = 0;
    // WM_COPYDATA of `tag` and `size` bytes, from no window, sent with SendMessageTimeoutW
    // (SMTO_ABORTIFHUNG). False when the send failed or timed out; else `answer` holds
    // the window's answer.
    virtual bool sendCopyData(Hwnd window, std::uintptr_t tag, const void* bytes, std::size_t size,
                              std::uint32_t timeoutMs, std::intptr_t& answer) = 0;
    // ReplyMessage: the sender of the message being handled gets `answer` now.
    virtual bool replyMessage(std::intptr_t answer) = 0;
    // Whether the standard output the process was given is a file or a pipe.
    virtual bool standardOutputIsFileOrPipe() = 0;
    // Writes a text to that file or pipe, in UTF-8.
    virtual bool writeStandardOutput(const char* text) = 0;
    // AttachConsole(ATTACH_PARENT_PROCESS).
    virtual bool attachParentConsole() = 0;
    // WriteConsoleW of a text to the console attached, which is then let go (FreeConsole).
    virtual bool writeConsole(const char* text) = 0;
    // Closes the standard input, output and error the process was given and forgets them,
    // so that a pipe's reader is not kept waiting while the program runs on.
    virtual void releaseStandardHandles() = 0;
    // Small files kept whole: read at once, replaced by a move, deleted.
    // Opens `path` for reading (others may read it meanwhile) and reads it whole: its bytes
    // and a NUL, their count in `size`. A file of more than `limit` bytes, or one that
    // cannot be read, reads as no bytes. Null when the file cannot be opened (none there) or
    // the memory cannot be had.
    virtual std::unique_ptr<char[]> readWholeFile(const char* path, std::size_t limit, std::size_t& size) = 0;
    virtual bool moveFileEx(const char* from, const char* to, std::uint32_t flags) = 0;
    virtual bool deleteFile(const char* path) = 0;
};

// The program's side of the process, defined by the program itself: its entry, which
// the system's entry point calls on the GUI thread with the Win32 layer, and what it
// does when memory runs out (the fatal error; it never returns).
int programMain(Platform& platform);
[[noreturn]] void programOutOfMemory();
