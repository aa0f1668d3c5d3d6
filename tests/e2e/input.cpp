/*
 * Drives real input and window queries for end-to-end tests. Mouse moves, clicks, drags and key
 * chords go through SendInput, while postKey posts key messages straight to one window's queue.
 * Moves use absolute coordinates scaled to the primary screen, and moveMouseTo waits until the
 * cursor reaches the exact target pixel, so button events that follow land where intended. The
 * focus helpers bring a window forward and then wait until the foreground stops changing. The last
 * group reads other programs' windows, and its message sends are bounded by timeouts.
 */
#include "input.h"

#include <iterator>
#include <vector>

#include "harness.h"

namespace tavik::e2e {
namespace {

// SendInput maps absolute coordinates 0..65535 onto the primary screen by
// dx * width >> 16.
constexpr LONGLONG kAbsoluteScale = 65536;
constexpr DWORD kMoveTimeoutMs = 1000;
constexpr DWORD kMoveStepMs = 5;
// Double-click: the pause after the move and between the four button events.
constexpr DWORD kDoubleClickMovePauseMs = 30;
constexpr DWORD kDoubleClickPauseMs = 20;
constexpr DWORD kTypePauseMs = 10;
constexpr DWORD kForegroundTimeoutMs = 1000;
constexpr DWORD kSettleTimeoutMs = 1000;
constexpr DWORD kSettleStepMs = 10;
// Where bringToFront clicks: this far inside the bottom right corner of the client area.
constexpr int kCornerInset = 5;
// emptySpot lies this far inside the bottom right corner of the screen.
constexpr int kEmptySpotInset = 10;
// lParam of a posted key release: repeat count 1, previous state down, transition up.
constexpr LPARAM kKeyUpLParam = static_cast<LPARAM>(0xC0000001u);
constexpr LPARAM kKeyDownLParam = 1;
const char* const kPopUpMenuClass = "#32768";

void sendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// Rounds up, so that the pixel the system computes back is exactly `pixel`.
LONG absoluteCoordinate(LONG pixel, LONGLONG extent) {
    // The result rounds up because truncating can land one pixel short. On a 1920-pixel screen,
    // pixel 100 gives (6553600 + 1919) / 1920 = 3414, and 3414 * 1920 >> 16 = 100. Truncating
    // would give 3413, which maps back to pixel 99.
    return static_cast<LONG>((pixel * kAbsoluteScale + extent - 1) / extent);
}

}  // namespace

// ---------------------------------------------------------------- points

POINT cursorPos() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

POINT centreOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT clientPoint(HWND window, POINT at) {
    ClientToScreen(window, &at);
    return at;
}

POINT emptySpot() {
    return POINT{GetSystemMetrics(SM_CXSCREEN) - kEmptySpotInset, GetSystemMetrics(SM_CYSCREEN) - kEmptySpotInset};
}

// ---------------------------------------------------------------- mouse

bool moveMouseTo(POINT to) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = absoluteCoordinate(to.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = absoluteCoordinate(to.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    // Polls every 5 ms and returns false if the cursor is not exactly on `to` within one second,
    // for example when the point lies outside the primary screen.
    return waitUntil(
        [&] {
            const POINT now = cursorPos();
            return now.x == to.x && now.y == to.y;
        },
        kMoveTimeoutMs, kMoveStepMs);
}

void mouseButton(bool down, MouseButton button) {
    if (button == MouseButton::Left) {
        sendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    } else {
        sendMouse(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
    }
}

// The result of moveMouseTo is not checked, so the press and release still happen wherever the
// cursor ended up. `pauseMs` separates the move, the press and the release.
void click(POINT at, MouseButton button, DWORD pauseMs) {
    moveMouseTo(at);
    Sleep(pauseMs);
    mouseButton(true, button);
    Sleep(pauseMs);
    mouseButton(false, button);
}

void doubleClick(POINT at) {
    moveMouseTo(at);
    Sleep(kDoubleClickMovePauseMs);
    for (int i = 0; i < 2; ++i) {
        mouseButton(true);
        Sleep(kDoubleClickPauseMs);
        mouseButton(false);
        Sleep(kDoubleClickPauseMs);
    }
}

// Starts from the current cursor position, and step i lands at from + (to - from) * i / steps, so
// the last step is exactly `to`. For example, 0 to 10 in 3 steps visits 3, 6 and 10. If steps is
// zero or less, nothing moves.
void dragTo(POINT to, int steps, DWORD stepMs) {
    const POINT from = cursorPos();
    for (int i = 1; i <= steps; ++i) {
        moveMouseTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Sleep(stepMs);
    }
}

// ---------------------------------------------------------------- keyboard

namespace {

INPUT keyEvent(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

}  // namespace

// All presses go in the given order and all releases in reverse, in a single SendInput call, so no
// other input falls between them. For example, {VK_CONTROL, 'C'} sends Ctrl down, C down, C up,
// Ctrl up.
void sendKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        inputs.push_back(keyEvent(key, 0));
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        inputs.push_back(keyEvent(*key, KEYEVENTF_KEYUP));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void sendAltChord(WORD key) { sendKeys({VK_MENU, key}); }

// The messages go straight to the window's queue rather than through the system input, so the
// window receives them even when it is not in front.
void postKey(HWND window, WPARAM key) {
    PostMessageA(window, WM_KEYDOWN, key, kKeyDownLParam);
    PostMessageA(window, WM_KEYUP, key, kKeyUpLParam);
}

// Each byte goes out as a KEYEVENTF_UNICODE press and release with the byte value as the character
// code, so the keyboard layout plays no part. A 10 ms pause follows each character.
void typeText(const std::string& text) {
    for (char c : text) {
        INPUT inputs[2] = {};
        for (int i = 0; i < 2; ++i) {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
            inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, inputs, sizeof(INPUT));
        Sleep(kTypePauseMs);
    }
}

// ---------------------------------------------------------------- focus

bool waitForegroundSettled(DWORD stableMs) {
    HWND seen = GetForegroundWindow();
    ULONGLONG since = GetTickCount64();
    const ULONGLONG deadline = since + kSettleTimeoutMs;
    while (GetTickCount64() < deadline) {
        Sleep(kSettleStepMs);
        HWND now = GetForegroundWindow();
        if (now != seen) {
            seen = now;
            since = GetTickCount64();
        } else if (GetTickCount64() - since >= stableMs) {
            return true;
        }
    }
    return false;
}

bool bringToFront(HWND window, DWORD stableMs, int attempts) {
    const auto inFront = [&] { return GetForegroundWindow() == window; };
    for (int attempt = 0; attempt < attempts; ++attempt) {
        SetForegroundWindow(window);
        if (!waitUntil(inFront, kForegroundTimeoutMs)) {
            RECT r{};
            GetClientRect(window, &r);
            // A real click on the window is the fallback when SetForegroundWindow leaves it
            // behind. If the window is still not in front after the click, that attempt is spent.
            click(clientPoint(window, POINT{r.right - kCornerInset, r.bottom - kCornerInset}));
            if (!waitUntil(inFront, kForegroundTimeoutMs))
                continue;
        }
        // Stable for a moment: nothing else is still taking the focus.
        if (!waitUntil([&] { return !inFront(); }, stableMs))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- other programs' windows

bool setText(HWND control, const std::string& text, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    // The 936-encoded text is widened first and sent as WM_SETTEXT. SMTO_ABORTIFHUNG and the
    // timeout keep a hung target from stalling the test, and either case returns false.
    const std::wstring wide = wideFrom936(text);
    return SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG,
                               timeoutMs, &ignored) != 0;
}

bool responsive(HWND window, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, so a reply within timeoutMs shows only that the window's thread is
    // handling messages.
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

HWND captureOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Capture belongs to a thread, so this reads it for the thread that owns `window`. It returns
    // null when the query fails or that thread has no capture.
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndCapture : nullptr;
}

HWND visiblePopUpMenu(DWORD pid) {
    for (HWND w : topLevelWindows(pid, true)) {
        // The first top-level window of the process whose class matches kPopUpMenuClass is
        // returned.
        if (sameClass(className(w), kPopUpMenuClass))
            return w;
    }
    return nullptr;
}

HWND waitForPopUpMenu(DWORD pid, DWORD timeoutMs, DWORD stepMs) {
    HWND menu = nullptr;
    // The predicate stores each lookup in `menu`, so the last menu found is returned, or null
    // after a timeout.
    waitUntil([&] { return (menu = visiblePopUpMenu(pid)) != nullptr; }, timeoutMs, stepMs);
    return menu;
}

}  // namespace tavik::e2e
