// The command line of tavik.exe, from outside: a first copy started with options, lines
// a second copy hands the running one and the exit codes it ends with, and where the
// texts go (a pipe, or a box when no console can take them). Arguments go wide
// (CreateProcessW), so a Chinese title arrives whole under every ANSI code page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "harness.h"
#include "input.h"
#include "target_app_ids.h"

namespace tavik::e2e {
namespace {

const std::string kIdleCaption = "执行任务";
const std::string kArmedCaption = "取消任务";
const std::string kWorkerTitle = "信息：";
const std::string kChineseTitle = "测试窗口";
const char* const kMessageBoxClass = "#32770";

constexpr DWORD kBoxTimeoutMs = 5000;
constexpr DWORD kSettleMs = 3000;
// A copy that hands its line over looks for the running copy for about 2 s and waits up
// to 5 s for its answer.
constexpr DWORD kCopyEndsMs = 15000;
constexpr DWORD kLooksForAboutMs = 1900;
// The tray icon's callback message, by which the driver pops up the program's menu.
constexpr UINT kTrayCallbackMessage = WM_APP + 100;

struct Place {
    int left;
    int top;
};
constexpr Place kHideGroup{5, 24};
constexpr Place kTitleBox{48, 40};
constexpr Place kTaskGroup{5, 109};
constexpr Place kTaskButton{208, 11};
constexpr Place kRadios[] = {{8, 40}, {80, 40}, {152, 40}, {224, 40}};
constexpr std::size_t kRestartRadio = 1;

HWND controlAt(HWND main, Place group, Place at) {
    HWND box = childAt(main, group.left, group.top);
    return box != nullptr ? childAt(box, at.left, at.top) : nullptr;
}

std::string utf8Of(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// The second of the day that is `ahead` seconds from now, local time.
int secondOfDayAhead(int ahead) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return (now.wHour * 3600 + now.wMinute * 60 + now.wSecond + ahead) % (24 * 3600);
}

// The local time `ahead` seconds from now as H:MM:SS.
std::string timeAhead(int ahead) {
    const int at = secondOfDayAhead(ahead);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", at / 3600, at / 60 % 60, at % 60);
    return text;
}

bool waitVisible(HWND window, bool visible) {
    return waitUntil([&] { return (IsWindowVisible(window) != FALSE) == visible; }, kSettleMs);
}

bool isChecked(HWND radio) {
    DWORD_PTR state = 0;
    return SendMessageTimeoutA(radio, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSettleMs, &state) != 0 &&
           state == BST_CHECKED;
}

bool anyBoxOpen(DWORD pid) {
    const std::vector<HWND> windows = topLevelWindows(pid, true);
    return std::any_of(windows.begin(), windows.end(),
                       [](HWND w) { return sameClass(className(w), kMessageBoxClass); });
}

// How a copy started with a line ended.
struct CopyRun {
    std::optional<DWORD> code;  // none: it had not ended in time
    bool madeWindow = false;    // any top-level window of its own, hidden ones too
    double ms = 0;
    std::string output;  // what it wrote to a pipe given as its standard output
};

// Waits for `copy` to end, watching for windows of its own and emptying `pipe`.
void watchUntilEnd(Process& copy, CopyRun& run, HANDLE pipe = nullptr) {
    const double start = nowMs();
    const auto drain = [&] {
        DWORD available = 0;
        while (pipe != nullptr && PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char bytes[4096];
            DWORD read = 0;
            if (!ReadFile(pipe, bytes, sizeof bytes, &read, nullptr) || read == 0)
                break;
            run.output.append(bytes, read);
        }
    };
    waitUntil(
        [&] {
            run.madeWindow = run.madeWindow || !topLevelWindows(copy.pid()).empty();
            drain();
            return !copy.running();
        },
        kCopyEndsMs, 10);
    run.ms = nowMs() - start;
    drain();
    run.code = copy.waitExit(0);
}

class CommandLineE2e : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(removePath(kMarkerPath)) << "cannot remove " << kMarkerPath;
        ASSERT_TRUE(windowsWithTitle(kMainTitle, 0, false).empty()) << "a main window exists before the test";
    }

    void TearDown() override {
        for (Process& p : started_)
            p.terminate();
        started_.clear();
        removePath(kMarkerPath);
    }

