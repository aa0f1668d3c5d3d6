// Carrying out the command line: a first copy's start, a line handed to the running
// copy and its refusals, and where the texts go.

#include "app/command_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "fake_platform.h"

namespace {

using Words = std::vector<std::u16string>;
using Calls = std::vector<std::string>;

// The marker file as the fake's file table keys it; a refused start is shown to have left no trace
// by this key staying absent.
const std::string MarkerKey = "C:\\WINDOWS\\KEMSY1";
// Process id for windows of other programs; the +1 to +3 offsets keep the running copy's window, a
// foreign window and their threads apart from each other and from the fake's own process.
constexpr std::uint32_t OtherProcess = 0x200;
// One modifier mask for Ctrl+Alt, which appears as 0x3 in the logged hotkey calls.
constexpr std::uint32_t CtrlAlt = win::ModControl | win::ModAlt;
// A start that goes on to the message loop returns this from the fake's loop.
constexpr int RanOn = 0;

// Matches a whole logged call, arguments included; firstCall is the one that matches by prefix.
bool called(const FakePlatform& fake, const std::string& call) {
    const Calls& calls = fake.calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Where the first call starting with `prefix` comes; the end when none does.
std::size_t firstCall(const FakePlatform& fake, const std::string& prefix) {
    const Calls& calls = fake.calls();
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    const auto found =
        std::find_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    // Equals calls().size() when nothing matches, which is how the tests assert that a step never
    // happened.
    return static_cast<std::size_t>(found - calls.begin());
}

// A copy of the program: its own system (fake) and its program.
struct Copy {
    // Copying is deleted because app is built from this very fake.
    Copy() = default;
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // Declared before app, so it is constructed first and outlives it.
    FakePlatform fake;
    App app{fake};

    // Starts it with `words` as its arguments: the exit code it ended with, or RanOn.
    int start(const Words& words) {
        // runProgram reads its arguments from the fake, so they must be in place before the call.
        fake.arguments = words;
        int code = -2;
        // exitCodeOf yields a value when the body ended through a process exit; otherwise the code
        // that runProgram returned is used, which is RanOn once the fake's message loop returns.
        const std::optional<std::int32_t> ended = exitCodeOf([&] { code = runProgram(app); });
        return ended ? *ended : code;
    }
    // A 0 alone cannot tell a copy that ran on from one that exited with code 0, so this checks
    // that the message loop was entered.
    bool ranOn() const { return firstCall(fake, "RunMessageLoop(") != fake.calls().size(); }
    // app.main maps a Control to its window handle, and the fake holds that window's state.
    std::string text(Control control) { return fake.window(app.main[control]).text; }
    bool checked(Control control) { return fake.window(app.main[control]).checked; }
    bool visible() { return fake.window(app.main.window).visible; }
};

// The running copy's main window as another copy's system shows it: of another process,
// its messages handled by that copy's program.
Hwnd addRunningCopyWindow(FakePlatform& fake, App& running) {
    FakeWindow window;
    window.className = windowclass::Main;
    window.text = "Tavik小助手";
    window.visible = true;
    // Messages sent to this handle in the other copy's fake are handled by the running copy's App,
    // which is how a SendMessageTimeoutW in one copy reaches onCopyData in the other.
    window.events = &running;
    // Thread and process differ from the fake's own process; a window of the copy itself is never
    // asked (see the test with processId = FakeProcess, which expects no send).
    window.threadId = OtherProcess + 1;
    window.processId = OtherProcess;
    return fake.addWindow(window);
}

// The UTF-8 bytes of a code page 936 text.
std::string utf8(const char* text) { return utf8Of(widenCp936(text)); }

// The copy running already, started without arguments, and a copy started after it.
struct TwoCopies {
    TwoCopies() {
        // The running copy must reach its loop; clearing its calls afterwards leaves only what the
        // handed line does.
        EXPECT_EQ(running.start({}), RanOn);
        running.fake.clearCalls();
        // Each Copy has its own fake, so the running copy's window has to be added to the second
        // copy's system by hand.
        runningWindow = addRunningCopyWindow(second.fake, running.app);
        // One system: the running copy holds the marker.
        second.fake.files[MarkerKey] = FakeFile{std::string(1, '\0'), 0x22, false, false, 1};
        // Texts then go to standard output as UTF-8, so the tests read standardOutput rather than
        // message boxes.
        second.fake.standardOutputFileOrPipe = true;
    }
    TwoCopies(const TwoCopies&) = delete;
    TwoCopies& operator=(const TwoCopies&) = delete;

    // Another program's top-level window in the running copy's system.
    Hwnd addWindowTitled(const std::string& title, bool visible = true) {
        FakeWindow window;
        window.className = "Notepad";
        window.text = title;
        window.visible = visible;
        window.threadId = OtherProcess + 3;
        window.processId = OtherProcess + 2;
        // Added to the running copy's system, because /hide and /show act there; it is kept for
        // otherVisible.
        other = running.fake.addWindow(window);
        return other;
    }
    bool otherVisible() { return running.fake.window(other).visible; }

    // Hands `words` to the running copy, the way a copy started with them does.
    int send(const Words& words) { return second.start(words); }

    Copy running;
    Copy second;
    Hwnd runningWindow = Hwnd::none;
    Hwnd other = Hwnd::none;  // the window added last
};

// ---------------------------------------------------------------- a first copy

TEST(FirstCopy, CarriesOutItsLineOnceItsWindowExistsAndBeforeItIsShown) {
    struct Case {
        const char* what;
        Words words;
        std::function<void(Copy&)> check;
    };
    // Radio buttons as these cases use them: 单选框1 /shutdown, 单选框2 /restart, 单选框3 /logoff, 单选框4
    // /suspend.
    const Case cases[] = {
        {"/at arms the daily task for that time and action, with no box",
         {u"/at", u"7:05", u"/restart"},
         [](Copy& c) {
             EXPECT_TRUE(c.app.task->armed());
             // /at arms a daily task, so it is not marked one-shot.
             EXPECT_FALSE(c.app.task->once());
             // Hour, minute and second boxes joined: 7:05 becomes "07" "05" "00".
             EXPECT_EQ(c.text(Control::编辑框_时) + c.text(Control::编辑框_分) + c.text(Control::编辑框_秒), "070500");
             EXPECT_FALSE(c.checked(Control::单选框1));
             EXPECT_TRUE(c.checked(Control::单选框2));
             EXPECT_TRUE(c.fake.callsNamed("MessageBoxA").empty());
             EXPECT_TRUE(c.visible());
         }},
        {"/in arms a one-shot task that many minutes from now, to the second",
         {u"-IN", u"90", u"/suspend"},
         [](Copy& c) {
             EXPECT_TRUE(c.app.task->armed());
             EXPECT_TRUE(c.app.task->once());
             // The fake's clock reads 9:05:07.
             EXPECT_EQ(c.text(Control::编辑框_时) + c.text(Control::编辑框_分) + c.text(Control::编辑框_秒), "103507");
             EXPECT_TRUE(c.checked(Control::单选框4));
         }},
        {"/in across midnight",
         {u"/in", u"1439", u"/logoff"},
         [](Copy& c) {
             // 9:05:07 plus 1439 minutes (23 h 59 min) is 9:04:07 the next day, so the hour wraps
             // below 24.
             EXPECT_EQ(c.text(Control::编辑框_时) + c.text(Control::编辑框_分) + c.text(Control::编辑框_秒), "090407");
         }},
        {"/tray: the window is never shown, the icon is there with the tray's tooltip",
         {u"/tray", u"/at", u"22:30", u"/shutdown"},
         [](Copy& c) {
             EXPECT_FALSE(c.visible());
             // 5 is SW_SHOW; a /tray start never sends it to the main window.
             EXPECT_FALSE(called(c.fake, "ShowWindow(" + show(c.app.main.window) + ", 5)"));
             EXPECT_EQ(c.fake.liveNotifyIcons(), 1U);
             EXPECT_EQ(c.app.tray.tip, std::string("Vorla关机小助手"));
             EXPECT_TRUE(c.app.task->armed());
         }},
        {"/hidekey and /showkey: only the keys asked for are registered",
         {u"/hidekey", u"Ctrl+Alt+H", u"/showkey", u"none"},
         [](Copy& c) {
             // Only the hide key is registered: id 33001, Ctrl|Alt = 0x3, 'H' = 0x48; "none"
             // registers no show key and leaves NoHotkey.
             EXPECT_EQ(c.fake.callsNamed("RegisterHotKey"),
                       Calls{"RegisterHotKey(" + show(c.app.main.window) + ", 33001, 0x3, 0x48)"});
             EXPECT_EQ(c.app.hider->showChord(), NoHotkey);
             // Nothing was refused, so nothing is written.
             EXPECT_TRUE(c.fake.standardOutput.empty());
         }},
        {"/showkey alone keeps Alt+Z",
         {u"/showkey", u"F9"},
         [](Copy& c) {
             const std::string window = show(c.app.main.window);
             // The hide key stays at its default Alt+Z (0x1, 0x5A) under id 33001; F9 is virtual
             // key 0x78 under id 33002.
             EXPECT_EQ(c.fake.callsNamed("RegisterHotKey"),
                       (Calls{"RegisterHotKey(" + window + ", 33001, 0x1, 0x5A)",
                              "RegisterHotKey(" + window + ", 33002, 0x0, 0x78)"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Copy copy;
        copy.fake.standardOutputFileOrPipe = true;
        // Every case must run on, hold the marker and mark itself runsOn, whatever its options.
        EXPECT_EQ(copy.start(c.words), RanOn);
        EXPECT_TRUE(copy.ranOn());
        EXPECT_TRUE(copy.app.marker.held());
        EXPECT_TRUE(copy.app.runsOn);
        c.check(copy);
    }
}

// The guard comes before the window, so a copy it turns away never shows an icon.
TEST(FirstCopy, RunsTheGuardBeforeItsWindowAndIcon) {
    Copy copy;
    ASSERT_EQ(copy.start({u"/tray"}), RanOn);
    // The guard's first platform call marks where it runs; window creation and the tray icon must
    // both come later.
    const std::size_t guard = firstCall(copy.fake, "FindFirstFileA(");
    EXPECT_LT(guard, firstCall(copy.fake, "CreateWindowExA("));
    EXPECT_LT(guard, firstCall(copy.fake, "Shell_NotifyIconA("));
    // With the marker free, a first copy never searches for another copy's window.
    EXPECT_EQ(firstCall(copy.fake, "FindWindowExW("), copy.fake.calls().size()) << "a first copy looked for another";
}

TEST(FirstCopy, WithTheIconRefusedTrayMinimisesTheWindow) {
    Copy copy;
    // Both adding and modifying the icon fail, so no icon exists.
    copy.fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
    ASSERT_EQ(copy.start({u"/tray"}), RanOn);
    EXPECT_FALSE(called(copy.fake, "ShowWindow(" + show(copy.app.main.window) + ", 5)"));
    // 6 is SW_MINIMIZE; with no icon, /tray minimises the window rather than hiding it.
    EXPECT_TRUE(called(copy.fake, "ShowWindow(" + show(copy.app.main.window) + ", 6)"));
}

// Code 4 cannot be the exit code of a copy that goes on running: it names the keys at
// its start and runs on; a key not asked for names nothing there.
TEST(FirstCopy, NamesTheHotkeysAskedForThatWereRefusedAndRunsOn) {
    struct Case {
        Words words;
        std::string line;
    };
    const Case cases[] = {
        {{u"/hidekey", u"Ctrl+Alt+H", u"/showkey", u"F9"},
         utf8("热键 Ctrl+Alt+H 和 F9 无法注册，可能已被其他程序占用。\r\n")},
        {{u"/hidekey", u"Ctrl+Alt+H"}, utf8("热键 Ctrl+Alt+H 无法注册，可能已被其他程序占用。\r\n")},
        {{u"/showkey", u"F10"}, ""},
    };
    for (const Case& c : cases) {
        Copy copy;
        copy.fake.standardOutputFileOrPipe = true;
        // Ctrl+Alt+H, F9 (VkF1 + 8) and the default hide key Alt+Z are all taken. Only the keys a
        // case asks for are named, so /showkey F10 alone gives no line even though Alt+Z failed.
        copy.fake.takenHotkeys = {{CtrlAlt, 'H'}, {0, win::VkF1 + 8}, {win::ModAlt, 'Z'}};
        EXPECT_EQ(copy.start(c.words), RanOn);
        EXPECT_EQ(copy.fake.standardOutput, c.line);
        EXPECT_TRUE(copy.fake.callsNamed("MessageBoxA").empty());
        EXPECT_TRUE(copy.visible());
        // Its say said, it lets the standard handles go: a pipe's reader is not kept
        // waiting for as long as the program runs.
        const std::size_t released = firstCall(copy.fake, "CloseHandle(std handles)");
        EXPECT_LT(released, firstCall(copy.fake, "RunMessageLoop("));
        if (!c.line.empty()) {
            EXPECT_GT(released, firstCall(copy.fake, "WriteFile(stdout"));
        }
    }
}

// ---------------------------------------------------------------- lines that end the copy at once

TEST(CommandLineStart, ABadLineOrTheUsageStartsNothing) {
    struct Case {
        Words words;
        int code;
        std::string box;
    };
    const Case cases[] = {
        {{u"/at", u"25:00", u"/shutdown"},
         2,
         "命令行错误：“/at”后面的时间“25:00”无效，应写成 时:分 或 时:分:秒（时 0-23，分和秒 0-59）。"},
        {{u"/hide", u""}, 2, "命令行错误：“/hide”后面的窗口标题是空的。"},
        {{u"/cancel", u"/frob"}, 2, "命令行错误：未知的选项“/frob”。"},
        {{u"/help"}, 0, commandLineUsage()},
        {{u"/?"}, 0, commandLineUsage()},
    };
    for (const Case& c : cases) {
        Copy copy;
        EXPECT_EQ(copy.start(c.words), c.code) << c.box;
        // Usage (code 0) uses the information icon, errors the exclamation icon; both are
        // task-modal and have no owner window (#0).
        const std::uint32_t icon = c.code == 0 ? win::MbIconInformation : win::MbIconExclamation;
        EXPECT_EQ(copy.fake.callsNamed("MessageBoxA"),
                  Calls{"MessageBoxA(#0, " + c.box + ", Tavik小助手, " + hex(icon | win::MbTaskModal) + ")"});
        // A bad line or the usage ends the copy before any of these startup steps.
        for (const char* step : {"CreateWindowExA(", "FindFirstFileA(", "CreateFileA(", "FindWindowExW(",
                                 "SendMessageTimeoutW(", "Shell_NotifyIconA(", "RegisterHotKey("}) {
            EXPECT_EQ(firstCall(copy.fake, step), copy.fake.calls().size()) << c.box << ": " << step;
        }
    }
}

// /cancel, /exit, /hide and /show only a running copy can carry out.
TEST(CommandLineStart, ALineForTheRunningCopyWithNoneRunningLooksForAboutTwoSecondsThenEndsWith3) {
    // Each of these needs a running copy, even when combined with options a first copy could carry
    // out.
    for (const Words& words : {Words{u"/cancel"}, Words{u"/exit"}, Words{u"/hide", u"Notes", u"/tray"},
                               Words{u"/show", u"Notes", u"/at", u"1:00", u"/logoff"}}) {
        Copy copy;
        copy.fake.standardOutputFileOrPipe = true;
        EXPECT_EQ(copy.start(words), 3);
        // Looks are repeated RunningCopyLooks times with 100 ms sleeps between them, then the copy
        // gives up with code 3.
        EXPECT_EQ(copy.fake.callsNamed("Sleep"), Calls(RunningCopyLooks, "Sleep(100)"));
        EXPECT_EQ(copy.fake.standardOutput, utf8("小助手没有运行，或者没有回应。\r\n"));
        EXPECT_EQ(copy.fake.liveWindows(), 0U);
        // Giving up must leave no window, no marker and no icon behind.
        EXPECT_EQ(copy.fake.files.count(MarkerKey), 0U) << "the marker was touched";
        EXPECT_EQ(firstCall(copy.fake, "Shell_NotifyIconA("), copy.fake.calls().size());
    }
}

// ---------------------------------------------------------------- where the texts go

TEST(CommandLineTextsGo, ToAFileOrPipeInUtf8ElseToTheConsoleElseBoxesForTheUsageAndErrorsOnly) {
    struct Case {
        const char* what;
        bool fileOrPipe;
        bool console;
        int code;
        std::string standardOutput;
        std::string consoleText;
        Calls boxes;
    };
    const std::string error = "命令行错误：未知的选项“/x”。";
    // A file or pipe wins even over a console; a console gets the text plus CRLF; with neither,
    // only codes 0 and 2 show a box, and codes 1, 3 and 4 are silent.
    const Case cases[] = {
        {"a file or pipe, even with a console",
         true,
         true,
         2,
         "\xE5\x91\xBD\xE4\xBB\xA4\xE8\xA1\x8C\xE9\x94\x99\xE8\xAF\xAF\xEF\xBC\x9A\xE6\x9C\xAA\xE7\x9F\xA5\xE7\x9A\x84"
         "\xE9\x80\x89\xE9\xA1\xB9\xE2\x80\x9C/x\xE2\x80\x9D\xE3\x80\x82\r\n",
         "",
         {}},
        {"the parent's console", false, true, 2, "", error + "\r\n", {}},
        {"an error in a box", false, false, 2, "", "", {"MessageBoxA(#0, " + error + ", Tavik小助手, 0x2030)"}},
        {"the usage in a box", false, false, 0, "", "", {"MessageBoxA(#0, " + error + ", Tavik小助手, 0x2040)"}},
        {"code 1 nowhere", false, false, 1, "", "", {}},
        {"code 3 nowhere", false, false, 3, "", "", {}},
        {"code 4 nowhere", false, false, 4, "", "", {}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.standardOutputFileOrPipe = c.fileOrPipe;
        fake.parentConsole = c.console;
        // Called directly with a fresh fake, so only the two flags and the code decide where the
        // text goes.
        writeCommandLineText(fake, error.c_str(), c.code);
        EXPECT_EQ(fake.standardOutput, c.standardOutput) << c.what;
        EXPECT_EQ(fake.console, c.consoleText) << c.what;
        EXPECT_EQ(fake.callsNamed("MessageBoxA"), c.boxes) << c.what;
    }
}

TEST(CommandLineTextsGo, TheUsageIntoAPipeIsItsUtf8BytesAndALineBreak) {
    Copy copy;
    copy.fake.standardOutputFileOrPipe = true;
    EXPECT_EQ(copy.start({u"/?"}), 0);
    EXPECT_EQ(copy.fake.standardOutput, utf8Of(widenCp936(commandLineUsage())) + "\r\n");
    // Checked as raw bytes at offset 0: the usage must begin with its heading.
    EXPECT_EQ(copy.fake.standardOutput.rfind("\xE7\x94\xA8\xE6\xB3\x95\xEF\xBC\x9Atavik", 0), 0U) << "用法：tavik";
}

// ---------------------------------------------------------------- a line handed to the running copy

TEST(TwoCopies, EachOptionHandedOverTakesEffectInTheRunningCopy) {
    struct Case {
        const char* what;
        std::function<void(TwoCopies&)> arrange;
        Words words;
        int code;
        std::function<void(TwoCopies&)> check;
    };
    // Same joined hour, minute and second text as in the first-copy cases.
    const auto taskTime = [](Copy& c) {
        return c.text(Control::编辑框_时) + c.text(Control::编辑框_分) + c.text(Control::编辑框_秒);
    };
    const Case cases[] = {
        {"/at",
         nullptr,
         {u"/at", u"23:59:58", u"/logoff"},
         0,
         [&](TwoCopies& t) {
             EXPECT_TRUE(t.running.app.task->armed());
             EXPECT_EQ(taskTime(t.running), "235958");
             EXPECT_TRUE(t.running.checked(Control::单选框3));
         }},
        {"/at while armed replaces the time, the action and the one-shot mark",
         [](TwoCopies& t) { t.running.app.task->arm(60, PowerAction::Suspend, true); },
         {u"/at", u"6:00", u"/shutdown"},
         0,
         [&](TwoCopies& t) {
             EXPECT_FALSE(t.running.app.task->once());
             EXPECT_EQ(taskTime(t.running), "060000");
             EXPECT_TRUE(t.running.checked(Control::单选框1));
             EXPECT_FALSE(t.running.checked(Control::单选框4));
         }},
        {"/in",
         nullptr,
         {u"/in", u"5", u"/restart"},
         0,
         [&](TwoCopies& t) {
             EXPECT_TRUE(t.running.app.task->once());
             // 9:05:07 plus 5 minutes is 9:10:07.
             EXPECT_EQ(taskTime(t.running), "091007");
         }},
        {"/cancel while armed",
         [](TwoCopies& t) { t.running.app.task->arm(60, PowerAction::Shutdown); },
         {u"/cancel"},
         0,
         [](TwoCopies& t) {
             EXPECT_FALSE(t.running.app.task->armed());
             // Cancelling puts the button back to its idle caption.
             EXPECT_EQ(t.running.text(Control::按钮1), TaskIdleCaption);
         }},
        {"/cancel while idle has nothing to do",
         nullptr,
         {u"/cancel"},
         0,
         [](TwoCopies& t) { EXPECT_TRUE(t.running.fake.callsNamed("SetText").empty()); }},
        {"/hide puts the title in the box and hides the window, silently",
         [](TwoCopies& t) { t.addWindowTitled("测试窗口"); },
         {u"/hide", u"\u6D4B\u8BD5\u7A97\u53E3"},
         0,
         [](TwoCopies& t) {
             EXPECT_EQ(t.running.text(Control::编辑框_标题), "测试窗口");
             EXPECT_FALSE(t.otherVisible());
             EXPECT_EQ(t.running.text(Control::按钮_隐藏), ShowCaption);
             EXPECT_TRUE(t.running.fake.callsNamed("MessageBoxA").empty());
         }},
        {"/show",
         [](TwoCopies& t) { t.addWindowTitled("Notes", false); },
         {u"/show", u"notes"},
         0,
         [](TwoCopies& t) { EXPECT_TRUE(t.otherVisible()); }},
        {"/hide of a title no window has",
         nullptr,
         {u"/hide", u"Nothing"},
         1,
         [](TwoCopies& t) {
             // Code 1 comes back to the sender as a line on its standard output; the running copy
             // made no show or hide call.
             EXPECT_EQ(t.second.fake.standardOutput, utf8("找不到标题为“Nothing”的窗口。\r\n"));
             EXPECT_TRUE(t.running.fake.callsNamed("ShowWindowAsync").empty());
         }},
        {"/tray hides the window as the close question's No does",
         nullptr,
         {u"/tray"},
         0,
         [](TwoCopies& t) {
             EXPECT_FALSE(t.running.visible());
             EXPECT_EQ(t.running.app.tray.tip, std::string("Vorla关机小助手"));
         }},
        {"/hidekey: the key in force goes before the new one comes",
         nullptr,
         {u"/hidekey", u"Ctrl+Alt+H"},
         0,
         [](TwoCopies& t) {
             const Calls& calls = t.running.fake.calls();
             const std::string window = show(t.running.app.main.window);
             const auto unregistered = std::find(calls.begin(), calls.end(), "UnregisterHotKey(" + window + ", 33001)");
             const auto registered =
                 std::find(calls.begin(), calls.end(), "RegisterHotKey(" + window + ", 33003, 0x3, 0x48)");
             // The old hide key (id 33001) is released before the new one is registered under
             // 33003.
             EXPECT_LT(unregistered, registered);
             // Checked separately because a missing registration would be end(), which the
             // ordering check alone would let pass.
             EXPECT_NE(registered, calls.end());
             EXPECT_EQ(t.running.app.hider->hideChord(), (KeyChord{CtrlAlt, 'H'}));
         }},
        {"/hidekey and /showkey swap the keys",
         nullptr,
         {u"/hidekey", u"Alt+X", u"/showkey", u"Alt+Z"},
         0,
         [](TwoCopies& t) {
             // Alt+X becomes the hide key and Alt+Z the show key; the line is checked against the
             // new pair, not against the keys in force.
             EXPECT_EQ(t.running.app.hider->hideChord(), DefaultShowChord);
             EXPECT_EQ(t.running.app.hider->showChord(), DefaultHideChord);
             EXPECT_NE(t.running.app.hider->hideHotkeyId(), 0);
             EXPECT_NE(t.running.app.hider->showHotkeyId(), 0);
         }},
        {"a hotkey refused is left unregistered and the rest is done",
         [](TwoCopies& t) {
             // F9 is taken only in the running copy's system, where the registration happens.
             t.running.fake.takenHotkeys.insert({0, win::VkF1 + 8});
         },
         {u"/showkey", u"F9", u"/at", u"1:00", u"/shutdown"},
         4,
         [](TwoCopies& t) {
             // The refused key is left without an id, yet the /at in the same line still arms the
             // task, and code 4 is returned.
             EXPECT_EQ(t.running.app.hider->showHotkeyId(), 0);
             EXPECT_TRUE(t.running.app.task->armed());
             EXPECT_EQ(t.second.fake.standardOutput, utf8("热键 F9 无法注册，可能已被其他程序占用。\r\n"));
         }},
        {"no window found wins over a hotkey refused",
         [](TwoCopies& t) {
             // Code 1 (no window) is returned rather than code 4 (a refused key).
             t.running.fake.takenHotkeys.insert({0, win::VkF1 + 8});
         },
         {u"/showkey", u"F9", u"/show", u"Nothing"},
         1,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoCopies t;
        if (c.arrange) {
            c.arrange(t);
        }
        // Calls made while arranging are cleared too, so the checks see only the handed line's
        // effects.
        t.running.fake.clearCalls();
        EXPECT_EQ(t.send(c.words), c.code);
        EXPECT_FALSE(t.second.ranOn());
        // The one live window is the running copy's window added to the second copy's fake; the
        // second copy made none of its own.
        EXPECT_EQ(t.second.fake.liveWindows(), 1U) << "the second copy made a window";
        EXPECT_EQ(t.second.fake.liveNotifyIcons(), 0U);
        EXPECT_FALSE(t.second.app.marker.held());
        // The line is sent exactly once.
        EXPECT_EQ(t.second.fake.callsNamed("SendMessageTimeoutW").size(), 1U);
        if (c.check) {
            c.check(t);
        }
    }
}

// The guard turns a copy with a line away: it hands the line over instead of its box.
TEST(TwoCopies, ACopyTheGuardTurnsAwayHandsItsLineOverWithoutABox) {
    TwoCopies t;
    // /tray is handed over as well, and hides the running copy's window.
    EXPECT_EQ(t.send({u"/at", u"22:00", u"/shutdown", u"/tray"}), 0);
    EXPECT_TRUE(t.second.fake.callsNamed("MessageBoxA").empty());
    // The guard opens the marker before it looks for the running copy's window.
    EXPECT_LT(firstCall(t.second.fake, "CreateFileA("), firstCall(t.second.fake, "FindWindowExW("));
    EXPECT_TRUE(t.running.app.task->armed());
    EXPECT_FALSE(t.running.visible());
}

// Hotkeys that would be one chord: with the default of the other key for a first copy,
// with the key in force for the running copy; the line changes nothing then.
TEST(TwoCopies, AKeyOneChordWithTheOtherKeyIsABadLine) {
    TwoCopies t;
    // Disarmed first, so a task armed later would show that part of the line was carried out.
    t.running.app.task->disarm();
    t.running.fake.clearCalls();
    // ALT+x matches the running copy's show key Alt+X regardless of case, so the whole line is
    // refused with code 2, /at included.
    EXPECT_EQ(t.send({u"/at", u"1:00", u"/shutdown", u"/hidekey", u"ALT+x"}), 2);
    EXPECT_FALSE(t.running.app.task->armed());
    EXPECT_TRUE(t.running.fake.callsNamed("RegisterHotKey").empty());
    EXPECT_TRUE(t.running.fake.callsNamed("UnregisterHotKey").empty());
    EXPECT_EQ(t.second.fake.standardOutput, utf8("命令行错误：隐藏和显示窗口不能用同一个热键“ALT+x”。\r\n"));

    // Against a running copy whose show key is another, the same key is right.
    t.running.app.hider->setHotkeys(std::nullopt, KeyChord{0, win::VkF1 + 8});
    Copy third;
    // Only the running copy's window is added to the third copy's system; the running copy checks
    // the key against its own show key.
    addRunningCopyWindow(third.fake, t.running.app);
    EXPECT_EQ(third.start({u"/hidekey", u"Alt+X"}), 0);
    EXPECT_EQ(t.running.app.hider->hideChord(), DefaultShowChord);

    // With no copy running, a first copy cannot have it: nothing starts, no marker.
    Copy alone;
    alone.fake.standardOutputFileOrPipe = true;
    // A first copy checks against the default show key, Alt+X, so nothing starts.
    EXPECT_EQ(alone.start({u"/hidekey", u"Alt+X"}), 2);
    EXPECT_EQ(alone.fake.files.count(MarkerKey), 0U);
    EXPECT_EQ(alone.fake.liveWindows(), 0U);
    EXPECT_EQ(alone.fake.standardOutput, utf8("命令行错误：隐藏和显示窗口不能用同一个热键“Alt+X”。\r\n"));
}

TEST(TwoCopies, ExitAnswersTheSenderThenEndsShowingTheWindowsItHid) {
    TwoCopies t;
    const Hwnd notes = t.addWindowTitled("Notes");
    // A window hidden by the running copy must be shown again when it exits.
    ASSERT_TRUE(t.running.app.hider->hide("Notes"));
    t.running.fake.clearCalls();
    const Words words = {u"/exit"};
    const std::vector<const char16_t*> pointers = {words[0].c_str()};
    CommandLinePayload payload;
    ASSERT_TRUE(payload.encode(pointers.data(), pointers.size()));
    // onCopyData is called directly, and exitCodeOf catches the process exit it ends in.
    const std::optional<std::int32_t> code =
        exitCodeOf([&] { t.running.app.onCopyData(CommandLineCopyDataTag, payload.bytes(), payload.byteSize()); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(t.running.fake.reply, commandLineReply(0));
    const Calls& calls = t.running.fake.calls();
    // The reply goes out before anything else, so the sender has its answer before the running
    // copy shows windows and exits.
    EXPECT_EQ(calls.front(), "ReplyMessage(" + hex(static_cast<std::uint64_t>(commandLineReply(0))) + ")");
    // 8 is SW_SHOWNA: the hidden window is shown again without being activated.
    EXPECT_TRUE(called(t.running.fake, "ShowWindowAsync(" + show(notes) + ", 8)"));
    EXPECT_EQ(calls.back(), "ExitProcess(0)");
}

// A block that is not a line of ours is answered 2 and changes nothing; a copy that does
// not run on takes nothing either.
TEST(TwoCopies, TheRunningCopyRefusesWhatIsNotALineOfOurs) {
    TwoCopies t;
    // Reinterprets UTF-16 units as bytes, two bytes to a unit.
    const auto block = [](const std::u16string& units) {
        return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
    };
    struct Case {
        const char* what;
        std::uintptr_t tag;
        std::string bytes;
        std::intptr_t answer;
    };
    // "/cancel", its NUL, then the empty argument that ends the list: 9 units.
    const std::u16string cancel(u"/cancel\0\0", 9);
    const Case cases[] = {
        {"another tag", CommandLineCopyDataTag + 1, block(cancel), commandLineReply(2)},
        {"no block", CommandLineCopyDataTag, "", commandLineReply(2)},
        {"an odd size", CommandLineCopyDataTag, block(cancel) + "x", commandLineReply(2)},
        {"no empty argument at the end", CommandLineCopyDataTag, block(std::u16string(u"/cancel\0", 8)),
         commandLineReply(2)},
        {"units after the end", CommandLineCopyDataTag, block(cancel + u"/tray"), commandLineReply(2)},
        {"over the bound", CommandLineCopyDataTag,
         block(std::u16string(u"/hide\0", 6) + std::u16string(CommandLinePayloadUnitsMax, u'a') + std::u16string(2, 0)),
         commandLineReply(2)},
        {"a line the parser refuses", CommandLineCopyDataTag, block(std::u16string(u"/cancel\0/at\0\0", 13)),
         commandLineReply(2)},
        {"an empty line", CommandLineCopyDataTag, block(std::u16string(1, 0)), commandLineReply(2)},
        {"the usage", CommandLineCopyDataTag, block(std::u16string(u"/?\0\0", 4)), commandLineReply(2)},
    };
    // Armed first, so a /cancel that was carried out would show.
    t.running.app.task->arm(60, PowerAction::Shutdown);
    for (const Case& c : cases) {
        t.running.fake.clearCalls();
        EXPECT_EQ(t.running.app.onCopyData(c.tag, c.bytes.data(), c.bytes.size()), c.answer) << c.what;
        // A refused block makes no platform call at all.
        EXPECT_TRUE(t.running.fake.calls().empty()) << c.what << ": " << t.running.fake.calls().front();
        EXPECT_TRUE(t.running.app.task->armed()) << c.what;
    }
    t.running.app.runsOn = false;
    // A copy that does not run on answers 0, which is not one of the command-line replies, and the
    // task stays armed.
    EXPECT_EQ(t.running.app.onCopyData(CommandLineCopyDataTag, cancel.data(), cancel.size() * 2), 0);
    EXPECT_TRUE(t.running.app.task->armed());
}

// A window of the class that answers other than with a reply of ours (another program's,
// a hung one, a copy the guard is turning away) is asked once; after about 2 s of looking
// the line has no answer.
TEST(TwoCopies, WindowsThatDoNotAnswerAreAskedOnceThenTheLineHasNoAnswer) {
    struct Case {
        const char* what;
        std::function<void(TwoCopies&)> arrange;
    };
    const Case cases[] = {
        {"a window of another program that does not know the message",
         [](TwoCopies& t) { t.second.fake.window(t.runningWindow).events = nullptr; }},
        {"a hung window", [](TwoCopies& t) { t.second.fake.window(t.runningWindow).hung = true; }},
        {"a copy that does not run on", [](TwoCopies& t) { t.running.app.runsOn = false; }},
        {"a window of the copy itself",
         [](TwoCopies& t) { t.second.fake.window(t.runningWindow).processId = FakeProcess; }},
    };
    for (const Case& c : cases) {
        TwoCopies t;
        c.arrange(t);
        t.running.app.task->arm(60, PowerAction::Shutdown);
        EXPECT_EQ(t.send({u"/cancel"}), 3) << c.what;
        const std::size_t sends = t.second.fake.callsNamed("SendMessageTimeoutW").size();
        // A window of the copy's own process is skipped and never asked; each of the others is
        // asked once.
        EXPECT_EQ(sends, c.what == std::string("a window of the copy itself") ? 0U : 1U) << c.what;
        EXPECT_EQ(t.second.fake.callsNamed("Sleep"), Calls(RunningCopyLooks, "Sleep(100)")) << c.what;
        // The task stays armed in every case, so no /cancel got through.
        EXPECT_TRUE(t.running.app.task->armed()) << c.what;
    }
}

TEST(TwoCopies, TheBlockSentIsTheArgumentsTaggedWithATimeOut) {
    TwoCopies t;
    EXPECT_EQ(t.send({u"/at", u"7:00", u"/logoff"}), 0);
    // "/at", "7:00", "/logoff", each with its NUL, then the empty one: 18 units.
    EXPECT_EQ(t.second.fake.callsNamed("SendMessageTimeoutW"), Calls{"SendMessageTimeoutW(" + show(t.runningWindow) +
                                                                     ", WM_COPYDATA, 0x54564B31, 36 bytes, "
                                                                     "SMTO_ABORTIFHUNG, 5000)"});
}

// A command may come while the t.running copy's confirmation box is open: the button then
// leaves the task as the command left it.
TEST(TwoCopies, ACommandWhileTheConfirmationBoxIsOpenIsTheLaterWord) {
    TwoCopies t;
    t.running.app.task->disarm();
    int sent = -1;
    // The hook fires while the confirmation box is open and clears itself first, so a box raised
    // by the nested send cannot re-enter it.
    t.running.fake.onMessageBox = [&](const std::string&, const std::string&, std::uint32_t) {
        t.running.fake.onMessageBox = nullptr;
        sent = t.send({u"/in", u"5", u"/logoff"});
    };
    // Clicking 按钮1 opens the confirmation box, during which the hook hands over /in 5 /logoff.
    t.running.app.onCommand(static_cast<std::uint32_t>(controlId(Control::按钮1)), win::BnClicked);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(t.running.app.task->armed());
    // After the box closes, the one-shot task the command armed is still there.
    EXPECT_TRUE(t.running.app.task->once()) << "the button armed its own task after the box";
}

}  // namespace
