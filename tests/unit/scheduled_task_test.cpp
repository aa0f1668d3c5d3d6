#include "power/scheduled_task.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// ------------------------------------------------------------------ numbers

TEST(TextToInteger, ParsesLikeTheRuntimeAfterFoldingFullWidthForms) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"08", 8},
        {" 7", 7},
        {"7a", 7},
        {"5.9", 5},
        {"-3", -3},
        {"+5", 5},
        {"abc", 0},
        {"２３", 23},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967297", 1},
        {"\t\n\v\f\r -0012", -12},
        {"- 3", 0},
        {"+-3", 0},
        {"   ", 0},
        // Folding: full-width sign and digits, the ideographic space.
        {"－３", -3},
        {"＋５", 5},
        {"１2", 12},
        {"\xA1\xA1"
         "7",
         7},
        // The wave dash and the stars fold to ASCII that ends the number.
        {"\xA1\xAB"
         "5",
         0},
        {"\xA1\xEE"
         "5",
         0},
        {"\xA1\xEF"
         "5",
         0},
        // Other two-byte characters stay as they are and end the number.
        {"中5", 0},
        {"5中", 5},
        {"\xA3\xA0"
         "5",
         0},
        // A lead byte takes the byte after it, even an ASCII digit.
        {"\xA3"
         "5",
         0},
        // A lead byte followed by the NUL is dropped.
        {"\xA3", 0},
        {"12\xA3", 12},
        {"\xA3\xB2\xA3", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textToInteger(c.text), c.value) << (c.text != nullptr ? c.text : "(absent)");
    }
}

TEST(IntegerToText, WritesPlainDecimal) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {-3, "-3"}, {2147483648LL, "2147483648"}, {-2147483649LL, "-2147483649"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(integerToText(c.value).get(), c.text) << c.value;
    }
}

TEST(ClockValue, DigitsBetweenSpacesWithinTheRangeWithoutWrapping) {
    constexpr std::optional<int> None;
    struct Case {
        const char* text;
        int largest;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"08", 23, 8},
        {"00", 59, 0},
        {"0", 23, 0},
        {"23", 23, 23},
        {"59", 59, 59},
        {"２３", 23, 23},  // full-width digits
        {"１2", 23, 12},   // full-width and ASCII together
        {" 7 ", 23, 7},
        {"\xA1\xA1"
         "5"
         "\xA1\xA1",
         59, 5},  // ideographic spaces
        {"  \xA1\xA1 12 \xA1\xA1 ", 59, 12},
        {"0000000000000000000000000023", 23, 23},  // any number of leading zeros
        // Out of range, however many digits, and whatever 32 or 64 bits would make of them.
        {"24", 23, None},
        {"60", 59, None},
        {"75", 59, None},
        {"4294967319", 23, None},            // 2^32 + 23
        {"18446744073709551639", 23, None},  // 2^64 + 23
        {"99999999999999999999999999999999", 59, None},
        // No digits.
        {nullptr, 23, None},
        {"", 23, None},
        {" ", 23, None},
        {"\xA1\xA1", 23, None},
        {"ab", 23, None},
        // Anything but digits between the spaces.
        {"-3", 59, None},
        {"+5", 59, None},
        {"－３", 59, None},  // full-width minus
        {"7a", 23, None},
        {"a7", 23, None},
        {"1 2", 23, None},
        {"1\xA1\xA1"
         "2",
         23, None},
        {"5.0", 59, None},
        {"\t7", 23, None},  // only spaces are trimmed
        {"7\r\n", 23, None},
        {"中", 23, None},
        {"\xA3\xBA", 59, None},  // the full-width character after nine
        {"\xA3\xAF", 59, None},  // and the one before zero
        {"\xA3"
         "5",
         59, None},           // a lead byte takes the digit after it
        {"5\xA3", 59, None},  // a lead byte with nothing after it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockValue(c.text, c.largest), c.value)
            << (c.text != nullptr ? c.text : "(absent)") << " of 0.." << c.largest;
    }
}

// ------------------------------------------------------------------ the task alone

// The task's controls, named as the window description names them.
enum class Control { 编辑框_时, 编辑框_分, 编辑框_秒, 单选框1, 单选框2, 单选框3, 单选框4, 按钮1, 任务时钟 };
constexpr std::uintptr_t MinuteFieldId = 111;

// The announcements the task made, in order, and how often it withdrew one.
struct RecordingAnnouncer : TaskAnnouncer {
    void announce(const char* text) override { texts.emplace_back(text); }
    void withdrawAnnouncement() override { ++withdrawals; }
    Calls texts;
    int withdrawals = 0;
};

class TaskWindow : public ::testing::Test {
protected:
    Hwnd add(const char* className, const char* text, std::uintptr_t id, bool checked = false) {
        FakeWindow w;
        w.className = className;
        w.text = text;
        w.id = id;
        w.checked = checked;
        w.visible = true;
        return fake.addWindow(w);
    }

