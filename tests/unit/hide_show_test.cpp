/*
 * Drives WindowHider and registerHotkey against FakePlatform, which records each platform call as
 * a string and holds the windows, hotkeys and files the tests arrange. The HideShow fixture builds
 * a main window with a label, picture, title box and button, plus another program's window.
 * build() then makes the hider, registers its two hotkeys and clears the recorded calls, so each
 * test sees only what its trigger did. The button's caption is shared state: the button reads it
 * to choose between hide and show, and every path sets it afterwards. HiddenList adds the run's
 * list of hidden windows, which onClockTick keeps up and showHiddenWindowsAgain shows again;
 * HiddenFile adds the file that mirrors that list and that takeBackHiddenWindows reads back.
 */
#include "hide/hide_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

// The title box's control id: it is passed in HideControls and appears in the low 16 bits of the
// change notification the picker test expects.
constexpr std::uintptr_t TitleBoxId = 106;

// The program's fatal error as the feature sees it: the message, then the end.
class RecordedFatalError final : public FatalError {
public:
    // Records the message, then throws ProcessExit so the test regains control instead of the
    // process ending; -1 cast to 32 bits is the code that exitCodeOf reports back as -1 in
    // FailingToBindIsFatal.
    [[noreturn]] void fail(const char* message) override {
        messages.emplace_back(message);
        throw ProcessExit{static_cast<std::uint32_t>(-1)};
    }
    std::vector<std::string> messages;
};

// ------------------------------------------------------------------ registerHotkey

// The chord's MOD_ flags and key go to the system as they are: no code of the program's
// own stands between them (4 is MOD_SHIFT, not Alt).
TEST(RegisterHotkey, PassesTheChordsFlagsAndKeyAsTheyAre) {
    const struct {
        KeyChord chord;
        const char* call;
    } cases[] = {
        {DefaultHideChord, "RegisterHotKey(#9, 33001, 0x1, 0x5A)"},
        {{win::ModShift, letterKey('Z')}, "RegisterHotKey(#9, 33001, 0x4, 0x5A)"},
        {{win::ModControl | win::ModAlt | win::ModShift | win::ModWin, win::VkF24},
         "RegisterHotKey(#9, 33001, 0xF, 0x87)"},
        {{0, win::VkF1 + 8}, "RegisterHotKey(#9, 33001, 0x0, 0x78)"},
    };
    // A fresh platform and registry for each case, so each registration gets the first id, 33001.
    for (const auto& c : cases) {
        FakePlatform fake;
        HotkeyRegistry registry;
        EXPECT_EQ(registerHotkey(fake, registry, static_cast<Hwnd>(9), static_cast<Hwnd>(10), c.chord), 33001);
        EXPECT_EQ(fake.callsNamed("RegisterHotKey"), std::vector<std::string>{c.call});
    }
}

TEST(RegisterHotkey, IssuesIdsInSequenceAndAFailureUsesUpItsId) {
    FakePlatform fake;
    fake.takenHotkeys.insert({win::ModAlt, DefaultHideChord.key});
    HotkeyRegistry registry;
    const auto owner = static_cast<Hwnd>(9);

    // Alt+Z is already held, so the first registration fails and returns 0, yet lastId shows that
    // 33001 was used. The next registration gets 33002, and sequence counts both attempts. Both
    // calls reach the platform, so the refused one is in the recorded list too.
    EXPECT_EQ(registerHotkey(fake, registry, owner, static_cast<Hwnd>(10), DefaultHideChord), 0);
    EXPECT_EQ(registry.lastId, 33001);
    EXPECT_EQ(registerHotkey(fake, registry, owner, static_cast<Hwnd>(11), DefaultShowChord), 33002);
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
    // Optional so the hider is made in build(), after SetUp has created the windows whose handles
    // HideControls takes, and so a test can drop or remake it.
    std::optional<WindowHider> hider;
    // Each message box shown, as "text | title | style" with the style in hex, filled by the
    // onMessageBox hook set in SetUp.
    std::vector<std::string> boxes;

    // Every window made here starts visible, unlike FakeWindow's default, so a hide shows up as
    // visible turning false.
    Hwnd add(const char* className, const std::string& text, Hwnd parent, std::uintptr_t id = 0) {
        FakeWindow window;
        window.className = className;
        window.text = text;
        window.parent = parent;
        window.id = id;
        window.visible = true;
        return fake.addWindow(window);
    }

    // The order of these adds fixes the handles: other is the sixth window added, which the
    // by-title test checks as "#6" before relying on it.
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
        hider->registerHotkeys(main, label, DefaultHideChord, DefaultShowChord);
        // The registration calls are cleared so that tests compare only the calls their own
        // triggers make.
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

    // All FindWindowA calls, then all ShowWindow calls: order is kept within each name but not
    // between the two.
    std::vector<std::string> windowCalls() {
        std::vector<std::string> found = fake.callsNamed("FindWindowA");
        for (const std::string& call : fake.callsNamed("ShowWindow")) {
            found.push_back(call);
        }
        return found;
    }
};

