// clockValue on arbitrary bytes: never fails; on ASCII texts it agrees with a plain
// reading (spaces trimmed, digits only, leading zeros dropped, the value compared with
// the range); the full-width (code page 936) form of a text gives the same answer as the
// text itself. The first byte chooses the largest value allowed.

#include <algorithm>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "widened_text.h"
#include "power/scheduled_task.h"

namespace {

constexpr unsigned char FirstLeadByte = 0x80;
constexpr int LargestChoices = 100;
constexpr std::size_t ComparedDigitsMax = 9;

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < FirstLeadByte; });
}

std::optional<int> reference(const std::string& text, int largest) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    std::string digits = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > ComparedDigitsMax) {
        return std::nullopt;
    }
    const int value = digits.empty() ? 0 : std::stoi(digits);
    return value <= largest ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int largest = data[0] % LargestChoices;
    // The text ends at the first NUL, as the edit box's text would.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::string text(bytes, strnlen(bytes, size - 1));
    const std::optional<int> value = clockValue(text.c_str(), largest);

    if (value.has_value()) {
        FUZZ_CHECK(*value >= 0 && *value <= largest);
    }
    if (isAscii(text)) {
        FUZZ_CHECK(value == reference(text, largest));
    }
    FUZZ_CHECK(clockValue(fuzz::widened(text).c_str(), largest) == value);
    return 0;
}
