#include "hide/hide_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

constexpr std::uintptr_t TitleBoxId = 106;

// The program's fatal error as the feature sees it: the message, then the end.
class RecordedFatalError final : public FatalError {
public:
    [[noreturn]] void fail(const char* message) override {
        messages.emplace_back(message);
        throw ProcessExit{static_cast<std::uint32_t>(-1)};
    }
    std::vector<std::string> messages;
};

// ------------------------------------------------------------------ registerHotkey

TEST(RegisterHotkey, TranslatesModifierCodesIntoModFlags) {
    struct Case {
        std::int32_t code;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {HotkeyModifierCtrl, 0x2},
        {HotkeyModifierShift, 0x4},
        {HotkeyModifierCtrlShift, 0x6},
        {HotkeyModifierAlt, 0x1},
        {HotkeyModifierCtrlAlt, 0x3},
        {HotkeyModifierShiftAlt, 0x5},
        {0, 0x0},
        {7, 0x7},
        {8, 0x8},
        {0x4001, 0x4001},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        HotkeyRegistry registry;
        registerHotkey(fake, registry, static_cast<Hwnd>(9), static_cast<Hwnd>(10), c.code, VirtualKeyZ);
        EXPECT_EQ(fake.callsNamed("RegisterHotKey"),
                  std::vector<std::string>{"RegisterHotKey(#9, 33001, " + hex(c.flags) + ", 0x5A)"})
            << "code " << c.code;
    }
}

TEST(RegisterHotkey, IssuesIdsInSequenceAndAFailureUsesUpItsId) {
    FakePlatform fake;
    fake.takenHotkeys.insert({win::ModAlt, VirtualKeyZ});
    HotkeyRegistry registry;
    const auto owner = static_cast<Hwnd>(9);

    EXPECT_EQ(registerHotkey(fake, registry, owner, static_cast<Hwnd>(10), HotkeyModifierAlt, VirtualKeyZ), 0);
    EXPECT_EQ(registry.lastId, 33001);
    EXPECT_EQ(registerHotkey(fake, registry, owner, static_cast<Hwnd>(11), HotkeyModifierAlt, VirtualKeyX), 33002);
    EXPECT_EQ(registry.sequence, 2);
    EXPECT_EQ(registry.lastId, 33002);
    EXPECT_EQ(show(registry.notifyControl), "#11") << "the latest registration names the notification control";
    const std::vector<std::string> expected = {
        "RegisterHotKey(#9, 33001, 0x1, 0x5A)",
        "RegisterHotKey(#9, 33002, 0x1, 0x58)",
    };
    EXPECT_EQ(fake.callsNamed("RegisterHotKey"), expected);
}

// ------------------------------------------------------------------ hiding alone

class HideShow : public ::testing::Test {
public:  // the case tables' triggers use the helpers
    FakePlatform fake;
    RecordedFatalError fatal;
    Hwnd main = Hwnd::none;
    Hwnd label = Hwnd::none;
    Hwnd picture = Hwnd::none;
    Hwnd titleBox = Hwnd::none;
    Hwnd button = Hwnd::none;
    Hwnd other = Hwnd::none;
    std::optional<WindowHider> hider;
    std::vector<std::string> boxes;

    Hwnd add(const char* className, const std::string& text, Hwnd parent, std::uintptr_t id = 0) {
        FakeWindow window;
        window.className = className;
        window.text = text;
        window.parent = parent;
        window.id = id;
        window.visible = true;
        return fake.addWindow(window);
    }

    void SetUp() override {
        main = add("TavikMainWindow", "Tavik小助手", Hwnd::none);
        label = add("TavikLabel", "", main, 100);
        picture = add("TavikPicture", "", main, 105);
        titleBox = add("EDIT", "", main, TitleBoxId);
        button = add("BUTTON", HideCaption, main, 107);
        other = add("OtherClass", "Other Program", Hwnd::none);
        fake.onMessageBox = [this](const std::string& text, const std::string& title, std::uint32_t style) {
            boxes.push_back(text + " | " + title + " | " + hex(style));
        };
    }