    // The first copy, started with `args`, once its window shows.
    void startRunning(const std::string& args = "") {
        StartedProgram started = startAndWaitForWindow(tavikPath(), kMainTitle, args);
        started_.push_back(std::move(started.process));
        running_ = &started_.back();
        ASSERT_TRUE(running_->valid()) << "cannot start " << tavikPath();
        main_ = started.window;
        ASSERT_NE(main_, nullptr) << "no main window";
    }

    HWND startTarget(const std::string& title) {
        started_.push_back(Process::startWide(targetAppPath(), L"\"" + wideFrom936(title) + L"\""));
        const Process& p = started_.back();
        return p.valid() ? waitForWindow(title, p.pid(), kStartTimeoutMs, kTargetClassName) : nullptr;
    }

    // Another copy started with `args` from the driver (a console program), until it ends.
    CopyRun runCopy(const std::string& args) {
        Process copy = Process::startWide(tavikPath(), wideFrom936(args));
        CopyRun run;
        EXPECT_TRUE(copy.valid()) << "error " << copy.startError();
        watchUntilEnd(copy, run);
        return run;
    }

    // The same with a pipe as its standard output.
    CopyRun runCopyIntoPipe(const std::string& args) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        CopyRun run;
        if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
            ADD_FAILURE() << "CreatePipe error " << GetLastError();
            return run;
        }
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        Process copy = Process::startWide(tavikPath(), wideFrom936(args), 0, writeEnd);
        CloseHandle(writeEnd);
        EXPECT_TRUE(copy.valid()) << "error " << copy.startError();
        watchUntilEnd(copy, run, readEnd);
        CloseHandle(readEnd);
        return run;
    }

    // A copy started with `args` by target_app's launcher, itself started without a
    // console: no console and no standard handles for the copy's texts. `whileRunning`
    // is called once the launcher runs; the launcher's exit code is the copy's.
    CopyRun runWithoutConsole(const std::string& args, const std::function<void()>& whileRunning) {
        Process launcher =
            Process::startWide(targetAppPath(), L"--launch " + wideFrom936(args), DETACHED_PROCESS, HANDLE{nullptr});
        CopyRun run;
        EXPECT_TRUE(launcher.valid()) << "error " << launcher.startError();
        whileRunning();
        run.code = launcher.waitExit(kCopyEndsMs);
        return run;
    }

    HWND taskButton() { return controlAt(main_, kTaskGroup, kTaskButton); }
    HWND titleBox() { return controlAt(main_, kHideGroup, kTitleBox); }

    std::list<Process> started_;
    Process* running_ = nullptr;
    HWND main_ = nullptr;
};

// ---------------------------------------------------------------- a first copy

TEST_F(CommandLineE2e, AFirstCopyArmsTheTaskItIsGivenAndItFiresOnce) {
    if (!powerCasesAllowed())
        GTEST_SKIP() << "power requests would reach the real system: not under Wine with the stand-in wineboot";
    const std::size_t before = powerRequestsSize();
    ASSERT_NO_FATAL_FAILURE(startRunning("/at " + timeAhead(8) + " /restart"));
    EXPECT_EQ(windowText(taskButton()), kArmedCaption);
    EXPECT_FALSE(anyBoxOpen(running_->pid())) << "arming from the command line asked something";
    HWND box = waitForMessageBox(kWorkerTitle, running_->pid(), 20000);
    ASSERT_NE(box, nullptr) << "the task did not fire";
    EXPECT_EQ(messageBoxText(box), "重启");
    Sleep(kSettleMs);
    EXPECT_EQ(powerRequests(before), std::vector<std::string>{"--kill"});
    answerMessageBox(box, IDOK);
}

TEST_F(CommandLineE2e, TrayStartsWithTheWindowNeverShownAndTheIconInPlace) {
    started_.push_back(Process::startWide(tavikPath(), L"/tray"));
    const Process& copy = started_.back();
    ASSERT_TRUE(copy.valid());
    HWND window = nullptr;
    bool everVisible = false;
    const double start = nowMs();
    while (nowMs() - start < kSettleMs) {
        for (HWND w : windowsWithTitle(kMainTitle, copy.pid(), false)) {
            window = w;
            everVisible = everVisible || IsWindowVisible(w) != FALSE;
        }
        Sleep(5);
    }
    ASSERT_NE(window, nullptr) << "no main window";
    EXPECT_FALSE(everVisible) << "the window showed";
    EXPECT_TRUE(waitUntil([] { return trayIcons().size() == 1; }, kBoxTimeoutMs)) << "no tray icon";
    EXPECT_TRUE(copy.running());
}

