// The routing of the main window's decoded events to the features that own them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        buildMainWindow(app);
        fake.clearCalls();
    }

    std::string text(Control control) { return fake.window(app.main[control]).text; }
    void setText(Control control, const std::string& value) { fake.window(app.main[control]).text = value; }
    void clicked(Control control) { app.onCommand(static_cast<std::uint32_t>(controlId(control)), win::BnClicked); }
    void menu(std::size_t position) { app.onCommand(MenuCommandBase + static_cast<std::uint32_t>(position), 0); }

    FakePlatform fake;
    App app{fake};
};

// Alt+Z, then Alt+X, unless other keys were asked for before the start: then only those
// are registered.
TEST_F(Routing, TheCreatedEventRegistersTheStartsHotkeysForTheMainWindowNotifyingTheClockLabel) {
    const struct {
        KeyChord hide;
        KeyChord show;
        std::vector<std::string> registered;
    } cases[] = {
        {DefaultHideChord, DefaultShowChord, {"33001, 0x1, 0x5A)", "33002, 0x1, 0x58)"}},
        {{win::ModControl | win::ModAlt, letterKey('Z')}, NoHotkey, {"33001, 0x3, 0x5A)"}},
        {NoHotkey, DefaultHideChord, {"33001, 0x1, 0x5A)"}},
    };
    for (const auto& c : cases) {
        FakePlatform started;
        App copy(started);
        copy.startHideChord = c.hide;
        copy.startShowChord = c.show;
        buildMainWindow(copy);
        Calls expected;
        for (const std::string& registration : c.registered) {
            expected.push_back("RegisterHotKey(" + show(copy.main.window) + ", " + registration);
        }
        EXPECT_EQ(started.callsNamed("RegisterHotKey"), expected);
        EXPECT_EQ(copy.hider->hotkeyNotifyControl(), copy.main[Control::标签1]);
        EXPECT_EQ(copy.hider->hideChord(), c.hide);
        EXPECT_EQ(copy.hider->showChord(), c.show);
    }
}

// The up-down control's default range makes the upper arrow propose a negative change;
// each notification steps its own spinner's field once.
TEST_F(Routing, SpinnerNotificationsStepTheirOwnFieldsTheUpperArrowUp) {
    struct Case {
        Control spinner;
        Control field;
        int delta;
        const char* after;
    };
    const Case cases[] = {
        {Control::调节器1, Control::编辑框_时, -1, "11"}, {Control::调节器1, Control::编辑框_时, 1, "9"},
        {Control::调节器2, Control::编辑框_分, -3, "11"}, {Control::调节器2, Control::编辑框_分, 0, "9"},
        {Control::调节器3, Control::编辑框_秒, -1, "11"}, {Control::调节器3, Control::编辑框_秒, 5, "9"},
    };
    for (const Case& c : cases) {
        for (Control field : {Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒}) {
            setText(field, "10");
        }
        app.onSpinnerDelta(controlId(c.spinner), c.delta);
        EXPECT_EQ(text(c.field), c.after) << index(c.spinner) << " delta " << c.delta;
        for (Control field : {Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒}) {
            if (field != c.field) {
                EXPECT_EQ(text(field), "10") << "another field moved";
            }
        }
    }
    fake.clearCalls();
    app.onSpinnerDelta(controlId(Control::标签2), -1);
    app.onSpinnerDelta(9999, -1);
    EXPECT_TRUE(fake.calls().empty()) << "only spinners step fields";
}