    // Makes the feature and registers its hotkeys, as the created event does.
    void build() {
        hider.emplace(fake, HideControls{picture, titleBox, TitleBoxId, button}, fatal);
        hider->registerHotkeys(main, label);
        fake.clearCalls();
    }

    void typeTitle(const std::string& title) { fake.window(titleBox).text = title; }
    std::string caption() { return fake.window(button).text; }
    void setCaption(const std::string& text) { fake.window(button).text = text; }
    bool otherVisible() { return fake.window(other).visible; }

    void clickButton() { hider->onButtonClicked(); }
    void hideItem() { hider->hideFromMenu(); }
    void showItem() { hider->showFromMenu(); }
    void hotkey(std::uintptr_t id) { hider->onHotkey(id); }

    std::vector<std::string> windowCalls() {
        std::vector<std::string> found = fake.callsNamed("FindWindowA");
        for (const std::string& call : fake.callsNamed("ShowWindow")) {
            found.push_back(call);
        }
        return found;
    }
};

TEST_F(HideShow, RegistersAltZThenAltXForTheOwnerNotifyingTheGivenControl) {
    hider.emplace(fake, HideControls{picture, titleBox, TitleBoxId, button}, fatal);
    hider->registerHotkeys(main, label);
    EXPECT_EQ(hider->hideHotkeyId(), 33001);
    EXPECT_EQ(hider->showHotkeyId(), 33002);
    const std::vector<std::string> expected = {
        "RegisterHotKey(" + show(main) + ", 33001, 0x1, 0x5A)",
        "RegisterHotKey(" + show(main) + ", 33002, 0x1, 0x58)",
    };
    EXPECT_EQ(fake.callsNamed("RegisterHotKey"), expected);
    EXPECT_EQ(hider->hotkeyNotifyControl(), label);
}

TEST_F(HideShow, AltZHeldElsewhereLeavesAltXWorkingWithItsOwnIdAndReportsNothing) {
    fake.takenHotkeys.insert({win::ModAlt, VirtualKeyZ});
    build();
    EXPECT_EQ(hider->hideHotkeyId(), 0);
    EXPECT_EQ(hider->showHotkeyId(), 33002);
    EXPECT_TRUE(boxes.empty());

    typeTitle("Other Program");
    fake.window(other).visible = false;
    hotkey(33001);  // nobody's: Alt+Z reached another program
    EXPECT_FALSE(otherVisible());
    EXPECT_EQ(caption(), HideCaption);
    hotkey(33002);
    EXPECT_TRUE(otherVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HideShow, OnlyIdsThisProgramIssuedReachTheDispatch) {
    build();
    typeTitle("Other Program");
    for (const std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{1}, std::uintptr_t{33000}, std::uintptr_t{33003},
                                    std::uintptr_t{0x100000000ULL + 33001}}) {
        fake.clearCalls();
        hotkey(id);
        EXPECT_TRUE(windowCalls().empty()) << "id " << id;
        EXPECT_EQ(caption(), HideCaption) << "id " << id;
    }
}