    Hwnd handle(Control control) const { return handles[static_cast<std::size_t>(control)]; }
    FakeWindow& window(Control control) { return fake.window(handle(control)); }
    std::string text(Control control) { return window(control).text; }
    void setText(Control control, const std::string& value) { window(control).text = value; }
    void checkOnly(std::optional<Control> radio) {
        for (Control each : {Control::单选框1, Control::单选框2, Control::单选框3, Control::单选框4}) {
            window(each).checked = radio.has_value() && *radio == each;
        }
    }
    void setTime(int hour, int minute, int second) {
        fake.now.hour = hour;
        fake.now.minute = minute;
        fake.now.second = second;
    }
    // Armed as the caption and the timer show it, which the task's own state must agree with.
    bool armed() {
        const bool shown = text(Control::按钮1) == "取消任务" && fake.timerRunning(handle(Control::任务时钟));
        EXPECT_EQ(task.armed(), shown) << "the task's state and its controls disagree";
        return shown;
    }
    std::vector<std::string> fieldTexts() {
        return {text(Control::编辑框_时), text(Control::编辑框_分), text(Control::编辑框_秒)};
    }
    std::vector<bool> radiosChecked() {
        return {window(Control::单选框1).checked, window(Control::单选框2).checked, window(Control::单选框3).checked,
                window(Control::单选框4).checked};
    }
    void click() { task.onButtonClicked(); }
    void arm() {
        click();
        ASSERT_TRUE(armed());
        fake.clearCalls();
    }
    void tick() { task.onTimerTick(); }
    // Position of the first call starting with `start`, or -1.
    int position(const std::string& start) const {
        const Calls& calls = fake.calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind(start, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    bool sentTo(Control control, std::uint32_t message) const {
        return position("SendMessageA(" + show(handle(control)) + ", " + hex(message) + ",") >= 0;
    }
    bool textRead(Control control) const { return position("GetText(" + show(handle(control)) + ")") >= 0; }

    FakePlatform fake;
    RecordingAnnouncer announcer;
    const std::array<Hwnd, 9> handles{{
        add("EDIT", "22", 108),
        add("EDIT", "30", MinuteFieldId),
        add("EDIT", "00", 114),
        add("BUTTON", "关闭电脑", 118, true),
        add("BUTTON", "重启电脑", 119),
        add("BUTTON", "注销电脑", 120),
        add("BUTTON", "休眠模式", 121),
        add("BUTTON", TaskIdleCaption, 117),
        add("TavikTimer", "", 122),
    }};
    ScheduledTask task{fake,
                       TaskControls{{EditControl{handles[0], 108}, EditControl{handles[1], MinuteFieldId},
                                     EditControl{handles[2], 114}},
                                    {handles[3], handles[4], handles[5], handles[6]},
                                    handles[7],
                                    handles[8]},
                       announcer};
};

// ------------------------------------------------------------------ spinners

TEST_F(TaskWindow, SpinnersStepTheirFieldWithinTheirBounds) {
    struct Case {
        TimeField spinner;
        Control field;
        const char* before;
        int direction;
        const char* after;
    };
    const Case cases[] = {
        {TimeField::Hour, Control::编辑框_时, "22", +1, "23"},
        {TimeField::Hour, Control::编辑框_时, "23", +1, "23"},
        {TimeField::Hour, Control::编辑框_时, "1", -1, "0"},
        {TimeField::Hour, Control::编辑框_时, "0", -1, "0"},
        {TimeField::Hour, Control::编辑框_时, "２３", -1, "22"},
        {TimeField::Minute, Control::编辑框_分, "58", +1, "59"},
        {TimeField::Minute, Control::编辑框_分, "59", +1, "59"},
        {TimeField::Minute, Control::编辑框_分, "75", -1, "74"},
        {TimeField::Minute, Control::编辑框_分, "75", +1, "75"},
        {TimeField::Minute, Control::编辑框_分, "09", +1, "10"},
        {TimeField::Second, Control::编辑框_秒, "58", +1, "59"},
        {TimeField::Second, Control::编辑框_秒, "59", +1, "59"},
        {TimeField::Second, Control::编辑框_秒, "00", +1, "1"},
        {TimeField::Second, Control::编辑框_秒, "00", -1, "00"},
        {TimeField::Second, Control::编辑框_秒, "-3", +1, "-2"},
        {TimeField::Second, Control::编辑框_秒, "-3", -1, "-3"},
        {TimeField::Second, Control::编辑框_秒, "", +1, "1"},
        {TimeField::Second, Control::编辑框_秒, "abc", +1, "1"},
    };
    for (const Case& c : cases) {
        setText(c.field, c.before);
        task.onSpinnerAdjusted(c.spinner, c.direction);
        EXPECT_EQ(text(c.field), c.after) << c.before << (c.direction > 0 ? " up" : " down");
    }
}

TEST_F(TaskWindow, AStepIsReportedAsAChangeOfTheField) {
    setText(Control::编辑框_分, "30");
    task.onSpinnerAdjusted(TimeField::Minute, +1);
    EXPECT_EQ(text(Control::编辑框_分), "31");
    const std::uintptr_t changed = (std::uintptr_t{win::EnChange} << 16) | MinuteFieldId;
    EXPECT_GE(
        position("SendMessageA(" + show(handle(Control::编辑框_分)) + ", " + hex(win::WmCommand) + ", " + hex(changed)),
        0);
}

// ------------------------------------------------------------------ 按钮1

const std::string MissingTimeBox =
    "MessageBoxA(#0, 任务执行的时间请填写完整，否则不能执行计划。, 任务时间填写不完整, 0x2040)";
const std::string MissingActionBox = "MessageBoxA(#0, 任务目标没选择，请选择个任务的目标！, 任务目标不完整, 0x2040)";
const std::string ArmedBox = "MessageBoxA(#0, 恭喜！任务完成，等待执行\r\n如需更改点-取消任务-, 任务执行成功, 0x2000)";

TEST_F(TaskWindow, AnEmptyTimeFieldIsReportedFirstAndTheLaterFieldsAreNotRead) {
    const std::array<Control, 3> fields{Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒};
    for (std::size_t empty = 0; empty < fields.size(); ++empty) {
        for (Control field : fields) {
            setText(field, "1");
        }
        setText(fields[empty], "");
        checkOnly(std::nullopt);
        fake.clearCalls();
        click();
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{MissingTimeBox}) << empty;
        for (std::size_t later = empty + 1; later < fields.size(); ++later) {
            EXPECT_FALSE(textRead(fields[later])) << later << " read after " << empty;
        }
        EXPECT_FALSE(sentTo(Control::单选框1, win::BmGetCheck)) << empty;
        EXPECT_FALSE(armed()) << empty;
        EXPECT_EQ(text(Control::按钮1), "执行任务");
        EXPECT_TRUE(fake.callsNamed("SetTimer").empty());
    }
}

TEST_F(TaskWindow, NoCheckedRadioButtonIsReportedAndTheTaskStaysIdle) {
    checkOnly(std::nullopt);
    click();
    EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{MissingActionBox});
    EXPECT_FALSE(armed());
    EXPECT_TRUE(fake.callsNamed("SetTimer").empty());
}

TEST_F(TaskWindow, TheRadioButtonsAreReadInOrderUpToTheFirstCheckedOne) {
    checkOnly(Control::单选框2);
    click();
    EXPECT_TRUE(sentTo(Control::单选框1, win::BmGetCheck));
    EXPECT_TRUE(sentTo(Control::单选框2, win::BmGetCheck));
    EXPECT_FALSE(sentTo(Control::单选框3, win::BmGetCheck));
    EXPECT_FALSE(sentTo(Control::单选框4, win::BmGetCheck));
    EXPECT_TRUE(armed());
}

std::string notAClockValueBox(const std::string& text) {
    return "MessageBoxA(#0, " + text + ", 任务时间填写不正确, 0x2030)";
}

