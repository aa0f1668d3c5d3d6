#pragma once
// Texts at the edge of the Win32 layer. The program holds its texts as code page 936
// bytes; Windows is given and asked for UTF-16, so that the texts read the same
// whatever the system's ANSI code page is. Code page 936 is named, never CP_ACP.

#include <windows.h>

#include <cstddef>
#include <memory>

inline constexpr UINT ProgramCodePage = 936;

// A code page 936 text as UTF-16, for the time of one call of a wide function. Null
// stays null. Short texts need no allocation.
class WideText {
public:
    explicit WideText(const char* text);
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    const wchar_t* get() const { return text_; }

private:
    static constexpr int InlineLength = 128;
    wchar_t inline_[InlineLength] = {};
    std::unique_ptr<wchar_t[]> heap_;
    const wchar_t* text_ = nullptr;
};

// The code page 936 bytes of `length` UTF-16 units.
std::size_t narrowLength(const wchar_t* wide, int length);

// `length` UTF-16 units as a new code page 936 text with its NUL: at most `byteLimit`
// bytes, never half of a double-byte character; characters code page 936 lacks become
// its replacement character '?'. Null when nothing is left. Out of memory: the
// program's fatal error, or null when `mayFail`.
std::unique_ptr<char[]> narrowed(const wchar_t* wide, int length, std::size_t byteLimit, bool mayFail);

// A NUL-terminated UTF-16 text in code page 936; false when it does not fit or a
// character has no form there (for paths, which must name the same file both ways).
bool narrowExactly(const wchar_t* wide, char* out, std::size_t capacity);
