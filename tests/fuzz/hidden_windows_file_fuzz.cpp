// readHiddenWindowsFile and keepWindowsToTakeBack on arbitrary bytes. The input's first
// byte gives a number of windows, each described by the next five bytes (handle, flags,
// thread, process, class name); the rest is the file. What the file yields is well formed
// and is written (from the records or from pointers to them, to the same bytes) and read
// back unchanged; the rule keeps exactly the records whose windows match, each handle
// once, and sends the windows nothing.

#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "hide/hidden_windows_file.h"
#include "inert_platform.h"

namespace {

constexpr std::size_t WindowsMax = 8;
constexpr std::size_t BytesPerWindow = 5;
constexpr unsigned char ExistsBit = 0x01;
constexpr unsigned char VisibleBit = 0x02;
constexpr std::uint32_t OwnProcess = 7;
// Class names that differ only in case, two-byte ones whose second bytes are letters in
// either case, and none.
constexpr const char* ClassNames[] = {"Notepad",  "NOTEPAD",   "Edit",      "\x81\x41",
                                      "\x81\x61", "\x81\x41X", "\x81\x41x", nullptr};
constexpr std::size_t ClassNameCount = sizeof ClassNames / sizeof ClassNames[0];

struct Window {
    Hwnd handle = Hwnd::none;
    bool exists = false;
    bool visible = false;
    std::uint32_t thread = 0;
    std::uint32_t process = 0;
    const char* className = nullptr;
};

class WindowsPlatform : public InertPlatform {
public:
    explicit WindowsPlatform(const std::vector<Window>& windows) : windows_(windows) {}

    // The first live window of the handle, as the system knows it; null for none.
    const Window* find(Hwnd handle) const {
        for (const Window& window : windows_) {
            if (window.handle == handle && window.exists) {
                return &window;
            }
        }
        return nullptr;
    }