// After the empty-field test and before the radio buttons, the first field whose text is
// no clock value is named in a warning box, and the task stays idle.
TEST_F(TaskWindow, AFieldThatNamesNoClockValueIsRefusedBeforeTheRadioButtonsAreRead) {
    const std::string hour = notAClockValueBox("“时”必须是 0 到 23 之间的整数。");
    const std::string minute = notAClockValueBox("“分”必须是 0 到 59 之间的整数。");
    const std::string second = notAClockValueBox("“秒”必须是 0 到 59 之间的整数。");
    struct Case {
        const char* hour;
        const char* minute;
        const char* second;
        std::string box;
    };
    const Case cases[] = {
        {" ", "30", "00", hour},                                       // filled, so not the empty-field box
        {"24", "30", "00", hour},   {"4294967319", "30", "00", hour},  // 23 once wrapped to 32 bits
        {"22", "75", "00", minute}, {"22", "60", "-3", minute},        // the first of two
        {"22", "30", "ab", second}, {"7a", "1 2", "60", hour},
        {"22", "30", "  ", second}, {"ab", "", "00", MissingTimeBox},  // an empty field is still reported first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hour) + "|" + c.minute + "|" + c.second);
        setText(Control::编辑框_时, c.hour);
        setText(Control::编辑框_分, c.minute);
        setText(Control::编辑框_秒, c.second);
        checkOnly(std::nullopt);
        fake.clearCalls();
        click();
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{c.box});
        EXPECT_FALSE(sentTo(Control::单选框1, win::BmGetCheck));
        EXPECT_FALSE(armed());
        EXPECT_TRUE(fake.callsNamed("SetTimer").empty());
        EXPECT_TRUE(fake.callsNamed("SetText").empty()) << "a field or the caption was changed";
    }
}

TEST_F(TaskWindow, ClockValuesWithLeadingZerosFullWidthDigitsOrSpacesArm) {
    const std::array<std::array<const char*, 3>, 3> times{{
        {"08", "00", "00"},
        {"２３", "５９", "０９"},
        {" 7 ",
         "\xA1\xA1"
         "5",
         "0059"},
    }};
    for (const auto& time : times) {
        SCOPED_TRACE(std::string(time[0]) + "|" + time[1] + "|" + time[2]);
        setText(Control::编辑框_时, time[0]);
        setText(Control::编辑框_分, time[1]);
        setText(Control::编辑框_秒, time[2]);
        fake.clearCalls();
        click();
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{ArmedBox});
        EXPECT_TRUE(armed());
        click();
    }
}

TEST_F(TaskWindow, ArmingConfirmsFirstThenStartsTheTimerAndChangesTheCaption) {
    bool timerRunningDuringTheBox = true;
    fake.onMessageBox = [&](const std::string&, const std::string&, std::uint32_t) {
        timerRunningDuringTheBox = fake.timerRunning(handle(Control::任务时钟));
    };
    click();
    EXPECT_FALSE(timerRunningDuringTheBox);
    const std::string timer = show(handle(Control::任务时钟));
    const int box = position("MessageBoxA(");
    const int timerStarted = position("SetTimer(" + timer + ", 1000, 1000)");
    const int caption = position("SetText(" + show(handle(Control::按钮1)) + ", 取消任务)");
    EXPECT_EQ(fake.calls()[static_cast<std::size_t>(box)], ArmedBox);
    EXPECT_LT(box, timerStarted);
    EXPECT_LT(timerStarted, caption);
    EXPECT_TRUE(armed());
}

TEST_F(TaskWindow, ClickingWhileArmedDisarmsWithoutABox) {
    arm();
    checkOnly(std::nullopt);
    setText(Control::编辑框_时, "");
    click();
    EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty());
    EXPECT_EQ(text(Control::按钮1), "执行任务");
    EXPECT_FALSE(fake.timerRunning(handle(Control::任务时钟)));
    EXPECT_EQ(fake.callsNamed("KillTimer"), Calls{"KillTimer(" + show(handle(Control::任务时钟)) + ", 1000)"});
}

// ------------------------------------------------------------------ operations on plain values

constexpr int HourSeconds = 3600;
constexpr int MinuteSeconds = 60;

// Arming fills the fields in two digits and writes all four radio buttons, since
// BM_SETCHECK on one leaves the others checked and the worker carries out every checked
// one; it shows no box. The time is taken modulo a day.
TEST_F(TaskWindow, ArmWritesTheFieldsAndEveryRadioButtonAndArmsWithoutABox) {
    const struct {
        int timeOfDay;
        PowerAction action;
        std::vector<std::string> fields;
        std::vector<bool> radios;
    } cases[] = {
        {7 * HourSeconds + 5 * MinuteSeconds, PowerAction::Restart, {"07", "05", "00"}, {false, true, false, false}},
        {23 * HourSeconds + 59 * MinuteSeconds + 59,
         PowerAction::Suspend,
         {"23", "59", "59"},
         {false, false, false, true}},
        {0, PowerAction::Shutdown, {"00", "00", "00"}, {true, false, false, false}},
        {SecondsPerDay + 61, PowerAction::LogOff, {"00", "01", "01"}, {false, false, true, false}},
        {-1, PowerAction::Shutdown, {"23", "59", "59"}, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeOfDay);
        // Two rows checked, as BM_SETCHECK on one button could leave them.
        window(Control::单选框1).checked = true;
        window(Control::单选框4).checked = true;
        fake.clearCalls();
        task.arm(c.timeOfDay, c.action);
        EXPECT_EQ(fieldTexts(), c.fields);
        EXPECT_EQ(radiosChecked(), c.radios);
        EXPECT_EQ(fake.callsNamed("SendMessageA").size(), 3U + ActionCount)
            << "a change report per field, a check per radio";
        EXPECT_TRUE(armed());
        EXPECT_FALSE(task.once());
        EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty());
        task.disarm();
    }
    // What arm wrote is what fires.
    task.arm(7 * HourSeconds + 5 * MinuteSeconds, PowerAction::LogOff);
    setTime(7, 5, 0);
    fake.clearCalls();
    tick();
    fake.runPendingThreads();
    EXPECT_EQ(fake.callsNamed("ExitWindowsEx"), Calls{"ExitWindowsEx(0x4, 0)"});
    EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{"MessageBoxA(#0, 注销, 信息：, 0x2000)"});
}

// An arm while armed replaces the time, the action and the tick memory (its announcement
// withdrawn) and keeps the timer running; a disarm stops it, armed or not, without a box.
TEST_F(TaskWindow, ArmAgainReplacesAndDisarmStops) {
    task.arm(22 * HourSeconds + 30 * MinuteSeconds, PowerAction::Shutdown);
    setTime(22, 29, 30);
    tick();
    ASSERT_EQ(announcer.texts.size(), 1U);
    const int withdrawalsBefore = announcer.withdrawals;
    fake.clearCalls();
    task.arm(23 * HourSeconds, PowerAction::Restart);
    EXPECT_EQ(announcer.withdrawals, withdrawalsBefore + 1);
    EXPECT_TRUE(fake.callsNamed("SetTimer").empty() && fake.callsNamed("KillTimer").empty())
        << "the running timer is kept";
    EXPECT_TRUE(armed());
    setTime(22, 30, 0);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 0U) << "the replaced time fired";
    setTime(23, 0, 0);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 1U);
    fake.runPendingThreads();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fake.clearCalls();
        const int withdrawals = announcer.withdrawals;
        task.disarm();
        EXPECT_FALSE(armed());
        EXPECT_EQ(text(Control::按钮1), "执行任务");
        EXPECT_EQ(announcer.withdrawals, withdrawals + 1);
        EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty());
    }
    EXPECT_EQ(fieldTexts(), (std::vector<std::string>{"23", "00", "00"})) << "a disarm leaves the fields";
    // The button sees the task idle and arms it through its box.
    click();
    EXPECT_TRUE(armed());
    EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{ArmedBox});
}

