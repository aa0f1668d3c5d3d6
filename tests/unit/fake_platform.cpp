/*
 * Stands in for the platform layer in unit tests: each call appends a readable line to the call
 * log through record, then acts on in-memory state that tests set up and inspect, such as windows,
 * timers, menus, icons, fonts, kernel handles, files and folders. Windows, menus, icons and kernel
 * handles all take numbers from the one counter nextHandle_, so no two of them share a number, and
 * the windows map stays in creation order. Test-set fields choose failures, answers and error
 * codes, and hooks such as onFileStep, onPump and onMessageBox let a test act in the middle of a
 * call. Text going to the program passes through UTF-16 and code page 936 using iconv. Calls named
 * bound throw until bindByName has succeeded, queued threads run only when runPendingThreads is
 * called, and exitProcess throws ProcessExit, which exitCodeOf catches.
 */
#include "fake_platform.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

// A header whose first dword equals this is the only image the icon calls accept, and they need at
// least this many bytes after any hot spot.
constexpr std::uint32_t BitmapHeaderSize = 40;
// Error codes the file calls leave in lastError for getLastError to report; they are the Windows
// system error numbers of the same names.
constexpr std::uint32_t SharingViolation = 32;
constexpr std::uint32_t FileNotFound = 2;
constexpr std::uint32_t AccessDenied = 5;
constexpr std::uint32_t PathNotFound = 3;
constexpr std::uint32_t AlreadyExists = 183;
// The system attribute bit; createFile checks it together with the hidden bit before replacing a
// file.
constexpr std::uint32_t FileAttributeSystem = 0x04;

// Each byte is cast to unsigned char before toupper, because toupper on a negative char is
// undefined; path keys and the title matching in FindWindowA both use this to ignore case.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Turns a C string into log text, with a null pointer written as the word null.
std::string quote(const char* text) { return text == nullptr ? "null" : std::string(text); }

// Reads a little-endian dword, so the bytes 28 00 00 00 read as 40.
std::uint32_t readDword(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Keeps what comes before the last backslash, so "C:\\A\\B.TXT" gives "C:\\A", and a path with no
// backslash gives the empty string, which folderExists then looks up like any other folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// One character through iconv; nothing when it has no form in the other encoding.
std::optional<std::string> convertOne(const char* to, const char* from, const std::string& in) {
    // A converter is opened and closed for every character. If it cannot be opened the encodings
    // are not available at all, so the call throws instead of returning nullopt, which would only
    // turn every character into a replacement.
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert between code page 936 and UTF-16");
    }
    // iconv moves a non-const input pointer, so it works on a copy of the text.
    std::string input = in;
    // Eight bytes hold one converted character in either direction, and the zero fill means unused
    // bytes are never read.
    char out[8] = {};
    char* inAt = input.data();
    std::size_t inLeft = input.size();
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    // A rejected sequence, or input iconv left unread, counts as having no form in the other
    // encoding.
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    // The bytes written are the buffer size minus the room iconv left.
    return std::string(out, sizeof out - outLeft);
}

// In code page 936 a byte from 0x81 to 0xFE opens a two-byte character, and any other byte stands
// alone.
bool isCp936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace

// Walks the bytes and converts two at a lead byte and one otherwise, one piece at a time. A lead
// byte at the very end, a pair iconv rejects, or a result that is not exactly one UTF-16 unit
// becomes U+FFFD. The walk still moves on by the chosen length, so bad bytes never stall it; "A"
// followed by a lone 0x81 gives "A" and U+FFFD.
std::u16string widenCp936(const std::string& text) {
    std::u16string wide;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = isCp936LeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        const std::optional<std::string> units =
            at + length <= text.size() ? convertOne("UTF-16LE", "CP936", text.substr(at, length)) : std::nullopt;
        if (units && units->size() == 2) {
            // UTF-16LE puts the low byte first.
            wide += static_cast<char16_t>(static_cast<unsigned char>((*units)[0]) |
                                          static_cast<unsigned char>((*units)[1]) << 8U);
        } else {
            wide += u'\uFFFD';
        }
        at += length;
    }
    return wide;
}

// Converts unit by unit. A surrogate half is never converted alone, so it becomes "?", as do units
// that code page 936 lacks. The loop stops before any character that would go past byteLimit, so a
// two-byte character is never split: with byteLimit 3, two two-byte characters give only the first
// two bytes.
std::string narrowCp936(const std::u16string& text, std::size_t byteLimit) {
    std::string narrow;
    for (const char16_t unit : text) {
        std::optional<std::string> bytes;
        if (unit < 0xD800 || unit > 0xDFFF) {
            // The unit is split low byte first, as UTF-16LE input expects.
            const std::string in{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8U)};
            bytes = convertOne("CP936", "UTF-16LE", in);
        }
        const std::string character = bytes ? *bytes : std::string("?");
        if (narrow.size() + character.size() > byteLimit) {
            break;
        }
        narrow += character;
    }
    return narrow;
}

// Writes upper-case hex without padding, and the do-while makes zero still print one digit: 0
// gives "0x0" and 255 gives "0xFF".
std::string hex(std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + out;
}

// A different prefix for each handle kind keeps equal numbers apart in the log.
std::string show(Hwnd window) { return "#" + std::to_string(static_cast<std::uintptr_t>(window)); }
std::string show(IconHandle icon) { return "@" + std::to_string(static_cast<std::uintptr_t>(icon)); }
std::string show(MenuHandle menu) { return "m#" + std::to_string(static_cast<std::uintptr_t>(menu)); }
std::string show(KernelHandle handle) {
    if (handle == KernelHandle::invalid) {
        return "INVALID";
    }
    return "k#" + std::to_string(static_cast<std::uintptr_t>(handle));
}

FakePlatform::FakePlatform() = default;

// Runs the action and returns the code carried by a ProcessExit thrown from exitProcess, or
// nullopt if the action returned normally; other exceptions pass through. The cast makes
// 0xFFFFFFFF read as -1.
std::optional<std::int32_t> exitCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProcessExit& exit) {
        return static_cast<std::int32_t>(exit.code);
    }
    return std::nullopt;
}

// Keeps logged lines that start with the name followed by "(", so asking for "ShowWindow" does not
// also pick up "ShowWindowAsync(" lines.
std::vector<std::string> FakePlatform::callsNamed(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& call : calls_) {
        if (call.compare(0, name.size() + 1, name + "(") == 0) {
            found.push_back(call);
        }
    }
    return found;
}

// The windows map is ordered by handle, and handles only grow, so iterating it visits windows in
// creation order; getNextWindow, findWindowEx and findByText rely on this.
Hwnd FakePlatform::addWindow(FakeWindow window) {
    const std::uintptr_t handle = nextHandle_++;
    windows[handle] = std::move(window);
    return static_cast<Hwnd>(handle);
}

// at throws std::out_of_range for a number never handed out. Destroyed windows stay in the map and
// are still returned here.
FakeWindow& FakePlatform::window(Hwnd handle) { return windows.at(static_cast<std::uintptr_t>(handle)); }

// Returns the first live window, in creation order, whose text matches exactly with case counting,
// or none.
Hwnd FakePlatform::findByText(const std::string& text) const {
    for (const auto& [handle, window] : windows) {
        if (!window.destroyed && window.text == text) {
            return static_cast<Hwnd>(handle);
        }
    }
    return Hwnd::none;
}