// A script that starts a first copy with its output into a pipe reads to the pipe's end
// once the copy has started, not once it ends.
TEST_F(CommandLineE2e, AFirstCopyLetsAPipeGivenAsItsOutputGoOnceStarted) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 0)) << "CreatePipe error " << GetLastError();
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    started_.push_back(Process::startWide(tavikPath(), L"/tray", 0, writeEnd));
    CloseHandle(writeEnd);
    const Process& copy = started_.back();
    ASSERT_TRUE(copy.valid()) << "error " << copy.startError();
    const bool ended = waitUntil(
        [&] {
            DWORD available = 0;
            return !PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) &&
                   GetLastError() == ERROR_BROKEN_PIPE;
        },
        kStartTimeoutMs);
    CloseHandle(readEnd);
    EXPECT_TRUE(ended) << "the running copy still holds the pipe";
    EXPECT_TRUE(waitUntil([] { return trayIcons().size() == 1; }, kBoxTimeoutMs)) << "no tray icon";
    EXPECT_TRUE(copy.running());
}

// Alt+Z and Alt+X stay free for other programs; the keys asked for hide and show, and
// the menu names them.
TEST_F(CommandLineE2e, TheKeysAskedForAreTheOnlyHotkeysAndTheMenuNamesThem) {
    const std::string title = "Tavik Hotkey Target";
    HWND target = startTarget(title);
    ASSERT_NE(target, nullptr);
    ASSERT_NO_FATAL_FAILURE(startRunning("/hidekey Ctrl+Alt+H /showkey Ctrl+Alt+J"));
    constexpr int kDriverHotkeyId = 1;
    for (const UINT key : {UINT{'Z'}, UINT{'X'}}) {
        EXPECT_TRUE(RegisterHotKey(nullptr, kDriverHotkeyId, MOD_ALT, key))
            << "Alt+" << static_cast<char>(key) << " is taken: error " << GetLastError();
        UnregisterHotKey(nullptr, kDriverHotkeyId);
    }

    ASSERT_TRUE(setText(titleBox(), title));
    ASSERT_TRUE(bringToFront(target));
    sendKeys({VK_CONTROL, VK_MENU, 'H'});
    EXPECT_TRUE(waitVisible(target, false)) << "Ctrl+Alt+H did not hide the target";
    sendKeys({VK_CONTROL, VK_MENU, 'J'});
    EXPECT_TRUE(waitVisible(target, true)) << "Ctrl+Alt+J did not show the target";

    MenuProbe probe;
    ASSERT_TRUE(probe.install(main_)) << "cannot hook tavik's thread with the menu probe";
    ASSERT_TRUE(PostMessageA(main_, kTrayCallbackMessage, 0, WM_RBUTTONUP));
    HWND menu = waitForPopUpMenu(running_->pid(), kBoxTimeoutMs);
    ASSERT_NE(menu, nullptr) << "no pop-up menu";
    const std::optional<std::vector<std::string>> lines = probe.waitForPopUp(1);
    ASSERT_TRUE(lines.has_value()) << "the probe reported no pop-up";
    for (const char* line : {"20003 H.隐藏(Ctrl+Alt+H)", "20004 D.显示(Ctrl+Alt+J)"})
        EXPECT_NE(std::find(lines->begin(), lines->end(), line), lines->end()) << line;
    postKey(menu, VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return visiblePopUpMenu(running_->pid()) == nullptr; }, kBoxTimeoutMs));
}

// ---------------------------------------------------------------- lines handed to the running copy

TEST_F(CommandLineE2e, ASecondCopyCancelsTheRunningCopysTaskEndingWith0AndNoBox) {
    if (!powerCasesAllowed())
        GTEST_SKIP() << "arms a power action: not under Wine with the stand-in wineboot";
    ASSERT_NO_FATAL_FAILURE(startRunning("/at " + timeAhead(3600) + " /shutdown"));
    ASSERT_EQ(windowText(taskButton()), kArmedCaption);
    const CopyRun run = runCopy("/cancel");
    EXPECT_EQ(run.code, 0U);
    EXPECT_FALSE(run.madeWindow) << "the second copy made a window (or a box)";
    EXPECT_TRUE(waitUntil([&] { return windowText(taskButton()) == kIdleCaption; }, kSettleMs));
    EXPECT_FALSE(anyBoxOpen(running_->pid()));
}