TEST_F(HideShow, HotkeysHideAndShowTheTitledWindow) {
    build();
    typeTitle("other program");  // FindWindowA does not mind the case
    hotkey(33001);
    EXPECT_FALSE(otherVisible());
    EXPECT_EQ(caption(), ShowCaption);
    EXPECT_EQ(windowCalls(),
              (std::vector<std::string>{"FindWindowA(null, other program)", "ShowWindow(" + show(other) + ", 0)"}));
    fake.clearCalls();
    hotkey(33002);
    EXPECT_TRUE(otherVisible());
    EXPECT_EQ(caption(), HideCaption);
    // Alt+X looks up the titled window only: no second lookup of any other window.
    EXPECT_EQ(windowCalls(),
              (std::vector<std::string>{"FindWindowA(null, other program)", "ShowWindow(" + show(other) + ", 1)"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HideShow, BindsFindWindowAndShowWindowBeforeTheFirstLookup) {
    build();
    typeTitle("Other Program");
    hideItem();
    const std::vector<std::string>& calls = fake.calls();
    const auto bind = std::find(calls.begin(), calls.end(), "BindByName()");
    const auto find = std::find(calls.begin(), calls.end(), "FindWindowA(null, Other Program)");
    ASSERT_NE(bind, calls.end());
    ASSERT_NE(find, calls.end());
    EXPECT_LT(bind, find);
}

TEST_F(HideShow, FailingToBindIsFatal) {
    build();
    fake.bindSucceeds = false;
    typeTitle("Other Program");
    EXPECT_EQ(exitCodeOf([&] { hideItem(); }), -1) << "the program went on";
    EXPECT_TRUE(fake.callsNamed("FindWindowA").empty());
    // The fatal text names the lookup as it always has.
    EXPECT_EQ(fatal.messages, std::vector<std::string>{"无法取得 FindWindowA 或 ShowWindow。"});
    EXPECT_TRUE(otherVisible());
}

// Every trigger from every caption, with a title in the box: the caption names the
// next action, and the window follows the trigger.
TEST_F(HideShow, CaptionStateTable) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(HideShow&)> trigger;
        std::string after;
        bool visibleAfter;
        std::vector<std::string> boxesShown;
    };
    const std::string hiddenReport = "成功隐藏了Other Program | 信息： | 0x2000";
    const std::vector<Case> cases = {
        {"button hides", HideCaption, [](HideShow& t) { t.clickButton(); }, ShowCaption, false, {hiddenReport}},
        {"button shows", ShowCaption, [](HideShow& t) { t.clickButton(); }, HideCaption, true, {}},
        {"button with another caption shows", "?", [](HideShow& t) { t.clickButton(); }, HideCaption, true, {}},
        {"hide item from hide", HideCaption, [](HideShow& t) { t.hideItem(); }, ShowCaption, false, {}},
        {"hide item from show", ShowCaption, [](HideShow& t) { t.hideItem(); }, ShowCaption, false, {}},
        {"show item from hide", HideCaption, [](HideShow& t) { t.showItem(); }, HideCaption, true, {}},
        {"show item from show", ShowCaption, [](HideShow& t) { t.showItem(); }, HideCaption, true, {}},
        {"Alt+Z from hide", HideCaption, [](HideShow& t) { t.hotkey(33001); }, ShowCaption, false, {}},
        {"Alt+Z from show", ShowCaption, [](HideShow& t) { t.hotkey(33001); }, ShowCaption, false, {}},
        {"Alt+X from hide", HideCaption, [](HideShow& t) { t.hotkey(33002); }, HideCaption, true, {}},
        {"Alt+X from show", ShowCaption, [](HideShow& t) { t.hotkey(33002); }, HideCaption, true, {}},
    };
    build();
    typeTitle("Other Program");
    for (const Case& c : cases) {
        setCaption(c.before);
        fake.window(other).visible = !c.visibleAfter;
        boxes.clear();
        c.trigger(*this);
        EXPECT_EQ(caption(), c.after) << c.name;
        EXPECT_EQ(otherVisible(), c.visibleAfter) << c.name;
        EXPECT_EQ(boxes, c.boxesShown) << c.name;
    }
}

TEST_F(HideShow, ButtonWithAnEmptyTitleWarnsAndKeepsItsCaption) {
    build();
    clickButton();
    EXPECT_EQ(boxes, std::vector<std::string>{"请选取需要隐藏的窗口！ | 信息： | 0x2030"});
    EXPECT_EQ(fake.callsNamed("MessageBoxA"),
              std::vector<std::string>{"MessageBoxA(#0, 请选取需要隐藏的窗口！, 信息：, 0x2030)"});
    EXPECT_EQ(caption(), HideCaption);
    EXPECT_TRUE(windowCalls().empty());
}

// The button's hide path says that no window has the title and keeps its caption; the
// menu items and the hotkeys stay silent and move the caption as always. None touches
// a window.
TEST_F(HideShow, ATitleMatchingNoWindow) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(HideShow&)> trigger;
        std::string after;
        std::vector<std::string> boxesShown;
    };
    const std::vector<Case> cases = {
        {"button hides",
         HideCaption,
         [](HideShow& t) { t.clickButton(); },
         HideCaption,
         {"找不到标题为“No Such Window”的窗口。 | 信息： | 0x2030"}},
        {"button shows", ShowCaption, [](HideShow& t) { t.clickButton(); }, HideCaption, {}},
        {"hide item", HideCaption, [](HideShow& t) { t.hideItem(); }, ShowCaption, {}},
        {"show item", ShowCaption, [](HideShow& t) { t.showItem(); }, HideCaption, {}},
        {"Alt+Z", HideCaption, [](HideShow& t) { t.hotkey(33001); }, ShowCaption, {}},
        {"Alt+X", ShowCaption, [](HideShow& t) { t.hotkey(33002); }, HideCaption, {}},
    };
    build();
    typeTitle("No Such Window");
    for (const Case& c : cases) {
        setCaption(c.before);
        boxes.clear();
        fake.clearCalls();
        c.trigger(*this);
        EXPECT_EQ(caption(), c.after) << c.name;
        EXPECT_EQ(boxes, c.boxesShown) << c.name;
        EXPECT_EQ(windowCalls(), std::vector<std::string>{"FindWindowA(null, No Such Window)"}) << c.name;
        EXPECT_TRUE(fake.callsNamed("ShowWindowAsync").empty()) << c.name;
        EXPECT_TRUE(otherVisible()) << c.name;
    }
}

