// The texts' crossing of the Win32 layer, on the system's own conversions: code page
// 936 bytes to UTF-16 and back, cut between characters, with the replacement character
// for what code page 936 lacks; and the layer's three text calls on real windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/win32_platform.h"
#include "platform/win32_text.h"

namespace tavik::e2e {
namespace {

// Gives a possibly null result a printable form: null shows as "(null)", so a missing result
// compares and prints like any other text instead of being dereferenced.
std::string shown(const std::unique_ptr<char[]>& text) { return text == nullptr ? "(null)" : std::string(text.get()); }

// Each case converts through WideText's constructor; the 300-character case checks that a text
// past the inline room its label names still converts whole.
TEST(Win32Text, CodePage936TextsBecomeUtf16) {
    struct Case {
        const char* what;
        const char* text;
        const wchar_t* expected;
    };
    const std::string longText(300, 'a');
    const std::wstring longWide(300, L'a');
    const Case cases[] = {
        {"ASCII", "Notepad", L"Notepad"},
        {"Chinese", "本地时间：2026年12月12日", L"本地时间：2026年12月12日"},
        {"the empty text", "", L""},
        {"longer than the inline room", longText.c_str(), longWide.c_str()},
    };
    for (const Case& c : cases) {
        const WideText wide(c.text);
        // ASSERT ends the test on a null result, so the next line never builds a wstring from
        // null.
        ASSERT_NE(wide.get(), nullptr) << c.what;
        EXPECT_EQ(std::wstring(wide.get()), std::wstring(c.expected)) << c.what;
    }
    // Null input gives null, whereas the empty text gives an empty but present result.
    EXPECT_EQ(WideText(nullptr).get(), nullptr) << "null stays null";
}

TEST(Win32Text, Utf16BecomesCodePage936CutBetweenCharacters) {
    struct Case {
        const char* what;
        std::wstring wide;
        std::size_t limit;
        const char* expected;  // null: no text
    };
    // The limit counts bytes, a double-byte character that would cross it is dropped whole, and a
    // result of no bytes is null. With "ab中文" and limit 5, a and b take 2 bytes, 中 brings it to 4,
    // 文 would need 6, so "ab中". Each surrogate unit becomes its own '?'.
    const Case cases[] = {
        {"Chinese", L"记事本 - 新建", 100, "记事本 - 新建"},
        {"exactly at the limit", L"ab中文", 6, "ab中文"},
        {"a double-byte character across the limit is left out", L"ab中文", 5, "ab中"},
        {"the limit in the first character's middle", L"中文", 1, nullptr},
        {"a character code page 936 lacks", L"x\xD55Cy", 100, "x?y"},
        {"a character outside the basic plane, one per unit",
         L"A\xD83D\xDE00"
         L"B",
         100, "A??B"},
        {"no units", L"", 100, nullptr},
        {"a zero limit", L"abc", 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<char[]> text = narrowed(c.wide.c_str(), static_cast<int>(c.wide.size()), c.limit, true);
        EXPECT_EQ(shown(text), c.expected == nullptr ? "(null)" : c.expected) << c.what;
    }
}

// narrowExactly neither substitutes '?' nor cuts: a character code page 936 lacks and a path too
// long for the 16-byte buffer both return false.
TEST(Win32Text, PathsConvertExactlyOrNotAtAll) {
    char path[64] = {};
    EXPECT_TRUE(narrowExactly(L"C:\\Users\\林舟\\AppData\\Local", path, sizeof path));
    EXPECT_STREQ(path, "C:\\Users\\林舟\\AppData\\Local");
    EXPECT_FALSE(narrowExactly(L"C:\\Users\\\xD55C", path, sizeof path)) << "a character 936 lacks";
    EXPECT_FALSE(narrowExactly(L"C:\\Users\\a-much-longer-name-than-the-room", path, 16)) << "no room";
}

// A window that answers WM_GETTEXTLENGTH with what the test says, whatever its text.
LRESULT CALLBACK announcingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answers from the window's user data, so a test can announce a length unlike the real text;
    // WM_GETTEXT and all else go to DefWindowProcW, which holds the actual text.
    if (message == WM_GETTEXTLENGTH) {
        return static_cast<LRESULT>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each test gets two hidden popups: a system EDIT control for plain writes and reads, and a probe
// of the class registered here whose announced length the test sets.
class Win32TextCalls : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = announcingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TavikTextProbe";
        // From the second test on the class already exists and RegisterClassW returns zero; the
        // result goes unchecked, and the probe's creation still finds the class.
        RegisterClassW(&windowClass);
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
        probe_ = CreateWindowExW(0, L"TavikTextProbe", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit_, nullptr);
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(edit_);
        DestroyWindow(probe_);
    }
    static Hwnd handle(HWND window) { return static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(window)); }

    Platform& platform = win32Platform();
    HWND edit_ = nullptr;
    HWND probe_ = nullptr;
};

// setText converts the code page 936 text to UTF-16 before it reaches the control; getText
// converts back, writing '?' for a character 936 lacks; setting null leaves the control empty,
// which reads back as null.
TEST_F(Win32TextCalls, AControlsTextIsWrittenAndReadBackInCodePage936) {
    ASSERT_TRUE(platform.setText(handle(edit_), "取消任务"));
    wchar_t wide[16] = {};
    GetWindowTextW(edit_, wide, 16);
    EXPECT_EQ(std::wstring(wide), L"取消任务") << "Windows holds the UTF-16 text";
    EXPECT_EQ(shown(platform.getText(handle(edit_))), "取消任务");
    SetWindowTextW(edit_, L"\xD55C!");
    EXPECT_EQ(shown(platform.getText(handle(edit_))), "?!");
    ASSERT_TRUE(platform.setText(handle(edit_), nullptr));
    EXPECT_EQ(platform.getText(handle(edit_)), nullptr) << "the empty text reads as none";
}

TEST_F(Win32TextCalls, ABoundedReadKeepsToItsByteLimitWhateverLengthIsAnnounced) {
    struct Case {
        const char* what;
        const wchar_t* text;
        LONG_PTR announced;
        std::size_t limit;
        const char* expected;
    };
    // The result is bounded by the announced length, the byte limit and the text the window really
    // returns. In "cut between characters" four units are announced, so all of "ab中文" is fetched,
    // and limit 5 drops 文, which would end at byte 6.
    const Case cases[] = {
        {"as announced", L"Title", 5, 100, "Title"},
        {"a huge announced length", L"Title", LONG_PTR{1} << 40, 32768, "Title"},
        {"a shorter announced length", L"Title", 2, 100, "Ti"},
        {"cut between characters", L"ab中文", 4, 5, "ab中"},
        {"nothing announced", L"Title", 0, 100, "(null)"},
    };
    for (const Case& c : cases) {
        SetWindowTextW(probe_, c.text);
        SetWindowLongPtrW(probe_, GWLP_USERDATA, c.announced);
        EXPECT_EQ(shown(platform.getTextTimeout(handle(probe_), 1000, c.limit)), c.expected) << c.what;
    }
    // 40000 one-byte characters announced in full: the read stops at the 32768-byte limit, so
    // exactly 32768 'x' remain.
    const std::wstring huge(40000, L'x');
    SetWindowTextW(probe_, huge.c_str());
    SetWindowLongPtrW(probe_, GWLP_USERDATA, static_cast<LONG_PTR>(huge.size()));
    EXPECT_EQ(shown(platform.getTextTimeout(handle(probe_), 1000, 32768)), std::string(32768, 'x'));
}

}  // namespace
}  // namespace tavik::e2e