// A timer with any id on the window counts.
bool FakePlatform::timerRunning(Hwnd window) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const auto& timer) { return timer.first == static_cast<std::uintptr_t>(window); });
}

// Queued routines run on the calling thread in the order they were created. A routine that creates
// more threads adds to the queue, and the same loop runs those too. The front entry is copied out
// before it is erased, since erase invalidates it.
void FakePlatform::runPendingThreads() {
    while (!threads_.empty()) {
        const auto [routine, context] = threads_.front();
        threads_.erase(threads_.begin());
        routine(context);
    }
}

// Only a top-level window can be made to fail, through createMainWindowFails, and only a top-level
// window gets outerSizeSlack added to its right and bottom edges. With 10, 20, 300, 200 and a
// slack of 16 the rect is {10, 20, 326, 236}; a child window keeps {10, 20, 310, 220}.
Hwnd FakePlatform::createWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                                  int x, int y, int width, int height, Hwnd parent, std::uintptr_t controlId,
                                  WindowEvents* events) {
    record("CreateWindowExA(" + hex(exStyle) + ", " + quote(className) + ", " + quote(title) + ", " + hex(style) +
           ", " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + ", " + show(parent) + ", " + std::to_string(controlId) + ")");
    const bool topLevel = parent == Hwnd::none;
    if (topLevel && createMainWindowFails) {
        return Hwnd::none;
    }
    FakeWindow window;
    window.className = className;
    window.text = title == nullptr ? "" : title;
    window.parent = parent;
    window.style = style;
    window.exStyle = exStyle;
    window.id = controlId;
    const int slack = topLevel ? outerSizeSlack : 0;
    window.rect = Rect{x, y, x + width + slack, y + height + slack};
    // A window is visible from the start only if WS_VISIBLE was in its style.
    window.visible = (style & win::WsVisible) != 0;
    window.events = events;
    return addWindow(std::move(window));
}

// onDestroy runs before the window is marked destroyed, so the handler still finds it live. Its
// children, its timers and, for a top-level window, its menu bar go after it. Destroying marks
// entries and never erases them, so the map iteration in this method stays valid.
bool FakePlatform::destroyWindow(Hwnd handle) {
    record("DestroyWindow(" + show(handle) + ")");
    if (!isWindow(handle)) {
        return false;
    }
    FakeWindow& target = window(handle);
    if (target.events != nullptr) {
        target.events->onDestroy();
    }
    target.destroyed = true;
    target.visible = false;
    // Children go with their parent.
    for (auto& [child, state] : windows) {
        // The recursion also reaches grandchildren, and the destroyed check keeps a window from
        // being handled twice.
        if (state.parent == handle && !state.destroyed) {
            destroyWindow(static_cast<Hwnd>(child));
        }
    }
    // Its timers go with it, and so does a top-level window's menu bar.
    for (auto timer = timers_.begin(); timer != timers_.end();) {
        timer = timer->first == static_cast<std::uintptr_t>(handle) ? timers_.erase(timer) : std::next(timer);
    }
    // For a top-level window the control id holds the menu bar handle, so releaseMenu frees the
    // bar and its submenus with it. An id of 0 means the window has no menu.
    if (target.parent == Hwnd::none && target.id != 0) {
        releaseMenu(target.id);
    }
    return true;
}

// Destroyed windows stay in the map, so they have to be left out of the count.
std::size_t FakePlatform::liveWindows() const {
    return static_cast<std::size_t>(
        std::count_if(windows.begin(), windows.end(), [](const auto& entry) { return !entry.second.destroyed; }));
}

// Any command except SW_HIDE makes the window visible. The return value is whether it was visible
// before, as ShowWindow reports.
bool FakePlatform::showWindow(Hwnd handle, int command) {
    record("ShowWindow(" + show(handle) + ", " + std::to_string(command) + ")");
    if (!isWindow(handle)) {
        return false;
    }
    FakeWindow& target = window(handle);
    const bool wasVisible = target.visible;
    target.visible = command != win::SwHide;
    return wasVisible;
}

bool FakePlatform::moveWindow(Hwnd handle, int x, int y, int width, int height) {
    record("MoveWindow(" + show(handle) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(width) + ", " + std::to_string(height) + ")");
    if (!isWindow(handle)) {
        return false;
    }
    // Unlike createWindowEx, no slack is added here, so the rect is exactly the size given.
    window(handle).rect = Rect{x, y, x + width, y + height};
    return true;
}

Rect FakePlatform::getWindowRect(Hwnd handle) {
    record("GetWindowRect(" + show(handle) + ")");
    return isWindow(handle) ? window(handle).rect : Rect{};
}

Hwnd FakePlatform::getParent(Hwnd handle) {
    record("GetParent(" + show(handle) + ")");
    if (!isWindow(handle)) {
        return Hwnd::none;
    }
    const FakeWindow& target = window(handle);
    // A top-level window has no parent, so its owner is returned instead, as GetParent does for
    // owned windows.
    return target.parent != Hwnd::none ? target.parent : target.owner;
}

Hwnd FakePlatform::getNextWindow(Hwnd handle) {
    record("GetWindow(" + show(handle) + ", GW_HWNDNEXT)");
    if (!isWindow(handle)) {
        return Hwnd::none;
    }
    // Siblings in Z order are the windows of the same parent in the order they were made.
    const Hwnd parent = window(handle).parent;
    // The search starts just after the given handle; windows made earlier are not next in this
    // order.
    for (auto it = windows.upper_bound(static_cast<std::uintptr_t>(handle)); it != windows.end(); ++it) {
        if (!it->second.destroyed && it->second.parent == parent) {
            return static_cast<Hwnd>(it->first);
        }
    }
    return Hwnd::none;
}

// Not logged, because most other calls use it internally and would fill the log.
bool FakePlatform::isWindow(Hwnd handle) {
    const auto found = windows.find(static_cast<std::uintptr_t>(handle));
    return found != windows.end() && !found->second.destroyed;
}

bool FakePlatform::isWindowVisible(Hwnd handle) {
    record("IsWindowVisible(" + show(handle) + ")");
    return isWindow(handle) && window(handle).visible;
}

bool FakePlatform::invalidateRect(Hwnd handle, bool erase) {
    record("InvalidateRect(" + show(handle) + ", " + (erase ? "TRUE" : "FALSE") + ")");
    return isWindow(handle);
}

bool FakePlatform::updateWindow(Hwnd handle) {
    record("UpdateWindow(" + show(handle) + ")");
    return isWindow(handle);
}

bool FakePlatform::setForegroundWindow(Hwnd handle) {
    record("SetForegroundWindow(" + show(handle) + ")");
    return isWindow(handle);
}