// A one-shot task disarms itself once its occurrence has fired (the worker still runs) or
// gone by; a daily task stays armed, and any arm or disarm clears the one-shot mark.
TEST_F(TaskWindow, AOneShotTaskDisarmsItselfOnceItsTimeFiredOrWentBy) {
    constexpr int Target = 22 * HourSeconds + 30 * MinuteSeconds;
    const struct {
        const char* name;
        LocalTime armedAt;
        std::vector<LocalTime> ticks;
        bool once;
        std::size_t workers;
        bool armedAfter;
    } cases[] = {
        {"fires", {2015, 1, 1, 22, 29, 0}, {{2015, 1, 1, 22, 29, 59}, {2015, 1, 1, 22, 30, 0}}, true, 1, false},
        {"caught up after a late tick",
         {2015, 1, 1, 22, 29, 0},
         {{2015, 1, 1, 22, 29, 58}, {2015, 1, 1, 22, 30, 2}},
         true,
         1,
         false},
        {"slept over it", {2015, 1, 1, 22, 29, 0}, {{2015, 1, 1, 22, 29, 1}, {2015, 1, 1, 23, 10, 0}}, true, 0, false},
        {"slept from the arming on", {2015, 1, 1, 22, 0, 0}, {{2015, 1, 1, 23, 10, 0}}, true, 0, false},
        {"not yet", {2015, 1, 1, 22, 0, 0}, {{2015, 1, 1, 22, 0, 1}, {2015, 1, 1, 22, 29, 59}}, true, 0, true},
        {"daily, fires", {2015, 1, 1, 22, 29, 0}, {{2015, 1, 1, 22, 29, 59}, {2015, 1, 1, 22, 30, 0}}, false, 1, true},
        {"daily, slept over it",
         {2015, 1, 1, 22, 29, 0},
         {{2015, 1, 1, 22, 29, 1}, {2015, 1, 1, 23, 10, 0}},
         false,
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.now = c.armedAt;
        task.arm(Target, PowerAction::Restart, c.once);
        EXPECT_EQ(task.once(), c.once);
        for (const LocalTime& at : c.ticks) {
            fake.now = at;
            tick();
        }
        EXPECT_EQ(fake.pendingThreads(), c.workers);
        EXPECT_EQ(armed(), c.armedAfter);
        EXPECT_EQ(task.once(), c.once && c.armedAfter);
        fake.clearCalls();
        fake.runPendingThreads();
        EXPECT_EQ(fake.callsNamed("ExitWindowsEx").size(), c.workers) << "the worker runs after the disarm";
        task.disarm();
    }
    // A later arm or disarm clears the mark: armed daily afterwards, the task stays armed.
    for (const bool disarmFirst : {false, true}) {
        SCOPED_TRACE(disarmFirst);
        task.arm(Target, PowerAction::Restart, true);
        if (disarmFirst) {
            task.disarm();
            click();
        } else {
            task.arm(Target, PowerAction::Restart);
        }
        setTime(22, 30, 0);
        tick();
        EXPECT_EQ(fake.pendingThreads(), 1U);
        EXPECT_TRUE(armed());
        fake.runPendingThreads();
        task.disarm();
    }
}

// A command may arm or disarm while the button's confirmation box is open: the button
// then does not arm after the box, and the command's word stands.
TEST_F(TaskWindow, AnArmOrDisarmWhileTheButtonsBoxIsOpenIsTheLaterWord) {
    const struct {
        const char* name;
        std::function<void(ScheduledTask&)> inside;
        bool armedAfter;
        std::vector<std::string> fields;
    } cases[] = {
        {"nothing", [](ScheduledTask&) {}, true, {" 7", "5", "０"}},
        {"an arm",
         [](ScheduledTask& t) { t.arm(23 * HourSeconds, PowerAction::LogOff, true); },
         true,
         {"23", "00", "00"}},
        {"a disarm", [](ScheduledTask& t) { t.disarm(); }, false, {" 7", "5", "０"}},
        {"an arm, then a disarm",
         [](ScheduledTask& t) {
             t.arm(23 * HourSeconds, PowerAction::LogOff);
             t.disarm();
         },
         false,
         {"23", "00", "00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(Control::编辑框_时, " 7");
        setText(Control::编辑框_分, "5");
        setText(Control::编辑框_秒, "０");
        checkOnly(Control::单选框1);
        bool inBox = false;
        fake.onMessageBox = [&](const std::string&, const std::string&, std::uint32_t) {
            if (!inBox) {
                inBox = true;
                c.inside(task);
            }
        };
        click();
        fake.onMessageBox = nullptr;
        EXPECT_TRUE(inBox);
        EXPECT_EQ(armed(), c.armedAfter);
        EXPECT_EQ(fieldTexts(), c.fields) << "the button path keeps what was typed";
        if (c.armedAfter) {
            task.disarm();
        }
    }
    // The command's one-shot arm is kept as it was made.
    fake.onMessageBox = [&](const std::string&, const std::string&, std::uint32_t) {
        fake.onMessageBox = nullptr;
        task.arm(23 * HourSeconds, PowerAction::LogOff, true);
    };
    click();
    EXPECT_TRUE(task.once());
}

// ------------------------------------------------------------------ ticks and the worker

TEST_F(TaskWindow, AMatchingTickStartsAWorkerThatCarriesOutTheCheckedAction) {
    struct Case {
        Control radio;
        const char* request;
        const char* box;
    };
    const Case cases[] = {
        {Control::单选框1, "ExitWindowsEx(0xC, 0)", "MessageBoxA(#0, 关机, 信息：, 0x2000)"},
        {Control::单选框2, "ExitWindowsEx(0x6, 0)", "MessageBoxA(#0, 重启, 信息：, 0x2000)"},
        {Control::单选框3, "ExitWindowsEx(0x4, 0)", "MessageBoxA(#0, 注销, 信息：, 0x2000)"},
        {Control::单选框4, "SetSystemPowerState(TRUE, TRUE)", "MessageBoxA(#0, 休眠, 信息：, 0x2000)"},
    };
    for (const Case& c : cases) {
        checkOnly(c.radio);
        arm();
        const std::size_t openBefore = fake.liveKernelHandles();
        setTime(22, 30, 0);
        tick();
        ASSERT_EQ(fake.pendingThreads(), 1U);
        const Calls threads = fake.callsNamed("CreateThread");
        ASSERT_EQ(threads.size(), 1U);
        const std::string thread = threads.front().substr(threads.front().find("= ") + 2);
        EXPECT_EQ(fake.calls().back(), "CloseHandle(" + thread + ")") << "the handle is closed right away";
        EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty()) << "the tick itself shows nothing";

        fake.clearCalls();
        fake.runPendingThreads();
        const int request = position(c.request);
        EXPECT_GE(request, 0) << c.request;
        EXPECT_EQ(fake.callsNamed("OpenProcessToken").size(), 1U) << c.request;
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{c.box});
        EXPECT_LT(request, position(c.box)) << "the box comes once the request has returned";
        EXPECT_TRUE(armed()) << "the task stays armed after firing";
        EXPECT_EQ(fake.liveKernelHandles(), openBefore) << "a thread or token handle stays open";
        click();  // disarm for the next case
    }
}

// A refused request: the worker shows the report in place of its word.
TEST_F(TaskWindow, TheWorkerReportsARefusedActionInPlaceOfItsWord) {
    struct Case {
        Control radio;
        const char* box;
    };
    const Case cases[] = {
        {Control::单选框1, "MessageBoxA(#0, 关机失败：函数不正确。, 信息：, 0x2030)"},
        {Control::单选框2, "MessageBoxA(#0, 重启失败：函数不正确。, 信息：, 0x2030)"},
        {Control::单选框3, "MessageBoxA(#0, 注销失败：函数不正确。, 信息：, 0x2030)"},
        {Control::单选框4, "MessageBoxA(#0, 休眠失败, 信息：, 0x2030)"},
    };
    fake.exitWindowsSucceeds = false;
    fake.powerStateSucceeds = false;
    fake.systemMessages = {{1, "函数不正确。\r\n"}};
    for (const Case& c : cases) {
        checkOnly(c.radio);
        arm();
        setTime(22, 30, 0);
        tick();
        fake.clearCalls();
        fake.runPendingThreads();
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{c.box});
        click();
    }
}

