#include "power/scheduled_task.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/message_box.h"
#include "common/owned.h"
#include "power/power_action.h"

namespace {

constexpr const char* MissingTimeText = "任务执行的时间请填写完整，否则不能执行计划。";
constexpr const char* MissingTimeTitle = "任务时间填写不完整";
constexpr const char* NotAClockValueTitle = "任务时间填写不正确";
constexpr const char* MissingActionText = "任务目标没选择，请选择个任务的目标！";
constexpr const char* MissingActionTitle = "任务目标不完整";
constexpr const char* ArmedText = "恭喜！任务完成，等待执行\r\n如需更改点-取消任务-";
constexpr const char* ArmedTitle = "任务执行成功";
constexpr const char* AnnouncementStart = "将于 ";
constexpr const char* AnnouncementEnd = "。如需取消，请打开主界面点“取消任务”。";
constexpr int TaskPeriodMs = 1000;
constexpr int StoppedPeriod = 0;

constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;
constexpr int SecondsPerHour = MinutesPerHour * SecondsPerMinute;

// Code page 936 bytes that textToInteger folds.
constexpr unsigned char FirstLeadByte = 0x80;
constexpr unsigned char FullWidthAsciiLead = 0xA3;
constexpr unsigned char FullWidthAsciiFirst = 0xA1;
constexpr unsigned char FullWidthAsciiLast = 0xFE;
constexpr unsigned char FullWidthAsciiOffset = 0x80;
constexpr unsigned char FullWidthZeroTrail = 0xB0;
constexpr unsigned char FullWidthNineTrail = 0xB9;
constexpr unsigned char SymbolLead = 0xA1;
constexpr unsigned char IdeographicSpaceTrail = 0xA1;
constexpr unsigned char WaveDashTrail = 0xAB;
constexpr unsigned char FirstStarTrail = 0xEE;
constexpr unsigned char SecondStarTrail = 0xEF;

constexpr std::uint32_t DecimalBase = 10;

// How far each field's spinner steps it: up while the value is at most the first
// bound, down while it is at least the second.
struct StepBounds {
    int upWhileAtMost;
    int downWhileAtLeast;
};

constexpr std::array<StepBounds, TimeFieldCount> FieldBounds{{{22, 1}, {58, 1}, {58, 1}}};

// What each field may hold, and the box text naming it when it holds something else.
struct ClockRange {
    int largest;
    const char* refusal;
};

constexpr std::array<ClockRange, TimeFieldCount> FieldRanges{{
    {HoursPerDay - 1, "“时”必须是 0 到 23 之间的整数。"},
    {MinutesPerHour - 1, "“分”必须是 0 到 59 之间的整数。"},
    {SecondsPerMinute - 1, "“秒”必须是 0 到 59 之间的整数。"},
}};

// The action of each radio button, in their order.
constexpr std::array<PowerAction, ActionCount> RadioActions{
    {PowerAction::Shutdown, PowerAction::Restart, PowerAction::LogOff, PowerAction::Suspend}};

// Full-width ASCII, the ideographic space, the wave dash and the two stars become their
// ASCII look-alikes; every other character is kept. A lead byte with no trail byte
// before the NUL is dropped. Folding never makes a text longer.
Text foldFullWidth(const char* text) {
    Text folded = Text::allocate(textLength(text));
    char* out = folded.data();
    for (const char* at = text; *at != '\0'; ++at) {
        const auto lead = static_cast<unsigned char>(at[0]);
        if (lead < FirstLeadByte) {
            *out++ = at[0];
            continue;
        }
        const auto trail = static_cast<unsigned char>(at[1]);
        if (trail == '\0') {
            break;
        }
        ++at;
        if (lead == FullWidthAsciiLead && trail >= FullWidthAsciiFirst && trail <= FullWidthAsciiLast) {
            *out++ = static_cast<char>(trail - FullWidthAsciiOffset);
        } else if (lead == SymbolLead && trail == IdeographicSpaceTrail) {
            *out++ = ' ';
        } else if (lead == SymbolLead && trail == WaveDashTrail) {
            *out++ = '~';
        } else if (lead == SymbolLead && (trail == FirstStarTrail || trail == SecondStarTrail)) {
            *out++ = '*';
        } else {
            *out++ = static_cast<char>(lead);
            *out++ = static_cast<char>(trail);
        }
    }
    return folded;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two's-complement reading of 32 bits.
std::int32_t toSigned(std::uint32_t bits) {
    constexpr std::uint32_t HighestPositive = 0x7FFFFFFF;
    if (bits <= HighestPositive) {
        return static_cast<std::int32_t>(bits);
    }
    return -static_cast<std::int32_t>(~bits) - 1;
}

int timeOfDay(const LocalTime& time) {
    return time.hour * SecondsPerHour + time.minute * SecondsPerMinute + time.second;
}

// Seconds from `from` forward to `to` on the clock face of one day.
int secondsForward(int from, int to) { return ((to - from) % SecondsPerDay + SecondsPerDay) % SecondsPerDay; }

// "HH:MM:SS" of a time of day into `out` (9 bytes with the NUL).
void formatClock(int time, char* out) {
    constexpr int Ten = 10;
    const int parts[] = {time / SecondsPerHour, time / SecondsPerMinute % MinutesPerHour, time % SecondsPerMinute};
    for (const int part : parts) {
        *out++ = static_cast<char>('0' + part / Ten);
        *out++ = static_cast<char>('0' + part % Ten);
        *out++ = ':';
    }
    *--out = '\0';
}

}  // namespace

TaskTick decideTaskTick(TaskTickMemory& memory, int now, std::optional<int> target, int action) {
    bool withdrawn = false;
    if (target != memory.target || action != memory.action) {
        memory.target = target;
        memory.action = action;
        withdrawn = memory.announced;
        memory.announced = false;
    }
    const int sincePrevious = memory.ticked ? secondsForward(memory.previousTick, now) : SecondsPerDay;
    // Whether the target lies in the seconds after `from`, up to and including this tick's
    // (none when both fall in the same second).
    const auto passedSince = [&](int from) {
        const int toTarget = secondsForward(from, *target);
        return toTarget >= 1 && toTarget <= secondsForward(from, now);
    };
    bool fires = false;
    bool passed = false;
    if (target.has_value()) {
        fires = sincePrevious <= CatchUpSeconds ? passedSince(memory.previousTick) : *target == now;
        const std::optional<int> from = memory.ticked ? std::optional<int>(memory.previousTick) : memory.armedAt;
        passed = from.has_value() && passedSince(*from);
    }
    memory.missed = passed && !fires;
    memory.ticked = true;
    memory.previousTick = now;
    if (fires) {
        memory.announced = false;
        return TaskTick::Fire;
    }
    const int ahead = target.has_value() ? secondsForward(now, *target) : 0;
    if (ahead < 1 || ahead > AnnounceSeconds) {
        // Not yet within the minute, or the announced occurrence went by unfired.
        withdrawn = withdrawn || memory.announced;
        memory.announced = false;
        return withdrawn ? TaskTick::Withdraw : TaskTick::Wait;
    }
    if (memory.announced) {
        return TaskTick::Wait;
    }
    memory.announced = true;
    return TaskTick::Announce;
}

std::int32_t textToInteger(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const Text folded = foldFullWidth(text);
    const char* at = folded.get();
    while (isSpace(*at)) {
        ++at;
    }
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') {
        ++at;
    }
    std::uint32_t value = 0;
    for (; isDigit(*at); ++at) {
        value = value * DecimalBase + static_cast<std::uint32_t>(*at - '0');
    }
    return toSigned(negative ? 0U - value : value);
}