// Only a few messages do anything. EM_GETMARGINS on an edit control packs the right margin in the
// high word and the left in the low, so left 4 and right 6 give 0x00060004. BM_SETCHECK treats
// only exactly BST_CHECKED as checked. WM_CLOSE destroys the window only when the onClose handler
// returns true. Every other message returns 0.
std::intptr_t FakePlatform::sendMessage(Hwnd handle, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    record("SendMessageA(" + show(handle) + ", " + hex(message) + ", " + hex(wParam) + ", " +
           hex(static_cast<std::uint64_t>(lParam)) + ")");
    if (!isWindow(handle)) {
        return 0;
    }
    FakeWindow& target = window(handle);
    switch (message) {
    case win::EmGetMargins:
        if (target.className != windowclass::Edit) {
            return 0;
        }
        return static_cast<std::intptr_t>(static_cast<std::uint32_t>(editRightMargin) << 16U |
                                          static_cast<std::uint32_t>(editLeftMargin));
    case win::BmGetCheck: return target.checked ? win::BstChecked : 0;
    case win::BmSetCheck: target.checked = wParam == static_cast<std::uintptr_t>(win::BstChecked); return 0;
    case win::WmClose:
        if (target.events != nullptr && target.events->onClose()) {
            destroyWindow(handle);
        }
        return 0;
    default: return 0;
    }
}

namespace {

// The bytes of a text the platform hands out; null for the empty text.
std::unique_ptr<char[]> handedOut(const std::string& text) {
    // An empty text comes back as null, the same as a failure, so callers cannot tell them apart.
    if (text.empty()) {
        return nullptr;
    }
    std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    return bytes;
}

// unicodeText, when a test has set it, takes the place of the code page 936 bytes in text.
std::u16string unicodeOf(const FakeWindow& window) {
    return window.unicodeText ? *window.unicodeText : widenCp936(window.text);
}

}  // namespace

// The text goes through UTF-16 and back, so characters that code page 936 lacks come back as "?".
std::unique_ptr<char[]> FakePlatform::getText(Hwnd handle) {
    record("GetText(" + show(handle) + ")");
    if (!isWindow(handle)) {
        return nullptr;
    }
    return handedOut(narrowCp936(unicodeOf(window(handle))));
}

bool FakePlatform::setText(Hwnd handle, const char* text) {
    record("SetText(" + show(handle) + ", " + quote(text) + ")");
    if (!isWindow(handle)) {
        return false;
    }
    FakeWindow& target = window(handle);
    // Setting the text drops any unicodeText, so later reads see the new bytes.
    target.text = text == nullptr ? "" : text;
    target.unicodeText.reset();
    return true;
}

// A hung window returns null, as if the call had timed out. Otherwise the number of units kept is
// the smallest of announcedLength (or the real length when it is negative), byteLimit and the real
// length, and the bytes are then capped at byteLimit again. For five two-byte characters with
// byteLimit 6, all five units are kept but only three characters, six bytes, come back.
std::unique_ptr<char[]> FakePlatform::getTextTimeout(Hwnd handle, std::uint32_t timeoutMs, std::size_t byteLimit) {
    record("GetTextTimeout(" + show(handle) + ", " + std::to_string(timeoutMs) + ", " + std::to_string(byteLimit) +
           ")");
    if (!isWindow(handle) || window(handle).hung) {
        return nullptr;
    }
    // As Windows answers: the announced length in UTF-16 units bounds the buffer, which
    // the program keeps to `byteLimit` units; the text is cut to what the buffer holds.
    const FakeWindow& target = window(handle);
    const std::u16string wide = unicodeOf(target);
    const std::size_t announced =
        target.announcedLength >= 0 ? static_cast<std::size_t>(target.announcedLength) : wide.size();
    const std::size_t units = std::min({announced, byteLimit, wide.size()});
    return handedOut(narrowCp936(wide.substr(0, units), byteLimit));
}

// As GetClassNameW answers: at most 255 UTF-16 units, in code page 936.
std::unique_ptr<char[]> FakePlatform::getClassName(Hwnd handle) {
    // The class name is widened so the 255-unit cap counts characters, not bytes: a 300-letter
    // ASCII name comes back as 255 bytes.
    record("GetClassName(" + show(handle) + ")");
    if (!isWindow(handle)) {
        return nullptr;
    }
    constexpr std::size_t ClassNameUnits = 255;
    return handedOut(narrowCp936(widenCp936(window(handle).className).substr(0, ClassNameUnits)));
}

// Posted messages are only logged; they change no state.
bool FakePlatform::postMessage(Hwnd handle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    record("PostMessageA(" + show(handle) + ", " + hex(message) + ", " + hex(wParam) + ", " +
           hex(static_cast<std::uint64_t>(lParam)) + ")");
    return isWindow(handle);
}

// Indexes not listed here give 0. The call is not logged.
int FakePlatform::getSystemMetrics(int index) {
    switch (index) {
    case win::SmCxScreen: return screenWidth;
    case win::SmCyScreen: return screenHeight;
    case win::SmCxEdge: return edgeWidth;
    case win::SmCyEdge: return edgeHeight;
    default: return 0;
    }
}

// This fixed handle never enters fonts_, so inFont leaves lengths unchanged for it.
FontHandle FakePlatform::defaultGuiFont() { return static_cast<FontHandle>(0xF0); }

// Scales a length measured in the stock font by the ratio of the made font's height to the stock
// height: stock 16, made 24 and length 10 give 15. A font not made here, or a stock height of 0
// (which would divide by zero), keeps the length unchanged.
int FakePlatform::inFont(FontHandle font, int stockLength) const {
    const auto made = fonts_.find(static_cast<std::uintptr_t>(font));
    if (made == fonts_.end() || stockFontHeight == 0) {
        return stockLength;
    }
    // Rounded half away from zero, as MulDiv.
    return static_cast<int>(std::lround(static_cast<double>(stockLength) * made->second / stockFontHeight));
}

int FakePlatform::fontLineHeight(FontHandle font) { return inFont(font, lineHeight); }

Size FakePlatform::getTextExtentPoint32(FontHandle font, const char* text, int length) {
    record("GetTextExtentPoint32A(" + hex(static_cast<std::uint64_t>(font)) + ", " +
           std::string(text, static_cast<std::size_t>(length)) + ", " + std::to_string(length) + ")");
    int width = 0;
    for (int i = 0; i < length; ++i) {
        // Width is counted per byte, so each half of a two-byte character adds a width of its own.
        width += wideChars.find(text[i]) != std::string::npos ? wideCharWidth : charWidth;
    }
    return Size{inFont(font, width), inFont(font, lineHeight)};
}

int FakePlatform::getDpiForSystem() { return systemDpi; }
int FakePlatform::getDpiForWindow(Hwnd handle) { return isWindow(handle) ? windowDpi : 0; }
int FakePlatform::getDpiForPrimaryMonitor() { return primaryMonitorDpi; }

namespace {
// Scales from 96 dpi and rounds halves up for non-negative values: 7 at 144 dpi is exactly 10.5,
// and (1008 + 48) / 96 gives 11.
int atDpi(int value, int dpi) { return (value * dpi + 48) / 96; }
}  // namespace

// The cursor size comes only through this call; every other index uses the unscaled
// getSystemMetrics value before scaling.
int FakePlatform::getSystemMetricsForDpi(int index, int dpi) {
    return atDpi(index == win::SmCxCursor ? cursorSize : getSystemMetrics(index), dpi);
}

// The style, menu and extended style arguments are ignored. The frame is added on every side and
// the caption above: frameWidth 4 and captionHeight 20 at 96 dpi turn {0, 0, 100, 100} into {-4,
// -24, 104, 104}.
Rect FakePlatform::adjustWindowRectExForDpi(Rect rect, std::uint32_t, bool, std::uint32_t, int dpi) {
    const int frame = atDpi(frameWidth, dpi);
    return Rect{rect.left - frame, rect.top - frame - atDpi(captionHeight, dpi), rect.right + frame,
                rect.bottom + frame};
}

