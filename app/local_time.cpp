/*
 * Builds the text of the clock label. dateTimeToText writes the date in full and the time only up
 * to its last non-zero unit. showLocalTime puts the prefix before the current time and writes it
 * to the label, and longestLocalTimeLine builds the widest such line for a year so the label can
 * be sized for it.
 */
#include "app/local_time.h"

#include <cstring>

#include "common/control_properties.h"

namespace {

constexpr const char* LinePrefix = "本地时间：";

struct Part {
    int value;
    const char* unit;
};

// Six numbers and their unit characters, whatever the numbers are.
constexpr std::size_t DateTimeBufferSize = 6 * (DecimalDigitsMax + 2) + 1;

}  // namespace

Text dateTimeToText(int year, int month, int day, int hour, int minute, int second) {
    // The time part leaves out the zero units at its end; midnight has none at all.
    int timeParts = 0;
    // 9:05:00 gives 2 parts, "9时5分"; 0:00:07 gives 3, "0时0分7秒"; 0:00:00 gives none.
    if (second != 0) {
        timeParts = 3;
    } else if (minute != 0) {
        timeParts = 2;
    } else if (hour != 0) {
        timeParts = 1;
    }
    const Part parts[] = {{year, "年"}, {month, "月"}, {day, "日"}, {hour, "时"}, {minute, "分"}, {second, "秒"}};
    char buffer[DateTimeBufferSize];
    std::size_t length = 0;
    for (int i = 0; i < 3 + timeParts; ++i) {
        length += formatDecimal(parts[i].value, buffer + length);
        const std::size_t unitLength = std::strlen(parts[i].unit);
        // Only the unit's bytes are copied; the single terminator is written once after the loop.
        std::memcpy(buffer + length, parts[i].unit, unitLength);
        length += unitLength;
    }
    buffer[length] = '\0';
    return Text::copyOf(buffer);
}

Text longestLocalTimeLine(int year, char digit) {
    char yearText[DecimalDigitsMax + 1] = {};
    formatDecimal(year, yearText);
    // Every two-digit field of the widest line is this digit twice, as in "88".
    const char two[] = {digit, digit, '\0'};
    return concatTexts({LinePrefix, yearText, "年", two, "月", two, "日", two, "时", two, "分", two, "秒"});
}

void showLocalTime(Platform& platform, Hwnd label) {
    const LocalTime now = platform.getLocalTime();
    const Text dateTime = dateTimeToText(now.year, now.month, now.day, now.hour, now.minute, now.second);
    const Text line = concatTexts({LinePrefix, dateTime.get()});
    writeLabelCaption(platform, label, line.get());
}