// An empty title names no window: no path looks one up or touches one, and the
// caption moves as it would with a title.
TEST_F(HideShow, AnEmptyTitleTouchesNoWindow) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(HideShow&)> trigger;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"button shows", ShowCaption, [](HideShow& t) { t.clickButton(); }, HideCaption},
        {"hide item", HideCaption, [](HideShow& t) { t.hideItem(); }, ShowCaption},
        {"show item", ShowCaption, [](HideShow& t) { t.showItem(); }, HideCaption},
        {"Alt+Z", HideCaption, [](HideShow& t) { t.hotkey(33001); }, ShowCaption},
        {"Alt+X", ShowCaption, [](HideShow& t) { t.hotkey(33002); }, HideCaption},
    };
    build();
    for (const Case& c : cases) {
        setCaption(c.before);
        fake.clearCalls();
        c.trigger(*this);
        EXPECT_EQ(caption(), c.after) << c.name;
        EXPECT_TRUE(windowCalls().empty()) << c.name;
        EXPECT_TRUE(fake.callsNamed("BindByName").empty()) << c.name;
        EXPECT_TRUE(otherVisible()) << c.name;
        EXPECT_TRUE(fake.window(main).visible) << c.name;
        EXPECT_TRUE(boxes.empty()) << c.name;
    }
}