// The default GUI font, deleted fonts and any unknown handle all report the stock height.
int FakePlatform::fontHeight(FontHandle font) {
    const auto made = fonts_.find(static_cast<std::uintptr_t>(font));
    return made != fonts_.end() ? made->second : stockFontHeight;
}

// The source font is not consulted; the new font only records its height. Font handles come from
// nextFont_, not from the shared window counter.
FontHandle FakePlatform::createFontWithHeight(FontHandle font, int height) {
    const auto made = static_cast<FontHandle>(nextFont_++);
    fonts_[static_cast<std::uintptr_t>(made)] = height;
    record("CreateFontIndirectA(" + hex(static_cast<std::uint64_t>(font)) + ", " + std::to_string(height) +
           ") = " + hex(static_cast<std::uint64_t>(made)));
    return made;
}

bool FakePlatform::deleteFont(FontHandle font) {
    record("DeleteObject(" + hex(static_cast<std::uint64_t>(font)) + ")");
    // Deleting the stock font, or the same font twice, returns false.
    return fonts_.erase(static_cast<std::uintptr_t>(font)) == 1;
}

void FakePlatform::setTextColour(Hwnd control, Rgb colour) {
    record("SetTextColour(" + show(control) + ", " + std::to_string(colour.red) + ", " + std::to_string(colour.green) +
           ", " + std::to_string(colour.blue) + ")");
}

void FakePlatform::setPictureIcon(Hwnd picture, IconHandle icon) {
    record("SetPictureIcon(" + show(picture) + ", " + show(icon) + ")");
}

// The timers are kept as a set of (window, id) pairs, so setting the same id again leaves one
// entry. The call always succeeds, and onSetTimer lets a test act as soon as a timer is set.
bool FakePlatform::setTimer(Hwnd handle, std::uintptr_t id, std::uint32_t periodMs) {
    record("SetTimer(" + show(handle) + ", " + std::to_string(id) + ", " + std::to_string(periodMs) + ")");
    timers_.insert({static_cast<std::uintptr_t>(handle), id});
    if (onSetTimer) {
        onSetTimer(handle);
    }
    return true;
}

bool FakePlatform::killTimer(Hwnd handle, std::uintptr_t id) {
    record("KillTimer(" + show(handle) + ", " + std::to_string(id) + ")");
    // Returns false for a timer that was never set, was already killed, or was removed by
    // destroyWindow.
    return timers_.erase({static_cast<std::uintptr_t>(handle), id}) != 0;
}

// Returns 0 at once; no messages are dispatched.
int FakePlatform::runMessageLoop(Hwnd dialogWindow) {
    record("RunMessageLoop(" + show(dialogWindow) + ")");
    return 0;
}

void FakePlatform::pumpPendingMessages() {
    record("PumpPendingMessages()");
    if (onPump) {
        onPump();
    }
}

// onMessageBox sees the box first. Queued answers are used in order, and once the queue is empty a
// box whose low four style bits pick Yes/No answers No, and every other box answers OK.
int FakePlatform::messageBox(Hwnd owner, const char* text, const char* title, std::uint32_t style) {
    record("MessageBoxA(" + show(owner) + ", " + quote(text) + ", " + quote(title) + ", " + hex(style) + ")");
    if (onMessageBox) {
        onMessageBox(quote(text), quote(title), style);
    }
    if (!messageBoxAnswers.empty()) {
        const int answer = messageBoxAnswers.front();
        messageBoxAnswers.pop_front();
        return answer;
    }
    return (style & 0xF) == win::MbYesNo ? win::IdNo : win::IdOk;
}

MenuHandle FakePlatform::createMenu() {
    const std::uintptr_t handle = nextHandle_++;
    liveMenus_.insert(handle);
    record("CreateMenu() = " + show(static_cast<MenuHandle>(handle)));
    return static_cast<MenuHandle>(handle);
}

MenuHandle FakePlatform::createPopupMenu() {
    const std::uintptr_t handle = nextHandle_++;
    liveMenus_.insert(handle);
    record("CreatePopupMenu() = " + show(static_cast<MenuHandle>(handle)));
    return static_cast<MenuHandle>(handle);
}

// Only popup entries are remembered as children, so releaseMenu can free them along with their
// parent. A separator is logged with a null caption. Appending to an unknown or released menu
// fails and remembers nothing.
bool FakePlatform::appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrSubMenu, const char* caption) {
    record("AppendMenuA(" + show(menu) + ", " + hex(flags) + ", " + std::to_string(idOrSubMenu) + ", " +
           ((flags & win::MfSeparator) != 0 ? std::string("null") : quote(caption)) + ")");
    const bool live = liveMenus_.count(static_cast<std::uintptr_t>(menu)) != 0;
    if (live && (flags & win::MfPopup) != 0) {
        subMenus_[static_cast<std::uintptr_t>(menu)].push_back(idOrSubMenu);
    }
    return live;
}

// Without a test callback nothing is chosen, which is reported as 0.
int FakePlatform::trackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y, Hwnd owner) {
    record("TrackPopupMenu(" + show(menu) + ", " + hex(flags) + ", " + std::to_string(x) + ", " + std::to_string(y) +
           ", 0, " + show(owner) + ", null)");
    return onTrackPopupMenu ? onTrackPopupMenu(menu, x, y) : 0;
}

bool FakePlatform::destroyMenu(MenuHandle menu) {
    record("DestroyMenu(" + show(menu) + ")");
    return releaseMenu(static_cast<std::uintptr_t>(menu));
}

// The menu is erased before its submenus are visited, so a submenu that leads back to it stops the
// recursion instead of looping. An unknown or already released menu returns false.
bool FakePlatform::releaseMenu(std::uintptr_t menu) {
    if (liveMenus_.erase(menu) == 0) {
        return false;
    }
    const auto found = subMenus_.find(menu);
    if (found != subMenus_.end()) {
        // The child list is moved out and its entry erased before the recursion, because the
        // recursive calls change subMenus_ and would invalidate found.
        const std::vector<std::uintptr_t> subMenus = std::move(found->second);
        subMenus_.erase(found);
        for (const std::uintptr_t subMenu : subMenus) {
            releaseMenu(subMenu);
        }
    }
    return true;
}

IconHandle FakePlatform::newIcon() {
    const std::uintptr_t handle = nextHandle_++;
    liveIcons_.insert(handle);
    return static_cast<IconHandle>(handle);
}

// An image is accepted when it starts with a BITMAPINFOHEADER (after the hot spot of a
// cursor) that fits in the bytes given.
IconHandle FakePlatform::createIconFromResourceEx(const unsigned char* bits, std::uint32_t size, bool icon,
                                                  std::uint32_t version, int width, int height, std::uint32_t flags) {
    // A cursor's data starts with a four-byte hot spot, so the header is looked for four bytes
    // later and at least 44 bytes are needed, against 40 for an icon. Unlike
    // createIconFromResource, this call also requires the version to be IconResourceVersion.
    const std::uint32_t skip = icon ? 0 : 4;
    const bool valid = !iconFromResourceExFails && bits != nullptr && size >= skip + BitmapHeaderSize &&
                       readDword(bits + skip) == BitmapHeaderSize && version == win::IconResourceVersion;
    const IconHandle made = valid ? newIcon() : IconHandle::none;
    std::string line = "CreateIconFromResourceEx(" + std::to_string(size) + ", " + (icon ? "TRUE" : "FALSE") + ", " +
                       hex(version) + ", " + std::to_string(width) + ", " + std::to_string(height) + ", " + hex(flags);
    // The hot spot's x and y are logged as little-endian 16-bit values whenever four bytes are
    // present, even when the image is rejected.
    if (!icon && bits != nullptr && size >= 4) {
        line +=
            ", hotspot " + std::to_string(bits[0] | (bits[1] << 8)) + "," + std::to_string(bits[2] | (bits[3] << 8));
    }
    record(line + ") = " + show(made));
    return made;
}