TEST_F(Routing, ClicksReachTheButtonsOwnersAndNothingElse) {
    clicked(Control::按钮1);
    EXPECT_EQ(text(Control::按钮1), "取消任务");
    FakeWindow other;
    other.text = "Other Program";
    other.visible = true;
    fake.addWindow(other);
    setText(Control::编辑框_标题, "Other Program");
    clicked(Control::按钮_隐藏);
    EXPECT_EQ(text(Control::按钮_隐藏), "显示窗口");
    fake.clearCalls();
    // Radio buttons, edits reporting changes and other notifications of the buttons do nothing.
    clicked(Control::单选框3);
    app.onCommand(static_cast<std::uint32_t>(controlId(Control::编辑框_标题)), win::EnChange);
    app.onCommand(static_cast<std::uint32_t>(controlId(Control::按钮1)), 1);
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(Routing, TheQuickCommandsOfTheMenuAskTheirQuestions) {
    const struct {
        std::size_t position;
        const char* item;
        const char* question;
    } cases[] = {
        {6, "S.快速关机", "MessageBoxA(#0, 是否执行快速关机？, 快速关机:, 0x2004)"},
        {7, "R.快速重启", "MessageBoxA(#0, 是否执行快速重启？, 快速重启:, 0x2004)"},
        {8, "C.快速注销", "MessageBoxA(#0, 是否执行快速注销？, 快速注销:, 0x2004)"},
        {9, "D.快速休眠", "MessageBoxA(#0, 是否执行快速休眠？, 快速休眠:, 0x2004)"},
    };
    for (const auto& c : cases) {
        ASSERT_STREQ(MenuItems[c.position].caption, c.item);
        fake.clearCalls();
        fake.messageBoxAnswers.push_back(win::IdNo);
        menu(c.position);
        EXPECT_EQ(fake.calls(), Calls{c.question}) << c.item;
    }
}

TEST_F(Routing, HotkeysAndTheHideItemsReachHidingAndTheProgramsOwnTitleHidesTheMainWindow) {
    setText(Control::编辑框_标题, "Tavik小助手");
    app.onHotkey(33001);
    EXPECT_FALSE(fake.window(app.main.window).visible);
    EXPECT_EQ(text(Control::按钮_隐藏), "显示窗口");
    menu(4);  // "D.显示(Alt+X)"
    EXPECT_TRUE(fake.window(app.main.window).visible);
    EXPECT_EQ(text(Control::按钮_隐藏), "隐藏窗口");
    menu(3);  // "H.隐藏(Alt+Z)"
    EXPECT_FALSE(fake.window(app.main.window).visible);
    app.onHotkey(33002);
    EXPECT_TRUE(fake.window(app.main.window).visible);
}

TEST_F(Routing, PictureEventsOfOtherControlsAndTimersOfOtherControlsAreIgnored) {
    app.onPictureButton(controlId(Control::标签5), true);
    app.onPictureButton(0, true);
    app.onTimer(controlId(Control::编辑框_时), TimerId);
    app.onTimer(controlId(Control::时钟1), TimerId + 1);
    EXPECT_TRUE(fake.calls().empty());
    app.onPictureButton(controlId(Control::图片框1), true);
    EXPECT_EQ(fake.callsNamed("SetCapture"), Calls{"SetCapture(" + show(app.main[Control::图片框1]) +
                                                   ")"});  // Only the picture box's lost capture reaches the picker.
    app.onPictureCaptureLost(controlId(Control::标签5));
    EXPECT_TRUE(app.hider->picker().dragging());
    app.onPictureCaptureLost(controlId(Control::图片框1));
    EXPECT_FALSE(app.hider->picker().dragging());
}

// Builds the program and hides another program's visible window with Alt+Z; a tick of
// the clock has looked at it since.
Hwnd hideAnotherProgramsWindow(App& app, FakePlatform& fake) {
    buildMainWindow(app);
    FakeWindow other;
    other.text = "Other Program";
    other.className = "Other";
    other.visible = true;
    other.threadId = 0x301;
    other.processId = 0x300;
    const Hwnd window = fake.addWindow(other);
    fake.window(app.main[Control::编辑框_标题]).text = "Other Program";
    app.onHotkey(33001);
    app.onTimer(controlId(Control::时钟1), TimerId);
    return window;
}

const std::string HiddenFileKey = "C:\\USERS\\TAVIK\\APPDATA\\LOCAL\\TAVIK\\HIDDEN-WINDOWS";

// Every end shows the windows this run hid again, before the program's own windows
// go, and removes their file; so does Windows closing this program alone while the
// session goes on.
TEST(Ends, ShowTheWindowsThisRunHidAgainFirst) {
    struct Case {
        const char* name;
        std::function<void(App&, FakePlatform&)> end;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"close answered Yes",
         [](App& app, FakePlatform& fake) {
             fake.messageBoxAnswers.push_back(win::IdYes);
             fake.sendMessage(app.main.window, win::WmClose, 0, 0);
         },
         true},
        {"S.退出 answered Yes",
         [](App& app, FakePlatform& fake) {
             fake.messageBoxAnswers.push_back(win::IdYes);
             app.onCommand(MenuCommandBase + 12, 0);
         },
         true},
        {"fatal error", [](App& app, FakePlatform&) { app.fail("内存不足。"); }, true},
        {"this program alone closed by Windows", [](App& app, FakePlatform&) { app.onEndSession(true, true); }, true},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        App app(fake);
        const Hwnd hidden = hideAnotherProgramsWindow(app, fake);
        ASSERT_FALSE(fake.window(hidden).visible);
        ASSERT_EQ(fake.files.count(HiddenFileKey), 1U);
        fake.clearCalls();
        EXPECT_EQ(exitCodeOf([&] { c.end(app, fake); }).has_value(), c.ends) << c.name;
        const Calls& calls = fake.calls();
        const std::string shown = "ShowWindowAsync(" + show(hidden) + ", 8)";
        const auto again = std::find(calls.begin(), calls.end(), shown);
        EXPECT_NE(again, calls.end()) << c.name;
        EXPECT_EQ(std::find(calls.begin(), again, "DestroyWindow(" + show(app.main.window) + ")"), again)
            << c.name << ": shown again after the window went";
        EXPECT_TRUE(fake.window(hidden).visible) << c.name;
        EXPECT_EQ(app.hider->hiddenWindows().size(), 0U) << c.name;
        EXPECT_EQ(fake.files.count(HiddenFileKey), 0U) << c.name;
    }
}