TEST_F(HideShow, ReleasingThePickerWritesTheTextIntoTheTitleBoxBeforeTheTargetComesBack) {
    build();
    typeTitle("left over");
    fake.windowAtPoint = other;
    hider->onPicturePressed();
    const IconHandle target = hider->picker().pointer();
    fake.clearCalls();
    hider->onPictureReleased();
    EXPECT_EQ(fake.window(titleBox).text, "Other Program");
    const std::vector<std::string>& calls = fake.calls();
    const auto position = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind(prefix, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int pick = position("WindowFromPoint(");
    const int write = position("SetText(" + show(titleBox) + ", Other Program)");
    const int changed = position("SendMessageA(" + show(titleBox) + ", 0x111, " + hex((0x300U << 16) | TitleBoxId));
    const int arrow = position("CreateIconFromResourceEx(748, FALSE, 0x30000, 32, 32, 0x0, hotspot 2,4)");
    const int oldPointerGone = position("DestroyCursor(" + show(target) + ")");
    EXPECT_GT(pick, 0);
    EXPECT_GT(write, pick);
    EXPECT_GT(changed, write) << "the box reports the change to itself";
    EXPECT_GT(arrow, changed);
    EXPECT_GT(oldPointerGone, arrow);

    // Nothing under the pointer with a text: the box is emptied.
    fake.windowAtPoint = picture;
    hider->onPicturePressed();
    hider->onPictureReleased();
    EXPECT_EQ(fake.window(titleBox).text, "");
}

// ------------------------------------------------------------------ another thread's window

// A window of another program whose thread does not answer: every path posts its
// request and never waits (the fake throws if ShowWindow waited on it); a show lets
// that process take the foreground first.
TEST_F(HideShow, AnotherThreadsWindowIsPostedItsRequestNeverWaitedOn) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(HideShow&)> trigger;
        std::vector<std::string> expected;
    };
    const std::string window = show(other);
    const std::vector<std::string> hide = {"FindWindowA(null, Other Program)",
                                           "GetWindowThreadProcessId(" + window + ")",
                                           "IsWindowVisible(" + window + ")", "ShowWindowAsync(" + window + ", 0)"};
    const std::vector<std::string> reveal = {"FindWindowA(null, Other Program)",
                                             "GetWindowThreadProcessId(" + window + ")",
                                             "AllowSetForegroundWindow(0x200)", "ShowWindowAsync(" + window + ", 1)"};
    const std::vector<Case> cases = {
        {"button hides", HideCaption, [](HideShow& t) { t.clickButton(); }, hide},
        {"button shows", ShowCaption, [](HideShow& t) { t.clickButton(); }, reveal},
        {"hide item", HideCaption, [](HideShow& t) { t.hideItem(); }, hide},
        {"show item", ShowCaption, [](HideShow& t) { t.showItem(); }, reveal},
        {"Alt+Z", HideCaption, [](HideShow& t) { t.hotkey(33001); }, hide},
        {"Alt+X", ShowCaption, [](HideShow& t) { t.hotkey(33002); }, reveal},
    };
    build();
    typeTitle("Other Program");
    FakeWindow& held = fake.window(other);
    held.threadId = 0x201;
    held.processId = 0x200;
    held.hung = true;
    for (const Case& c : cases) {
        setCaption(c.before);
        fake.clearCalls();
        c.trigger(*this);
        std::vector<std::string> made;
        for (const std::string& call : fake.calls()) {
            if (call.rfind("FindWindowA(", 0) == 0 || call.rfind("GetWindowThread", 0) == 0 ||
                call.rfind("IsWindowVisible(", 0) == 0 || call.rfind("AllowSet", 0) == 0 ||
                call.rfind("ShowWindow", 0) == 0) {
                made.push_back(call);
            }
        }
        EXPECT_EQ(made, c.expected) << c.name;
        EXPECT_EQ(caption(), c.before == HideCaption ? ShowCaption : HideCaption) << c.name;
        EXPECT_TRUE(otherVisible()) << c.name << ": carried out before the thread answered";
    }
}

// ------------------------------------------------------------------ the windows this run hid

class HiddenList : public HideShow {
public:
    // A visible top-level window of another program, with its own thread.
    Hwnd program(const std::string& title, std::uint32_t thread) {
        FakeWindow window;
        window.text = title;
        window.visible = true;
        window.threadId = thread;
        window.processId = thread + 0x1000;
        return fake.addWindow(window);
    }
    void hideTitled(const std::string& title) {
        typeTitle(title);
        hotkey(33001);
    }
    void showTitled(const std::string& title) {
        typeTitle(title);
        hotkey(33002);
    }
    std::vector<std::string> shownAgainAtTheEnd() {
        fake.clearCalls();
        hider->showHiddenWindowsAgain();
        return fake.callsNamed("ShowWindowAsync");
    }
    static std::string showNa(Hwnd window) { return "ShowWindowAsync(" + show(window) + ", 8)"; }
};

