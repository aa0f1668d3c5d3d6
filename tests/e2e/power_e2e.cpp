// The power actions of tavik.exe, checked from outside: the quick commands of the
// tray menu, the scheduled task with its fields, spinners and button, and the worker's
// message. A request for shutting down, restarting or logging off reaches Wine's
// wineboot.exe, which the test run replaces by a stand-in that only records its
// arguments; every case that can make such a request skips itself anywhere else.
#include <windows.h>

#include <algorithm>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "input.h"

namespace tavik::e2e {
namespace {

const std::string kDefaultTitle = "信息：";
const std::string kIdleCaption = "执行任务";
const std::string kArmedCaption = "取消任务";
const std::string kArmedTitle = "任务执行成功";
const std::string kArmedText = "恭喜！任务完成，等待执行\r\n如需更改点-取消任务-";
const char* const kMessageBoxClass = "#32770";

constexpr DWORD kBoxTimeoutMs = 5000;
constexpr DWORD kChangeTimeoutMs = 3000;
constexpr DWORD kSendTimeoutMs = 2000;
// Wine starts wineboot within about 100 ms of ExitWindowsEx; a request that has not
// arrived after this long is not coming.
constexpr DWORD kQuietMs = 1500;
// The task is armed this far ahead of the local time: enough for the click and the
// confirmation box.
constexpr int kLeadSeconds = 5;
// How long the test watches for a second firing after the first.
constexpr DWORD kAfterFiringMs = 3000;
constexpr int kSecondsPerDay = 24 * 60 * 60;

// What Wine's ExitWindowsEx passes to wineboot for each forced request.
const std::string kPowerOffRequest = "--kill --shutdown";
const std::string kRebootRequest = "--kill";

// The menu commands of the tray pop-up: 20000 plus the item's position in the menu list.
constexpr UINT kQuickShutdownCommand = 20006;
constexpr UINT kQuickRestartCommand = 20007;
constexpr UINT kQuickLogOffCommand = 20008;
constexpr UINT kQuickSuspendCommand = 20009;

// Where the controls sit, in the client area of the window or of the task group.
struct Place {
    int left;
    int top;
};
// The time fields, spinners and unit labels share a row (timeRow) whose places follow the
// fields' widths.
constexpr Place kTaskGroup{5, 109};
constexpr Place kTaskButton{208, 11};
constexpr Place kRadios[] = {{8, 40}, {80, 40}, {152, 40}, {224, 40}};

HWND childAt(HWND parent, Place place) { return tavik::e2e::childAt(parent, place.left, place.top); }

bool isChecked(HWND radio) {
    DWORD_PTR state = 0;
    return SendMessageTimeoutA(radio, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &state) != 0 &&
           state == BST_CHECKED;
}

// A click that does not wait for the program: its handler may open a modal box.
bool postClick(HWND button) { return PostMessageA(button, BM_CLICK, 0, 0) != 0; }

// A left click on the upper or lower arrow of an up-down control.
bool clickArrow(HWND spinner, bool upper) {
    RECT client{};
    if (!GetClientRect(spinner, &client))
        return false;
    const int x = (client.right - client.left) / 2;
    const int height = client.bottom - client.top;
    const int y = upper ? height / 4 : height - height / 4 - 1;
    return PostMessageA(spinner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)) != 0 &&
           PostMessageA(spinner, WM_LBUTTONUP, 0, MAKELPARAM(x, y)) != 0;
}

// A field's value as two digits, as the announcement writes it.
std::string twoDigits(const std::string& field) {
    const int value = std::stoi(field);
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

bool waitForText(HWND control, const std::string& text) {
    return waitUntil([&] { return windowText(control) == text; }, kChangeTimeoutMs);
}

// Message boxes of the process with that title that are open now.
std::size_t openBoxes(const std::string& title, DWORD pid) {
    std::size_t count = 0;
    for (HWND w : windowsWithTitle(title, pid, true))
        if (sameClass(className(w), kMessageBoxClass))
            ++count;
    return count;
}

// Any message box of the process, whatever its title.
bool anyBoxOpen(DWORD pid) {
    for (HWND w : topLevelWindows(pid, true))
        if (sameClass(className(w), kMessageBoxClass))
            return true;
    return false;
}

struct TaskAction {
    std::size_t radio;  // position of the radio button in the group
    const char* message;
    std::vector<std::string> requests;
};

// A running tavik.exe and the controls of its task group. Every case starts with no
// marker and ends the copy it started (by handle) and removes the marker.
class TaskTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(removePath(kMarkerPath)) << "cannot remove " << kMarkerPath;
        StartedProgram started = startTavik();
        app_ = std::move(started.process);
        ASSERT_TRUE(app_.valid()) << "CreateProcess(" << tavikPath() << ") error " << app_.startError();
        main_ = started.window;
        ASSERT_NE(main_, nullptr) << "no visible window titled " << kMainTitle;
        HWND group = childAt(main_, kTaskGroup);
        ASSERT_NE(group, nullptr) << "no task group";
        const std::vector<HWND> row = timeRow(group);
        ASSERT_EQ(row.size(), 9U) << "the time fields' row";
        hour_ = row[0];
        hourSpinner_ = row[1];
        minute_ = row[3];
        minuteSpinner_ = row[4];
        second_ = row[6];
        secondSpinner_ = row[7];
        button_ = childAt(group, kTaskButton);
        for (const Place& place : kRadios)
            radios_.push_back(childAt(group, place));
        for (HWND control : {hour_, minute_, second_, hourSpinner_, minuteSpinner_, secondSpinner_, button_})
            ASSERT_NE(control, nullptr);
        for (HWND radio : radios_)
            ASSERT_NE(radio, nullptr);
    }

