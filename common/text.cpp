/*
 * Implements Text, an owning NUL-terminated byte string whose absent state stands for "", together
 * with helpers that treat null pointers as empty. copyOf and adopt collapse empty input to the
 * absent text. allocate and concatTexts always give a buffer, even one of length zero.
 */
#include "common/text.h"

#include <cstring>
#include <new>
#include <utility>

Text Text::allocate(std::size_t length) {
    Text text;
    // Allocation failure reaches the program's new-handler, which ends it.
    text.bytes_.reset(new char[length + 1]());
    return text;
}

Text Text::copyOf(const char* bytes) {
    const std::size_t length = textLength(bytes);
    if (length == 0) {
        return Text();
    }
    Text text = allocate(length);
    std::memcpy(text.data(), bytes, length);
    return text;
}

Text Text::adopt(std::unique_ptr<char[]> bytes) {
    Text text;
    if (bytes != nullptr && bytes[0] != '\0') {
        text.bytes_ = std::move(bytes);
    }
    return text;
}

std::size_t textLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

Text concatTexts(std::initializer_list<const char*> texts) {
    std::size_t total = 0;
    for (const char* part : texts) {
        total += textLength(part);
    }
    // The buffer is zeroed, so it is already terminated and no NUL has to be written. Joining only
    // empty parts still gives a present, empty text.
    Text joined = Text::allocate(total);
    char* out = joined.data();
    for (const char* part : texts) {
        const std::size_t length = textLength(part);
        if (length != 0) {
            std::memcpy(out, part, length);
            out += length;
        }
    }
    return joined;
}

int compareTexts(const char* a, const char* b) {
    const auto* left = reinterpret_cast<const unsigned char*>(a == nullptr ? "" : a);
    const auto* right = reinterpret_cast<const unsigned char*>(b == nullptr ? "" : b);
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    if (*left < *right) {
        return -1;
    }
    return *left > *right ? 1 : 0;
}

std::size_t formatDecimal(std::int64_t value, char* out) {
    char digits[DecimalDigitsMax];
    std::size_t count = 0;
    // Work on the magnitude as unsigned, so that the most negative value is safe too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // For INT64_MIN the magnitude is 2^63, which has 19 digits; with the sign that makes 20 bytes,
    // exactly DecimalDigitsMax.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t written = 0;
    if (value < 0) {
        out[written++] = '-';
    }
    while (count != 0) {
        out[written++] = digits[--count];
    }
    return written;
}