TEST_F(HiddenList, AWindowIsRememberedOnceFromItsFirstHideAndForgottenOnceAShowIsSeen) {
    build();
    const Hwnd editor = program("Editor", 0x301);
    for (int i = 0; i < 1000; ++i) {
        hideTitled("Editor");
    }
    EXPECT_EQ(hider->hiddenWindows().size(), 1U);
    showTitled("Editor");
    EXPECT_EQ(hider->hiddenWindows().count(HiddenWindows::State::Hidden), 0U) << "counted as hidden now";
    hider->onClockTick();  // sees the show carried out
    EXPECT_EQ(hider->hiddenWindows().size(), 0U);
    EXPECT_TRUE(shownAgainAtTheEnd().empty());

    // Hidden already before this run's hide, or one of the program's own: not remembered.
    fake.window(editor).visible = false;
    hideTitled("Editor");
    hideTitled("Tavik小助手");
    EXPECT_EQ(hider->hiddenWindows().size(), 0U);
    EXPECT_FALSE(fake.window(main).visible);
    EXPECT_TRUE(shownAgainAtTheEnd().empty());
}

// What the clock ticks make of the entries, and what the end then shows again.
TEST_F(HiddenList, TicksKeepWhatIsStillHiddenAndTheEndShowsItAgain) {
    build();
    const Hwnd first = program("First", 0x301);
    const Hwnd second = program("Second", 0x302);
    hideTitled("First");
    hideTitled("Second");
    fake.clearCalls();
    hider->onClockTick();
    EXPECT_EQ(fake.calls().size(), 4U) << "two calls an entry";
    EXPECT_EQ(shownAgainAtTheEnd(), (std::vector<std::string>{showNa(first), showNa(second)}));
    EXPECT_EQ(hider->hiddenWindows().size(), 0U);

    fake.clearCalls();
    hider->onClockTick();
    EXPECT_TRUE(fake.calls().empty()) << "a tick with nothing remembered makes calls";
}

TEST_F(HiddenList, EntriesGoWhenTheirWindowChanges) {
    struct Case {
        const char* name;
        std::function<void(FakeWindow&)> meanwhile;
        bool shownAgain;
    };
    const std::vector<Case> cases = {
        {"still hidden", [](FakeWindow&) {}, true},
        {"shown again by its own program", [](FakeWindow& w) { w.visible = true; }, false},
        {"destroyed", [](FakeWindow& w) { w.destroyed = true; }, false},
        {"handle reused by another thread", [](FakeWindow& w) { w.threadId = 0x399; }, false},
    };
    build();
    for (const Case& c : cases) {
        const Hwnd window = program(c.name, 0x301);
        hideTitled(c.name);
        hider->onClockTick();  // seen hidden
        c.meanwhile(fake.window(window));
        hider->onClockTick();
        EXPECT_EQ(hider->hiddenWindows().size(), c.shownAgain ? 1U : 0U) << c.name;
        EXPECT_EQ(shownAgainAtTheEnd(),
                  c.shownAgain ? std::vector<std::string>{showNa(window)} : std::vector<std::string>{})
            << c.name;
    }
}

// A hide posted to a thread that has not answered yet: the window is still visible at
// the ticks, and is not taken for shown again; the end shows it all the same.
TEST_F(HiddenList, AHideNotYetCarriedOutIsKeptAndShownAgain) {
    build();
    const Hwnd stuck = program("Stuck", 0x301);
    fake.window(stuck).hung = true;
    hideTitled("Stuck");
    hider->onClockTick();
    hider->onClockTick();
    EXPECT_EQ(hider->hiddenWindows().size(), 1U);
    // The end comes before the window's thread answers: the handle changed no thread.
    EXPECT_EQ(shownAgainAtTheEnd(), std::vector<std::string>{showNa(stuck)});

    // A window seen hidden, shown by its program and hidden by this one again before the
    // next tick starts afresh: its pending hide is not taken for a show.
    fake.window(stuck).hung = false;
    hideTitled("Stuck");
    hider->onClockTick();
    fake.window(stuck).visible = true;
    fake.window(stuck).hung = true;
    hideTitled("Stuck");
    hider->onClockTick();
    EXPECT_EQ(hider->hiddenWindows().size(), 1U);
}