// Unlike the Ex call, this one never skips a hot spot, even for a cursor, and does not check the
// version.
IconHandle FakePlatform::createIconFromResource(const unsigned char* bits, std::uint32_t size, bool icon,
                                                std::uint32_t version) {
    const bool valid =
        !iconFromResourceFails && bits != nullptr && size >= BitmapHeaderSize && readDword(bits) == BitmapHeaderSize;
    const IconHandle made = valid ? newIcon() : IconHandle::none;
    record("CreateIconFromResource(" + std::to_string(size) + ", " + (icon ? "TRUE" : "FALSE") + ", " + hex(version) +
           ") = " + show(made));
    return made;
}

// Icons and cursors share one live set, so either destroy call frees either kind, and a second
// destroy of the same handle returns false.
bool FakePlatform::destroyIcon(IconHandle icon) {
    record("DestroyIcon(" + show(icon) + ")");
    return liveIcons_.erase(static_cast<std::uintptr_t>(icon)) != 0;
}

bool FakePlatform::destroyCursor(IconHandle pointer) {
    record("DestroyCursor(" + show(pointer) + ")");
    return liveIcons_.erase(static_cast<std::uintptr_t>(pointer)) != 0;
}

// Always reports that no cursor was set before.
IconHandle FakePlatform::setCursor(IconHandle pointer) {
    record("SetCursor(" + show(pointer) + ")");
    return IconHandle::none;
}

Point FakePlatform::getCursorPos() {
    record("GetCursorPos()");
    return cursor;
}