// Ids run from 33001 in registration order, the hide key first and then the show key.
TEST_F(HideShow, RegistersAltZThenAltXForTheOwnerNotifyingTheGivenControl) {
    hider.emplace(fake, HideControls{picture, titleBox, TitleBoxId, button}, fatal);
    EXPECT_TRUE(hider->registerHotkeys(main, label, DefaultHideChord, DefaultShowChord).ok());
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
    // Alt+Z is held by another program before build(), so the hide registration fails and its id
    // stays 0. 33001 is still used up, so the show key gets 33002 and a stray 33001 matches
    // neither id. No box reports the refusal.
    fake.takenHotkeys.insert({win::ModAlt, DefaultHideChord.key});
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
    // 0x100000000 + 33001 has 33001 in its low 32 bits; it must not reach the hide path, so ids
    // are compared at full width.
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
    // A hotkey hide is one lookup and one ShowWindow with 0, and it shows no message box.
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
    // Both iterators point into the same call list, so comparing them orders the calls: binding
    // must come before the first lookup.
    EXPECT_LT(bind, find);
}

TEST_F(HideShow, FailingToBindIsFatal) {
    build();
    fake.bindSucceeds = false;
    typeTitle("Other Program");
    // With binding failing, the menu hide ends the program through FatalError before any lookup,
    // so the window is never touched.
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
        // The window starts in the state opposite to the expected one, so each case must actually
        // move it.
        fake.window(other).visible = !c.visibleAfter;
        boxes.clear();
        c.trigger(*this);
        EXPECT_EQ(caption(), c.after) << c.name;
        EXPECT_EQ(otherVisible(), c.visibleAfter) << c.name;
        EXPECT_EQ(boxes, c.boxesShown) << c.name;
    }
}

// With the box empty, the button only warns, with owner #0. It neither looks up nor touches a
// window, and it leaves the caption as it was.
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
    // Caption, boxes and calls are reset for each case; each trigger makes exactly one lookup and
    // no show call of either kind.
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
    // The button's hide is left out of this table because it warns; every other path goes through
    // silently, with no lookup and no binding, and still moves the caption.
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

// hide and show by a title given as a value: silent, the title box not read, the caption
// set as the menu items set it whether or not a window was found; an empty or absent
// title looks nothing up.
TEST_F(HideShow, HideAndShowByTitleAnswerWhetherTheyFoundTheWindow) {
    const struct {
        const char* title;
        bool hide;
        bool found;
        std::vector<std::string> calls;
    } cases[] = {
        {"other program", true, true, {"FindWindowA(null, other program)", "ShowWindow(#6, 0)"}},
        {"Other Program", false, true, {"FindWindowA(null, Other Program)", "ShowWindow(#6, 1)"}},
        {"No Such Window", true, false, {"FindWindowA(null, No Such Window)"}},
        {"No Such Window", false, false, {"FindWindowA(null, No Such Window)"}},
        {"", true, false, {}},
        {"", false, false, {}},
        {nullptr, true, false, {}},
        {nullptr, false, false, {}},
    };
    build();
    typeTitle("In The Box");
    ASSERT_EQ(show(other), "#6");
    for (const auto& c : cases) {
        const std::string name = std::string(c.hide ? "hide " : "show ") + (c.title != nullptr ? c.title : "(absent)");
        setCaption(c.hide ? HideCaption : ShowCaption);
        fake.window(other).visible = c.hide;
        fake.clearCalls();
        // hide and show take the title directly. The title box holds "In The Box", and no GetText
        // call may appear. An empty string and nullptr both skip the lookup and return false.
        const bool found = c.hide ? hider->hide(c.title) : hider->show(c.title);
        EXPECT_EQ(found, c.found) << name;
        EXPECT_EQ(windowCalls(), c.calls) << name;
        // When found, the window moves to the opposite state; when not found, it stays as
        // arranged.
        EXPECT_EQ(otherVisible(), c.found ? !c.hide : c.hide) << name;
        EXPECT_EQ(caption(), c.hide ? ShowCaption : HideCaption) << name;
        EXPECT_TRUE(fake.callsNamed("GetText").empty()) << name << ": the title box was read";
        EXPECT_TRUE(boxes.empty()) << name;
    }
}

