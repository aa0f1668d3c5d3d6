// textToInteger on arbitrary bytes: never fails; a plain sign and up to nine digits give
// their obvious value; the full-width (code page 936) form of a text gives the same value
// as its ASCII form.

#include <string>

#include "fuzz_check.h"
#include "widened_text.h"
#include "power/scheduled_task.h"

namespace {

constexpr std::size_t ObviousDigitsMax = 9;
constexpr std::int32_t Ten = 10;

// The value of an optional sign and 1 to ObviousDigitsMax ASCII digits; false for any
// other text.
bool obviousValue(const std::string& text, std::int32_t& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        at = 1;
    }
    const std::size_t digits = text.size() - at;
    if (digits == 0 || digits > ObviousDigitsMax) {
        return false;
    }
    std::int32_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
        magnitude = magnitude * Ten + (text[at] - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text ends at the first NUL, as the edit box's text would.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const std::int32_t value = textToInteger(text.c_str());

    std::int32_t expected = 0;
    if (obviousValue(text, expected)) {
        FUZZ_CHECK(value == expected);
    }
    FUZZ_CHECK(textToInteger(fuzz::widened(text).c_str()) == value);
    return 0;
}
