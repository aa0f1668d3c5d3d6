// The one place that talks to Windows. Each Platform call is the Windows call of the
// same name; the window procedures below decode messages into WindowEvents calls.

#include "platform/win32_platform.h"

#include "platform/win32_text.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// Marks a stored text colour, so that black (0) is told apart from "no colour".
constexpr LONG_PTR ColourSet = LONG_PTR{1} << 24;
// Window extra bytes of the label class: the font given by WM_SETFONT.
constexpr int LabelFontSlot = 0;

HWND toHwnd(Hwnd window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
Hwnd fromHwnd(HWND window) { return static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(window)); }
HICON toHicon(IconHandle icon) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(icon)); }
IconHandle fromHicon(HICON icon) { return static_cast<IconHandle>(reinterpret_cast<std::uintptr_t>(icon)); }
HMENU toHmenu(MenuHandle menu) { return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(menu)); }
MenuHandle fromHmenu(HMENU menu) { return static_cast<MenuHandle>(reinterpret_cast<std::uintptr_t>(menu)); }
HANDLE toHandle(KernelHandle handle) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle)); }
KernelHandle fromHandle(HANDLE handle) { return static_cast<KernelHandle>(reinterpret_cast<std::uintptr_t>(handle)); }
HFONT toHfont(FontHandle font) { return reinterpret_cast<HFONT>(static_cast<std::uintptr_t>(font)); }
FontHandle fromHfont(HFONT font) { return static_cast<FontHandle>(reinterpret_cast<std::uintptr_t>(font)); }

UINT taskbarCreatedMessage = 0;
// The window procedure of the system's BUTTON class, which the program's own calls on.
WNDPROC systemButtonProc = nullptr;

// The events of the program's top-level window that `window` belongs to.
WindowEvents* eventsOf(HWND window) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (root == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

LRESULT colourControl(HDC dc, HWND control) {
    const LONG_PTR colour = GetWindowLongPtrW(control, GWLP_USERDATA);
    if ((colour & ColourSet) != 0) {
        SetTextColor(dc, static_cast<COLORREF>(colour & 0xFFFFFF));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT routeNotify(WindowEvents& events, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        events.onSpinnerDelta(header->idFrom, change->iDelta);
    }
    return 0;
}

// WM_DPICHANGED: the new DPI in both words of wParam, the suggested window rectangle at lParam.
void routeDpiChanged(WindowEvents& events, WPARAM wParam, LPARAM lParam) {
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    events.onDpiChanged(HIWORD(wParam), Rect{suggested->left, suggested->top, suggested->right, suggested->bottom});
}

// WM_ENDSESSION: wParam whether the session ends, ENDSESSION_CLOSEAPP in lParam whether
// only this program is to close.
void routeEndSession(WindowEvents& events, WPARAM wParam, LPARAM lParam) {
    events.onEndSession(wParam != FALSE, (static_cast<DWORD>(lParam) & ENDSESSION_CLOSEAPP) != 0);
}

// The tray icon's callback: lParam is the mouse message; other notifications raise nothing.
void routeTrayNotification(WindowEvents& events, LPARAM lParam) {
    if (const std::optional<TrayEvent> event = trayEventFor(lParam)) {
        events.onTrayEvent(*event);
    }
}

// WM_COPYDATA: the block as the system copied it into this process.
LRESULT routeCopyData(WindowEvents& events, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr) {
        return 0;
    }
    return events.onCopyData(data->dwData, data->lpData, data->lpData != nullptr ? data->cbData : 0);
}

std::uintptr_t idOf(HWND control) { return static_cast<std::uintptr_t>(GetDlgCtrlID(control)); }

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* events = reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (events == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // One line a message: kept as a table.
    // clang-format off
    switch (message) {
    case WM_CLOSE: return events->onClose() ? DefWindowProcW(window, message, wParam, lParam) : 0;
    case WM_DESTROY: events->onDestroy(); PostQuitMessage(0); return 0;
    case WM_NCDESTROY: SetWindowLongPtrW(window, GWLP_USERDATA, 0); break;
    case WM_COMMAND: events->onCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return routeNotify(*events, lParam);
    case WM_HOTKEY: events->onHotkey(wParam); break;
    case WM_SETCURSOR: if (events->onSetCursor(fromHwnd(reinterpret_cast<HWND>(wParam)))) { return TRUE; } break;
    case WM_QUERYENDSESSION: events->onQueryEndSession(); return TRUE;
    case WM_ENDSESSION: routeEndSession(*events, wParam, lParam); return 0;
    case WM_DPICHANGED: routeDpiChanged(*events, wParam, lParam); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return colourControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case TrayCallbackMessage: routeTrayNotification(*events, lParam); return 0;
    case WM_COPYDATA: return routeCopyData(*events, lParam);
    default:
        if (message == taskbarCreatedMessage && taskbarCreatedMessage != 0) { events->onTaskbarCreated(); return 0; }
        break;
    }
    // clang-format on
    return DefWindowProcW(window, message, wParam, lParam);
}

bool isGroupBox(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX; }

// The program's BUTTON class: the system's buttons, and group boxes that hold controls
// of their own. A group box passes what those report on to the main window, and paints
// its inside: the button class leaves its background alone, and the main window clips
// its children, so the inside of the frame would never be painted otherwise.
LRESULT CALLBACK buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (isGroupBox(window)) {
            return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
        }
        break;
    case WM_ERASEBKGND:
        if (isGroupBox(window)) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
            return TRUE;
        }
        break;
    default: break;
    }
    return CallWindowProcW(systemButtonProc, window, message, wParam, lParam);
}