bool FakePlatform::setCursorPos(int x, int y) {
    record("SetCursorPos(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    cursor = Point{x, y};
    return true;
}

// Returns the previous holder. Taking capture away from another window sends it no notice; only
// releaseCapture calls onCaptureChanged.
Hwnd FakePlatform::setCapture(Hwnd handle) {
    record("SetCapture(" + show(handle) + ")");
    const auto previous = static_cast<Hwnd>(capture);
    capture = static_cast<std::uintptr_t>(handle);
    return previous;
}

bool FakePlatform::releaseCapture() {
    record("ReleaseCapture()");
    const auto lost = static_cast<Hwnd>(capture);
    capture = 0;
    // The hook runs only when something actually held the capture.
    if (lost != Hwnd::none && onCaptureChanged) {
        onCaptureChanged(lost);
    }
    return true;
}

Hwnd FakePlatform::windowFromPoint(Point point) {
    record("WindowFromPoint(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")");
    return windowAtPoint;
}

// Only the left button can ever read as down, and only while leftButtonDown is set. Down sets the
// high bit, as GetKeyState does.
std::int16_t FakePlatform::getKeyState(int virtualKey) {
    constexpr std::int16_t Down = -0x8000;
    const bool down = virtualKey == win::VkLButton && leftButtonDown;
    record("GetKeyState(" + hex(static_cast<std::uint32_t>(virtualKey)) + ") = " + (down ? "down" : "up"));
    return down ? Down : 0;
}

namespace {

// A balloon's title, text and icon, after the other fields; nothing for other calls.
std::string balloonFields(const NotifyIconData& data) {
    // strnlen reads at most the array's length, so a field filled to its end with no terminator
    // stops there.
    if ((data.uFlags & win::NifInfo) == 0) {
        return "";
    }
    return ", " + std::string(data.szInfoTitle, strnlen(data.szInfoTitle, sizeof data.szInfoTitle)) + ", " +
           std::string(data.szInfo, strnlen(data.szInfo, sizeof data.szInfo)) + ", " + hex(data.dwInfoFlags);
}

}  // namespace

bool FakePlatform::shellNotifyIcon(std::uint32_t message, const NotifyIconData& data) {
    static const char* const names[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
    // Messages up to NIM_DELETE are logged by name, taking NIM_ADD, NIM_MODIFY and NIM_DELETE as
    // 0, 1 and 2; any other message is logged as hex.
    const std::string name = message <= win::NimDelete ? names[message] : hex(message);
    const std::string tip(data.szTip, strnlen(data.szTip, sizeof data.szTip));
    record("Shell_NotifyIconA(" + name + ", " + std::to_string(data.cbSize) + ", " + show(data.hWnd) + ", " +
           std::to_string(data.uID) + ", " + hex(data.uFlags) + ", " + hex(data.uCallbackMessage) + ", " +
           show(data.hIcon) + ", " + tip + balloonFields(data) + ")");
    // A refused message fails before it changes any state.
    if (refusedNotifyMessages.count(message) != 0) {
        return false;
    }
    // Icons are identified by window and id. NIM_MODIFY changes nothing here, and deleting an icon
    // that was never added still succeeds.
    const std::pair<std::uintptr_t, std::uint32_t> key{static_cast<std::uintptr_t>(data.hWnd), data.uID};
    if (message == win::NimAdd) {
        notifyIcons_.insert(key);
    } else if (message == win::NimDelete) {
        notifyIcons_.erase(key);
    }
    return true;
}

bool FakePlatform::registerHotKey(Hwnd handle, int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    record("RegisterHotKey(" + show(handle) + ", " + std::to_string(id) + ", " + hex(modifiers) + ", " +
           hex(virtualKey) + ")");
    const std::pair<std::uintptr_t, int> key{static_cast<std::uintptr_t>(handle), id};
    // Registration fails when anyone holds the key combination or this window already uses the id.
    // takenHotkeys is public, so a test can fill it to stand for combinations held by other
    // programs.
    if (takenHotkeys.count({modifiers, virtualKey}) != 0 || ownHotkeys_.count(key) != 0) {
        return false;
    }
    takenHotkeys.insert({modifiers, virtualKey});
    ownHotkeys_[key] = {modifiers, virtualKey};
    return true;
}

bool FakePlatform::unregisterHotKey(Hwnd handle, int id) {
    record("UnregisterHotKey(" + show(handle) + ", " + std::to_string(id) + ")");
    const auto found = ownHotkeys_.find({static_cast<std::uintptr_t>(handle), id});
    if (found == ownHotkeys_.end()) {
        return false;
    }
    // Frees the combination so that it can be registered again.
    takenHotkeys.erase(found->second);
    ownHotkeys_.erase(found);
    return true;
}

// Whether binding works is set by bindSucceeds. Every bound call throws logic_error until it has
// worked, so a call made out of order shows up in tests.
bool FakePlatform::bindByName() {
    record("BindByName()");
    bound_ = bindSucceeds;
    return bound_;
}

Hwnd FakePlatform::boundFindWindow(const char* className, const char* title) {
    record("FindWindowA(" + quote(className) + ", " + quote(title) + ")");
    if (!bound_) {
        throw std::logic_error("FindWindowA called before it was bound");
    }
    for (const auto& [handle, state] : windows) {
        const bool topLevel = state.parent == Hwnd::none;
        // The class is ignored. The title matches with case ignored, and a null title matches the
        // first live top-level window in creation order.
        if (!state.destroyed && topLevel && (title == nullptr || upper(state.text) == upper(title))) {
            return static_cast<Hwnd>(handle);
        }
    }
    return Hwnd::none;
}

bool FakePlatform::boundShowWindow(Hwnd handle, int command) {
    if (!bound_) {
        throw std::logic_error("ShowWindow called before it was bound");
    }
    // A hung window on a different thread than currentThread throws instead of returning, so a
    // test sees the wait it would have caused.
    if (isWindow(handle) && window(handle).hung && window(handle).threadId != currentThread) {
        throw std::logic_error("ShowWindow waited on the hung thread of " + show(handle));
    }
    return showWindow(handle, command);
}

// Posted: a hung window's thread carries it out only once it answers again, which a
// test plays by setting `visible` itself.
bool FakePlatform::boundShowWindowAsync(Hwnd handle, int command) {
    record("ShowWindowAsync(" + show(handle) + ", " + std::to_string(command) + ")");
    if (!bound_) {
        throw std::logic_error("ShowWindowAsync called before it was bound");
    }
    if (!isWindow(handle)) {
        return false;
    }
    // A hung window stays as it is; the test changes visible itself once the window is meant to
    // answer again.
    if (!window(handle).hung) {
        window(handle).visible = command != win::SwHide;
    }
    return true;
}

// A handle that is not a live window gives 0 for both the process and the thread.
std::uint32_t FakePlatform::getWindowThreadProcessId(Hwnd handle, std::uint32_t& processId) {
    record("GetWindowThreadProcessId(" + show(handle) + ")");
    processId = isWindow(handle) ? window(handle).processId : 0;
    return isWindow(handle) ? window(handle).threadId : 0;
}

std::uint32_t FakePlatform::getCurrentThreadId() { return currentThread; }

std::uint32_t FakePlatform::getCurrentProcessId() { return FakeProcess; }

bool FakePlatform::allowSetForegroundWindow(std::uint32_t processId) {
    record("AllowSetForegroundWindow(" + hex(processId) + ")");
    return true;
}

// An unknown code gives null. A known message goes through UTF-16, so byteLimit cuts only between
// whole characters.
std::unique_ptr<char[]> FakePlatform::formatMessage(std::uint32_t code, std::size_t byteLimit) {
    record("FormatMessageW(" + std::to_string(code) + ")");
    const auto found = systemMessages.find(code);
    return found == systemMessages.end() ? nullptr : handedOut(narrowCp936(widenCp936(found->second), byteLimit));
}

void FakePlatform::unloadBoundLibraries() {
    record("UnloadBoundLibraries()");
    bound_ = false;
}

// what names the owner of the handle: a file's upper-case path key, or a label such as "search",
// "thread" or "token". writeFile and closeHandle use it to look up the file.
KernelHandle FakePlatform::newKernelHandle(std::string what) {
    const std::uintptr_t handle = nextHandle_++;
    liveKernel_[handle] = std::move(what);
    return static_cast<KernelHandle>(handle);
}

// Only an exact lookup by path, with case ignored; there are no wildcards. The search handle stays
// live until findClose.
KernelHandle FakePlatform::findFirstFile(const char* path) {
    fileStep("FindFirstFileA");
    const auto found = files.find(upper(path));
    const KernelHandle result = found == files.end() ? KernelHandle::invalid : newKernelHandle("search");
    lastError = found == files.end() ? FileNotFound : 0;
    record("FindFirstFileA(" + quote(path) + ") = " + show(result));
    return result;
}

bool FakePlatform::findClose(KernelHandle search) {
    record("FindClose(" + show(search) + ")");
    return liveKernel_.erase(static_cast<std::uintptr_t>(search)) != 0;
}

KernelHandle FakePlatform::createFile(const char* path, std::uint32_t access, std::uint32_t shareMode,
                                      bool inheritHandle, std::uint32_t disposition, std::uint32_t attributes) {
    // The checks run in a fixed order, and the first one that fails decides the error: missing
    // folder, held without sharing, folder or read-only target, a hidden or system file replaced
    // without those same bits (a hidden file opened with CREATE_ALWAYS and normal attributes is
    // refused, with hidden ones it is not), missing file for OPEN_EXISTING, and then an unwritable
    // folder for a new file.
    fileStep("CreateFileA");
    const std::string key = upper(path);
    const std::string folder = folderOf(key);
    const bool writing = (access & win::GenericWrite) != 0;
    KernelHandle result = KernelHandle::invalid;
    auto found = files.find(key);
    if (!folderExists(folder)) {
        lastError = PathNotFound;
    } else if (found != files.end() && found->second.openHandles > 0) {
        lastError = SharingViolation;
    } else if (found != files.end() &&
               (found->second.directory || (writing && (found->second.readOnly || found->second.writeDenied)))) {
        lastError = AccessDenied;
    } else if (found != files.end() && disposition == win::CreateAlways &&
               (found->second.attributes & ~attributes & (win::FileAttributeHidden | FileAttributeSystem)) != 0) {
        // Replacing a hidden or system file takes the same attributes.
        lastError = AccessDenied;
    } else if (found == files.end() && disposition == win::OpenExisting) {
        lastError = FileNotFound;
    } else if (found == files.end() && unwritableFolders.count(folder) != 0) {
        lastError = AccessDenied;
    } else {
        // files[key] creates the file when it does not exist yet. Opening an existing file keeps
        // its bytes; only CREATE_ALWAYS empties it and sets its attributes.
        FakeFile& file = files[key];
        if (disposition == win::CreateAlways) {
            file.bytes.clear();
            file.attributes = attributes;
        }
        // Only opens without sharing are counted, so opens with sharing never block one another.
        if (shareMode == 0) {
            ++file.openHandles;
        }
        result = newKernelHandle(key);
        lastError = 0;
    }
    record("CreateFileA(" + quote(path) + ", " + hex(access) + ", " + std::to_string(shareMode) + ", " +
           (inheritHandle ? "inherit" : "no-inherit") + ", " + std::to_string(disposition) + ", " + hex(attributes) +
           ") = " + show(result));
    return result;
}

bool FakePlatform::writeFile(KernelHandle file, const void* bytes, std::uint32_t size) {
    fileStep("WriteFile");
    record("WriteFile(" + show(file) + ", " + std::to_string(size) + ")");
    const auto found = liveKernel_.find(static_cast<std::uintptr_t>(file));
    if (found == liveKernel_.end() || files.count(found->second) == 0) {
        return false;
    }
    // Bytes are always appended; a handle whose label names no file (such as a search, or a file
    // since moved or deleted) was already turned away.
    files[found->second].bytes.append(static_cast<const char*>(bytes), size);
    return true;
}

// The attributes are replaced whole. lastError is left as it was.
bool FakePlatform::setFileAttributes(const char* path, std::uint32_t attributes) {
    fileStep("SetFileAttributesA");
    record("SetFileAttributesA(" + quote(path) + ", " + hex(attributes) + ")");
    const auto found = files.find(upper(path));
    if (found == files.end()) {
        return false;
    }
    found->second.attributes = attributes;
    return true;
}

// A missing file gives InvalidFileAttributes and sets FileNotFound.
std::uint32_t FakePlatform::getFileAttributes(const char* path) {
    fileStep("GetFileAttributesA");
    const auto found = files.find(upper(path));
    const std::uint32_t attributes = found == files.end() ? win::InvalidFileAttributes : found->second.attributes;
    lastError = found == files.end() ? FileNotFound : 0;
    record("GetFileAttributesA(" + quote(path) + ") = " + hex(attributes));
    return attributes;
}

bool FakePlatform::createDirectory(const char* path) {
    const std::string key = upper(path);
    const std::string parent = folderOf(key);
    bool created = false;
    // A folder fails if a folder or a file already has that path, if its parent does not exist, or
    // if its parent is unwritable, checked in that order. Unlike the file calls, it does not call
    // fileStep.
    if (folderExists(key) || files.count(key) != 0) {
        lastError = AlreadyExists;
    } else if (!folderExists(parent)) {
        lastError = PathNotFound;
    } else if (unwritableFolders.count(parent) != 0) {
        lastError = AccessDenied;
    } else {
        folders.insert(key);
        created = true;
        lastError = 0;
    }
    record("CreateDirectoryA(" + quote(path) + ") = " + (created ? "TRUE" : "FALSE"));
    return created;
}

// Only CSIDL_LOCAL_APPDATA answers, with or without the create flag. The path must leave room for
// its terminator: a 10-character path needs a capacity of 11.
bool FakePlatform::getFolderPath(int csidl, char* path, std::size_t capacity) {
    const bool found = (csidl & ~win::CsidlFlagCreate) == win::CsidlLocalAppData && !localAppData.empty() &&
                       localAppData.size() < capacity;
    if (found) {
        std::memcpy(path, localAppData.c_str(), localAppData.size() + 1);
    }
    record("SHGetFolderPath(" + hex(static_cast<std::uint32_t>(csidl)) + ") = " + (found ? localAppData : "FAILED"));
    return found;
}

// C:\\WINDOWS is controlled by windowsFolderExists instead of the folders set. Paths must already
// be upper-case.
bool FakePlatform::folderExists(const std::string& upperPath) const {
    return upperPath == "C:\\WINDOWS" ? windowsFolderExists : folders.count(upperPath) != 0;
}

bool FakePlatform::closeHandle(KernelHandle handle) {
    fileStep("CloseHandle");
    record("CloseHandle(" + show(handle) + ")");
    const auto found = liveKernel_.find(static_cast<std::uintptr_t>(handle));
    if (found == liveKernel_.end()) {
        return false;
    }
    const auto file = files.find(found->second);
    // Closing a handle on a file takes away one hold without sharing, if any are left; other
    // handle kinds only become dead.
    if (file != files.end() && file->second.openHandles > 0) {
        --file->second.openHandles;
    }
    liveKernel_.erase(found);
    return true;
}

// The exception unwinds the caller's stack the way the process would end, and exitCodeOf catches
// it.
void FakePlatform::exitProcess(std::uint32_t code) {
    record("ExitProcess(" + std::to_string(static_cast<std::int32_t>(code)) + ")");
    throw ProcessExit{code};
}

// The routine is only queued; it runs when the test calls runPendingThreads. A failure returns
// none, not the invalid handle.
KernelHandle FakePlatform::createThread(ThreadRoutine routine, void* context) {
    if (createThreadFails) {
        record("CreateThread() = " + show(KernelHandle::none));
        return KernelHandle::none;
    }
    const KernelHandle thread = newKernelHandle("thread");
    threads_.emplace_back(routine, context);
    record("CreateThread() = " + show(thread));
    return thread;
}

LocalTime FakePlatform::getLocalTime() {
    record("GetLocalTime()");
    return now;
}

// Sleep does not wait. fileStep gives a test the chance to change files between retries.
void FakePlatform::sleep(std::uint32_t milliseconds) {
    fileStep("Sleep");
    record("Sleep(" + std::to_string(milliseconds) + ")");
}

// Called at the start of every file call, so a test can change files in the middle of a sequence
// of calls.
void FakePlatform::fileStep(const char* call) {
    if (onFileStep) {
        onFileStep(call);
    }
}

std::uint32_t FakePlatform::getLastError() {
    record("GetLastError() = " + std::to_string(lastError));
    return lastError;
}

// platformId is filled in whatever the size, but the call reports success only when the size is
// the ANSI structure's size.
bool FakePlatform::getVersionEx(OsVersionInfo& info) {
    record("GetVersionExA(" + std::to_string(info.dwOSVersionInfoSize) + ")");
    info.dwPlatformId = platformId;
    return info.dwOSVersionInfoSize == win::OsVersionInfoASize;
}

// All bits set is the pseudo handle Windows uses for the current process. The call is not logged
// and creates no kernel handle.
KernelHandle FakePlatform::getCurrentProcess() { return static_cast<KernelHandle>(~std::uintptr_t{0}); }

bool FakePlatform::openProcessToken(KernelHandle process, std::uint32_t access, KernelHandle& token) {
    // A successful open creates a live token handle, which closeHandle can release.
    token = openTokenSucceeds ? newKernelHandle("token") : KernelHandle::none;
    if (!openTokenSucceeds) {
        lastError = openTokenError;
    }
    record("OpenProcessToken(" + show(process) + ", " + hex(access) + ") = " + show(token));
    return openTokenSucceeds;
}

bool FakePlatform::lookupPrivilegeValue(const char* systemName, const char* name, Luid& luid) {
    record("LookupPrivilegeValueA(" + quote(systemName) + ", " + quote(name) + ")");
    // Every privilege name gets the same fixed value.
    luid = Luid{19, 0};
    return true;
}

bool FakePlatform::adjustTokenPrivileges(KernelHandle token, Luid luid, std::uint32_t attributes) {
    record("AdjustTokenPrivileges(" + show(token) + ", FALSE, 1, " + std::to_string(luid.lowPart) + ", " +
           hex(attributes) + ", 0, null, null)");
    // The call reports success but sets the test's error, as AdjustTokenPrivileges can return TRUE
    // and still report through the last error that not all privileges were assigned.
    lastError = adjustPrivilegesError;
    return true;
}

bool FakePlatform::exitWindowsEx(std::uint32_t flags, std::uint32_t reason) {
    record("ExitWindowsEx(" + hex(flags) + ", " + std::to_string(reason) + ")");
    if (!exitWindowsSucceeds) {
        lastError = exitWindowsError;
    }
    return exitWindowsSucceeds;
}

bool FakePlatform::setSystemPowerState(bool suspend, bool force) {
    record(std::string("SetSystemPowerState(") + (suspend ? "TRUE" : "FALSE") + ", " + (force ? "TRUE" : "FALSE") +
           ")");
    if (!powerStateSucceeds) {
        lastError = powerStateError;
    }
    return powerStateSucceeds;
}

// Writes one to three UTF-8 bytes for each UTF-16 unit on its own, so U+00E9 gives C3 A9 and
// U+4E2D gives E4 B8 AD.
std::string utf8Of(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | unit >> 6U);
            out += static_cast<char>(0x80 | (unit & 0x3FU));
        } else {
            out += static_cast<char>(0xE0 | unit >> 12U);
            out += static_cast<char>(0x80 | (unit >> 6U & 0x3FU));
            out += static_cast<char>(0x80 | (unit & 0x3FU));
        }
    }
    return out;
}