std::optional<int> clockValue(const char* text, int largest) {
    if (text == nullptr) {
        return std::nullopt;
    }
    enum class Part { SpacesBefore, Digits, SpacesAfter };
    Part part = Part::SpacesBefore;
    // Kept at most largest + 1, which is out of range already: no length of digits wraps.
    std::int64_t value = 0;
    for (const char* at = text; *at != '\0';) {
        const auto lead = static_cast<unsigned char>(at[0]);
        bool space = false;
        int digit = -1;
        if (lead < FirstLeadByte) {
            space = lead == ' ';
            digit = isDigit(at[0]) ? lead - '0' : -1;
            ++at;
        } else {
            const auto trail = static_cast<unsigned char>(at[1]);
            if (trail == '\0') {
                return std::nullopt;
            }
            space = lead == SymbolLead && trail == IdeographicSpaceTrail;
            digit = lead == FullWidthAsciiLead && trail >= FullWidthZeroTrail && trail <= FullWidthNineTrail
                        ? trail - FullWidthZeroTrail
                        : -1;
            at += 2;
        }
        if (digit >= 0 && part != Part::SpacesAfter) {
            part = Part::Digits;
            value = std::min<std::int64_t>(value * DecimalBase + digit, std::int64_t{largest} + 1);
        } else if (space) {
            part = part == Part::SpacesBefore ? part : Part::SpacesAfter;
        } else {
            return std::nullopt;
        }
    }
    if (part == Part::SpacesBefore || value > largest) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Every value that reaches here is a 32-bit integer plus or minus one, which "%.13g"
// would write as plain digits: formatting it as an integer gives the same text.
Text integerToText(std::int64_t value) {
    char digits[DecimalDigitsMax];
    const std::size_t length = formatDecimal(value, digits);
    Text text = Text::allocate(length);
    std::memcpy(text.data(), digits, length);
    return text;
}

ScheduledTask::ScheduledTask(Platform& platform, const TaskControls& controls, TaskAnnouncer& announcer)
    : platform_(platform), controls_(controls), announcer_(announcer), timer_{controls.timer, 0} {}

void ScheduledTask::onSpinnerAdjusted(TimeField field, int direction) {
    const auto index = static_cast<std::size_t>(field);
    const EditControl& edit = controls_.fields[index];
    const StepBounds& bounds = FieldBounds[index];
    const std::int64_t value = textToInteger(readText(platform_, edit.window).get());
    if (direction > 0 && value <= bounds.upWhileAtMost) {
        writeText(platform_, edit.window, edit.id, integerToText(value + 1).get());
    } else if (direction < 0 && value >= bounds.downWhileAtLeast) {
        writeText(platform_, edit.window, edit.id, integerToText(value - 1).get());
    }
}

void ScheduledTask::arm(int timeOfDay, PowerAction action, bool once) {
    const int time = secondsForward(0, timeOfDay);
    const int parts[] = {time / SecondsPerHour, time / SecondsPerMinute % MinutesPerHour, time % SecondsPerMinute};
    for (std::size_t i = 0; i < TimeFieldCount; ++i) {
        constexpr int Ten = 10;
        const char digits[] = {static_cast<char>('0' + parts[i] / Ten), static_cast<char>('0' + parts[i] % Ten), '\0'};
        writeText(platform_, controls_.fields[i].window, controls_.fields[i].id, digits);
    }
    for (std::size_t i = 0; i < ActionCount; ++i) {
        writeChecked(platform_, controls_.radios[i], RadioActions[i] == action);
    }
    setArmed(true, once);
}

void ScheduledTask::disarm() { setArmed(false, false); }

void ScheduledTask::setArmed(bool armed, bool once) {
    ++changes_;
    armed_ = armed;
    once_ = armed && once;
    ticks_ = TaskTickMemory{};
    if (once_) {
        ticks_.armedAt = timeOfDay(platform_.getLocalTime());
    }
    announcer_.withdrawAnnouncement();
    writePeriod(platform_, timer_, armed ? TaskPeriodMs : StoppedPeriod);
    writeButtonCaption(platform_, controls_.button, armed ? TaskArmedCaption : TaskIdleCaption);
}

void ScheduledTask::onButtonClicked() {
    if (armed_) {
        disarm();
        return;
    }
    if (!fieldsNameATime()) {
        return;
    }
    if (checkedAction() == ActionCount) {
        showMessageBox(platform_, MissingActionText, MissingActionTitle, win::MbIconInformation);
        return;
    }
    // Armed only once the box is dismissed: a target that went by meanwhile waits a day.
    // An arm or a disarm that came while it was open (a command) is the later word.
    const unsigned changesBefore = changes_;
    showMessageBox(platform_, ArmedText, ArmedTitle, win::MbOk);
    if (changes_ == changesBefore) {
        setArmed(true, false);
    }
}

void ScheduledTask::onTimerTick() {
    const int now = timeOfDay(platform_.getLocalTime());
    const std::optional<int> target = targetTimeOfDay();
    const std::size_t action = checkedAction();
    const TaskTick tick = decideTaskTick(ticks_, now, target, static_cast<int>(action));
    switch (tick) {
    case TaskTick::Fire: {
        announcer_.withdrawAnnouncement();
        // The worker runs at once; its handle is not needed afterwards.
        const OwnedKernelObject worker(platform_, platform_.createThread(runWorker, this));
        break;
    }
    case TaskTick::Announce:
        if (action < ActionCount) {
            announce(*target, powerActionWord(RadioActions[action]));
        }
        break;
    case TaskTick::Withdraw: announcer_.withdrawAnnouncement(); break;
    case TaskTick::Wait: break;
    }
    // The worker reads the radio buttons, which a disarm leaves as they are.
    if (once_ && (tick == TaskTick::Fire || ticks_.missed)) {
        disarm();
    }
}

// The coming action, named as its worker's box names it once it is carried out.
void ScheduledTask::announce(int target, const char* word) {
    char clock[9] = {};
    formatClock(target, clock);
    announcer_.announce(concatTexts({AnnouncementStart, clock, " ", word, AnnouncementEnd}).get());
}

// The body of a task worker: carries out the checked action and names it, or reports
// it refused. Runs on a thread of its own; the radio buttons are read when it runs, not
// at the tick.
void ScheduledTask::runWorker(void* context) {
    const ScheduledTask& task = *static_cast<const ScheduledTask*>(context);
    for (std::size_t i = 0; i < ActionCount; ++i) {
        if (readChecked(task.platform_, task.controls_.radios[i])) {
            const PowerAction action = RadioActions[i];
            const PowerOutcome outcome = performPowerAction(task.platform_, action, true);
            if (outcome.accepted) {
                showMessageBox(task.platform_, powerActionWord(action), nullptr, win::MbOk);
            } else {
                reportPowerFailure(task.platform_, action, outcome);
            }
        }
    }
}

// The time of day the fields name, or none while a field holds no clock value (such a
// task neither fires nor announces).
std::optional<int> ScheduledTask::targetTimeOfDay() {
    std::array<int, TimeFieldCount> values{};
    for (std::size_t i = 0; i < TimeFieldCount; ++i) {
        const std::optional<int> value =
            clockValue(readText(platform_, controls_.fields[i].window).get(), FieldRanges[i].largest);
        if (!value.has_value()) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    const auto [hour, minute, second] = values;
    return hour * SecondsPerHour + minute * SecondsPerMinute + second;
}

// An empty field is reported first, whatever the others hold (later fields are not
// read); then the first field whose text is no clock value.
bool ScheduledTask::fieldsNameATime() {
    std::array<Text, TimeFieldCount> texts;
    for (std::size_t i = 0; i < TimeFieldCount; ++i) {
        texts[i] = readText(platform_, controls_.fields[i].window);
        if (compareTexts(texts[i].get(), "") == 0) {
            showMessageBox(platform_, MissingTimeText, MissingTimeTitle, win::MbIconInformation);
            return false;
        }
    }
    for (std::size_t i = 0; i < TimeFieldCount; ++i) {
        if (!clockValue(texts[i].get(), FieldRanges[i].largest).has_value()) {
            showMessageBox(platform_, FieldRanges[i].refusal, NotAClockValueTitle, win::MbIconExclamation);
            return false;
        }
    }
    return true;
}

std::size_t ScheduledTask::checkedAction() {
    std::size_t action = 0;
    while (action < ActionCount && !readChecked(platform_, controls_.radios[action])) {
        ++action;
    }
    return action;
}