// Room for a label's caption; the labels hold one short line each.
constexpr int LabelTextCapacity = 512;

void paintLabel(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    wchar_t text[LabelTextCapacity];
    const int length = GetWindowTextW(window, text, LabelTextCapacity);
    RECT client;
    GetClientRect(window, &client);
    // The whole area is painted here, so a caption change needs no erase beforehand.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The paint DC is given back whole by EndPaint: what is selected into it need not be
    // put back (each font selection costs a lookup under Wine, once a second here).
    if (auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(window, LabelFontSlot))) {
        SelectObject(dc, font);
    }
    const LONG_PTR colour = GetWindowLongPtrW(window, GWLP_USERDATA);
    SetTextColor(dc, static_cast<COLORREF>(colour & 0xFFFFFF));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, length, &client, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(window, &paint);
}

LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: paintLabel(window); return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_SETFONT: SetWindowLongPtrW(window, LabelFontSlot, static_cast<LONG_PTR>(wParam)); return 0;
    case WM_GETFONT: return GetWindowLongPtrW(window, LabelFontSlot);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void paintPicture(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    auto icon = reinterpret_cast<HICON>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (icon != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        DrawIconEx(dc, 0, 0, icon, client.right, client.bottom, 0, nullptr, DI_NORMAL);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK pictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowEvents* events = eventsOf(window);
    switch (message) {
    case WM_PAINT: paintPicture(window); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (events != nullptr) {
            events->onPictureButton(idOf(window), message == WM_LBUTTONDOWN);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (events != nullptr) {
            events->onPictureCaptureLost(idOf(window));
        }
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK timerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (WindowEvents* events = eventsOf(window)) {
            events->onTimer(idOf(window), wParam);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass(const char* name, WNDPROC procedure, int extraBytes, HCURSOR cursor) {
    const WideText className(name);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // No CS_DBLCLKS: a quick second press on the picker's target is a press like any other.
    windowClass.style = 0;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = cursor;  // shared system cursor: never destroyed
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className.get();
    RegisterClassExW(&windowClass);
}

// Registers the program's BUTTON class for this module, under the system class's name:
// windows the module creates of that class are the program's, every other is the system's.
void registerButtonClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(nullptr, WC_BUTTONW, &windowClass)) {
        return;
    }
    systemButtonProc = windowClass.lpfnWndProc;
    windowClass.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    windowClass.lpfnWndProc = buttonProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WC_BUTTONW;
    RegisterClassExW(&windowClass);
}

// A code page 936 text into a fixed wide field, cut to the field with its NUL.
template <std::size_t Units>
void copyWide(wchar_t (&field)[Units], const char* text) {
    const WideText wide(text);
    const std::size_t length = wcsnlen(wide.get(), Units - 1);
    std::wmemcpy(field, wide.get(), length);
    field[length] = L'\0';
}

struct ThreadStart {
    ThreadRoutine routine;
    void* context;
};

DWORD WINAPI threadTrampoline(LPVOID parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.routine(start.context);
    return 0;
}

// advapi32 serves the power actions only: it is loaded on their first use rather than
// with the program, which then starts with one library fewer. A quick command on the
// GUI thread and a task worker may ask at the same time, so the binding is made once
// under an INIT_ONCE. The library stays loaded for the rest of the process.
struct TokenFunctions {
    decltype(&OpenProcessToken) open = nullptr;
    decltype(&LookupPrivilegeValueW) lookup = nullptr;
    decltype(&AdjustTokenPrivileges) adjust = nullptr;
};

INIT_ONCE tokenFunctionsOnce = INIT_ONCE_STATIC_INIT;
TokenFunctions boundTokenFunctions;

template <typename Function>
Function functionOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

BOOL CALLBACK bindTokenFunctions(PINIT_ONCE, PVOID, PVOID*) {
    if (HMODULE advapi = LoadLibraryW(L"advapi32.dll")) {
        boundTokenFunctions.open = functionOf<decltype(&OpenProcessToken)>(advapi, "OpenProcessToken");
        boundTokenFunctions.lookup = functionOf<decltype(&LookupPrivilegeValueW)>(advapi, "LookupPrivilegeValueW");
        boundTokenFunctions.adjust = functionOf<decltype(&AdjustTokenPrivileges)>(advapi, "AdjustTokenPrivileges");
    }
    return TRUE;
}

const TokenFunctions& tokenFunctions() {
    InitOnceExecuteOnce(&tokenFunctionsOnce, bindTokenFunctions, nullptr, nullptr);
    return boundTokenFunctions;
}

// A token call whose function could not be had fails, and says so in the last error,
// which the privilege step reads.
BOOL missingFunction() {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

// The display-scale functions of Windows 10 (and GetDpiForMonitor of 8.1), bound by name
// on their first use, on the GUI thread. user32 is loaded with the program; shcore is only
// looked up, never loaded, so that it never adds to the libraries the program starts with
// (where it is missing the window's own DPI, asked once the window exists, corrects the guess).
struct DpiFunctions {
    UINT(WINAPI* forSystem)() = nullptr;
    UINT(WINAPI* forWindow)(HWND) = nullptr;
    int(WINAPI* metrics)(int, UINT) = nullptr;
    BOOL(WINAPI* adjust)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
    HRESULT(WINAPI* forMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
    bool bound = false;
};

DpiFunctions boundDpiFunctions;
// MDT_EFFECTIVE_DPI of GetDpiForMonitor.
constexpr int EffectiveDpi = 0;

const DpiFunctions& dpiFunctions() {
    DpiFunctions& functions = boundDpiFunctions;
    if (!functions.bound) {
        functions.bound = true;
        if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
            functions.forSystem = functionOf<decltype(functions.forSystem)>(user32, "GetDpiForSystem");
            functions.forWindow = functionOf<decltype(functions.forWindow)>(user32, "GetDpiForWindow");
            functions.metrics = functionOf<decltype(functions.metrics)>(user32, "GetSystemMetricsForDpi");
            functions.adjust = functionOf<decltype(functions.adjust)>(user32, "AdjustWindowRectExForDpi");
        }
        if (HMODULE shcore = GetModuleHandleW(L"shcore.dll")) {
            functions.forMonitor = functionOf<decltype(functions.forMonitor)>(shcore, "GetDpiForMonitor");
        }
    }
    return functions;
}

// The system DPI as every version of Windows gives it.
int screenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// The list CommandLineToArgvW hands out is one block of the local heap.
void releaseArguments(char16_t** list) { LocalFree(list); }

// A code page 936 text in UTF-8, without its NUL; null when it is empty.
std::unique_ptr<char[]> utf8Of(const char* text, int& length) {
    const WideText wide(text);
    length = WideCharToMultiByte(CP_UTF8, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr) - 1;
    if (length <= 0) {
        return nullptr;
    }
    std::unique_ptr<char[]> utf8(new char[static_cast<std::size_t>(length) + 1]);
    WideCharToMultiByte(CP_UTF8, 0, wide.get(), -1, utf8.get(), length + 1, nullptr, nullptr);
    return utf8;
}

using FindWindowFunction = HWND(WINAPI*)(LPCWSTR, LPCWSTR);
using ShowWindowFunction = BOOL(WINAPI*)(HWND, int);

class Win32Platform final : public Platform {
public:
    Win32Platform() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);  // names a shared system cursor, not a text
        registerClass(windowclass::Main, mainWindowProc, 0, arrow);
        registerClass(windowclass::Label, labelProc, sizeof(LONG_PTR), arrow);
        registerClass(windowclass::Picture, pictureProc, 0, arrow);
        registerClass(windowclass::Timer, timerProc, 0, arrow);
        registerButtonClass();
        taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    }

    Hwnd createWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x,
                        int y, int width, int height, Hwnd parent, std::uintptr_t controlId,
                        WindowEvents* events) override {
        return fromHwnd(CreateWindowExW(exStyle, WideText(className).get(), WideText(title).get(), style, x, y, width,
                                        height, toHwnd(parent), reinterpret_cast<HMENU>(controlId),
                                        GetModuleHandleW(nullptr), events));
    }
    bool destroyWindow(Hwnd window) override { return DestroyWindow(toHwnd(window)) != FALSE; }
    bool showWindow(Hwnd window, int command) override { return ShowWindow(toHwnd(window), command) != FALSE; }
    bool moveWindow(Hwnd window, int x, int y, int width, int height) override {
        return MoveWindow(toHwnd(window), x, y, width, height, TRUE) != FALSE;
    }
    Rect getWindowRect(Hwnd window) override {
        RECT rect{};
        GetWindowRect(toHwnd(window), &rect);
        return Rect{rect.left, rect.top, rect.right, rect.bottom};
    }
    Hwnd getParent(Hwnd window) override { return fromHwnd(GetParent(toHwnd(window))); }
    Hwnd getNextWindow(Hwnd window) override { return fromHwnd(GetWindow(toHwnd(window), GW_HWNDNEXT)); }
    bool isWindow(Hwnd window) override { return IsWindow(toHwnd(window)) != FALSE; }
    bool isWindowVisible(Hwnd window) override { return IsWindowVisible(toHwnd(window)) != FALSE; }
    bool invalidateRect(Hwnd window, bool erase) override {
        return InvalidateRect(toHwnd(window), nullptr, erase ? TRUE : FALSE) != FALSE;
    }
    bool updateWindow(Hwnd window) override { return UpdateWindow(toHwnd(window)) != FALSE; }
    bool setForegroundWindow(Hwnd window) override { return SetForegroundWindow(toHwnd(window)) != FALSE; }
    std::intptr_t sendMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) override {
        return SendMessageW(toHwnd(window), message, wParam, lParam);
    }
    bool postMessage(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        return PostMessageW(toHwnd(window), message, wParam, lParam) != FALSE;
    }

    std::unique_ptr<char[]> getText(Hwnd window) override {
        HWND target = toHwnd(window);
        const LRESULT units = SendMessageW(target, WM_GETTEXTLENGTH, 0, 0);
        if (units <= 0) {
            return nullptr;
        }
        const auto capacity = static_cast<std::size_t>(units) + 1;
        const std::unique_ptr<wchar_t[]> wide(new wchar_t[capacity]);
        const LRESULT copied = SendMessageW(target, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(wide.get()));
        if (copied <= 0 || static_cast<std::size_t>(copied) >= capacity) {
            return nullptr;
        }
        return narrowed(wide.get(), static_cast<int>(copied), static_cast<std::size_t>(INT_MAX), false);
    }
    bool setText(Hwnd window, const char* text) override {
        const WideText wide(text != nullptr ? text : "");
        return SendMessageW(toHwnd(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.get())) != FALSE;
    }
    std::unique_ptr<char[]> getTextTimeout(Hwnd window, std::uint32_t timeoutMs, std::size_t byteLimit) override {
        HWND target = toHwnd(window);
        DWORD_PTR units = 0;
        if (SendMessageTimeoutW(target, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &units) == 0 ||
            units == 0) {
            return nullptr;
        }
        // The length is the window's own word. A character of code page 936 takes at
        // least one byte, so `byteLimit` units hold every character that can be kept.
        const std::size_t capacity = (units < byteLimit ? static_cast<std::size_t>(units) : byteLimit) + 1;
        if (capacity > static_cast<std::size_t>(INT_MAX)) {
            return nullptr;
        }
        const std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[capacity]);
        if (wide == nullptr) {
            return nullptr;
        }
        DWORD_PTR copied = 0;
        if (SendMessageTimeoutW(target, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(wide.get()), SMTO_ABORTIFHUNG,
                                timeoutMs, &copied) == 0 ||
            copied >= capacity) {
            return nullptr;
        }
        return narrowed(wide.get(), static_cast<int>(copied), byteLimit, true);
    }
    std::unique_ptr<char[]> getClassName(Hwnd window) override {
        // Class names are at most 256 characters with their NUL.
        constexpr int ClassNameUnits = 256;
        wchar_t name[ClassNameUnits];
        const int units = GetClassNameW(toHwnd(window), name, ClassNameUnits);
        return narrowed(name, units, static_cast<std::size_t>(INT_MAX), true);
    }

    int getSystemMetrics(int index) override { return GetSystemMetrics(index); }
    FontHandle defaultGuiFont() override {
        return static_cast<FontHandle>(reinterpret_cast<std::uintptr_t>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    int fontLineHeight(FontHandle font) override {
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(font)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return metrics.tmHeight;
    }
    Size getTextExtentPoint32(FontHandle font, const char* text, int length) override {
        // Measured in UTF-16, as the text is drawn; a character takes at least one byte.
        const int capacity = length > 0 ? length : 1;
        const std::unique_ptr<wchar_t[]> wide(new wchar_t[static_cast<std::size_t>(capacity)]);
        const int units = length > 0 ? MultiByteToWideChar(ProgramCodePage, 0, text, length, wide.get(), capacity) : 0;
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(font)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.get(), units, &extent);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return Size{extent.cx, extent.cy};
    }
    void setTextColour(Hwnd control, Rgb colour) override {
        SetWindowLongPtrW(toHwnd(control), GWLP_USERDATA,
                          ColourSet | static_cast<LONG_PTR>(RGB(colour.red, colour.green, colour.blue)));
    }
    void setPictureIcon(Hwnd picture, IconHandle icon) override {
        SetWindowLongPtrW(toHwnd(picture), GWLP_USERDATA, static_cast<LONG_PTR>(icon));
    }

    int getDpiForSystem() override {
        const DpiFunctions& functions = dpiFunctions();
        return functions.forSystem != nullptr ? static_cast<int>(functions.forSystem()) : screenDpi();
    }
    int getDpiForWindow(Hwnd window) override {
        const DpiFunctions& functions = dpiFunctions();
        return functions.forWindow != nullptr ? static_cast<int>(functions.forWindow(toHwnd(window)))
                                              : getDpiForSystem();
    }
    int getDpiForPrimaryMonitor() override {
        const DpiFunctions& functions = dpiFunctions();
        UINT x = 0;
        UINT y = 0;
        if (functions.forMonitor != nullptr &&
            SUCCEEDED(
                functions.forMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), EffectiveDpi, &x, &y))) {
            return static_cast<int>(y);
        }
        return getDpiForSystem();
    }
    int getSystemMetricsForDpi(int index, int dpi) override {
        const DpiFunctions& functions = dpiFunctions();
        return functions.metrics != nullptr ? functions.metrics(index, static_cast<UINT>(dpi))
                                            : GetSystemMetrics(index);
    }
    Rect adjustWindowRectExForDpi(Rect rect, std::uint32_t style, bool menu, std::uint32_t exStyle, int dpi) override {
        RECT native{rect.left, rect.top, rect.right, rect.bottom};
        const DpiFunctions& functions = dpiFunctions();
        if (functions.adjust != nullptr) {
            functions.adjust(&native, style, menu ? TRUE : FALSE, exStyle, static_cast<UINT>(dpi));
        } else {
            AdjustWindowRectEx(&native, style, menu ? TRUE : FALSE, exStyle);
        }
        return Rect{native.left, native.top, native.right, native.bottom};
    }
    int fontHeight(FontHandle font) override {
        LOGFONTW description{};
        GetObjectW(toHfont(font), sizeof description, &description);
        return description.lfHeight;
    }
    FontHandle createFontWithHeight(FontHandle font, int height) override {
        LOGFONTW description{};
        if (GetObjectW(toHfont(font), sizeof description, &description) == 0) {
            return FontHandle::none;
        }
        description.lfHeight = height;
        return fromHfont(CreateFontIndirectW(&description));
    }
    bool deleteFont(FontHandle font) override { return DeleteObject(toHfont(font)) != FALSE; }

    bool setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs) override {
        return SetTimer(toHwnd(window), id, periodMs, nullptr) != 0;
    }
    bool killTimer(Hwnd window, std::uintptr_t id) override { return KillTimer(toHwnd(window), id) != FALSE; }

    int runMessageLoop(Hwnd dialogWindow) override {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            HWND dialog = toHwnd(dialogWindow);
            // Enter presses no button: the dialog keyboard handling would click a push
            // button that has the focus, so Enter goes to the focused control as it is.
            const bool enter =
                (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR) &&
                message.wParam == VK_RETURN;
            if (!enter && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    }
    void pumpPendingMessages() override {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    int messageBox(Hwnd owner, const char* text, const char* title, std::uint32_t style) override {
        return MessageBoxW(toHwnd(owner), WideText(text).get(), WideText(title).get(), style);
    }

    MenuHandle createMenu() override { return fromHmenu(CreateMenu()); }
    MenuHandle createPopupMenu() override { return fromHmenu(CreatePopupMenu()); }
    bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrSubMenu, const char* caption) override {
        return AppendMenuW(toHmenu(menu), flags, idOrSubMenu, WideText(caption).get()) != FALSE;
    }
    int trackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner) override {
        return TrackPopupMenu(toHmenu(menu), flags, x, y, 0, toHwnd(owner), nullptr);
    }
    bool destroyMenu(MenuHandle menu) override { return DestroyMenu(toHmenu(menu)) != FALSE; }

    IconHandle createIconFromResourceEx(const unsigned char* bits, std::uint32_t size, bool icon, std::uint32_t version,
                                        int width, int height, std::uint32_t flags) override {
        return fromHicon(CreateIconFromResourceEx(const_cast<PBYTE>(bits), size, icon ? TRUE : FALSE, version, width,
                                                  height, flags));
    }
    IconHandle createIconFromResource(const unsigned char* bits, std::uint32_t size, bool icon,
                                      std::uint32_t version) override {
        return fromHicon(CreateIconFromResource(const_cast<PBYTE>(bits), size, icon ? TRUE : FALSE, version));
    }
    bool destroyIcon(IconHandle icon) override { return DestroyIcon(toHicon(icon)) != FALSE; }
    bool destroyCursor(IconHandle cursor) override { return DestroyCursor(toHicon(cursor)) != FALSE; }
    IconHandle setCursor(IconHandle cursor) override { return fromHicon(SetCursor(toHicon(cursor))); }
    Point getCursorPos() override {
        POINT point{};
        GetCursorPos(&point);
        return Point{point.x, point.y};
    }
    bool setCursorPos(int x, int y) override { return SetCursorPos(x, y) != FALSE; }
    Hwnd setCapture(Hwnd window) override { return fromHwnd(SetCapture(toHwnd(window))); }
    bool releaseCapture() override { return ReleaseCapture() != FALSE; }
    Hwnd windowFromPoint(Point point) override { return fromHwnd(WindowFromPoint(POINT{point.x, point.y})); }
    std::int16_t getKeyState(int virtualKey) override { return GetKeyState(virtualKey); }

    bool shellNotifyIcon(std::uint32_t message, const NotifyIconData& data) override {
        NOTIFYICONDATAW native{};
        native.cbSize = data.cbSize;
        native.hWnd = toHwnd(data.hWnd);
        native.uID = data.uID;
        native.uFlags = data.uFlags;
        native.uCallbackMessage = data.uCallbackMessage;
        native.hIcon = toHicon(data.hIcon);
        // The tip's bytes end in a NUL within the field; each becomes at most one unit.
        static_assert(sizeof native.szTip / sizeof native.szTip[0] >= sizeof data.szTip);
        const int length = static_cast<int>(strnlen(data.szTip, sizeof data.szTip));
        MultiByteToWideChar(ProgramCodePage, 0, data.szTip, length, native.szTip, static_cast<int>(sizeof data.szTip));
        copyWide(native.szInfoTitle, data.szInfoTitle);
        copyWide(native.szInfo, data.szInfo);
        native.dwInfoFlags = data.dwInfoFlags;
        return Shell_NotifyIconW(message, &native) != FALSE;
    }

    bool registerHotKey(Hwnd window, int id, std::uint32_t modifiers, std::uint32_t virtualKey) override {
        return RegisterHotKey(toHwnd(window), id, modifiers, virtualKey) != FALSE;
    }

    bool unregisterHotKey(Hwnd window, int id) override { return UnregisterHotKey(toHwnd(window), id) != FALSE; }

    bool bindByName() override {
        if (findWindow_ != nullptr && showWindow_ != nullptr && showWindowAsync_ != nullptr) {
            return true;
        }
        if (user32_ == nullptr) {
            user32_ = LoadLibraryW(L"user32.dll");
        }
        if (user32_ == nullptr) {
            return false;
        }
        findWindow_ = functionOf<FindWindowFunction>(user32_, "FindWindowW");
        showWindow_ = functionOf<ShowWindowFunction>(user32_, "ShowWindow");
        showWindowAsync_ = functionOf<ShowWindowFunction>(user32_, "ShowWindowAsync");
        return findWindow_ != nullptr && showWindow_ != nullptr && showWindowAsync_ != nullptr;
    }
    Hwnd boundFindWindow(const char* className, const char* title) override {
        return fromHwnd(findWindow_(WideText(className).get(), WideText(title).get()));
    }
    bool boundShowWindow(Hwnd window, int command) override { return showWindow_(toHwnd(window), command) != FALSE; }
    void unloadBoundLibraries() override {
        if (user32_ != nullptr) {
            FreeLibrary(user32_);
        }
        user32_ = nullptr;
        findWindow_ = nullptr;
        showWindow_ = nullptr;
        showWindowAsync_ = nullptr;
    }
    bool boundShowWindowAsync(Hwnd window, int command) override {
        return showWindowAsync_(toHwnd(window), command) != FALSE;
    }

    std::uint32_t getWindowThreadProcessId(Hwnd window, std::uint32_t& processId) override {
        DWORD process = 0;
        const DWORD thread = GetWindowThreadProcessId(toHwnd(window), &process);
        processId = process;
        return thread;
    }
    std::uint32_t getCurrentThreadId() override { return GetCurrentThreadId(); }
    std::uint32_t getCurrentProcessId() override { return GetCurrentProcessId(); }
    bool allowSetForegroundWindow(std::uint32_t processId) override {
        return AllowSetForegroundWindow(processId) != FALSE;
    }
    // Nothing is shared between calls: workers may ask at any time.
    std::unique_ptr<char[]> formatMessage(std::uint32_t code, std::size_t byteLimit) override {
        constexpr DWORD MessageUnits = 512;
        wchar_t message[MessageUnits];
        const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                           message, MessageUnits, nullptr);
        return narrowed(message, static_cast<int>(units), byteLimit, true);
    }

    KernelHandle findFirstFile(const char* path) override {
        WIN32_FIND_DATAW found{};
        return fromHandle(FindFirstFileW(WideText(path).get(), &found));
    }
    bool findClose(KernelHandle search) override { return FindClose(toHandle(search)) != FALSE; }
    KernelHandle createFile(const char* path, std::uint32_t access, std::uint32_t shareMode, bool inheritHandle,
                            std::uint32_t disposition, std::uint32_t attributes) override {
        SECURITY_ATTRIBUTES security{sizeof security, nullptr, inheritHandle ? TRUE : FALSE};
        return fromHandle(
            CreateFileW(WideText(path).get(), access, shareMode, &security, disposition, attributes, nullptr));
    }
    bool writeFile(KernelHandle file, const void* bytes, std::uint32_t size) override {
        DWORD written = 0;
        return WriteFile(toHandle(file), bytes, size, &written, nullptr) != FALSE && written == size;
    }
    bool setFileAttributes(const char* path, std::uint32_t attributes) override {
        return SetFileAttributesW(WideText(path).get(), attributes) != FALSE;
    }
    std::uint32_t getFileAttributes(const char* path) override { return GetFileAttributesW(WideText(path).get()); }
    bool createDirectory(const char* path) override { return CreateDirectoryW(WideText(path).get(), nullptr) != FALSE; }
    bool getFolderPath(int csidl, char* path, std::size_t capacity) override {
        wchar_t folder[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) {
            return false;
        }
        // The program's paths are code page 936 texts. A folder named with a character
        // that code page 936 cannot carry is passed in its short form, which can.
        if (narrowExactly(folder, path, capacity)) {
            return true;
        }
        wchar_t shortForm[MAX_PATH] = {};
        const DWORD length = GetShortPathNameW(folder, shortForm, MAX_PATH);
        return length > 0 && length < MAX_PATH && narrowExactly(shortForm, path, capacity);
    }
    bool closeHandle(KernelHandle handle) override { return CloseHandle(toHandle(handle)) != FALSE; }

    [[noreturn]] void exitProcess(std::uint32_t code) override { ExitProcess(code); }
    KernelHandle createThread(ThreadRoutine routine, void* context) override {
        auto* start = new (std::nothrow) ThreadStart{routine, context};
        if (start == nullptr) {
            return KernelHandle::none;
        }
        HANDLE thread = CreateThread(nullptr, 0, threadTrampoline, start, 0, nullptr);
        if (thread == nullptr) {
            delete start;
        }
        return fromHandle(thread);
    }
    LocalTime getLocalTime() override {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    }
    std::uint32_t getLastError() override { return GetLastError(); }
    void sleep(std::uint32_t milliseconds) override { Sleep(milliseconds); }

    bool getVersionEx(OsVersionInfo& info) override {
        OSVERSIONINFOA native{};
        native.dwOSVersionInfoSize = info.dwOSVersionInfoSize;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const BOOL ok = GetVersionExA(&native);
#pragma GCC diagnostic pop
        info.dwMajorVersion = native.dwMajorVersion;
        info.dwMinorVersion = native.dwMinorVersion;
        info.dwBuildNumber = native.dwBuildNumber;
        info.dwPlatformId = native.dwPlatformId;
        return ok != FALSE;
    }
    KernelHandle getCurrentProcess() override { return fromHandle(GetCurrentProcess()); }
    bool openProcessToken(KernelHandle process, std::uint32_t access, KernelHandle& token) override {
        HANDLE opened = nullptr;
        const TokenFunctions& functions = tokenFunctions();
        const BOOL ok =
            functions.open != nullptr ? functions.open(toHandle(process), access, &opened) : missingFunction();
        token = fromHandle(opened);
        return ok != FALSE;
    }
    bool lookupPrivilegeValue(const char* systemName, const char* name, Luid& luid) override {
        LUID native{};
        const TokenFunctions& functions = tokenFunctions();
        const BOOL ok = functions.lookup != nullptr
                            ? functions.lookup(WideText(systemName).get(), WideText(name).get(), &native)
                            : missingFunction();
        luid = Luid{native.LowPart, native.HighPart};
        return ok != FALSE;
    }
    bool adjustTokenPrivileges(KernelHandle token, Luid luid, std::uint32_t attributes) override {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Luid.LowPart = luid.lowPart;
        privileges.Privileges[0].Luid.HighPart = luid.highPart;
        privileges.Privileges[0].Attributes = attributes;
        const TokenFunctions& functions = tokenFunctions();
        return (functions.adjust != nullptr ? functions.adjust(toHandle(token), FALSE, &privileges, 0, nullptr, nullptr)
                                            : missingFunction()) != FALSE;
    }
    bool exitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        return ExitWindowsEx(flags, reason) != FALSE;
    }
    bool setSystemPowerState(bool suspend, bool force) override {
        return SetSystemPowerState(suspend ? TRUE : FALSE, force ? TRUE : FALSE) != FALSE;
    }

    // Command line and other copies. UTF-16 is wchar_t here.
    CommandLineArguments commandLineArguments() override {
        CommandLineArguments result;
        int count = 0;
        LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
        if (list != nullptr) {
            result.list = {reinterpret_cast<char16_t**>(list), releaseArguments};
            result.count = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
        }
        return result;
    }
    std::unique_ptr<char[]> narrowUtf16(const char16_t* text) override {
        const auto* wide = reinterpret_cast<const wchar_t*>(text);
        return narrowed(wide, static_cast<int>(wcslen(wide)), static_cast<std::size_t>(INT_MAX), false);
    }
    Hwnd findWindowEx(Hwnd parent, Hwnd after, const char* className) override {
        return fromHwnd(FindWindowExW(toHwnd(parent), toHwnd(after), WideText(className).get(), nullptr));
    }
    bool sendCopyData(Hwnd window, std::uintptr_t tag, const void* bytes, std::size_t size, std::uint32_t timeoutMs,
                      std::intptr_t& answer) override {
        COPYDATASTRUCT data{tag, static_cast<DWORD>(size), const_cast<void*>(bytes)};
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(toHwnd(window), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                timeoutMs, &result) == 0) {
            return false;
        }
        answer = static_cast<std::intptr_t>(result);
        return true;
    }
    bool replyMessage(std::intptr_t answer) override { return ReplyMessage(answer) != FALSE; }
    bool standardOutputIsFileOrPipe() override {
        const DWORD type = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
        return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
    }
    bool writeStandardOutput(const char* text) override {
        int length = 0;
        const std::unique_ptr<char[]> utf8 = utf8Of(text, length);
        DWORD written = 0;
        return utf8 != nullptr && WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.get(), static_cast<DWORD>(length),
                                            &written, nullptr) != FALSE;
    }
    bool attachParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }
    bool writeConsole(const char* text) override {
        // The console's own output, whatever standard handles the process was given.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) {
            return false;
        }
        const WideText wide(text);
        DWORD written = 0;
        const BOOL ok = WriteConsoleW(console, wide.get(), static_cast<DWORD>(wcslen(wide.get())), &written, nullptr);
        CloseHandle(console);
        // Held on to, the console would take the program with it when it is closed.
        FreeConsole();
        return ok != FALSE;
    }
    void releaseStandardHandles() override {
        for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            HANDLE handle = GetStdHandle(which);
            SetStdHandle(which, nullptr);
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
        }
    }
    std::unique_ptr<char[]> readWholeFile(const char* path, std::size_t limit, std::size_t& size) override {
        size = 0;
        HANDLE file = CreateFileW(WideText(path).get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        LARGE_INTEGER length{};
        const bool fits = GetFileSizeEx(file, &length) != FALSE && static_cast<ULONGLONG>(length.QuadPart) <= limit;
        const DWORD wanted = fits ? static_cast<DWORD>(length.QuadPart) : 0;
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[wanted + 1]());
        DWORD read = 0;
        if (bytes != nullptr && wanted != 0 &&
            (ReadFile(file, bytes.get(), wanted, &read, nullptr) == FALSE || read != wanted)) {
            bytes[0] = '\0';
            read = 0;
        }
        CloseHandle(file);
        size = read;
        return bytes;
    }
    bool moveFileEx(const char* from, const char* to, std::uint32_t flags) override {
        return MoveFileExW(WideText(from).get(), WideText(to).get(), flags) != FALSE;
    }
    bool deleteFile(const char* path) override { return DeleteFileW(WideText(path).get()) != FALSE; }

private:
    HMODULE user32_ = nullptr;
    FindWindowFunction findWindow_ = nullptr;
    ShowWindowFunction showWindow_ = nullptr;
    ShowWindowFunction showWindowAsync_ = nullptr;
};

}  // namespace

Platform& win32Platform() {
    static Win32Platform platform;
    return platform;
}