    void TearDown() override {
        if (app_.valid()) {
            EXPECT_TRUE(app_.terminate()) << "pid " << app_.pid() << " did not end";
        }
        removePath(kMarkerPath);
    }

    DWORD pid() const { return app_.pid(); }

    void setTime(int hour, int minute, int second) {
        ASSERT_TRUE(setText(hour_, std::to_string(hour)));
        ASSERT_TRUE(setText(minute_, std::to_string(minute)));
        ASSERT_TRUE(setText(second_, std::to_string(second)));
    }

    // Fills the fields with the local time `ahead` seconds from now.
    void setTimeAhead(int ahead) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const int target = (now.wHour * 3600 + now.wMinute * 60 + now.wSecond + ahead) % kSecondsPerDay;
        setTime(target / 3600, target / 60 % 60, target % 60);
    }

    void choose(HWND radio) {
        ASSERT_TRUE(postClick(radio));
        ASSERT_TRUE(waitUntil([&] { return isChecked(radio); }, kChangeTimeoutMs))
            << "the radio button stays unchecked";
    }

    // Clicks 按钮1 and expects a box with that title and text and an OK button, answered OK.
    void clickExpectingBox(const std::string& title, const std::string& text) {
        ASSERT_TRUE(postClick(button_));
        HWND box = waitForMessageBox(title, pid(), kBoxTimeoutMs);
        ASSERT_NE(box, nullptr) << "no box titled " << title;
        EXPECT_EQ(messageBoxText(box), text);
        EXPECT_EQ(messageBoxButtons(box), std::vector<int>{IDOK});
        EXPECT_FALSE(IsWindowEnabled(main_)) << "the box is not task-modal";
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        ASSERT_TRUE(waitUntil([&] { return openBoxes(title, pid()) == 0; }, kBoxTimeoutMs));
    }

    void arm() {
        ASSERT_NO_FATAL_FAILURE(clickExpectingBox(kArmedTitle, kArmedText));
        ASSERT_TRUE(waitForText(button_, kArmedCaption)) << "caption " << windowText(button_);
    }

    Process app_;
    HWND main_ = nullptr;
    HWND hour_ = nullptr, minute_ = nullptr, second_ = nullptr;
    HWND hourSpinner_ = nullptr, minuteSpinner_ = nullptr, secondSpinner_ = nullptr;
    HWND button_ = nullptr;
    std::vector<HWND> radios_;
};

// Cases that arm the task or run a quick command: only where a request can reach
// nothing but the stand-in wineboot.
class PowerTest : public TaskTest {
protected:
    void SetUp() override {
        if (!powerCasesAllowed())
            GTEST_SKIP() << "power requests would reach the real system: not under Wine with the stand-in wineboot";
        TaskTest::SetUp();
    }

