// A small window program that the end-to-end tests hide, show and pick.
//
//   target_app.exe [TITLE | --title-936 HEX] [--hang-after-ms N]
//
// Opens a visible top-level window titled TITLE (default "Tavik E2E Target"), or the
// code page 936 text whose bytes HEX spells in hexadecimal. The title is read from the
// wide command line and the window is a Unicode one, so a Chinese title is whole under
// any ANSI code page. It holds a push button "Target Button" and an edit box; it sets a
// big and a small window icon. With --hang-after-ms N the GUI thread stops pumping
// messages N ms after start (it sleeps forever), so the window stops answering messages
// the way a hung program does. A posted kTargetHoldMessage holds its thread for wParam
// ms, after which it answers again.
//
// Two windowless modes let the driver check its power-request plumbing:
//   target_app.exe --spawn-wineboot ARGS...   runs system32\wineboot.exe ARGS, exits with its code
//   target_app.exe --exit-windows FLAGS       calls ExitWindowsEx(FLAGS, 0), exits 0 if it returned TRUE
// and one starts tavik.exe where no text of it can reach a console:
//   target_app.exe --launch ARGS...           runs tavik.exe (beside it) with ARGS as they stand and no
//                                             standard handles, exits with its code; the driver starts
//                                             it without a console (DETACHED_PROCESS)
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "target_app_ids.h"

namespace {

LRESULT CALLBACK targetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        HINSTANCE inst = reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance;
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        HWND button = CreateWindowExA(0, "BUTTON", "Target Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                      10, 10, 120, 28, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTargetButtonId)), inst, nullptr);
        HWND edit =
            CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10, 48,
                            200, 24, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTargetEditId)), inst, nullptr);
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHangTimerId) {
            KillTimer(hwnd, kHangTimerId);
            for (;;)
                Sleep(INFINITE);
        }
        return 0;
    case kTargetHoldMessage: Sleep(static_cast<DWORD>(wParam)); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The title given in hexadecimal, as code page 936 bytes.
std::wstring titleFromHex(const wchar_t* hex) {
    std::string bytes;
    for (const wchar_t* at = hex; at[0] != L'\0' && at[1] != L'\0'; at += 2) {
        const wchar_t pair[] = {at[0], at[1], L'\0'};
        bytes += static_cast<char>(std::wcstoul(pair, nullptr, 16));
    }
    std::wstring wide(bytes.size() + 1, L'\0');
    const int units = MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                                          static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

// Starts system32\wineboot.exe with the given arguments (inheriting our
// environment, as ExitWindowsEx does) and returns its exit code.
int spawnWineboot(int argc, char** argv, int first) {
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, MAX_PATH);
    std::string exe = std::string(dir) + "\\wineboot.exe";
    std::string cmd = "wineboot.exe";
    for (int i = first; i < argc; ++i)
        cmd += std::string(" ") + argv[i];
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 100;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 101;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// Starts tavik.exe, beside this program, with what follows "--launch" in this program's
// command line, and returns its exit code once it ends.
int launchTavik() {
    const wchar_t* rest = std::wcsstr(GetCommandLineW(), L"--launch");
    wchar_t path[MAX_PATH] = {};
    const std::wstring self(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    const std::wstring exe = self.substr(0, self.find_last_of(L"\\/") + 1) + L"tavik.exe";
    std::wstring cmd = L"\"" + exe + L"\"" + (rest != nullptr ? rest + std::wcslen(L"--launch") : L"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // all three none
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 100;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 101;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--launch") == 0)
        return launchTavik();
    if (argc >= 2 && std::strcmp(argv[1], "--spawn-wineboot") == 0)
        return spawnWineboot(argc, argv, 2);
    if (argc >= 3 && std::strcmp(argv[1], "--exit-windows") == 0)
        return ExitWindowsEx(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)), 0) ? 0 : 1;

    const std::wstring className(kTargetClassName, kTargetClassName + std::strlen(kTargetClassName));
    std::wstring title(kTargetDefaultTitle, kTargetDefaultTitle + std::strlen(kTargetDefaultTitle));
    long hangAfterMs = -1;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        if (std::wcscmp(arguments[i], L"--hang-after-ms") == 0 && i + 1 < count) {
            hangAfterMs = std::wcstol(arguments[++i], nullptr, 10);
        } else if (std::wcscmp(arguments[i], L"--title-936") == 0 && i + 1 < count) {
            title = titleFromHex(arguments[++i]);
        } else {
            title = arguments[i];
        }
    }
    LocalFree(arguments);

    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = targetProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc))
        return 1;

    HWND hwnd = CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 60, 60, 300, 140, nullptr,
                                nullptr, inst, nullptr);
    if (!hwnd)
        return 1;
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_APPLICATION)));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_APPLICATION)));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    if (hangAfterMs >= 0)
        SetTimer(hwnd, kHangTimerId, static_cast<UINT>(hangAfterMs), nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