// The keys in force after each request, from the start's Alt+Z (33001) and Alt+X (33002).
// The keys that change are unregistered before any is registered, so two can swap.
TEST_F(HideShow, SetHotkeysChangesOnlyWhatIsAskedForAndRefusesTheSameChordTwice) {
    using Held = std::pair<std::uint32_t, std::uint32_t>;
    const KeyChord altZ = DefaultHideChord;
    const KeyChord altX = DefaultShowChord;
    const KeyChord ctrlAltZ{win::ModControl | win::ModAlt, letterKey('Z')};
    const KeyChord f9{0, win::VkF1 + 8};
    const std::string owner = show(main);
    const auto registered = [&](int id, const char* flagsAndKey) {
        return "RegisterHotKey(" + owner + ", " + std::to_string(id) + ", " + flagsAndKey + ")";
    };
    const auto unregistered = [&](int id) { return "UnregisterHotKey(" + owner + ", " + std::to_string(id) + ")"; };
    struct Case {
        const char* name;
        std::optional<KeyChord> hide;
        std::optional<KeyChord> show;
        std::vector<std::string> calls;
        KeyChord hideAfter;
        int hideId;
        KeyChord showAfter;
        int showId;
        bool sameChord = false;
        bool hideRefused = false;
        bool showRefused = false;
        std::vector<Held> takenAtStart = {};  // by another program, freed before the request
        std::vector<Held> takenNow = {};      // by another program at the request
    };
    // nullopt keeps a key and NoHotkey removes it. A chord equal to the registered one in force is
    // left alone, so "the keys in force again" makes no calls, but a chord refused at the start is
    // registered anew under a fresh id. A refused registration keeps the asked chord with id 0.
    // sameChord, from the other key's current chord or from one chord asked twice, refuses the
    // whole request before any call.
    const std::vector<Case> cases = {
        {"swap",
         altX,
         altZ,
         {unregistered(33001), unregistered(33002), registered(33003, "0x1, 0x58"), registered(33004, "0x1, 0x5A")},
         altX,
         33003,
         altZ,
         33004},
        {"absent keeps",
         std::nullopt,
         f9,
         {unregistered(33002), registered(33003, "0x0, 0x78")},
         altZ,
         33001,
         f9,
         33003},
        {"none for hiding", NoHotkey, std::nullopt, {unregistered(33001)}, NoHotkey, 0, altX, 33002},
        {"none for both", NoHotkey, NoHotkey, {unregistered(33001), unregistered(33002)}, NoHotkey, 0, NoHotkey, 0},
        {"the keys in force again", altZ, altX, {}, altZ, 33001, altX, 33002},
        {"a key another program holds",
         ctrlAltZ,
         std::nullopt,
         {unregistered(33001), registered(33003, "0x3, 0x5A")},
         ctrlAltZ,
         0,
         altX,
         33002,
         false,
         true,
         false,
         {},
         {{ctrlAltZ.modifiers, ctrlAltZ.key}}},
        {"refused at the start, asked again once free",
         altZ,
         std::nullopt,
         {registered(33003, "0x1, 0x5A")},
         altZ,
         33003,
         altX,
         33002,
         false,
         false,
         false,
         {{altZ.modifiers, altZ.key}}},
        {"the other's key", std::nullopt, altZ, {}, altZ, 33001, altX, 33002, true},
        {"the same key for both", f9, f9, {}, altZ, 33001, altX, 33002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hider is dropped first, then the platform and windows are rebuilt, so ids restart at
        // 33001 in every case.
        hider.reset();
        fake = FakePlatform();
        SetUp();
        fake.takenHotkeys.insert(c.takenAtStart.begin(), c.takenAtStart.end());
        build();
        // takenAtStart blocks registration during build() and is freed before the request;
        // takenNow is held only at the request.
        for (const Held& held : c.takenAtStart) {
            fake.takenHotkeys.erase(held);
        }
        fake.takenHotkeys.insert(c.takenNow.begin(), c.takenNow.end());
        const HotkeyChange change = hider->setHotkeys(c.hide, c.show);
        EXPECT_EQ(change.sameChord, c.sameChord);
        EXPECT_EQ(change.hideRefused, c.hideRefused);
        EXPECT_EQ(change.showRefused, c.showRefused);
        EXPECT_EQ(change.ok(), !c.sameChord && !c.hideRefused && !c.showRefused);
        std::vector<std::string> calls;
        for (const std::string& call : fake.calls()) {
            // Keeps the RegisterHotKey and UnregisterHotKey calls alone, in order.
            if (call.find("HotKey(") != std::string::npos) {
                calls.push_back(call);
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(hider->hideChord(), c.hideAfter);
        EXPECT_EQ(hider->showChord(), c.showAfter);
        EXPECT_EQ(hider->hideHotkeyId(), c.hideId);
        EXPECT_EQ(hider->showHotkeyId(), c.showId);
        // The platform holds exactly one hotkey per non-zero id: no key that was unregistered
        // lingers, and no refused key counts.
        EXPECT_EQ(fake.liveHotkeys(), (c.hideId != 0 ? 1U : 0U) + (c.showId != 0 ? 1U : 0U));
    }
}

// After a swap the new ids dispatch as their keys now say; the old ids do nothing.
TEST_F(HideShow, HotkeysDispatchByTheIdsInForce) {
    build();
    // After the swap, hide is Alt+X under 33003 and show is Alt+Z under 33004; the old ids match
    // neither and leave the window and caption alone.
    hider->setHotkeys(DefaultShowChord, DefaultHideChord);
    typeTitle("Other Program");
    for (const std::uintptr_t old : {std::uintptr_t{33001}, std::uintptr_t{33002}}) {
        hotkey(old);
        EXPECT_TRUE(otherVisible()) << old;
        EXPECT_EQ(caption(), HideCaption) << old;
    }
    hotkey(33003);  // Alt+X, now the hide key
    EXPECT_FALSE(otherVisible());
    EXPECT_EQ(caption(), ShowCaption);
    hotkey(33004);
    EXPECT_TRUE(otherVisible());
    EXPECT_EQ(caption(), HideCaption);
}

TEST_F(HideShow, ReleasingThePickerWritesTheTextIntoTheTitleBoxBeforeTheTargetComesBack) {
    build();
    typeTitle("left over");
    fake.windowAtPoint = other;
    // Pressing captures the mouse and swaps the pointer; the pointer handle is saved now because
    // the release destroys it.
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
    // The expected parameter has 0x300 in the high word and the box id in the low one: 0x300 << 16
    // | 106 = 0x0300006A.
    const int changed = position("SendMessageA(" + show(titleBox) + ", 0x111, " + hex((0x300U << 16) | TitleBoxId));
    const int arrow = position("CreateIconFromResourceEx(748, FALSE, 0x30000, 32, 32, 0x0, hotspot 2,4)");
    const int oldPointerGone = position("DestroyCursor(" + show(target) + ")");
    // The order pinned is: pick, write the text, report the change, make the arrow, destroy the
    // old pointer. pick > 0 also requires some call before it.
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
        {"hide by title", HideCaption, [](HideShow& t) { t.hider->hide("Other Program"); }, hide},
        {"show by title", ShowCaption, [](HideShow& t) { t.hider->show("Other Program"); }, reveal},
    };
    build();
    typeTitle("Other Program");
    // The window's thread is marked hung. The expected hide checks owner and visibility before an
    // async hide. The expected show first lets process 0x200 take the foreground, then shows
    // asynchronously.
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
        // The caption still flips on every path, though nothing has happened to the window yet.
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
        window.className = "ProgramClass";
        return fake.addWindow(window);
    }
    // Hides through hotkey 33001, so the title box is read each time.
    void hideTitled(const std::string& title) {
        typeTitle(title);
        hotkey(33001);
    }
    void showTitled(const std::string& title) {
        typeTitle(title);
        hotkey(33002);
    }
    // Calls are cleared first and only ShowWindowAsync is kept, so the result holds the end's
    // shows alone.
    std::vector<std::string> shownAgainAtTheEnd() {
        fake.clearCalls();
        hider->showHiddenWindowsAgain();
        return fake.callsNamed("ShowWindowAsync");
    }
    // The call the end makes for each remembered window, with the argument 8 these tests expect.
    static std::string showNa(Hwnd window) { return "ShowWindowAsync(" + show(window) + ", 8)"; }
};

TEST_F(HiddenList, AWindowIsRememberedOnceFromItsFirstHideAndForgottenOnceAShowIsSeen) {
    build();
    const Hwnd editor = program("Editor", 0x301);
    for (int i = 0; i < 1000; ++i) {
        hideTitled("Editor");
    }
    // A thousand hides of the same window keep one entry.
    EXPECT_EQ(hider->hiddenWindows().size(), 1U);
    showTitled("Editor");
    EXPECT_EQ(hider->hiddenWindows().count(HiddenWindows::State::Hidden), 0U) << "counted as hidden now";
    hider->onClockTick();  // sees the show carried out
    // Only the tick that sees the window visible drops the entry; until then the entry is present
    // but not counted as hidden.
    EXPECT_EQ(hider->hiddenWindows().size(), 0U);
    EXPECT_TRUE(shownAgainAtTheEnd().empty());

    // Hidden already before this run's hide, or one of the program's own: not remembered.
    fake.window(editor).visible = false;
    // editor was already hidden before this hide, and main belongs to this program. The hotkey
    // hides both (main's visible turns false), yet neither is remembered.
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
    // The tick sees both windows still hidden and keeps them; the end then shows them in hide
    // order and empties the list.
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
    // A tick that finds the window visible, destroyed or now owned by another thread drops the
    // entry; only a window still hidden as recorded is shown at the end.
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
        // This first tick sees the window hidden, so the second tick judges a change rather than a
        // hide still pending.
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
    // hung keeps the hide posted but not carried out, so the window stays visible at both ticks.
    // Since it was never seen hidden, its visibility is not read as a show by its own program.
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
    // The new hide after the program showed the window makes its entry a pending hide again, so
    // the next tick, finding the window visible with its thread hung, keeps it.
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
        // The show is posted to a hung thread, so the window stays hidden, and the ticks count it
        // as ShowRequested, not Hidden.
        fake.window(window).hung = true;
        showTitled(c.name);
        hider->onClockTick();
        ASSERT_FALSE(fake.window(window).visible) << c.name << ": shown before its thread answered";
        EXPECT_EQ(hider->hiddenWindows().count(State::ShowRequested), 1U) << c.name;
        EXPECT_EQ(hider->hiddenWindows().count(State::Hidden), 0U) << c.name;
        c.then(*this, fake.window(window));
        // The first case ends with a hide after the pending show and counts as Hidden again. In
        // the second, the tick sees the show carried out and drops the entry, so the program's
        // later hide is not remembered.
        EXPECT_EQ(hider->hiddenWindows().count(State::Hidden), c.shownAgain ? 1U : 0U) << c.name;
        EXPECT_EQ(shownAgainAtTheEnd(),
                  c.shownAgain ? std::vector<std::string>{showNa(window)} : std::vector<std::string>{})
            << c.name;
    }
}