TEST_F(TaskWindow, TheWorkerReadsTheRadioButtonsWhenItRuns) {
    arm();
    setTime(22, 30, 0);
    tick();
    checkOnly(Control::单选框3);
    fake.runPendingThreads();
    EXPECT_EQ(fake.callsNamed("ExitWindowsEx"), Calls{"ExitWindowsEx(0x4, 0)"});
    EXPECT_EQ(fake.callsNamed("MessageBoxA"), Calls{"MessageBoxA(#0, 注销, 信息：, 0x2000)"});
}

TEST_F(TaskWindow, TheFieldsAreReadAtEachTick) {
    struct Case {
        const char* hour;
        const char* minute;
        const char* second;
        LocalTime at;
        bool fires;
    };
    const Case cases[] = {
        {"08", "00", "00", {2015, 1, 1, 8, 0, 0}, true},
        {"２３", "5", "9", {2015, 1, 1, 23, 5, 9}, true},
        {" 7 ", "15", "０", {2015, 1, 1, 7, 15, 0}, true},
        {"7", "15", "1", {2015, 1, 1, 7, 15, 0}, false},
        // Emptied or typed over while armed, a field names no time: nothing fires.
        {"7", "15", "", {2015, 1, 1, 7, 15, 0}, false},
        {" ", "0", "0", {2015, 1, 1, 0, 0, 0}, false},
        {"7a", "15", "0", {2015, 1, 1, 7, 15, 0}, false},
        {"4294967303", "15", "0", {2015, 1, 1, 7, 15, 0}, false},  // 7 once wrapped to 32 bits
        {"24", "0", "0", {2015, 1, 1, 0, 0, 0}, false},
        {"7", "75", "0", {2015, 1, 1, 8, 15, 0}, false},
        {"7", "-1", "0", {2015, 1, 1, 6, 59, 0}, false},
    };
    for (const Case& c : cases) {
        for (Control field : {Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒}) {
            setText(field, "1");
        }
        arm();
        setText(Control::编辑框_时, c.hour);
        setText(Control::编辑框_分, c.minute);
        setText(Control::编辑框_秒, c.second);
        fake.now = c.at;
        tick();
        EXPECT_EQ(fake.pendingThreads(), c.fires ? 1U : 0U) << c.hour << ":" << c.minute << ":" << c.second;
        fake.runPendingThreads();
        click();
    }
}

TEST_F(TaskWindow, ATickAfterTheTargetCatchesUpOnlyWhileTheTaskRuns) {
    // The first tick after arming fires on an exact match only: a target that went by
    // while the confirmation box was open waits for the next day.
    setTime(22, 29, 59);
    arm();
    setTime(22, 30, 1);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 0U);

    // Ticks on either side of the target second carry it out once.
    setTime(22, 29, 59);
    tick();
    setTime(22, 30, 1);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 1U);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 1U);
    fake.runPendingThreads();

    // Disarming forgets the previous tick: re-armed, the next tick needs an exact match.
    setTime(22, 29, 59);
    tick();
    click();
    arm();
    setTime(22, 30, 1);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 0U);
}

TEST_F(TaskWindow, AMinuteBeforeFiringTheCheckedActionIsAnnouncedOnceAndTheFiringIsUnchanged) {
    const struct {
        Control radio;
        const char* text;
    } cases[] = {
        {Control::单选框1, "将于 08:05:09 关机。如需取消，请打开主界面点“取消任务”。"},
        {Control::单选框2, "将于 08:05:09 重启。如需取消，请打开主界面点“取消任务”。"},
        {Control::单选框3, "将于 08:05:09 注销。如需取消，请打开主界面点“取消任务”。"},
        {Control::单选框4, "将于 08:05:09 休眠。如需取消，请打开主界面点“取消任务”。"},
    };
    setText(Control::编辑框_时, "8");
    setText(Control::编辑框_分, "05");
    setText(Control::编辑框_秒, "９");
    for (const auto& c : cases) {
        checkOnly(c.radio);
        arm();
        announcer.texts.clear();
        setTime(8, 4, 8);  // 61 s ahead
        tick();
        EXPECT_TRUE(announcer.texts.empty());
        for (int second = 9; second <= 59; ++second) {
            setTime(8, 4, second);
            tick();
        }
        EXPECT_EQ(announcer.texts, Calls{c.text});
        EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty()) << "an announcement never waits for the user";
        setTime(8, 5, 9);
        tick();
        EXPECT_EQ(fake.pendingThreads(), 1U);
        EXPECT_EQ(announcer.texts.size(), 1U);
        fake.runPendingThreads();
        click();
    }
}