    // The armed task fires within `timeoutMs`, once: the action's box and request, the
    // main window usable while the box is open and the task still armed (and disarmed
    // by a click then).
    void expectFiresOnce(const TaskAction& action, std::size_t requestsBefore, DWORD timeoutMs) {
        HWND box = waitForMessageBox(kDefaultTitle, pid(), timeoutMs);
        ASSERT_NE(box, nullptr) << "the task did not fire";
        EXPECT_EQ(messageBoxText(box), action.message);
        EXPECT_EQ(messageBoxButtons(box), std::vector<int>{IDOK});

        Sleep(kAfterFiringMs);
        EXPECT_EQ(openBoxes(kDefaultTitle, pid()), 1U) << "the task fired more than once";
        EXPECT_EQ(powerRequests(requestsBefore), action.requests);
        EXPECT_EQ(windowText(button_), kArmedCaption);
        EXPECT_TRUE(IsWindowEnabled(main_)) << "the worker's box disables the main window";
        // Disarming while the worker's box is open: the main window answers the click.
        ASSERT_TRUE(postClick(button_));
        EXPECT_TRUE(waitForText(button_, kIdleCaption)) << windowText(button_);

        ASSERT_TRUE(answerMessageBox(box, IDOK));
        ASSERT_TRUE(waitUntil([&] { return !anyBoxOpen(pid()); }, kBoxTimeoutMs));
        EXPECT_TRUE(app_.running());
    }
};

// ------------------------------------------------------------------ fields and validation

TEST_F(TaskTest, SpinnerArrowsStepTheirFieldsUpperArrowUp) {
    ASSERT_EQ(windowText(hour_), "22");
    ASSERT_TRUE(clickArrow(hourSpinner_, true));
    EXPECT_TRUE(waitForText(hour_, "23")) << windowText(hour_);
    // At 23 the upper arrow changes nothing; the lower arrow after it shows 22 again.
    ASSERT_TRUE(clickArrow(hourSpinner_, true));
    ASSERT_TRUE(clickArrow(hourSpinner_, false));
    EXPECT_TRUE(waitForText(hour_, "22")) << windowText(hour_);

    ASSERT_TRUE(clickArrow(minuteSpinner_, false));
    EXPECT_TRUE(waitForText(minute_, "29")) << windowText(minute_);

    ASSERT_TRUE(clickArrow(secondSpinner_, true));
    EXPECT_TRUE(waitForText(second_, "1")) << windowText(second_);
    ASSERT_TRUE(clickArrow(secondSpinner_, false));
    ASSERT_TRUE(clickArrow(secondSpinner_, false));
    ASSERT_TRUE(clickArrow(secondSpinner_, true));
    EXPECT_TRUE(waitForText(second_, "1")) << "0 stepped down must stay 0: " << windowText(second_);
    EXPECT_FALSE(anyBoxOpen(pid()));
}

TEST_F(TaskTest, AnEmptyTimeFieldIsRefusedWithItsBox) {
    ASSERT_TRUE(setText(minute_, ""));
    ASSERT_NO_FATAL_FAILURE(clickExpectingBox("任务时间填写不完整", "任务执行的时间请填写完整，否则不能执行计划。"));
    EXPECT_EQ(windowText(button_), kIdleCaption);
}

TEST_F(TaskTest, NoChosenActionIsRefusedWithItsBox) {
    DWORD_PTR ignored = 0;
    for (HWND radio : radios_)
        ASSERT_NE(SendMessageTimeoutA(radio, BM_SETCHECK, BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored),
                  0);
    ASSERT_NO_FATAL_FAILURE(clickExpectingBox("任务目标不完整", "任务目标没选择，请选择个任务的目标！"));
    EXPECT_EQ(windowText(button_), kIdleCaption);
}