TEST_F(CommandLineE2e, HideAndShowByTitleActOnTheWindowOrEndWith1TouchingNothing) {
    HWND target = startTarget(kChineseTitle);
    ASSERT_NE(target, nullptr);
    ASSERT_NO_FATAL_FAILURE(startRunning());

    const std::vector<HWND> shownBefore = topLevelWindows(0, true);
    const CopyRun missing = runCopy("/hide \"没有这个窗口\"");
    EXPECT_EQ(missing.code, 1U);
    EXPECT_FALSE(missing.madeWindow);
    EXPECT_EQ(topLevelWindows(0, true), shownBefore) << "a window was hidden or shown";

    const CopyRun hidden = runCopy("/hide \"" + kChineseTitle + "\"");
    EXPECT_EQ(hidden.code, 0U);
    EXPECT_TRUE(waitVisible(target, false)) << "the target is still visible";
    EXPECT_EQ(windowText(titleBox()), kChineseTitle);

    ASSERT_TRUE(setText(titleBox(), ""));
    const CopyRun shown = runCopy("/show \"" + kChineseTitle + "\"");
    EXPECT_EQ(shown.code, 0U);
    EXPECT_TRUE(waitVisible(target, true)) << "the target is still hidden";
    EXPECT_EQ(windowText(titleBox()), kChineseTitle);
    EXPECT_FALSE(anyBoxOpen(running_->pid())) << "the hide or the show was not silent";
}

// "In N minutes" means once: the running copy arms the task for the second a minute from
// when the line arrived, with the action asked for alone checked; it fires, and the task
// is then idle.
TEST_F(CommandLineE2e, InMinutesArmsTheTaskOnceForTheSecondThatFarAhead) {
    if (!powerCasesAllowed())
        GTEST_SKIP() << "power requests would reach the real system: not under Wine with the stand-in wineboot";
    ASSERT_NO_FATAL_FAILURE(startRunning());
    HWND group = childAt(main_, kTaskGroup.left, kTaskGroup.top);
    ASSERT_NE(group, nullptr);
    const std::vector<HWND> row = timeRow(group);
    ASSERT_EQ(row.size(), 9U) << "the time fields' row";
    std::vector<HWND> radios;
    for (const Place& place : kRadios)
        radios.push_back(childAt(group, place.left, place.top));
    const std::size_t before = powerRequestsSize();

    const int earliest = secondOfDayAhead(60);
    const CopyRun run = runCopy("/in 1 /restart");
    const int latest = secondOfDayAhead(60);
    EXPECT_EQ(run.code, 0U);
    EXPECT_EQ(windowText(taskButton()), kArmedCaption);
    for (std::size_t i = 0; i < radios.size(); ++i)
        EXPECT_EQ(isChecked(radios[i]), i == kRestartRadio) << "radio button " << i;
    const int armed =
        std::stoi(windowText(row[0])) * 3600 + std::stoi(windowText(row[3])) * 60 + std::stoi(windowText(row[6]));
    EXPECT_TRUE(earliest <= latest ? armed >= earliest && armed <= latest : armed >= earliest || armed <= latest)
        << windowText(row[0]) << ":" << windowText(row[3]) << ":" << windowText(row[6]);

    HWND box = waitForMessageBox(kWorkerTitle, running_->pid(), 80000);
    ASSERT_NE(box, nullptr) << "the task did not fire";
    EXPECT_EQ(messageBoxText(box), "重启");
    Sleep(kSettleMs);
    EXPECT_EQ(powerRequests(before), std::vector<std::string>{"--kill"});
    answerMessageBox(box, IDOK);
    EXPECT_TRUE(waitUntil([&] { return windowText(taskButton()) == kIdleCaption; }, kSettleMs))
        << "the task armed for once is still armed after its firing";
}

// Sent to the running copy, /tray hides its window to the tray as the close question
// answered No does.
TEST_F(CommandLineE2e, TrayHandedToTheRunningCopyHidesItsWindowToTheTray) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    ASSERT_TRUE(IsWindowVisible(main_));
    const CopyRun run = runCopy("/tray");
    EXPECT_EQ(run.code, 0U);
    EXPECT_FALSE(run.madeWindow) << "the second copy made a window (or a box)";
    EXPECT_TRUE(waitVisible(main_, false)) << "the running copy's window is still shown";
    EXPECT_FALSE(IsIconic(main_)) << "minimised instead of hidden to the tray";
    EXPECT_TRUE(waitUntil([] { return trayIcons().size() == 1; }, kBoxTimeoutMs)) << "no tray icon";
    EXPECT_FALSE(anyBoxOpen(running_->pid()));
}