TEST_F(TaskWindow, ANewRadioButtonNewFieldsOrArmingAgainAreAnnouncedAgain) {
    arm();
    setTime(22, 29, 30);
    tick();
    tick();
    ASSERT_EQ(announcer.texts.size(), 1U);
    checkOnly(Control::单选框2);
    tick();
    ASSERT_EQ(announcer.texts.size(), 2U);
    EXPECT_EQ(announcer.texts[1], "将于 22:30:00 重启。如需取消，请打开主界面点“取消任务”。");
    setText(Control::编辑框_秒, "10");
    tick();
    ASSERT_EQ(announcer.texts.size(), 3U);
    EXPECT_EQ(announcer.texts[2], "将于 22:30:10 重启。如需取消，请打开主界面点“取消任务”。");
    setText(Control::编辑框_秒, "010");  // the same time of day
    tick();
    EXPECT_EQ(announcer.texts.size(), 3U);
    click();
    arm();
    tick();
    EXPECT_EQ(announcer.texts.size(), 4U);
}

TEST_F(TaskWindow, WhileAFieldNamesNoTimeTheArmedTaskNeitherAnnouncesNorFires) {
    setTime(22, 29, 0);
    arm();
    // Each of these once counted as the 0 the field held before.
    for (const char* typed : {"", " ", "0x", "-0"}) {
        SCOPED_TRACE(typed);
        setText(Control::编辑框_秒, typed);
        for (int second = 0; second <= 59; ++second) {
            setTime(22, 29, second);
            tick();
        }
        setTime(22, 30, 0);
        tick();
        EXPECT_TRUE(announcer.texts.empty());
        EXPECT_EQ(fake.pendingThreads(), 0U);
    }
    // Valid again just after the target second: it is not made up for.
    setText(Control::编辑框_秒, "00");
    setTime(22, 30, 1);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 0U);
    // The next day's occurrence is announced and fires.
    setTime(22, 29, 30);
    tick();
    EXPECT_EQ(announcer.texts, Calls{"将于 22:30:00 关机。如需取消，请打开主界面点“取消任务”。"});
    setTime(22, 30, 0);
    tick();
    EXPECT_EQ(fake.pendingThreads(), 1U);
}

// An announcement holds for one occurrence of one time and action: the task withdraws
// it when that occurrence fires or goes by, when it is disarmed, or when the fields name
// another time (or none). Another action within the minute is announced in its place.
TEST_F(TaskWindow, AnAnnouncementIsWithdrawnOnceItNoLongerHolds) {
    struct Case {
        const char* what;
        std::function<void()> event;
        int withdrawals;
        std::size_t announcements;
    };
    const Case cases[] = {
        {"a tick within the minute", [&] { setTime(22, 29, 31); }, 0, 1},
        {"the firing", [&] { setTime(22, 30, 0); }, 1, 1},
        {"slept over the target", [&] { setTime(23, 10, 0); }, 1, 1},
        {"ticks stopped across the target",
         [&] {
             setTime(22, 29, 59);
             tick();
             setTime(22, 30, 6);
         },
         1, 1},
        {"another time, not within the minute", [&] { setText(Control::编辑框_分, "31"); }, 1, 1},
        {"a field emptied", [&] { setText(Control::编辑框_时, ""); }, 1, 1},
        {"another action", [&] { checkOnly(Control::单选框4); }, 0, 2},
        {"disarmed", [&] { click(); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setText(Control::编辑框_时, "22");
        setText(Control::编辑框_分, "30");
        setText(Control::编辑框_秒, "00");
        checkOnly(Control::单选框1);
        arm();
        announcer = RecordingAnnouncer{};
        setTime(22, 29, 30);
        tick();
        ASSERT_EQ(announcer.texts.size(), 1U);
        ASSERT_EQ(announcer.withdrawals, 0);
        c.event();
        if (armed()) {
            tick();
        }
        EXPECT_EQ(announcer.withdrawals, c.withdrawals);
        EXPECT_EQ(announcer.texts.size(), c.announcements);
        fake.runPendingThreads();
        if (armed()) {
            click();
        }
    }
}

TEST_F(TaskWindow, AWorkerThatCannotStartIsNotReportedAndTheTaskStaysArmed) {
    arm();
    setTime(22, 30, 0);
    fake.createThreadFails = true;
    tick();
    EXPECT_EQ(fake.pendingThreads(), 0U);
    EXPECT_TRUE(fake.callsNamed("CloseHandle").empty());
    EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty());
    EXPECT_TRUE(armed());
}

// ------------------------------------------------------------------ the tick decision

constexpr int Target = 22 * 3600 + 30 * 60;
constexpr int LastSecond = SecondsPerDay - 1;

using Ticks = std::vector<std::size_t>;

// The positions of the ticks that fired and of those that announced.
struct Outcome {
    Ticks fired;
    Ticks announced;
};

// Ticks at the given times of day, with one target and action throughout.
Outcome outcomes(const std::vector<int>& ticks, std::optional<int> target) {
    TaskTickMemory task;
    Outcome outcome;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        switch (decideTaskTick(task, ticks[i], target, 0)) {
        case TaskTick::Fire: outcome.fired.push_back(i); break;
        case TaskTick::Announce: outcome.announced.push_back(i); break;
        case TaskTick::Withdraw:
        case TaskTick::Wait: break;
        }
    }
    return outcome;
}