// A field whose text no clock can show is named in a warning box, the first such field
// in the order hour, minute, second; the task stays idle.
TEST_F(TaskTest, ATimeNoClockCanShowIsRefusedNamingItsField) {
    const std::string title = "任务时间填写不正确";
    const std::string hour = "“时”必须是 0 到 23 之间的整数。";
    const std::string minute = "“分”必须是 0 到 59 之间的整数。";
    const std::string second = "“秒”必须是 0 到 59 之间的整数。";
    struct Case {
        const char* hour;
        const char* minute;
        const char* second;
        const std::string& box;
    };
    const Case cases[] = {
        {" ", "30", "00", hour},    {"24", "30", "00", hour},   {"22", "75", "00", minute},
        {"22", "30", "ab", second}, {"22", "75", "ab", minute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hour) + "|" + c.minute + "|" + c.second);
        ASSERT_TRUE(setText(hour_, c.hour));
        ASSERT_TRUE(setText(minute_, c.minute));
        ASSERT_TRUE(setText(second_, c.second));
        ASSERT_TRUE(postClick(button_));
        HWND box = waitForMessageBox(title, pid(), kBoxTimeoutMs);
        ASSERT_NE(box, nullptr) << "no box titled " << title;
        EXPECT_EQ(messageBoxText(box), c.box);
        EXPECT_EQ(messageBoxButtons(box), std::vector<int>{IDOK});
        HWND icon = messageBoxIconControl(box);
        ASSERT_NE(icon, nullptr) << "the box shows no icon";
        const StandardIcon seen = waitForIcon(icon, StandardIcon::Warning, kBoxTimeoutMs);
        EXPECT_EQ(seen, StandardIcon::Warning) << "looks most like the " << toString(seen) << " icon";
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        ASSERT_TRUE(waitUntil([&] { return !anyBoxOpen(pid()); }, kBoxTimeoutMs));
        EXPECT_EQ(windowText(button_), kIdleCaption);
        EXPECT_EQ(windowText(minute_), c.minute) << "a field was changed";
    }
}

// ------------------------------------------------------------------ quick commands

struct QuickCommand {
    UINT command;
    const char* title;
    const char* question;
    std::vector<std::string> requests;  // what the stand-in records after Yes
};

const QuickCommand kQuickCommands[] = {
    {kQuickShutdownCommand, "快速关机:", "是否执行快速关机？", {kPowerOffRequest}},
    {kQuickRestartCommand, "快速重启:", "是否执行快速重启？", {kRebootRequest}},
    {kQuickLogOffCommand, "快速注销:", "是否执行快速注销？", {kPowerOffRequest}},
    // SetSystemPowerState is a stub under Wine: a suspend leaves no trace.
    {kQuickSuspendCommand, "快速休眠:", "是否执行快速休眠？", {}},
};

TEST_F(PowerTest, EachQuickCommandAsksAndOnYesRequestsItsAction) {
    for (const QuickCommand& quick : kQuickCommands) {
        SCOPED_TRACE(quick.title);
        const std::size_t before = powerRequestsSize();
        ASSERT_TRUE(PostMessageA(main_, WM_COMMAND, MAKEWPARAM(quick.command, 0), 0));
        HWND box = waitForMessageBox(quick.title, pid(), kBoxTimeoutMs);
        ASSERT_NE(box, nullptr) << "no question";
        EXPECT_EQ(messageBoxText(box), quick.question);
        EXPECT_EQ(messageBoxButtons(box), (std::vector<int>{IDYES, IDNO}));
        EXPECT_FALSE(IsWindowEnabled(main_)) << "the question is not task-modal";
        ASSERT_TRUE(answerMessageBox(box, IDYES));

        waitUntil([&] { return powerRequests(before).size() >= quick.requests.size() && !quick.requests.empty(); },
                  kQuietMs);
        EXPECT_EQ(powerRequests(before), quick.requests);
        EXPECT_TRUE(app_.running());
        EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(main_) && responsive(main_); }, kBoxTimeoutMs));
        EXPECT_FALSE(anyBoxOpen(pid())) << "something was shown after the request";
    }
}

TEST_F(PowerTest, EachQuickCommandAnsweredNoRequestsNothing) {
    for (const QuickCommand& quick : kQuickCommands) {
        SCOPED_TRACE(quick.title);
        const std::size_t before = powerRequestsSize();
        ASSERT_TRUE(PostMessageA(main_, WM_COMMAND, MAKEWPARAM(quick.command, 0), 0));
        HWND box = waitForMessageBox(quick.title, pid(), kBoxTimeoutMs);
        ASSERT_NE(box, nullptr) << "no question";
        ASSERT_TRUE(answerMessageBox(box, IDNO));
        Sleep(kQuietMs);
        EXPECT_TRUE(powerRequests(before).empty());
        EXPECT_TRUE(app_.running());
        EXPECT_FALSE(anyBoxOpen(pid()));
    }
}