    std::uint32_t getWindowThreadProcessId(Hwnd handle, std::uint32_t& processId) override {
        const Window* window = find(handle);
        processId = window != nullptr ? window->process : 0;
        return window != nullptr ? window->thread : 0;
    }
    bool isWindowVisible(Hwnd handle) override {
        const Window* window = find(handle);
        return window != nullptr && window->visible;
    }
    std::unique_ptr<char[]> getClassName(Hwnd handle) override {
        const Window* window = find(handle);
        if (window == nullptr || window->className == nullptr) {
            return nullptr;
        }
        const std::size_t length = std::strlen(window->className);
        std::unique_ptr<char[]> name(new char[length + 1]);
        std::memcpy(name.get(), window->className, length + 1);
        return name;
    }
    // Nothing may reach the windows themselves.
    std::intptr_t sendMessage(Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        FUZZ_CHECK(false);
        return 0;
    }
    bool postMessage(Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        FUZZ_CHECK(false);
        return false;
    }
    std::unique_ptr<char[]> getText(Hwnd) override {
        FUZZ_CHECK(false);
        return nullptr;
    }
    std::unique_ptr<char[]> getTextTimeout(Hwnd, std::uint32_t, std::size_t) override {
        FUZZ_CHECK(false);
        return nullptr;
    }

private:
    const std::vector<Window>& windows_;
};

unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

// Class names as Windows compares them, ASCII letters without regard to case; a code
// page 936 character of two bytes (0x81..0xFE, then a byte from 0x40) compared exactly.
bool sameClass(const char* a, const char* b) {
    const std::size_t length = std::strlen(a);
    if (std::strlen(b) != length) {
        return false;
    }
    for (std::size_t at = 0; at < length; ++at) {
        const auto x = static_cast<unsigned char>(a[at]);
        const auto y = static_cast<unsigned char>(b[at]);
        if (x >= 0x81 && x <= 0xFE && at + 1 < length && static_cast<unsigned char>(a[at + 1]) >= 0x40) {
            if (x != y || a[at + 1] != b[at + 1]) {
                return false;
            }
            ++at;
        } else if (folded(x) != folded(y)) {
            return false;
        }
    }
    return true;
}

bool matches(const WindowsPlatform& platform, const HiddenWindowRecord& record) {
    const Window* window = platform.find(record.window);
    return window != nullptr && window->thread == record.threadId && window->process == record.processId &&
           window->process != OwnProcess && !window->visible && window->className != nullptr &&
           sameClass(window->className, record.className.get());
}

bool sameText(const Text& a, const Text& b) {
    return std::strcmp(a.absent() ? "" : a.get(), b.absent() ? "" : b.get()) == 0;
}

bool sameRecord(const HiddenWindowRecord& a, const HiddenWindowRecord& b) {
    return a.window == b.window && a.processId == b.processId && a.threadId == b.threadId &&
           sameText(a.className, b.className) && sameText(a.title, b.title);
}

bool holdsNoLineBreak(const Text& text) { return text.absent() || std::strpbrk(text.get(), "\t\r\n") == nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    std::vector<Window> windows;
    if (size != 0) {
        const std::size_t count = data[at++] % (WindowsMax + 1);
        for (std::size_t i = 0; i < count && size - at >= BytesPerWindow; ++i, at += BytesPerWindow) {
            Window window;
            window.handle = static_cast<Hwnd>(data[at]);
            window.exists = (data[at + 1] & ExistsBit) != 0;
            window.visible = (data[at + 1] & VisibleBit) != 0;
            window.thread = data[at + 2];
            window.process = data[at + 3];
            window.className = ClassNames[data[at + 4] % ClassNameCount];
            windows.push_back(window);
        }
    }
    const ExactBytes file(data + at, size - at);
    const char* bytes = reinterpret_cast<const char*>(file.begin());

    const HiddenWindowRecords read = readHiddenWindowsFile(bytes, file.size());
    FUZZ_CHECK(read.count <= HiddenWindowsFileEntriesMax);
    for (std::size_t i = 0; i < read.count; ++i) {
        const HiddenWindowRecord& record = read.entries[i];
        FUZZ_CHECK(record.window != Hwnd::none && record.processId != 0 && record.threadId != 0);
        FUZZ_CHECK(!record.className.absent());
        FUZZ_CHECK(holdsNoLineBreak(record.className) && holdsNoLineBreak(record.title));
    }

    // Written and read back, the records come back as they were.
    std::vector<char> written(HiddenWindowsFileBytesMax);
    const std::size_t writtenSize = formatHiddenWindowsFile(read.entries.data(), read.count, written.data());
    FUZZ_CHECK(writtenSize <= HiddenWindowsFileBytesMax);
    // The program writes its list through pointers to its entries: the same bytes.
    const HiddenWindowRecord* pointers[HiddenWindowsFileEntriesMax];
    for (std::size_t i = 0; i < read.count; ++i) {
        pointers[i] = &read.entries[i];
    }
    std::vector<char> throughPointers(HiddenWindowsFileBytesMax);
    FUZZ_CHECK(formatHiddenWindowsFile(pointers, read.count, throughPointers.data()) == writtenSize);
    FUZZ_CHECK(std::memcmp(throughPointers.data(), written.data(), writtenSize) == 0);
    const HiddenWindowRecords again = readHiddenWindowsFile(written.data(), writtenSize);
    FUZZ_CHECK(again.count == read.count);
    for (std::size_t i = 0; i < read.count; ++i) {
        FUZZ_CHECK(sameRecord(again.entries[i], read.entries[i]));
    }

    WindowsPlatform platform(windows);
    HiddenWindowRecords kept = readHiddenWindowsFile(bytes, file.size());
    keepWindowsToTakeBack(platform, kept, OwnProcess);
    // The kept records are those that match, in order, each handle at its first match.
    std::size_t next = 0;
    for (std::size_t i = 0; i < read.count; ++i) {
        const HiddenWindowRecord& record = read.entries[i];
        bool handleKept = false;
        for (std::size_t k = 0; k < next; ++k) {
            handleKept = handleKept || kept.entries[k].window == record.window;
        }
        if (!handleKept && matches(platform, record)) {
            FUZZ_CHECK(next < kept.count && sameRecord(kept.entries[next], record));
            ++next;
        }
    }
    FUZZ_CHECK(next == kept.count);
    return 0;
}