// The windows hidden now are in the order of their hides: one hidden twice keeps its
// place, one shown and hidden again before a tick dropped its entry comes last.
TEST_F(HiddenList, TheWindowsHiddenNowAreInTheOrderOfTheirHides) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "+T" hides the window titled T, "-T" shows it
        std::vector<std::string> hiddenNow;
    };
    // Traced for the third case: +A +B +C gives A B C. -B and -A mark both as show requested, with
    // no tick between. +A then moves A behind C, and +B moves B behind A, giving C A B.
    const std::vector<Case> cases = {
        {"hidden twice", {"+A", "+B", "+A"}, {"A", "B"}},
        {"shown and hidden again", {"+A", "+B", "-A", "+A"}, {"B", "A"}},
        {"shown and hidden again in turn", {"+A", "+B", "+C", "-B", "-A", "+A", "+B"}, {"C", "A", "B"}},
    };
    // Counts up across cases, so each window gets its own thread and process.
    std::uint32_t thread = 0x300;
    for (const Case& c : cases) {
        build();                                                  // a list of its own
        const std::string suffix = std::string(" of ") + c.name;  // windows of its own
        for (const char* title : {"A", "B", "C"}) {
            program(title + suffix, ++thread);
        }
        for (const std::string& step : c.steps) {
            const std::string title = step.substr(1) + suffix;
            EXPECT_TRUE(step[0] == '+' ? hider->hide(title.c_str()) : hider->show(title.c_str())) << c.name;
        }
        const HiddenWindowRecord* listed[HiddenWindows::Capacity];
        // hiddenNow fills the array, sized to Capacity, with pointers to the listed records and
        // returns how many it filled; each title is cut to its first letter to drop the suffix.
        const std::size_t count = hider->hiddenWindows().hiddenNow(listed);
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < count; ++i) {
            titles.push_back(std::string(listed[i]->title.get()).substr(0, 1));
        }
        EXPECT_EQ(titles, c.hiddenNow) << c.name;
    }
}