// A show posted to a thread that has not answered yet: the window is still hidden at the
// ticks and at the hide that may follow, and neither takes that for a show carried out.
TEST_F(HiddenList, AShowNotYetCarriedOutIsNotTakenForAShow) {
    using State = HiddenWindows::State;
    struct Case {
        const char* name;
        std::function<void(HiddenList&, FakeWindow&)> then;
        bool shownAgain;
    };
    const std::vector<Case> cases = {
        {"Alt+Z before the thread runs the show",
         [](HiddenList& t, FakeWindow& w) {
             t.hideTitled(w.text);
             w.hung = false;  // runs both requests: the window ends hidden
             t.hider->onClockTick();
         },
         true},
        {"the thread runs the show, then its program hides the window",
         [](HiddenList& t, FakeWindow& w) {
             w.hung = false;
             w.visible = true;
             t.hider->onClockTick();
             w.visible = false;
             t.hider->onClockTick();
         },
         false},
    };
    build();
    for (const Case& c : cases) {
        const Hwnd window = program(c.name, 0x301);
        hideTitled(c.name);
        hider->onClockTick();  // seen hidden
        fake.window(window).hung = true;
        showTitled(c.name);
        hider->onClockTick();
        ASSERT_FALSE(fake.window(window).visible) << c.name << ": shown before its thread answered";
        EXPECT_EQ(hider->hiddenWindows().count(State::ShowRequested), 1U) << c.name;
        EXPECT_EQ(hider->hiddenWindows().count(State::Hidden), 0U) << c.name;
        c.then(*this, fake.window(window));
        EXPECT_EQ(hider->hiddenWindows().count(State::Hidden), c.shownAgain ? 1U : 0U) << c.name;
        EXPECT_EQ(shownAgainAtTheEnd(),
                  c.shownAgain ? std::vector<std::string>{showNa(window)} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(HiddenList, TheListIsBoundedAndMakesRoomByTheOldest) {
    build();
    std::vector<Hwnd> windows;
    for (std::size_t i = 0; i <= HiddenWindows::Capacity; ++i) {
        windows.push_back(program("Window " + std::to_string(i), 0x400 + static_cast<std::uint32_t>(i)));
        hideTitled("Window " + std::to_string(i));
    }
    EXPECT_EQ(hider->hiddenWindows().size(), HiddenWindows::Capacity);
    const std::vector<std::string> shown = shownAgainAtTheEnd();
    ASSERT_EQ(shown.size(), HiddenWindows::Capacity);
    EXPECT_EQ(shown.front(), showNa(windows[1]));
    EXPECT_EQ(shown.back(), showNa(windows.back()));
}

// ------------------------------------------------------------------ the picker's lost capture

TEST_F(HideShow, ACaptureLostDuringADragPutsTheTargetBackAndPicksNothing) {
    build();
    typeTitle("left over");
    fake.windowAtPoint = other;
    hider->onPicturePressed();
    ASSERT_EQ(fake.capture, static_cast<std::uintptr_t>(picture));
    fake.capture = 0;  // another window took the mouse
    fake.clearCalls();
    hider->onPictureCaptureLost();
    EXPECT_NE(hider->picker().picture(), IconHandle::none) << "the box stays blank";
    EXPECT_EQ(
        fake.callsNamed("CreateIconFromResourceEx").front(),
        "CreateIconFromResourceEx(748, FALSE, 0x30000, 32, 32, 0x0, hotspot 2,4) = " + show(hider->picker().pointer()))
        << "the pointer is not the arrow";
    // The button-up that follows somewhere over the box is no pick.
    hider->onPictureReleased();
    EXPECT_EQ(fake.window(titleBox).text, "left over");
    EXPECT_TRUE(fake.callsNamed("WindowFromPoint").empty());
}

}  // namespace