TEST_F(CommandLineE2e, ExitEndsTheRunningCopyShowingTheWindowsItHid) {
    const std::string title = "Tavik Exit Target";
    HWND target = startTarget(title);
    ASSERT_NE(target, nullptr);
    ASSERT_NO_FATAL_FAILURE(startRunning());
    ASSERT_EQ(runCopy("/hide \"" + title + "\"").code, 0U);
    ASSERT_TRUE(waitVisible(target, false));

    const CopyRun run = runCopy("/exit");
    EXPECT_EQ(run.code, 0U);
    EXPECT_EQ(running_->waitExit(kCopyEndsMs), 0U) << "the running copy did not end with 0";
    EXPECT_TRUE(waitVisible(target, true)) << "the hidden window was not shown again";
}

TEST_F(CommandLineE2e, ALineForTheRunningCopyWithNoneRunningEndsWith3AndStartsNothing) {
    const CopyRun run = runCopy("/cancel");
    EXPECT_EQ(run.code, 3U);
    EXPECT_FALSE(run.madeWindow);
    EXPECT_GE(run.ms, kLooksForAboutMs) << "it did not look for the running copy for about 2 s";
    EXPECT_EQ(fileAttributes(kMarkerPath), INVALID_FILE_ATTRIBUTES) << "the marker was touched";
}

// ---------------------------------------------------------------- where the texts go

TEST_F(CommandLineE2e, WithoutAConsoleTheUsageAndABadLineShowInABox) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    struct Case {
        const char* args;
        std::string text;
        StandardIcon icon;
        DWORD code;
    };
    const Case cases[] = {
        {"/at 25:00 /shutdown",
         "命令行错误：“/at”后面的时间“25:00”无效，应写成 时:分 或 时:分:秒（时 0-23，分和秒 0-59）。",
         StandardIcon::Warning, 2},
        {"/?", commandLineUsage(), StandardIcon::Information, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CopyRun run = runWithoutConsole(c.args, [&] {
            HWND box = nullptr;
            waitUntil(
                [&] {
                    for (HWND w : windowsWithTitle(kMainTitle, 0, true)) {
                        if (sameClass(className(w), kMessageBoxClass))
                            box = w;
                    }
                    return box != nullptr;
                },
                kBoxTimeoutMs);
            ASSERT_NE(box, nullptr) << "no box";
            EXPECT_EQ(messageBoxText(box), c.text);
            EXPECT_EQ(waitForIcon(messageBoxIconControl(box), c.icon, kBoxTimeoutMs), c.icon);
            EXPECT_NE(windowPid(box), running_->pid()) << "the running copy showed the box";
            answerMessageBox(box, IDOK);
        });
        EXPECT_EQ(run.code, c.code);
    }
    // The running copy is untouched: one main window, its task idle, no box.
    std::size_t mainWindows = 0;
    for (HWND w : windowsWithTitle(kMainTitle, 0, false))
        mainWindows += sameClass(className(w), "TavikMainWindow") ? 1 : 0;
    EXPECT_EQ(mainWindows, 1U);
    EXPECT_EQ(windowText(taskButton()), kIdleCaption);
    EXPECT_FALSE(anyBoxOpen(running_->pid()));
    EXPECT_TRUE(running_->running());
}

TEST_F(CommandLineE2e, TheUsageIntoAPipeIsExactlyItsUtf8Bytes) {
    const CopyRun run = runCopyIntoPipe("/?");
    EXPECT_EQ(run.code, 0U);
    EXPECT_FALSE(run.madeWindow);
    EXPECT_EQ(run.output, utf8Of(wideFrom936(commandLineUsage())) + "\r\n");
    // "用法：tavik [选项]" and its line break lead.
    EXPECT_EQ(run.output.rfind("\xE7\x94\xA8\xE6\xB3\x95\xEF\xBC\x9Atavik [\xE9\x80\x89\xE9\xA1\xB9]\r\n", 0), 0U);
}

}  // namespace
}  // namespace tavik::e2e