TEST_F(HiddenList, TheListIsBoundedAndMakesRoomByTheOldest) {
    build();
    std::vector<Hwnd> windows;
    // Capacity + 1 windows are hidden. The first one made room for the last, so the end shows
    // windows 1 through Capacity, oldest first.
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

// ------------------------------------------------------------------ the list's file

const std::string Local = "C:\\Users\\tavik\\AppData\\Local";
const std::string LocalKey = "C:\\USERS\\TAVIK\\APPDATA\\LOCAL";
const std::string FileKey = LocalKey + "\\TAVIK\\HIDDEN-WINDOWS";
const std::string Header = "Tavik hidden windows 1\n";

// hex() output without its first two characters, then lowered: the form a handle takes in the
// file.
std::string lowerHex(std::uint64_t value) {
    std::string digits = hex(value).substr(2);
    std::transform(digits.begin(), digits.end(), digits.begin(), [](unsigned char c) { return std::tolower(c); });
    return digits;
}

class HiddenFile : public HiddenList {
public:
    // Made as at the start of a copy that runs on: the file is looked for there.
    void buildAtStart() {
        // takeBackHiddenWindows runs once, as at a start, and finds no file; its calls are then
        // cleared.
        build();
        hider->takeBackHiddenWindows();
        fake.clearCalls();
    }
    // The line the file has for one of `program`'s windows, hidden by `title`.
    std::string line(Hwnd window, const std::string& title) {
        // The title is the one typed for the hide, not the window's text. The process, thread and
        // class are the window's current ones.
        const FakeWindow& w = fake.window(window);
        return lowerHex(static_cast<std::uintptr_t>(window)) + "\t" + std::to_string(w.processId) + "\t" +
               std::to_string(w.threadId) + "\t" + w.className + "\t" + title + "\n";
    }
    // The file's bytes, or "absent".
    std::string file() const { return fake.files.count(FileKey) != 0 ? fake.files.at(FileKey).bytes : "absent"; }
    // The calls that touched a file.
    std::vector<std::string> fileCalls() const {
        // The calls whose names start with one of the file operations, in recorded order.
        std::vector<std::string> found;
        for (const std::string& call : fake.calls()) {
            for (const char* name : {"CreateDirectoryA(", "CreateFileA(", "WriteFile(", "MoveFileExA(", "DeleteFileA(",
                                     "ReadWholeFile(", "SHGetFolderPath("}) {
                if (call.rfind(name, 0) == 0) {
                    found.push_back(call);
                }
            }
        }
        return found;
    }
};

// Each change of the windows hidden now writes the file whole, under another name first;
// a tick that changes nothing touches no file; with none hidden the file goes.
TEST_F(HiddenFile, FollowsTheWindowsHiddenNowAtEachChange) {
    buildAtStart();
    const Hwnd first = program("First", 0x301);
    const Hwnd second = program("Second", 0x302);
    const std::string writing = Local + "\\Tavik\\hidden-windows.new";
    // A write creates the folder, creates the .new file, writes it and moves it over the file.
    // Each expected call is matched as a prefix, so only the move's result is pinned.
    const std::vector<std::string> written = {
        "CreateDirectoryA(" + Local + "\\Tavik) = ",
        "CreateFileA(" + writing + ", 0x40000000, 0, no-inherit, 2, 0x80) = ",
        "WriteFile(",
        "MoveFileExA(" + writing + ", " + Local + "\\Tavik\\hidden-windows, 0x9) = TRUE",
    };
    const std::vector<std::string> removed = {"DeleteFileA(" + Local + "\\Tavik\\hidden-windows) = TRUE"};
    struct Step {
        const char* what;
        std::function<void(HiddenFile&)> act;
        std::vector<std::string> calls;  // their beginnings
        std::vector<std::pair<Hwnd, std::string>> listed;
    };
    // The file records the title as typed: "second", though the window reads "Second". Hiding
    // again with "Second" rewrites the line. A show rewrites the file at once, so the tick that
    // then drops First writes nothing. The tick that sees Second shown by its program empties the
    // list and deletes the file.
    const std::vector<Step> steps = {
        {"First hidden", [](HiddenFile& t) { t.hideTitled("First"); }, written, {{first, "First"}}},
        {"Second hidden",
         [](HiddenFile& t) { t.hideTitled("second"); },
         written,
         {{first, "First"}, {second, "second"}}},
        {"a tick sees both hidden",
         [](HiddenFile& t) { t.hider->onClockTick(); },
         {},
         {{first, "First"}, {second, "second"}}},
        {"First shown", [](HiddenFile& t) { t.showTitled("First"); }, written, {{second, "second"}}},
        {"a tick drops First, shown as asked", [](HiddenFile& t) { t.hider->onClockTick(); }, {}, {{second, "second"}}},
        {"Second hidden again by another title",
         [](HiddenFile& t) { t.hideTitled("Second"); },
         written,
         {{second, "Second"}}},
        {"a tick drops Second, shown by its program",
         [second](HiddenFile& t) {
             t.hider->onClockTick();  // seen hidden first
             t.fake.window(second).visible = true;
             t.hider->onClockTick();
         },
         removed,
         {}},
        {"a tick with nothing listed", [](HiddenFile& t) { t.hider->onClockTick(); }, {}, {}},
    };
    for (const Step& step : steps) {
        fake.clearCalls();
        step.act(*this);
        const std::vector<std::string> calls = fileCalls();
        // ASSERT so that the prefix loop below never indexes past the expected calls.
        ASSERT_EQ(calls.size(), step.calls.size()) << step.what << ": " << testing::PrintToString(calls);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].rfind(step.calls[i], 0), 0U) << step.what << ": " << calls[i];
        }
        std::string expected = step.listed.empty() ? "absent" : Header;
        for (const auto& [window, title] : step.listed) {
            expected += line(window, title);
        }
        EXPECT_EQ(file(), expected) << step.what;
        // The .new file never outlives a write.
        EXPECT_EQ(fake.files.count(LocalKey + "\\TAVIK\\HIDDEN-WINDOWS.NEW"), 0U) << step.what;
    }
    EXPECT_TRUE(boxes.empty());
}