// ------------------------------------------------------------------ the scheduled task

const TaskAction kTaskActions[] = {
    {0, "关机", {kPowerOffRequest}},
    {1, "重启", {kRebootRequest}},
    {2, "注销", {kPowerOffRequest}},
    {3, "休眠", {}},
};

// One copy of the program per action: a worker goes on reading the later radio
// buttons after its box is dismissed, so choosing the next action in the same copy
// could reach a worker that has not ended yet.
class ScheduledTaskTest : public PowerTest, public testing::WithParamInterface<TaskAction> {};

TEST_P(ScheduledTaskTest, FiresOnceWithTheCheckedActionAndItsMessage) {
    const TaskAction& action = GetParam();
    ASSERT_NO_FATAL_FAILURE(choose(radios_[action.radio]));
    ASSERT_NO_FATAL_FAILURE(setTimeAhead(kLeadSeconds));
    const std::size_t before = powerRequestsSize();
    ASSERT_NO_FATAL_FAILURE(arm());
    EXPECT_TRUE(powerRequests(before).empty()) << "fired before its time";

    ASSERT_NO_FATAL_FAILURE(expectFiresOnce(action, before, (kLeadSeconds + 5) * 1000));
}

std::string actionName(const testing::TestParamInfo<TaskAction>& info) {
    static const char* const names[] = {"ShutDown", "Restart", "LogOff", "Suspend"};
    return names[info.param.radio];
}

INSTANTIATE_TEST_SUITE_P(EachAction, ScheduledTaskTest, testing::ValuesIn(kTaskActions), actionName);

// A balloon on the tray icon announces the action a minute before it; the firing
// that follows is the one above. Armed a little over a minute ahead, the task says
// nothing at first.
TEST_F(PowerTest, AMinuteBeforeTheActionABalloonAnnouncesItAndTheFiringFollowsUnchanged) {
    constexpr int kAhead = 64;
    const TaskAction& restart = kTaskActions[1];
    ASSERT_NO_FATAL_FAILURE(choose(radios_[restart.radio]));
    ASSERT_NO_FATAL_FAILURE(setTimeAhead(kAhead));
    const std::string announcement = "将于 " + twoDigits(windowText(hour_)) + ":" + twoDigits(windowText(minute_)) +
                                     ":" + twoDigits(windowText(second_)) +
                                     " 重启。如需取消，请打开主界面点“取消任务”。";
    const int target =
        std::stoi(windowText(hour_)) * 3600 + std::stoi(windowText(minute_)) * 60 + std::stoi(windowText(second_));
    const std::size_t before = powerRequestsSize();
    ASSERT_NO_FATAL_FAILURE(arm());

    int announcedAhead = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> shown = shownBalloonTexts();
            if (std::find(shown.begin(), shown.end(), announcement) == shown.end())
                return false;
            SYSTEMTIME now{};
            GetLocalTime(&now);
            announcedAhead =
                (target - (now.wHour * 3600 + now.wMinute * 60 + now.wSecond) + kSecondsPerDay) % kSecondsPerDay;
            return true;
        },
        kAhead * 1000, 100))
        << "no announcement; balloons shown: " << testing::PrintToString(shownBalloonTexts());
    // Asked for with 58 to 60 s to go; the tray shows it 1 to 2 s later.
    EXPECT_GE(announcedAhead, 55);
    EXPECT_LE(announcedAhead, 60);
    EXPECT_TRUE(powerRequests(before).empty()) << "fired before its time";
    EXPECT_FALSE(anyBoxOpen(pid())) << "the announcement waits for the user";

    ASSERT_NO_FATAL_FAILURE(expectFiresOnce(restart, before, (announcedAhead + 5) * 1000));
}

TEST_F(PowerTest, ClickingTheArmedTaskDisarmsItWithoutABox) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // An hour from now: it must not fire during the test.
    ASSERT_NO_FATAL_FAILURE(setTime((now.wHour + 1) % 24, now.wMinute, now.wSecond));
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_TRUE(postClick(button_));
    EXPECT_TRUE(waitForText(button_, kIdleCaption)) << windowText(button_);
    Sleep(kQuietMs);
    EXPECT_FALSE(anyBoxOpen(pid()));
    EXPECT_EQ(windowText(button_), kIdleCaption);
}