TEST(TaskTickMemory, FiresOnceForEachPassingOfTheTargetAndAnnouncesItOnceWithinTheMinuteBefore) {
    struct Case {
        const char* name;
        std::vector<int> ticks;
        int target;
        Ticks fired;
        Ticks announced;
    };
    const std::vector<Case> cases = {
        {"exact", {Target - 1, Target, Target + 1}, Target, {1}, {0}},
        {"skipped second", {Target - 1, Target + 1, Target + 2}, Target, {1}, {0}},
        {"two ticks in the target second", {Target - 1, Target, Target, Target + 1}, Target, {1}, {0}},
        {"first tick exact", {Target, Target + 1}, Target, {0}, {}},
        {"first tick after the target", {Target + 1, Target + 2}, Target, {}, {}},
        {"gap of 5 seconds", {Target - 1, Target + 4}, Target, {1}, {0}},
        {"gap of 6 seconds", {Target - 1, Target + 5}, Target, {}, {0}},
        {"gap of one hour", {Target - 2, Target + 3598, Target + 3599}, Target, {}, {0}},
        {"gap ending on the target", {Target - 3600, Target}, Target, {1}, {}},
        {"clock set back", {Target + 3, Target - 2, Target - 1, Target + 1}, Target, {3}, {1}},
        {"23:59:59 skipped", {LastSecond - 1, 0, 1}, LastSecond, {1}, {0}},
        {"23:59:59 twice", {LastSecond - 1, LastSecond, LastSecond, 0}, LastSecond, {1}, {0}},
        {"0:0:0 skipped", {LastSecond, 1, 2}, 0, {1}, {0}},
        {"0:0:0 exact", {LastSecond - 1, LastSecond, 0, 0, 1}, 0, {2}, {0}},
        {"next day", {Target, Target + 1, 0, Target - 1, Target + 1}, Target, {0, 4}, {3}},
        {"a minute before", {Target - 62, Target - 61, Target - 60, Target - 59, Target}, Target, {4}, {2}},
        {"the sixtieth second skipped", {Target - 61, Target - 59, Target - 58}, Target, {}, {1}},
        {"armed within the minute", {Target - 30, Target - 29}, Target, {}, {0}},
        {"again after firing", {Target - 60, Target, Target - 60, Target}, Target, {1, 3}, {0, 2}},
        // Set back beyond the minute, the clock comes to the target a minute before again.
        {"clock set back after announcing", {Target - 60, Target - 120, Target - 60, Target}, Target, {3}, {0, 2}},
        {"midnight, from the day before", {LastSecond - 60, LastSecond - 59, 0}, 0, {2}, {1}},
        // Announced, then missed: the next day's occurrence is announced all the same.
        {"announced, slept over the target",
         {Target - 60, Target + 3600, Target - 61, Target - 60, Target},
         Target,
         {4},
         {0, 3}},
        {"announced, the ticks stopped across the target",
         {Target - 60, Target - 2, Target + 4, Target - 30, Target},
         Target,
         {4},
         {0, 3}},
        {"announced, the clock set past the target",
         {Target - 30, Target + 600, Target - 60, Target - 1, Target + 1},
         Target,
         {4},
         {0, 2}},
        {"announced before midnight, slept until the morning",
         {LastSecond - 30, 7 * 3600, LastSecond - 60, LastSecond - 59, 0},
         0,
         {4},
         {0, 3}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = outcomes(c.ticks, c.target);
        EXPECT_EQ(outcome.fired, c.fired) << c.name;
        EXPECT_EQ(outcome.announced, c.announced) << c.name;
    }
    const Outcome none = outcomes({Target - 60, Target - 1, Target, Target + 1}, std::nullopt);
    EXPECT_TRUE(none.fired.empty() && none.announced.empty()) << "no time of day";
}

// A tick finds an occurrence missed when the target lies after the previous tick (before
// the first tick: after the arming, when known) and not after this one, and does not fire.
TEST(TaskTickMemory, AnOccurrenceGoneByUnfiredIsMissed) {
    constexpr std::optional<int> Unknown;
    struct Case {
        const char* name;
        std::optional<int> armedAt;
        std::vector<int> ticks;
        Ticks fired;
        Ticks missed;
        int target = Target;
    };
    const std::vector<Case> cases = {
        {"fired", Target - 100, {Target - 1, Target}, {1}, {}},
        {"caught up", Target - 100, {Target - 1, Target + 4}, {1}, {}},
        {"two ticks in the target second", Target - 100, {Target - 1, Target, Target, Target + 1}, {1}, {}},
        {"the ticks stopped for 6 seconds", Target - 100, {Target - 1, Target + 5}, {}, {1}},
        {"slept over it", Target - 100, {Target - 10, Target + 3600, Target + 3601}, {}, {1}},
        {"slept from the arming on", Target - 100, {Target + 100}, {}, {0}},
        {"first tick exact", Target - 100, {Target}, {0}, {}},
        {"first tick late, armed just before", Target - 1, {Target + 1}, {}, {0}},
        {"armed in the target second", Target, {Target + 1, Target + 2}, {}, {}},
        {"arming not known", Unknown, {Target + 100}, {}, {}},
        {"armed after it, the clock set back", Target + 2, {Target + 3, Target - 2, Target - 1}, {}, {}},
        {"midnight slept over", LastSecond - 10, {LastSecond - 5, 30}, {}, {1}, 0},
        {"midnight slept over from the arming on", LastSecond - 10, {30}, {}, {0}, 0},
        {"the next day's after a miss", Target - 100, {Target + 3600, Target - 1, Target}, {2}, {0}},
    };
    for (const Case& c : cases) {
        TaskTickMemory task;
        task.armedAt = c.armedAt;
        Ticks fired;
        Ticks missed;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            if (decideTaskTick(task, c.ticks[i], c.target, 0) == TaskTick::Fire) {
                fired.push_back(i);
            }
            if (task.missed) {
                missed.push_back(i);
            }
        }
        EXPECT_EQ(fired, c.fired) << c.name;
        EXPECT_EQ(missed, c.missed) << c.name;
    }
    TaskTickMemory noTarget;
    noTarget.armedAt = Target - 100;
    decideTaskTick(noTarget, Target + 100, std::nullopt, 0);
    EXPECT_FALSE(noTarget.missed) << "fields naming no time miss nothing";
}

// An announcement holds for one occurrence of one target and action: a new target or
// action is announced again, and one that goes without a firing or a new announcement
// is withdrawn.
TEST(TaskTickMemory, AnAnnouncementHoldsForOneOccurrenceOfOneTargetAndAction) {
    constexpr std::optional<int> None;
    const struct {
        int now;
        std::optional<int> target;
        int action;
        TaskTick tick;
    } ticks[] = {
        {Target - 60, Target, 0, TaskTick::Announce},
        {Target - 59, Target, 0, TaskTick::Wait},
        {Target - 58, Target, 1, TaskTick::Announce},       // another radio button
        {Target - 57, Target - 10, 1, TaskTick::Announce},  // other fields
        {Target - 56, Target - 10, 1, TaskTick::Wait},
        {Target - 55, None, 1, TaskTick::Withdraw},  // fields naming no time of day
        {Target - 54, None, 1, TaskTick::Wait},
        {Target - 54, Target - 10, 1, TaskTick::Announce},
        {Target - 53, Target - 53, 1, TaskTick::Fire},  // a target now due fires, unannounced
        {Target - 52, Target - 53, 1, TaskTick::Wait},
        {Target - 51, Target, 1, TaskTick::Announce},
        {Target - 50, Target + 3600, 1, TaskTick::Withdraw},  // an hour later
        {Target - 49, Target, 1, TaskTick::Announce},
        {Target + 3600, Target, 1, TaskTick::Withdraw},  // the computer slept over the target
        {Target + 3601, Target, 1, TaskTick::Wait},
        {Target - 60, Target, 1, TaskTick::Announce},  // the next day
        {Target - 2, Target, 1, TaskTick::Wait},
        {Target + 4, Target, 1, TaskTick::Withdraw},  // the ticks stopped across the target
        {Target - 30, Target, 1, TaskTick::Announce},
        {Target, Target, 1, TaskTick::Fire},
        {Target + 1, Target, 1, TaskTick::Wait},
    };
    TaskTickMemory task;
    for (const auto& t : ticks) {
        EXPECT_EQ(decideTaskTick(task, t.now, t.target, t.action), t.tick) << Target - t.now << " s before";
    }
}

