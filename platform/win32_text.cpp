/*
 * Converts texts between the program's code page 936 bytes and the UTF-16 that wide Win32
 * functions take. WideText converts once in its constructor, into its inline array or a heap
 * array, and get() points at whichever holds the result. narrowed measures with narrowLength,
 * converts the whole text, then trims it to a byte limit with wholeCharacters so no double-byte
 * character is split. narrowExactly returns false for any text that does not fit or that needs a
 * substituted character.
 */
#include "platform/win32_text.h"

#include <climits>
#include <new>

namespace {

// In code page 936 a byte from 0x81 up opens a two-byte character.
constexpr unsigned char FirstLeadByte = 0x81;
constexpr unsigned char LastLeadByte = 0xFE;

bool isLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= FirstLeadByte && value <= LastLeadByte;
}

// The longest start of `bytes` (of `length`) that fits in `limit` and ends on a whole
// character.
std::size_t wholeCharacters(const char* bytes, std::size_t length, std::size_t limit) {
    std::size_t at = 0;
    while (at < length) {
        // A lead byte counts as two bytes only when another byte follows it; a lone lead byte at
        // the end counts as one. Example: bytes 41 B0 A1 with limit 2 give 1, since the pair B0 A1
        // would end at 3.
        const std::size_t next = at + (isLeadByte(bytes[at]) && at + 1 < length ? 2 : 1);
        if (next > limit) {
            break;
        }
        at = next;
    }
    return at;
}

}  // namespace

WideText::WideText(const char* text) {
    if (text == nullptr) {
        return;
    }
    // With -1 the count includes the terminating NUL, so it is the buffer size needed; 0 means the
    // conversion failed.
    const int length = MultiByteToWideChar(ProgramCodePage, 0, text, -1, nullptr, 0);
    wchar_t* out = inline_;
    if (length > InlineLength) {
        heap_.reset(new wchar_t[static_cast<std::size_t>(length)]);
        out = heap_.get();
    }
    // On failure get() returns an empty text rather than null, since a non-null input was given.
    if (length <= 0 || MultiByteToWideChar(ProgramCodePage, 0, text, -1, out, length) <= 0) {
        inline_[0] = L'\0';
        out = inline_;
    }
    text_ = out;
}

std::size_t narrowLength(const wchar_t* wide, int length) {
    if (length <= 0) {
        return 0;
    }
    const int bytes = WideCharToMultiByte(ProgramCodePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

std::unique_ptr<char[]> narrowed(const wchar_t* wide, int length, std::size_t byteLimit, bool mayFail) {
    const std::size_t total = narrowLength(wide, length);
    // Bounding by INT_MAX keeps the int casts for WideCharToMultiByte's size argument exact.
    if (total == 0 || total > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    // Converted whole, then cut: a cut made in UTF-16 could not tell where the byte
    // limit falls.
    std::unique_ptr<char[]> text(mayFail ? new (std::nothrow) char[total + 1] : new char[total + 1]);
    if (text == nullptr) {
        return nullptr;
    }
    const int converted =
        WideCharToMultiByte(ProgramCodePage, 0, wide, length, text.get(), static_cast<int>(total), nullptr, nullptr);
    const std::size_t kept =
        converted > 0 ? wholeCharacters(text.get(), static_cast<std::size_t>(converted), byteLimit) : 0;
    if (kept == 0) {
        return nullptr;
    }
    // kept never exceeds converted, which is at most total, so this NUL stays inside the total + 1
    // bytes.
    text[kept] = '\0';
    return text;
}

bool narrowExactly(const wchar_t* wide, char* out, std::size_t capacity) {
    if (capacity == 0 || capacity > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    BOOL lossy = FALSE;
    // With -1 the NUL is converted as well, so capacity must leave room for it; output that does
    // not fit makes the call return 0 and so false.
    const int written = WideCharToMultiByte(ProgramCodePage, WC_NO_BEST_FIT_CHARS, wide, -1, out,
                                            static_cast<int>(capacity), nullptr, &lossy);
    return written > 0 && lossy == FALSE;
}