// Leading zeros and full-width digits are clock values: the task arms.
TEST_F(PowerTest, LeadingZerosAndFullWidthDigitsArm) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Two hours from now, in full-width digits: it must not fire during the test.
    const int hour = (now.wHour + 2) % 24;
    const char* const fullWidthDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    ASSERT_TRUE(setText(hour_, std::string(fullWidthDigits[hour / 10]) + fullWidthDigits[hour % 10]));
    ASSERT_TRUE(setText(minute_, "08"));
    ASSERT_TRUE(setText(second_, "00"));
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_TRUE(postClick(button_));
    EXPECT_TRUE(waitForText(button_, kIdleCaption)) << windowText(button_);
    EXPECT_FALSE(anyBoxOpen(pid()));
}

// ------------------------------------------------------------------ refused requests

// The system's message for an error, as a program of this prefix and locale gets it:
// FormatMessageW, trailing line breaks cut, in code page 936.
std::string systemMessage(DWORD code) {
    wchar_t text[512] = {};
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 512, nullptr);
    while (units > 0 && (text[units - 1] == L'\r' || text[units - 1] == L'\n'))
        --units;
    return narrowTo936(std::wstring(text, units));
}

// Wine's ExitWindowsEx refuses a request, with error 1, when system32\wineboot.exe is
// no program: the stand-in is replaced by a file that is not one for the case's time.
class RefusedPowerTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        standIn_ = readFile(systemWinebootPath());
        ASSERT_TRUE(standIn_.has_value()) << "cannot read the stand-in wineboot";
        ASSERT_TRUE(writeFile(systemWinebootPath(), "This file is not a program.\r\n"));
    }
    void TearDown() override {
        if (standIn_) {
            EXPECT_TRUE(writeFile(systemWinebootPath(), *standIn_)) << "the stand-in wineboot was not put back";
            EXPECT_TRUE(standInWinebootInstalled());
        }
        PowerTest::TearDown();
    }

    // Expects the warning box with the report, answered OK.
    void expectReport(const std::string& report, DWORD timeoutMs) {
        HWND box = waitForMessageBox(kDefaultTitle, pid(), timeoutMs);
        ASSERT_NE(box, nullptr) << "the refusal was not reported";
        EXPECT_EQ(messageBoxText(box), report);
        EXPECT_EQ(messageBoxButtons(box), std::vector<int>{IDOK});
        HWND icon = messageBoxIconControl(box);
        ASSERT_NE(icon, nullptr) << "the report shows no icon";
        const StandardIcon seen = waitForIcon(icon, StandardIcon::Warning, kBoxTimeoutMs);
        EXPECT_EQ(seen, StandardIcon::Warning) << "looks most like the " << toString(seen) << " icon";
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        ASSERT_TRUE(waitUntil([&] { return !anyBoxOpen(pid()); }, kBoxTimeoutMs));
    }

    std::optional<std::string> standIn_;
};

TEST_F(RefusedPowerTest, ARefusedRestartIsReportedByAQuickCommandAndByTheTask) {
    const std::string message = systemMessage(ERROR_INVALID_FUNCTION);
    const std::string report = message.empty() ? "重启失败" : "重启失败：" + message;
    const std::size_t before = powerRequestsSize();

    ASSERT_TRUE(PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kQuickRestartCommand, 0), 0));
    HWND question = waitForMessageBox("快速重启:", pid(), kBoxTimeoutMs);
    ASSERT_NE(question, nullptr) << "no question";
    ASSERT_TRUE(answerMessageBox(question, IDYES));
    ASSERT_NO_FATAL_FAILURE(expectReport(report, kBoxTimeoutMs));

    ASSERT_NO_FATAL_FAILURE(choose(radios_[1]));
    ASSERT_NO_FATAL_FAILURE(setTimeAhead(kLeadSeconds));
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_NO_FATAL_FAILURE(expectReport(report, (kLeadSeconds + 5) * 1000));
    EXPECT_EQ(openBoxes(kDefaultTitle, pid()), 0U) << "the word was shown as well";
    EXPECT_TRUE(powerRequests(before).empty()) << "a request reached wineboot";
    EXPECT_TRUE(app_.running());
}

}  // namespace
}  // namespace tavik::e2e
