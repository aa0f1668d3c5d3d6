// The floor the bench holds tavik.exe against: the cheapest program that does the
// system work tavik.exe has to do up to its window being visible and while it idles,
// and nothing else. The same four window classes, the main window and its 23 controls
// (classes, styles, texts, font, colours), the up-down classes of comctl32, the
// window icon and the tray icon, each made from the same embedded image, stored as it
// is rather than packed (the tray icon's owner destroys the icon it replaces, so it
// cannot share), the tray icon added before the window is shown, Alt+Z and Alt+X, the
// marker file held open, the command line read (none given), the look for the file of
// windows an earlier run left hidden (the local application data folder looked up, the
// file found missing), and a one-second timer that sets the clock line. No menu, no
// handlers, no checks: what tavik.exe costs above this is the cost of its own code. Wide
// calls with wide literals, since a program written today would use them. Built with
// the options of tavik.exe.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "common/images.h"

namespace {

constexpr const wchar_t* kMainClass = L"TavikMainWindow";
constexpr const wchar_t* kLabelClass = L"TavikLabel";
constexpr const wchar_t* kPictureClass = L"TavikPicture";
constexpr const wchar_t* kTimerClass = L"TavikTimer";
constexpr const wchar_t* kButtonClass = WC_BUTTONW;
constexpr const wchar_t* kEditClass = WC_EDITW;
constexpr const wchar_t* kUpDownClass = UPDOWN_CLASSW;
constexpr const wchar_t* kMarkerPath = L"C:\\WINDOWS\\Kemsy1";
constexpr int kWidth = 320;
constexpr int kHeight = 210;
constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr UINT kTrayCallback = WM_APP + 100;
constexpr UINT kTrayId = 100;
constexpr int kFirstHotkeyId = 33001;
constexpr UINT_PTR kTimerId = 1000;
constexpr UINT kClockPeriodMs = 1000;
constexpr UINT_PTR kFirstControlId = 100;
constexpr int kPictureSize = 32;
constexpr WORD kArrowCursor = 32512;  // IDC_ARROW
// An .ico or .cur file: the first directory entry's image size and offset.
constexpr std::size_t kImageSizeAt = 6 + 8;
constexpr std::size_t kImageOffsetAt = 6 + 12;
constexpr DWORD kIconVersion = 0x30000;
constexpr DWORD kMarkerAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
// The label keeps its font in its window extra bytes.
constexpr int kLabelFontSlot = 0;
// Colours are kept in GWLP_USERDATA with this bit, so black is told from none.
constexpr LONG_PTR kColourSet = LONG_PTR{1} << 24;
constexpr int kNoColour = -1;

constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | BS_GROUPBOX | BS_LEFT;
constexpr DWORD kPlainStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButtonStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
constexpr DWORD kRadioStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER | BS_MULTILINE;
constexpr DWORD kTimerStyle = WS_CHILD;

// Parents: the main window, or the group box at that index.
constexpr int kMain = -1;
constexpr int kHideGroup = 1;
constexpr int kTaskGroup = 2;
constexpr int kClockLabel = 0;
constexpr int kClockTimer = 3;
constexpr int kPicture = 5;
constexpr int kFirstRadio = 18;

struct Child {
    int parent;
    const wchar_t* cls;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    const wchar_t* text;
    int colour;  // COLORREF, or kNoColour
};

constexpr int kRed = RGB(255, 0, 0);
constexpr Child kChildren[] = {
    {kMain, kLabelClass, kPlainStyle, 0, 49, 4, 215, 20, nullptr, kRed},
    {kMain, kButtonClass, kGroupStyle, WS_EX_CONTROLPARENT, 5, 24, 304, 80, L"隐藏窗口", 0},
    {kMain, kButtonClass, kGroupStyle, WS_EX_CONTROLPARENT, 5, 109, 304, 67, L" 任务计划 ", kRed},
    {kMain, kTimerClass, kTimerStyle, 0, 168, 97, 26, 26, nullptr, kNoColour},
    {kHideGroup, kLabelClass, kPlainStyle, 0, 8, 16, 272, 24, L"拖动图标到想要隐藏的窗口或者直接输入窗口标题", 0},
    {kHideGroup, kPictureClass, kPlainStyle, 0, 8, 40, 32, 32, nullptr, kNoColour},
    {kHideGroup, kEditClass, kEditStyle, WS_EX_CLIENTEDGE, 48, 40, 155, 32, nullptr, kNoColour},
    {kHideGroup, kButtonClass, kButtonStyle, 0, 208, 40, 83, 32, L"隐藏窗口", kNoColour},
    {kTaskGroup, kEditClass, kEditStyle, WS_EX_CLIENTEDGE, 8, 17, 16, 16, L"22", kNoColour},
    {kTaskGroup, kUpDownClass, kPlainStyle, 0, 30, 16, 20, 16, nullptr, kNoColour},
    {kTaskGroup, kLabelClass, kPlainStyle, 0, 53, 17, 16, 16, L"时", 0},
    {kTaskGroup, kEditClass, kEditStyle, WS_EX_CLIENTEDGE, 72, 17, 16, 16, L"30", kNoColour},
    {kTaskGroup, kUpDownClass, kPlainStyle, 0, 94, 16, 20, 16, nullptr, kNoColour},
    {kTaskGroup, kLabelClass, kPlainStyle, 0, 116, 17, 16, 16, L"分", 0},
    {kTaskGroup, kEditClass, kEditStyle, WS_EX_CLIENTEDGE, 135, 17, 16, 16, L"00", kNoColour},
    {kTaskGroup, kUpDownClass, kPlainStyle, 0, 157, 16, 20, 16, nullptr, kNoColour},
    {kTaskGroup, kLabelClass, kPlainStyle, 0, 179, 17, 18, 16, L"秒", 0},
    {kTaskGroup, kButtonClass, kButtonStyle, 0, 208, 11, 80, 29, L"执行任务", kNoColour},
    {kTaskGroup, kButtonClass, kRadioStyle, 0, 8, 40, 75, 24, L"关闭电脑", kRed},
    {kTaskGroup, kButtonClass, kRadioStyle, 0, 80, 40, 74, 24, L"重启电脑", RGB(255, 0, 255)},
    {kTaskGroup, kButtonClass, kRadioStyle, 0, 152, 40, 74, 24, L"注销电脑", RGB(0, 255, 255)},
    {kTaskGroup, kButtonClass, kRadioStyle, 0, 224, 40, 74, 24, L"休眠模式", RGB(0, 255, 0)},
    {kTaskGroup, kTimerClass, kTimerStyle, 0, 243, 76, 26, 26, nullptr, kNoColour},
};
constexpr int kChildCount = sizeof kChildren / sizeof kChildren[0];
static_assert(kChildCount == 23);

HWND children[kChildCount];
WNDPROC buttonProc = nullptr;

DWORD dwordAt(const unsigned char* bytes) {
    DWORD value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The first image of an .ico or .cur file as an icon.
HICON iconOf(const ByteSet& file, int width, int height) {
    return CreateIconFromResourceEx(const_cast<PBYTE>(file.bytes + dwordAt(file.bytes + kImageOffsetAt)),
                                    dwordAt(file.bytes + kImageSizeAt), TRUE, kIconVersion, width, height,
                                    LR_DEFAULTCOLOR);
}

void showClock() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t line[64];
    wsprintfW(line, L"本地时间：%d年%d月%d日%d时%d分%d秒", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    SetWindowTextW(children[kClockLabel], line);
    InvalidateRect(children[kClockLabel], nullptr, FALSE);
}

LRESULT colour(HDC dc, HWND control) {
    const LONG_PTR value = GetWindowLongPtrW(control, GWLP_USERDATA);
    if ((value & kColourSet) != 0) {
        SetTextColor(dc, static_cast<COLORREF>(value & 0xFFFFFF));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return colour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY: {
        NOTIFYICONDATAW tray{};
        tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
        tray.hWnd = window;
        tray.uID = kTrayId;
        Shell_NotifyIconW(NIM_DELETE, &tray);
        PostQuitMessage(0);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The controls inside a group box are its children: their colours come from the main window.
LRESULT CALLBACK groupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    default: return CallWindowProcW(buttonProc, window, message, wParam, lParam);
    }
}

LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        wchar_t text[256];
        const int length = GetWindowTextW(window, text, sizeof text / sizeof text[0]);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(window, kLabelFontSlot)));
        SetTextColor(dc, static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA) & 0xFFFFFF));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text, length, &client, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: SetWindowLongPtrW(window, kLabelFontSlot, static_cast<LONG_PTR>(wParam)); return 0;
    case WM_GETFONT: return GetWindowLongPtrW(window, kLabelFontSlot);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK pictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(GetWindowLongPtrW(window, GWLP_USERDATA)), kPictureSize,
                   kPictureSize, 0, nullptr, DI_NORMAL);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK timerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        showClock();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, int extraBytes, HCURSOR arrow) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.hInstance = instance;
    windowClass.hCursor = arrow;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void holdMarker() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(kMarkerPath, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    } else {
        HANDLE file =
            CreateFileW(kMarkerPath, GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const unsigned char zero = 0;
        DWORD written = 0;
        WriteFile(file, &zero, sizeof zero, &written, nullptr);
        CloseHandle(file);
        SetFileAttributesW(kMarkerPath, kMarkerAttributes);
    }
    // Held until the process ends.
    CreateFileW(kMarkerPath, GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A start looks up the folder and tries to open the file: there is none at a start after
// an end the program chose.
void lookForHiddenWindows() {
    wchar_t path[MAX_PATH + 32] = {};
    if (SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) {
        lstrcatW(path, L"\\Tavik\\hidden-windows");
        HANDLE file =
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int arguments = 0;
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &arguments));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrowCursor));
    registerClass(instance, kMainClass, mainProc, 0, arrow);
    registerClass(instance, kLabelClass, labelProc, sizeof(LONG_PTR), arrow);
    registerClass(instance, kPictureClass, pictureProc, 0, arrow);
    registerClass(instance, kTimerClass, timerProc, 0, arrow);

    HWND window = CreateWindowExW(
        0, kMainClass, L"Tavik小助手", kMainStyle, (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
    HICON icon = iconOf(trayIconImage, 0, 0);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    const int editHeight = metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE);

    for (int i = 0; i < kChildCount; ++i) {
        const Child& c = kChildren[i];
        const int height = c.cls == kEditClass && c.height < editHeight ? editHeight : c.height;
        HWND child =
            CreateWindowExW(c.exStyle, c.cls, c.text, c.style, c.x, c.y, c.width, height,
                            c.parent == kMain ? window : children[c.parent],
                            reinterpret_cast<HMENU>(kFirstControlId + static_cast<UINT_PTR>(i)), instance, nullptr);
        children[i] = child;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (c.colour != kNoColour) {
            SetWindowLongPtrW(child, GWLP_USERDATA, kColourSet | c.colour);
        }
        if (c.cls == kEditClass) {
            SendMessageW(child, EM_LIMITTEXT, 0, 0);
        }
        if (i == kHideGroup || i == kTaskGroup) {
            buttonProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(groupProc)));
        }
    }
    SendMessageW(children[kFirstRadio], BM_SETCHECK, BST_CHECKED, 0);
    SetWindowLongPtrW(children[kPicture], GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(iconOf(targetImage, kPictureSize, kPictureSize)));
    SetTimer(children[kClockTimer], kTimerId, kClockPeriodMs, nullptr);

    showClock();
    RegisterHotKey(window, kFirstHotkeyId, MOD_ALT, 'Z');
    RegisterHotKey(window, kFirstHotkeyId + 1, MOD_ALT, 'X');
    NOTIFYICONDATAW tray{};
    tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
    tray.hWnd = window;
    tray.uID = kTrayId;
    tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray.uCallbackMessage = kTrayCallback;
    tray.hIcon = iconOf(trayIconImage, 0, 0);
    lstrcpyW(tray.szTip, L"nolva助手");
    Shell_NotifyIconW(NIM_ADD, &tray);
    holdMarker();
    lookForHiddenWindows();
    ShowWindow(window, SW_SHOW);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