// The show commands posted with ShowWindowAsync, in order ("0" hide, "8" show).
Calls showCommandsPosted(const FakePlatform& fake) {
    Calls posted;
    for (const std::string& call : fake.callsNamed("ShowWindowAsync")) {
        posted.push_back(call.substr(call.rfind(' ') + 1, 1));
    }
    return posted;
}

// The end of the session: the windows this run hid are shown at its query (which is not
// refused) so that their programs can ask to save, and stay listed, whatever the ticks
// see, until the end is settled. Cancelled, they are hidden again as before the query;
// the session ending needs nothing more; this program closed alone ends as "S.退出"
// answered Yes does, without a question.
TEST(SessionEnd, ACancelledEndBringsBackWhatWasHiddenBeforeItsQuery) {
    struct Case {
        const char* name;
        bool query;
        bool ending;
        bool closeAppOnly;
        std::optional<std::int32_t> exitCode;
        bool visibleAfter;
        Calls postedAtTheEnd;  // ShowWindowAsync commands, for the hidden window
    };
    // The file names the windows hidden now: none once they are shown for the query.
    const std::vector<Case> cases = {
        {"cancelled", true, false, false, std::nullopt, false, {"0"}},
        {"the session ends", true, true, false, std::nullopt, true, {}},
        {"this program alone closes", true, true, true, 0, true, {"8"}},
        {"cancelled with no query before", false, false, false, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        App app(fake);
        const Hwnd hidden = hideAnotherProgramsWindow(app, fake);
        if (c.query) {
            fake.clearCalls();
            app.onQueryEndSession();
            EXPECT_EQ(fake.callsNamed("ShowWindowAsync"), Calls{"ShowWindowAsync(" + show(hidden) + ", 8)"}) << c.name;
            EXPECT_TRUE(fake.window(hidden).visible) << c.name;
            app.onTimer(controlId(Control::时钟1), TimerId);  // sees it visible
            EXPECT_EQ(fake.files.count(HiddenFileKey), 0U) << c.name;
        }
        EXPECT_EQ(app.hider->hiddenWindows().size(), 1U) << c.name;
        fake.clearCalls();
        EXPECT_EQ(exitCodeOf([&] { app.onEndSession(c.ending, c.closeAppOnly); }), c.exitCode) << c.name;
        EXPECT_EQ(showCommandsPosted(fake), c.postedAtTheEnd) << c.name;
        EXPECT_EQ(fake.window(hidden).visible, c.visibleAfter) << c.name;
        EXPECT_EQ(fake.files.count(HiddenFileKey), c.visibleAfter ? 0U : 1U) << c.name;
        EXPECT_TRUE(fake.callsNamed("MessageBoxA").empty()) << c.name;
    }
}

// After a cancelled end the state before the query is back: the window counts as hidden
// by this run, a tick does not drop it and the program's end shows it.
TEST(SessionEnd, AfterACancelledEndTheProgramsEndShowsTheWindowAgain) {
    FakePlatform fake;
    App app(fake);
    const Hwnd hidden = hideAnotherProgramsWindow(app, fake);
    app.onQueryEndSession();
    app.onEndSession(false, false);
    app.onTimer(controlId(Control::时钟1), TimerId);
    EXPECT_EQ(app.hider->hiddenWindows().count(HiddenWindows::State::Hidden), 1U);
    fake.clearCalls();
    fake.messageBoxAnswers.push_back(win::IdYes);
    EXPECT_EQ(exitCodeOf([&] { app.onCommand(MenuCommandBase + 12, 0); }), 0);
    EXPECT_EQ(fake.callsNamed("ShowWindowAsync"), Calls{"ShowWindowAsync(" + show(hidden) + ", 8)"});
    EXPECT_TRUE(fake.window(hidden).visible);
}

// What the person asks for while the end is pending stands when it is cancelled; when
// the session does end, a window hidden meanwhile is shown again like those hidden
// before the query.
TEST(SessionEnd, WhatIsAskedWhileTheEndIsPendingStandsUnlessTheSessionEnds) {
    struct Case {
        const char* name;
        std::uint32_t hotkey;
        bool ending;
        bool visibleAfter;
        Calls posted;  // ShowWindowAsync commands at the end
    };
    const Case cases[] = {
        {"Alt+X, cancelled", 33002, false, true, {}},
        {"Alt+Z, cancelled", 33001, false, false, {}},
        {"Alt+X, the session ends", 33002, true, true, {}},
        {"Alt+Z, the session ends", 33001, true, true, {"8"}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        App app(fake);
        const Hwnd hidden = hideAnotherProgramsWindow(app, fake);
        app.onQueryEndSession();
        app.onHotkey(c.hotkey);
        fake.clearCalls();
        app.onEndSession(c.ending, false);
        EXPECT_EQ(showCommandsPosted(fake), c.posted) << c.name;
        EXPECT_EQ(fake.window(hidden).visible, c.visibleAfter) << c.name;
        EXPECT_EQ(fake.files.count(HiddenFileKey), c.visibleAfter ? 0U : 1U) << c.name;
    }
}

TEST(Ends, AWindowItsOwnProgramShowedIsLeftAlone) {
    FakePlatform fake;
    App app(fake);
    const Hwnd window = hideAnotherProgramsWindow(app, fake);
    fake.window(window).visible = true;  // its program shows it, then hides it itself
    app.onTimer(controlId(Control::时钟1), TimerId);
    fake.window(window).visible = false;
    fake.clearCalls();
    fake.messageBoxAnswers.push_back(win::IdYes);
    EXPECT_EQ(exitCodeOf([&] { app.onCommand(MenuCommandBase + 12, 0); }), 0);
    EXPECT_TRUE(fake.callsNamed("ShowWindowAsync").empty());
    EXPECT_FALSE(fake.window(window).visible);
}

// ------------------------------------------------------------------ the hidden windows' sub-menu

// Another program's visible window, hidden by Alt+Z with its title typed in the box.
Hwnd hideByAltZ(App& app, FakePlatform& fake, const std::string& title, std::uint32_t thread) {
    FakeWindow other;
    other.text = title;
    other.className = "Other";
    other.visible = true;
    other.threadId = thread;
    other.processId = thread + 0x1000;
    const Hwnd window = fake.addWindow(other);
    fake.window(app.main[Control::编辑框_标题]).text = title;
    app.onHotkey(33001);
    return window;
}

// The pop-up's sub-menu maps its lines to the windows as it listed them: the choice comes
// once it has closed, and a tick may come between. A window no longer listed with its
// thread, or whose handle another thread now has, is not touched; the title box and the
// caption never are.
TEST(HiddenWindowsMenu, AChoiceShowsTheWindowAsThePopUpListedIt) {
    struct Case {
        const char* name;
        std::function<void(App&, FakePlatform&, Hwnd, Hwnd)> meanwhile;
        std::uint32_t chosen;
        std::vector<int> shown;  // which of the two windows
    };
    const std::vector<Case> cases = {
        {"the first line", [](App&, FakePlatform&, Hwnd, Hwnd) {}, 20101, {0}},
        {"the second line", [](App&, FakePlatform&, Hwnd, Hwnd) {}, 20102, {1}},
        {"全部显示", [](App&, FakePlatform&, Hwnd, Hwnd) {}, 20100, {0, 1}},
        {"no such line", [](App&, FakePlatform&, Hwnd, Hwnd) {}, 20103, {}},
        {"the first dropped by a tick meanwhile",
         [](App& app, FakePlatform& fake, Hwnd alpha, Hwnd) {
             fake.window(alpha).visible = true;  // its program showed it
             app.onTimer(controlId(Control::时钟1), TimerId);
         },
         20101,
         {}},
        {"全部显示 after the first was dropped",
         [](App& app, FakePlatform& fake, Hwnd alpha, Hwnd) {
             fake.window(alpha).visible = true;
             app.onTimer(controlId(Control::时钟1), TimerId);
         },
         20100,
         {1}},
        {"the list reordered meanwhile",
         [](App& app, FakePlatform& fake, Hwnd alpha, Hwnd) {
             fake.window(alpha).visible = true;
             app.onTimer(controlId(Control::时钟1), TimerId);
             fake.window(app.main[Control::编辑框_标题]).text = "Alpha";
             app.onHotkey(33001);  // listed again, now after Beta
             fake.window(app.main[Control::编辑框_标题]).text = "Beta";
         },
         20101,
         {0}},
        {"the first's handle now of another thread",
         [](App&, FakePlatform& fake, Hwnd alpha, Hwnd) { fake.window(alpha).threadId = 0x999; },
         20101,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        App app(fake);
        buildMainWindow(app);
        const Hwnd windows[] = {hideByAltZ(app, fake, "Alpha", 0x301), hideByAltZ(app, fake, "Beta", 0x302)};
        app.onTimer(controlId(Control::时钟1), TimerId);  // both seen hidden
        app.onTrayEvent(TrayEvent::RightButtonUp);
        ASSERT_EQ(fake.callsNamed("CreatePopupMenu").size(), 2U) << "no sub-menu";
        c.meanwhile(app, fake, windows[0], windows[1]);
        fake.clearCalls();
        app.onCommand(c.chosen, 0);
        Calls expected;
        for (const int i : c.shown) {
            const FakeWindow& w = fake.window(windows[i]);
            expected.push_back("AllowSetForegroundWindow(" + hex(w.processId) + ")");
            expected.push_back("ShowWindowAsync(" + show(windows[i]) + ", 1)");
        }
        Calls both;
        for (const std::string& call : fake.calls()) {
            if (call.rfind("AllowSet", 0) == 0 || call.rfind("ShowWindowAsync(", 0) == 0) {
                both.push_back(call);
            }
        }
        EXPECT_EQ(both, expected);
        EXPECT_EQ(fake.window(app.main[Control::按钮_隐藏]).text, "显示窗口") << "the caption changed";
        EXPECT_EQ(fake.window(app.main[Control::编辑框_标题]).text, "Beta") << "the title box changed";
        EXPECT_TRUE(fake.callsNamed("SetText").empty());
    }
}

// The pop-up lists the windows hidden now in the order they were hidden, by the titles
// they were hidden by: not one a show was asked for, nor one shown for the session's end.
TEST(HiddenWindowsMenu, ListsTheWindowsHiddenNowByTheirTitles) {
    FakePlatform fake;
    App app(fake);
    buildMainWindow(app);
    const auto subMenuLines = [&] {
        fake.clearCalls();
        app.onTrayEvent(TrayEvent::RightButtonUp);
        const Calls created = fake.callsNamed("CreatePopupMenu");
        Calls lines;
        if (created.size() == 2) {
            const std::string sub = "AppendMenuA(" + created[1].substr(created[1].find("m#")) + ", ";
            for (const std::string& call : fake.callsNamed("AppendMenuA")) {
                if (call.rfind(sub, 0) == 0) {
                    lines.push_back(call.substr(sub.size()));
                }
            }
        }
        return lines;
    };
    EXPECT_TRUE(subMenuLines().empty());
    hideByAltZ(app, fake, "Alpha", 0x301);
    fake.addWindow(FakeWindow{"Other", "记事本", Hwnd::none, 0, 0, 0, {}, true});
    fake.window(app.main[Control::编辑框_标题]).text = "记事本";
    app.onHotkey(33001);  // a window of the program's own thread: not listed
    hideByAltZ(app, fake, "Beta & Co", 0x302);
    hideByAltZ(app, fake, "Gamma", 0x303);
    EXPECT_EQ(subMenuLines(), (Calls{"0x0, 20101, Alpha)", "0x0, 20102, Beta && Co)", "0x0, 20103, Gamma)",
                                     "0x800, 0, null)", "0x0, 20100, 全部显示)"}));
    fake.window(app.main[Control::编辑框_标题]).text = "Alpha";
    app.onHotkey(33002);  // shown: gone from the menu at once
    EXPECT_EQ(subMenuLines(),
              (Calls{"0x0, 20101, Beta && Co)", "0x0, 20102, Gamma)", "0x800, 0, null)", "0x0, 20100, 全部显示)"}));
    app.onQueryEndSession();
    EXPECT_TRUE(subMenuLines().empty()) << "shown for the session's end";
    app.onEndSession(false, false);
    EXPECT_EQ(subMenuLines().size(), 4U);
}

}  // namespace