// Tick intervals that wander as SetTimer's do: 985 to 1030 ms, from a fixed-seed
// linear congruential generator.
class JitteredTimer {
public:
    std::int64_t nextInterval() { return MinIntervalMs + next(MaxIntervalMs - MinIntervalMs + 1); }
    std::int64_t next(std::int64_t below) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::int64_t>((state_ >> 33) % static_cast<std::uint64_t>(below));
    }

    static constexpr std::int64_t MinIntervalMs = 985;
    static constexpr std::int64_t MaxIntervalMs = 1030;

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Each simulated day runs the armed task's ticks without a break through two stretches
// of the clock, one around 22:30:00 and one across midnight; between the stretches no
// target is due, and the clock skips ahead to the next one at a random point of its
// first second, so every day meets the targets with a new phase of the ticks. Each
// stretch begins more than 62 s before the targets in it, so every occurrence is
// announced. On some days a stretch ends after the announcements and before its targets
// (the computer sleeps over them): those occurrences go unfired, and the next day's are
// announced and fire as any other.
TEST(TaskTickMemory, OverTenThousandDaysOfJitteredTicksEachTargetFiresOnceADayInItsSecondAnnouncedAMinuteBefore) {
    constexpr std::int64_t Days = 10000;
    constexpr std::int64_t MsPerSecond = 1000;
    constexpr std::int64_t Margin = 70;
    constexpr std::int64_t AnnouncedFromMs = 58 * MsPerSecond;  // time left at the announcement
    constexpr std::int64_t AnnouncedToMs = 60 * MsPerSecond;
    // A stretch cut short ends this many seconds before its first target, or up to 40 s less.
    constexpr std::int64_t SleepsFrom = 50;
    constexpr std::int64_t SleepsWithin = 40;
    constexpr std::int64_t SleepEvery = 7;  // days
    struct Stretch {
        std::int64_t from;  // seconds from the start of a day
        std::int64_t firstTarget;
        std::int64_t to;
        std::int64_t sleepsOnDay;   // of each SleepEvery
        std::array<bool, 4> holds;  // which targets lie in it
    };
    const std::array<Stretch, 2> stretches{{
        {Target - Margin, Target, Target + Margin, 2, {true, true, false, false}},
        {LastSecond - Margin, LastSecond, SecondsPerDay + Margin, 5, {false, false, true, true}},
    }};
    const std::array<int, 4> targets{Target, Target + 1, LastSecond, 0};
    std::array<TaskTickMemory, targets.size()> tasks{};
    std::array<std::int64_t, targets.size()> fired{};
    std::array<std::int64_t, targets.size()> missed{};
    std::array<std::int64_t, targets.size()> wrong{};
    std::array<std::int64_t, targets.size()> withdrawn{};
    // The occurrence (seconds from the start of the first day) the last announcement named
    // and how often it was announced; announcements made out of their time, repeated, or
    // missing at a firing.
    std::array<std::int64_t, targets.size()> announcedOccurrence{};
    std::array<std::int64_t, targets.size()> timesAnnounced{};
    std::array<std::int64_t, targets.size()> announcements{};
    std::array<std::int64_t, targets.size()> wrongAnnouncements{};
    std::int64_t secondsWithoutTick = 0;
    std::int64_t secondsWithTwoTicks = 0;

    JitteredTimer timer;
    std::int64_t previousSecond = -1;
    for (std::int64_t day = 0; day < Days; ++day) {
        for (const Stretch& stretch : stretches) {
            const std::int64_t dayStart = day * SecondsPerDay;
            const bool sleeps = day % SleepEvery == stretch.sleepsOnDay;
            const std::int64_t to = sleeps ? stretch.firstTarget - SleepsFrom + timer.next(SleepsWithin) : stretch.to;
            const std::int64_t endMs = (dayStart + to) * MsPerSecond;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                missed[i] += sleeps && stretch.holds[i] ? 1 : 0;
            }
            std::int64_t ms = (dayStart + stretch.from) * MsPerSecond + timer.next(MsPerSecond);
            for (bool first = true; ms < endMs; ms += timer.nextInterval(), first = false) {
                const std::int64_t second = ms / MsPerSecond;  // the local clock, to the whole second
                const int now = static_cast<int>(second % SecondsPerDay);
                if (!first) {
                    secondsWithoutTick += second > previousSecond + 1 ? 1 : 0;
                    secondsWithTwoTicks += second == previousSecond ? 1 : 0;
                }
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    // Due: the first tick at or after the start of the target second.
                    const std::int64_t occurrence = second - (now - targets[i] + SecondsPerDay) % SecondsPerDay;
                    const bool due = !first && previousSecond < occurrence;
                    const TaskTick tick = decideTaskTick(tasks[i], now, targets[i], 0);
                    const bool fires = tick == TaskTick::Fire;
                    fired[i] += fires ? 1 : 0;
                    wrong[i] += fires == due ? 0 : 1;
                    withdrawn[i] += tick == TaskTick::Withdraw ? 1 : 0;
                    if (fires) {
                        const bool announcedOnce = announcedOccurrence[i] == occurrence && timesAnnounced[i] == 1;
                        wrongAnnouncements[i] += announcedOnce ? 0 : 1;
                    } else if (tick == TaskTick::Announce) {
                        const std::int64_t next = second + (targets[i] - now + SecondsPerDay) % SecondsPerDay;
                        const std::int64_t leftMs = next * MsPerSecond - ms;
                        wrongAnnouncements[i] += leftMs >= AnnouncedFromMs && leftMs <= AnnouncedToMs ? 0 : 1;
                        timesAnnounced[i] = next == announcedOccurrence[i] ? timesAnnounced[i] + 1 : 1;
                        wrongAnnouncements[i] += timesAnnounced[i] == 1 ? 0 : 1;
                        announcedOccurrence[i] = next;
                        ++announcements[i];
                    }
                }
                previousSecond = second;
            }
        }
    }
    // The jitter does produce the seconds an exact comparison gets wrong.
    EXPECT_GT(secondsWithoutTick, Days / 10);
    EXPECT_GT(secondsWithTwoTicks, Days / 10);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(targets[i]));
        EXPECT_GT(missed[i], Days / 10);
        EXPECT_EQ(fired[i], Days - missed[i]);
        EXPECT_EQ(wrong[i], 0) << "ticks that fired wrongly or not when due";
        EXPECT_EQ(announcements[i], Days) << "occurrences fired or missed, each announced once";
        EXPECT_EQ(wrongAnnouncements[i], 0) << "firings not announced once, or announcements out of time";
        EXPECT_EQ(withdrawn[i], missed[i]) << "each missed occurrence's announcement withdrawn once";
    }
}

}  // namespace