// The file's bytes for windows of every kind of title: each the title it was hidden by.
TEST_F(HiddenFile, HoldsTheTitleEachWindowWasHiddenBy) {
    buildAtStart();
    const struct {
        std::string windowTitle;
        std::string typed;
        std::string className;
        std::string inFile;
    } cases[] = {
        {"Editor", "editor", "Notepad", "editor"},
        {"记事本 - 无标题", "记事本 - 无标题", "记事本类", "记事本 - 无标题"},
        {"tab\there", "tab\there", "Tabbed", "tab here"},
        {"A & B", "a & b", "Amp", "a & b"},
    };
    // The file is rewritten at each hide, and after the last one it holds every line in hide
    // order; a tab in a typed title is written as a space.
    std::string expected = Header;
    std::uint32_t thread = 0x301;
    for (const auto& c : cases) {
        const Hwnd window = program(c.windowTitle, thread++);
        fake.window(window).className = c.className;
        hideTitled(c.typed);
        expected += line(window, c.inFile);
    }
    EXPECT_EQ(file(), expected);
}

// A folder that refuses the file, or none at all: the list works as before, without its
// file, and nothing is said.
TEST(HiddenFileRefused, TheListWorksWithoutItsFileAndNothingIsSaid) {
    struct Case {
        const char* what;
        std::function<void(FakePlatform&)> arrange;
        std::string fileAfter;  // "absent", or the bytes left as they were
    };
    const std::vector<Case> cases = {
        {"the local folder refuses new files", [](FakePlatform& p) { p.unwritableFolders.insert(LocalKey); }, "absent"},
        {"no local application data folder", [](FakePlatform& p) { p.localAppData.clear(); }, "absent"},
        {"a read-only file in the way",
         [](FakePlatform& p) {
             p.folders.insert(LocalKey + "\\TAVIK");
             p.files[FileKey] = FakeFile{"old", 0x01, false, true};
         },
         "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixture made by hand for each case. TestBody is overridden only so that the class can
        // be instantiated, and SetUp is called directly so that arrange can change the platform
        // before the start.
        struct Start final : HiddenFile {
            void TestBody() override {}
        } t;
        t.SetUp();
        c.arrange(t.fake);
        t.buildAtStart();
        const Hwnd window = t.program("Editor", 0x301);
        t.hideTitled("Editor");
        t.hider->onClockTick();
        // The window is still remembered, and is shown at the end, though its file could not be
        // written.
        EXPECT_EQ(t.hider->hiddenWindows().size(), 1U);
        EXPECT_EQ(t.file(), c.fileAfter);
        EXPECT_EQ(t.fake.files.count(FileKey + ".NEW"), 0U) << "the file being written was left";
        EXPECT_TRUE(t.boxes.empty());
        EXPECT_EQ(t.shownAgainAtTheEnd(), std::vector<std::string>{HiddenList::showNa(window)});
    }
}

// A start reads the file an earlier run left and takes back each window still hidden as
// it was; the file is then rewritten for them, or removed. Nothing is sent to a window,
// nothing is shown or said.
TEST(HiddenFileAtStart, TakesBackWhatTheFileNamesAndIsStillHiddenAsItWas) {
    struct Case {
        const char* what;
        std::function<std::string(HiddenFile&, Hwnd, Hwnd)> file;  // from two hidden windows
        std::vector<int> takenBack;                                // which of the two
    };
    const auto both = [](HiddenFile& t, Hwnd a, Hwnd b) { return Header + t.line(a, "Alpha") + t.line(b, "Beta"); };
    // A line is taken back only when its handle still has the recorded thread, process and class
    // (letter case aside), is hidden, and is not this program's own window. A line that does not
    // parse, or is too long, is skipped alone. Too many lines, or too large a file, gives nothing.
    const std::vector<Case> cases = {
        {"both as they were", both, {0, 1}},
        {"with CRLF",
         [](HiddenFile& t, Hwnd a, Hwnd b) {
             std::string crlf;
             for (const std::string& l : {Header, t.line(a, "Alpha"), t.line(b, "Beta")}) {
                 crlf += l.substr(0, l.size() - 1) + "\r\n";
             }
             return crlf;
         },
         {0, 1}},
        {"the first's handle now of another thread",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             const std::string file = both(t, a, b);
             t.fake.window(a).threadId = 0x777;
             return file;
         },
         {1}},
        {"the first's handle now of another process",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             const std::string file = both(t, a, b);
             t.fake.window(a).processId = 0x777;
             return file;
         },
         {1}},
        {"the second's handle now of another class",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             const std::string file = both(t, a, b);
             t.fake.window(b).className = "Another";
             return file;
         },
         {0}},
        {"the class in another case",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             const std::string file = both(t, a, b);
             t.fake.window(b).className = "PROGRAMCLASS";
             return file;
         },
         {0, 1}},
        {"the second visible",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             t.fake.window(b).visible = true;
             return both(t, a, b);
         },
         {0}},
        {"the first gone",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             const std::string file = both(t, a, b);
             t.fake.window(a).destroyed = true;
             return file;
         },
         {1}},
        {"a line of the program's own window",
         [](HiddenFile& t, Hwnd, Hwnd b) {
             t.fake.window(t.main).visible = false;
             return Header + t.line(t.main, "Tavik") + t.line(b, "Beta");
         },
         {1}},
        {"an empty file", [](HiddenFile&, Hwnd, Hwnd) { return std::string(); }, {}},
        {"another header", [](HiddenFile& t, Hwnd a, Hwnd) { return "Tavik hidden windows 2\n" + t.line(a, "A"); }, {}},
        {"garbage", [](HiddenFile&, Hwnd, Hwnd) { return std::string("\x01\xFF garbage\n\n\t\t\t\t\n"); }, {}},
        {"a line that does not parse",
         [](HiddenFile& t, Hwnd a, Hwnd b) {
             return Header + "zz\t1\t2\tX\tY\n" + t.line(a, "Alpha") + t.line(b, "Beta");
         },
         {0, 1}},
        {"a line longer than 1,024 bytes",
         [](HiddenFile& t, Hwnd a, Hwnd b) { return Header + t.line(a, std::string(1100, 'x')) + t.line(b, "Beta"); },
         {1}},
        {"33 lines",
         [both](HiddenFile& t, Hwnd a, Hwnd b) {
             // Two real lines and 31 padding lines make 33, and the whole file is refused, so
             // neither window is taken back.
             std::string file = both(t, a, b);
             for (int i = 0; i < 31; ++i) {
                 file += "1\t1\t1\tX\tpadding\n";
             }
             return file;
         },
         {}},
        {"larger than 64 KiB",
         [both](HiddenFile& t, Hwnd a, Hwnd b) { return both(t, a, b) + std::string(64 * 1024, ' '); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Start final : HiddenFile {
            void TestBody() override {}
        } t;  // a program and windows of its own for each case
        t.SetUp();
        t.build();
        // Both windows are made and then hidden before the start, as an earlier run would have
        // left them.
        const Hwnd windows[] = {t.program("Alpha", 0x301), t.program("Beta", 0x302)};
        for (const Hwnd w : windows) {
            t.fake.window(w).visible = false;
        }
        // These lines are taken before c.file changes any window. So after a class changes case,
        // the expected rewrite still holds the recorded "ProgramClass".
        const std::string lines[] = {t.line(windows[0], "Alpha"), t.line(windows[1], "Beta")};  // as first written
        t.fake.files[FileKey] = FakeFile{c.file(t, windows[0], windows[1])};
        t.fake.folders.insert(LocalKey + "\\TAVIK");
        t.fake.clearCalls();
        // Returns how many windows were taken back; the file is then rewritten for them, or
        // removed when there are none.
        const std::size_t taken = t.hider->takeBackHiddenWindows();
        EXPECT_EQ(taken, c.takenBack.size());
        std::string expected = c.takenBack.empty() ? "absent" : Header;
        std::vector<std::string> shownAtTheEnd;
        for (const int i : c.takenBack) {
            expected += lines[i];
            shownAtTheEnd.push_back(HiddenList::showNa(windows[i]));
        }
        EXPECT_EQ(t.file(), expected);
        EXPECT_TRUE(t.fake.callsNamed("ShowWindowAsync").empty());
        EXPECT_TRUE(t.fake.callsNamed("SendMessageA").empty());
        EXPECT_TRUE(t.boxes.empty());
        EXPECT_EQ(t.hider->hiddenWindows().count(HiddenWindows::State::Hidden), c.takenBack.size());
        if (!c.takenBack.empty()) {
            // Taking any window back binds the lookup functions once, ready for the end's shows.
            EXPECT_EQ(t.fake.callsNamed("BindByName").size(), 1U) << "the show made ready";
        }
        // The end shows exactly the windows taken back, in file order, then removes the file.
        EXPECT_EQ(t.shownAgainAtTheEnd(), shownAtTheEnd);
        EXPECT_EQ(t.file(), "absent") << "the end removes it";
    }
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
    // The lost capture brings the arrow pointer back and leaves the box's picture set. The release
    // that follows finds no drag, so it neither picks a window nor writes the title.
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