// The list holds the fixed program name and then pointers into the test's arguments, so arguments
// must stay unchanged until the result is dropped.
CommandLineArguments FakePlatform::commandLineArguments() {
    record("CommandLineToArgvW()");
    CommandLineArguments given;
    // The deleter frees only the pointer array, never the strings it points to.
    given.list = {new char16_t*[arguments.size() + 1], [](char16_t** list) { delete[] list; }};
    static char16_t programName[] = u"tavik.exe";
    given.list[0] = programName;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        given.list[i + 1] = arguments[i].data();
    }
    given.count = arguments.size();
    return given;
}

// The text must end with a zero unit, since its length is found by the u16string constructor.
std::unique_ptr<char[]> FakePlatform::narrowUtf16(const char16_t* text) {
    return handedOut(narrowCp936(std::u16string(text)));
}

// Starting after none (0) searches from the first window. The class must match exactly, with case
// counting.
Hwnd FakePlatform::findWindowEx(Hwnd parent, Hwnd after, const char* className) {
    Hwnd found = Hwnd::none;
    for (auto it = windows.upper_bound(static_cast<std::uintptr_t>(after)); it != windows.end(); ++it) {
        if (!it->second.destroyed && it->second.parent == parent && it->second.className == className) {
            found = static_cast<Hwnd>(it->first);
            break;
        }
    }
    record("FindWindowExW(" + show(parent) + ", " + show(after) + ", " + className + ") = " + show(found));
    return found;
}

bool FakePlatform::sendCopyData(Hwnd handle, std::uintptr_t tag, const void* bytes, std::size_t size,
                                std::uint32_t timeoutMs, std::intptr_t& answer) {
    record("SendMessageTimeoutW(" + show(handle) + ", WM_COPYDATA, " + hex(tag) + ", " + std::to_string(size) +
           " bytes, SMTO_ABORTIFHUNG, " + std::to_string(timeoutMs) + ")");
    // A hung window fails at once, as SMTO_ABORTIFHUNG makes the real call do, and answer is left
    // unchanged.
    if (!isWindow(handle) || window(handle).hung) {
        return false;
    }
    // The receiver gets a copy of its own, as the system makes one.
    const std::string copy(static_cast<const char*>(bytes), size);
    // The receiver's copy lives only until this call returns.
    WindowEvents* events = window(handle).events;
    answer = events != nullptr ? events->onCopyData(tag, copy.data(), copy.size()) : 0;
    return true;
}

// The answer is kept in reply for the test to check.
bool FakePlatform::replyMessage(std::intptr_t answer) {
    record("ReplyMessage(" + hex(static_cast<std::uint64_t>(answer)) + ")");
    reply = answer;
    return true;
}

bool FakePlatform::standardOutputIsFileOrPipe() { return standardOutputFileOrPipe; }

// The text is stored as UTF-8 even when standard output is not a file or pipe; the return value
// only says whether the write would have worked.
bool FakePlatform::writeStandardOutput(const char* text) {
    record("WriteFile(stdout, " + quote(text) + ")");
    standardOutput += utf8Of(widenCp936(text));
    return standardOutputFileOrPipe;
}

bool FakePlatform::attachParentConsole() {
    record(std::string("AttachConsole(ATTACH_PARENT_PROCESS) = ") + (parentConsole ? "TRUE" : "FALSE"));
    return parentConsole;
}

// Console text is stored as the raw bytes given, with no conversion.
bool FakePlatform::writeConsole(const char* text) {
    record("WriteConsoleW(" + quote(text) + ")");
    console += text;
    return parentConsole;
}

// After this, writeStandardOutput reports failure.
void FakePlatform::releaseStandardHandles() {
    record("CloseHandle(std handles)");
    standardOutputFileOrPipe = false;
}

// A file of more than `limit` bytes reads as none; a folder, or a file someone holds
// without sharing, cannot be opened.
std::unique_ptr<char[]> FakePlatform::readWholeFile(const char* path, std::size_t limit, std::size_t& size) {
    // When several problems apply, a missing file reports FileNotFound, then a folder
    // AccessDenied, then a file held without sharing SharingViolation.
    fileStep("ReadWholeFile");
    const auto found = files.find(upper(path));
    size = 0;
    std::unique_ptr<char[]> bytes;
    if (found == files.end() || found->second.directory || found->second.openHandles > 0) {
        lastError = found == files.end() ? FileNotFound : found->second.directory ? AccessDenied : SharingViolation;
    } else {
        const std::string& held = found->second.bytes;
        // A file over the limit still gives a buffer, holding only a terminator, with size 0.
        // Every buffer is zero-filled and one byte longer than size, so the text ends with a
        // terminator.
        size = held.size() <= limit ? held.size() : 0;
        bytes.reset(new char[size + 1]());
        std::memcpy(bytes.get(), held.data(), size);
        lastError = 0;
    }
    record("ReadWholeFile(" + quote(path) + ", " + std::to_string(limit) +
           ") = " + (bytes ? std::to_string(size) : std::string("null")));
    return bytes;
}

bool FakePlatform::moveFileEx(const char* from, const char* to, std::uint32_t flags) {
    fileStep("MoveFileExA");
    const std::string source = upper(from);
    const std::string target = upper(to);
    const auto found = files.find(source);
    const auto existing = files.find(target);
    bool moved = false;
    // The source's read-only flag does not stop a move. The target is replaced only with
    // MOVEFILE_REPLACE_EXISTING, and only when it is not a folder, not read-only and not held.
    if (found == files.end() || found->second.openHandles > 0) {
        lastError = found == files.end() ? FileNotFound : SharingViolation;
    } else if (existing != files.end() && ((flags & win::MovefileReplaceExisting) == 0 || existing->second.directory ||
                                           existing->second.readOnly || existing->second.openHandles > 0)) {
        lastError = existing->second.openHandles > 0 ? SharingViolation : AccessDenied;
    } else {
        // The entry is moved out before it is erased, because erase destroys it. Assigning under
        // the new key replaces any target that was there.
        FakeFile file = std::move(found->second);
        files.erase(found);
        files[target] = std::move(file);
        moved = true;
        lastError = 0;
    }
    record("MoveFileExA(" + quote(from) + ", " + quote(to) + ", " + hex(flags) + ") = " + (moved ? "TRUE" : "FALSE"));
    return moved;
}

// Folders, read-only files, files with denied writing and files held without sharing cannot be
// deleted. Only a held file reports SharingViolation; the others report AccessDenied.
bool FakePlatform::deleteFile(const char* path) {
    fileStep("DeleteFileA");
    const auto found = files.find(upper(path));
    bool deleted = false;
    if (found == files.end()) {
        lastError = FileNotFound;
    } else if (found->second.directory || found->second.readOnly || found->second.writeDenied ||
               found->second.openHandles > 0) {
        lastError = found->second.openHandles > 0 ? SharingViolation : AccessDenied;
    } else {
        files.erase(found);
        deleted = true;
        lastError = 0;
    }
    record("DeleteFileA(" + quote(path) + ") = " + (deleted ? "TRUE" : "FALSE"));
    return deleted;
}
