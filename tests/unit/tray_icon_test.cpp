// The notification-area icon, its pop-up menu, the close question and the menu entries
// of the tray, against the recording fake.

#include "app/tray_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "common/images.h"
#include "hide/hide_show.h"
#include "byte_writer.h"
#include "fake_platform.h"
#include "ico_bytes.h"

namespace {

// StartTip is the tooltip the icon carries from the start, and TrayTip is the tooltip after the
// first close to the tray. The tests compare both the recorded Shell_NotifyIconA line and
// app.tray.tip against them, byte for byte.
const std::string StartTip = "nolva助手";
const std::string TrayTip = "Vorla关机小助手";
// The close question carries a second line after "\r\n", while ExitQuestion is only its first
// part. Both are asked under QuestionTitle with YesNoTaskModal, so the two expected MessageBoxA
// lines differ only in their text.
const std::string CloseQuestion = " 是否关闭小助手 ？\r\n是-关闭小助手 否-最小化托盘";
const std::string ExitQuestion = " 是否关闭小助手 ？";
const std::string QuestionTitle = "关机助手:";
const std::string AboutTitle = "关于作者：";
// The style both questions must be asked with: the yes/no buttons ORed with the task-modal flag.
// The about box expects MbOk in place of MbYesNo.
constexpr std::uint32_t YesNoTaskModal = win::MbYesNo | win::MbTaskModal;
// Menu command ids are offsets from MenuCommandBase. The pop-up test records MainViewCommand as
// 20001 and CancelCommand as 20013, so each offset is the id's last two digits. Offset 2 belongs
// to no menu line.
constexpr std::uint32_t MainViewCommand = MenuCommandBase + 1;  // "M.主界面"
constexpr std::uint32_t AboutCommand = MenuCommandBase + 11;    // "E.说明"
constexpr std::uint32_t ExitCommand = MenuCommandBase + 12;     // "S.退出"
constexpr std::uint32_t CancelCommand = MenuCommandBase + 13;   // "C.取消"

// The line the fake records for one Shell_NotifyIconA call.
std::string notifyCall(const char* message, Hwnd window, std::uint32_t flags, IconHandle icon, const std::string& tip) {
    // A deletion passes no flags, so its callback field is recorded as 0; any other call names
    // TrayCallbackMessage. For example, shown() passes message, icon and tip flags and gets the
    // callback, while deleted() gets 0.
    const std::uint32_t callback = flags == 0 ? 0 : TrayCallbackMessage;
    // The fake's record always names the version-1 structure size and icon id 100, and it puts the
    // tooltip last. That is why a test can read the tip as everything after the final ", ".
    return std::string("Shell_NotifyIconA(") + message + ", " + std::to_string(win::NotifyIconDataV1Size) + ", " +
           show(window) + ", 100, " + hex(flags) + ", " + hex(callback) + ", " + show(icon) + ", " + tip + ")";
}

// An add or modification line with the message, icon and tip flags all set. Only the message name,
// icon handle and tip change between the tests that use it.
std::string shown(IconHandle icon, Hwnd window, const char* message, const std::string& tip) {
    return notifyCall(message, window, win::NifMessage | win::NifIcon | win::NifTip, icon, tip);
}

// A deletion carries the tooltip only when one was given.
std::string deleted(Hwnd window, const std::string& tip = "") {
    // No flags and no icon handle. The tip stays empty unless a caller gives one, as the
    // SetTrayIcon cases that held a tip before deleting do.
    return notifyCall("NIM_DELETE", window, 0, IconHandle::none, tip);
}

// Returns the index of the first exact match in the recorded calls, or -1 when the call was never
// made. The tests use it to order pairs of calls with < and EXPECT_LT.
std::ptrdiff_t positionOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto found = std::find(calls.begin(), calls.end(), call);
    return found == calls.end() ? -1 : found - calls.begin();
}

// The first recorded call that starts with `prefix`, or -1.
std::ptrdiff_t firstStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
    // compare(0, n, prefix) returns 0 only when the call's first n bytes are the prefix, so a call
    // shorter than the prefix never matches.
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    });
    return found == calls.end() ? -1 : found - calls.begin();
}

// The fake records a message box with owner #0 and the style as hex. The text goes in unchanged,
// so a "\r\n" inside it must match exactly.
std::string messageBoxCall(const std::string& text, const std::string& title, std::uint32_t style) {
    return "MessageBoxA(#0, " + text + ", " + title + ", " + hex(style) + ")";
}

// Each test starts from a fully built main window. Its calls are cleared after the build, so the
// expectations cover only what the test itself caused.
class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        buildMainWindow(app);
        window = app.main.window;
        fake.clearCalls();
    }

    // close goes through the fake's message dispatch, and so through the window procedure, as a
    // real WM_CLOSE would. command calls onCommand directly with a zero second argument.
    void close() { fake.sendMessage(window, win::WmClose, 0, 0); }
    void command(std::uint32_t id) { app.onCommand(id, 0); }
    // The tray icon's callback with a mouse message, decoded as the window procedure does.
    void notify(std::uint32_t message) {
        // Messages that trayEventFor maps to nothing reach no handler. This lets a test feed raw
        // sequences such as button-down then button-up and expect no calls.
        if (const std::optional<TrayEvent> event = trayEventFor(message)) {
            app.onTrayEvent(*event);
        }
    }
    // Reads the fake's window state directly, so checking visibility adds nothing to the recorded
    // calls.
    bool visible() { return fake.window(window).visible; }

    // fake is declared before app because app is built holding it. Members are initialised in
    // declaration order, so the reverse order would hand app an unconstructed fake.
    FakePlatform fake;
    App app{fake};
    Hwnd window = Hwnd::none;
};

// ---------------------------------------------------------------------------
// setTrayIcon over a whole run.

TEST(TrayRun, AddsAtStartModifiesOnEachCloseToTrayAndDeletesOnExit) {
    FakePlatform fake;
    App app(fake);
    // Registered so the exit path releases the window's resources. The final checks that no icon
    // is live and nothing is held depend on that cleanup running before ExitProcess.
    app.cleanup.add(releaseWindowResources);  // as the program's start does
    buildMainWindow(app);
    const Hwnd window = app.main.window;
    const IconHandle first = app.tray.held.get();
    // The build must leave an icon held, because every later round compares the new handle against
    // this one.
    ASSERT_NE(first, IconHandle::none);
    // At start the only notify call is a single add with the start tooltip; no modification or
    // deletion comes with it.
    EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"),
              std::vector<std::string>{shown(first, window, "NIM_ADD", StartTip)});
    // The created handler's order: the time line, then the icon, then the guard.
    const std::ptrdiff_t timeLine = firstStartingWith(fake.calls(), "SetText(" + show(app.main[Control::标签1]) + ", ");
    const std::ptrdiff_t added = firstStartingWith(fake.calls(), "Shell_NotifyIconA(NIM_ADD");
    const std::ptrdiff_t guard = firstStartingWith(fake.calls(), "FindFirstFileA(");
    // All three positions must be found and strictly increasing. A missing time line gives -1 and
    // fails the first clause, so the chain cannot pass on absent calls.
    EXPECT_TRUE(timeLine >= 0 && timeLine < added && added < guard);
    // The baseline for the leak check: every close to the tray must leave this many icons alive.
    const std::size_t iconsAtStart = fake.liveIcons();

    IconHandle previous = first;
    // Two rounds show that each close makes a fresh icon and releases the one before it, not only
    // the first close.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fake.clearCalls();
        // No answer is queued for the close question. The checks below show that the window
        // survives hidden, so the default answer does not end the program.
        fake.sendMessage(window, win::WmClose, 0, 0);
        const IconHandle now = app.tray.held.get();
        EXPECT_NE(now, previous);
        EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"),
                  std::vector<std::string>{shown(now, window, "NIM_MODIFY", TrayTip)});
        // The new icon is sent to the shell before the old handle is destroyed, so the shell is
        // never left pointing at a destroyed icon.
        EXPECT_LT(positionOf(fake.calls(), shown(now, window, "NIM_MODIFY", TrayTip)),
                  positionOf(fake.calls(), "DestroyIcon(" + show(previous) + ")"));
        // One icon made and one destroyed per round leaves the count at its start value.
        EXPECT_EQ(fake.liveIcons(), iconsAtStart);
        EXPECT_TRUE(fake.isWindow(window));
        EXPECT_FALSE(fake.window(window).visible);
        previous = now;
    }

    fake.clearCalls();
    // Queued so the close question is answered Yes and the program ends.
    fake.messageBoxAnswers.push_back(win::IdYes);
    // exitCodeOf gives the code the program ended with, and an empty result when the lambda
    // returned normally. An empty result never equals 0, so a close that did not end the program
    // fails here.
    EXPECT_EQ(exitCodeOf([&] { fake.sendMessage(window, win::WmClose, 0, 0); }), 0) << "the program did not end";
    // The deletion at exit carries no tooltip, unlike a deletion caused by bad icon bytes while a
    // tip was set.
    EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"), std::vector<std::string>{deleted(window)});
    EXPECT_LT(positionOf(fake.calls(), deleted(window)),
              positionOf(fake.calls(), "DestroyIcon(" + show(previous) + ")"));
    // The icon leaves the tray before ExitProcess, which ends the process.
    EXPECT_LT(positionOf(fake.calls(), deleted(window)), positionOf(fake.calls(), "ExitProcess(0)"));
    EXPECT_EQ(app.tray.held.get(), IconHandle::none);
    EXPECT_EQ(fake.liveIcons(), 0U);
}

// With the guard file marked open, the build takes this copy for a second one: it warns in a
// message box and ends with ProcessExit.
TEST(TrayRun, ACopyTurnedAwayShowsItsIconDuringTheWarningAndRemovesIt) {
    FakePlatform fake;
    fake.files["C:\\WINDOWS\\KEMSY1"].openHandles = 1;  // held by the running copy
    std::vector<std::string> atWarning;
    // Snapshots the notify calls at the moment the warning box opens, which shows what the tray
    // held while the user read it.
    fake.onMessageBox = [&](const std::string&, const std::string&, std::uint32_t) {
        atWarning = fake.callsNamed("Shell_NotifyIconA");
    };
    App app(fake);
    app.cleanup.add(releaseWindowResources);
    EXPECT_THROW(buildMainWindow(app), ProcessExit);
    ASSERT_EQ(atWarning.size(), 1U);
    // rfind with position 0 can only match at the start, so this is a prefix test: the icon was
    // added before the warning appeared.
    EXPECT_EQ(atWarning[0].rfind("Shell_NotifyIconA(NIM_ADD", 0), 0U);
    const std::vector<std::string> notified = fake.callsNamed("Shell_NotifyIconA");
    ASSERT_EQ(notified.size(), 2U);
    // The second and last notify call deletes the icon, and every icon is released by the end.
    EXPECT_EQ(notified[1], deleted(app.main.window));
    EXPECT_EQ(fake.liveIcons(), 0U);
}

// ---------------------------------------------------------------------------
// setTrayIcon on its own.

class SetTrayIcon : public ::testing::Test {
protected:
    // A bare TrayState and a plain fake window, with no main window, so setTrayIcon is seen with
    // nothing else running.
    FakePlatform fake;
    TrayState tray{fake};
    Hwnd window = fake.addWindow(FakeWindow{});
};

TEST_F(SetTrayIcon, CopiesAtMostSixtyTwoBytesOfTheTooltip) {
    // TrayTipLimit bytes of 'a'. The final case, 63 bytes ending in 'X', must show as exactly this
    // string, so only the bytes past the limit are cut.
    const std::string longest(TrayTipLimit, 'a');
    struct Case {
        const char* tooltip;
        std::string shownTip;
    } cases[] = {
        {nullptr, ""},  // no tooltip: the tip becomes empty
        {"Vorla关机小助手", "Vorla关机小助手"},
        {longest.c_str(), longest},                                          // exactly the limit: whole
        {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"  // 64
         "cccccccccccccccccccccccccccccc",
         std::string(TrayTipLimit, 'b')},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaX", longest},  // 63
    };
    // The same TrayState is reused across cases. The first case adds and the later ones change an
    // icon already shown, but each check reads only the tip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownTip);
        fake.clearCalls();
        setTrayIcon(fake, tray, window, trayIconImage, c.tooltip);
        const std::vector<std::string> notified = fake.callsNamed("Shell_NotifyIconA");
        ASSERT_EQ(notified.size(), 1U);
        // The tip is the last field of the record, so the text after the last ", " is the tip
        // followed by ")". None of the tips contains ", ".
        EXPECT_EQ(notified[0].substr(notified[0].rfind(", ") + 2), c.shownTip + ")");
        // The state's own copy of the tip is cut the same way as the copy sent to the shell.
        EXPECT_EQ(std::string(tray.tip), c.shownTip);
    }
}

TEST_F(SetTrayIcon, BytesThatMakeNoIconCountAsNoIcon) {
    // A one-entry icon file with its first reserved byte set to 1; the other cases alter type,
    // entry count, lengths or image format in turn.
    std::vector<unsigned char> reserved = icoFile({{0, 0, 128, 32}});
    reserved[0] = 1;
    const std::vector<unsigned char> wrongType = icoFile({{0, 0, 128, 32}}, 3);
    const std::vector<unsigned char> noEntries = icoFile({});
    std::vector<unsigned char> cutEntry = icoFile({{0, 0, 128, 32}});
    // Six header bytes plus ten of the sixteen bytes an icon directory entry needs, so the entry
    // itself is incomplete.
    cutEntry.resize(6 + 10);
    std::vector<unsigned char> cutImage = icoFile({{0, 0, 128, 32}});
    cutImage.resize(cutImage.size() - 1);
    const std::vector<unsigned char> notABitmap = icoFile({{0, 0, 128, 32, 12}});
    // Only the first four header bytes, too short even to hold the entry count.
    const std::vector<unsigned char> directoryOnly(reserved.begin(), reserved.begin() + 4);
    const struct {
        const char* name;
        ByteSet bytes;
    } cases[] = {
        {"none", ByteSet{}},
        {"reserved word", bytesOf(reserved)},
        {"type 3", bytesOf(wrongType)},
        {"no entries", bytesOf(noEntries)},
        {"entry cut short", bytesOf(cutEntry)},
        {"image cut short", bytesOf(cutImage)},
        {"not a bitmap", bytesOf(notABitmap)},
        {"four bytes", bytesOf(directoryOnly)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state that holds nothing: bad bytes make no icon, and since nothing was shown,
        // nothing is sent to the shell.
        TrayState empty{fake};
        fake.clearCalls();
        setTrayIcon(fake, empty, window, c.bytes, "tip");
        EXPECT_TRUE(fake.callsNamed("Shell_NotifyIconA").empty());  // none held, none made: nothing sent
        EXPECT_EQ(empty.held.get(), IconHandle::none);

        // A state already holding a good icon. Bad bytes then delete the shown icon, with the
        // "tip" given, and destroy the held handle, which leaves the tray empty.
        TrayState holding{fake};
        setTrayIcon(fake, holding, window, trayIconImage, "tip");
        const IconHandle held = holding.held.get();
        fake.clearCalls();
        setTrayIcon(fake, holding, window, c.bytes, "tip");
        EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"), std::vector<std::string>{deleted(window, "tip")});
        EXPECT_EQ(fake.callsNamed("DestroyIcon"), std::vector<std::string>{"DestroyIcon(" + show(held) + ")"});
        EXPECT_EQ(holding.held.get(), IconHandle::none);
    }
    // Every icon made by the good calls inside the loop has been released again.
    EXPECT_EQ(fake.liveIcons(), 0U);
}

// ---------------------------------------------------------------------------
// Tray notifications.

TEST(TrayEvents, MouseMessagesMapToTheirEvents) {
    // Only button-up, double-click, context-menu and balloon-click messages have events. Down
    // messages, moves, the middle button and the neighbours of the mapped values all give nothing.
    constexpr std::optional<TrayEvent> None;
    const struct {
        std::uint32_t message;
        std::optional<TrayEvent> event;
    } cases[] = {
        {win::WmLButtonUp, TrayEvent::LeftButtonUp},
        {win::WmLButtonDblClk, TrayEvent::LeftDoubleClick},
        {win::WmRButtonUp, TrayEvent::RightButtonUp},
        {win::WmContextMenu, TrayEvent::RightButtonUp},
        {win::WmMouseMove, None},
        {win::WmLButtonDown, None},
        {win::WmRButtonDown, None},
        {win::WmMButtonDown, None},
        {win::WmMButtonUp, None},
        {win::WmRButtonUp + 1, None},  // WM_RBUTTONDBLCLK
        {win::NinBalloonUserClick, TrayEvent::BalloonClick},
        {win::NinBalloonUserClick - 1, None},  // NIN_BALLOONSHOW
    };
    for (const auto& c : cases) {
        // The message arrives at the lParam's width, so each value is widened to std::intptr_t as
        // the window procedure would pass it.
        EXPECT_EQ(trayEventFor(static_cast<std::intptr_t>(c.message)), c.event) << hex(c.message);
    }
}

TEST_F(Tray, AClickOnABalloonShowsTheWindowAsTheMainViewEntryDoes) {
    // Id 0 stands for the balloon-click path and MainViewCommand for the menu entry. Both must
    // give exactly one ShowWindow with 5, the show command.
    for (const std::uint32_t id : {0U, MainViewCommand}) {
        // Hidden before the calls are cleared, so hiding's own calls do not count against the
        // single expected call.
        setWindowVisible(fake, window, false);
        fake.clearCalls();
        if (id == 0) {
            notify(win::NinBalloonUserClick);
        } else {
            command(id);
        }
        EXPECT_EQ(fake.calls(), std::vector<std::string>{"ShowWindow(" + show(window) + ", 5)"}) << id;
        EXPECT_TRUE(visible());
    }
}

TEST_F(Tray, ADoubleClickShowsTheHiddenWindowOnceAndASingleClickNothing) {
    setWindowVisible(fake, window, false);
    fake.clearCalls();
    // A single click is down then up. Button-up maps to LeftButtonUp but shows nothing, and down
    // maps to no event at all.
    for (std::uint32_t message : {win::WmLButtonDown, win::WmLButtonUp}) {
        notify(message);
    }
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_FALSE(visible());

    // The full double-click sequence: only the double-click shows the window, and the trailing up
    // does not add a second ShowWindow.
    for (std::uint32_t message : {win::WmLButtonDown, win::WmLButtonUp, win::WmLButtonDblClk, win::WmLButtonUp}) {
        notify(message);
    }
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"ShowWindow(" + show(window) + ", 5)"});
    EXPECT_TRUE(visible());
}

// ---------------------------------------------------------------------------
// The pop-up menu.

TEST_F(Tray, RightClickPopsTheProgramMenuAtTheCursorWithItsTwelveLines) {
    for (const bool windowVisible : {true, false}) {
        SCOPED_TRACE(windowVisible);
        setWindowVisible(fake, window, windowVisible);
        // The menu is expected at 703, 23, three pixels right of and below this cursor position.
        fake.cursor = Point{700, 20};
        std::vector<std::string> built;
        // Runs while the menu is tracked. It snapshots the calls made so far, including the twelve
        // AppendMenuA lines, and returns 0 so that no entry is chosen.
        fake.onTrackPopupMenu = [&](MenuHandle, int, int) {
            built = fake.calls();
            return 0;
        };
        fake.clearCalls();
        notify(win::WmRButtonUp);

        const std::ptrdiff_t created = firstStartingWith(built, "CreatePopupMenu() = ");
        ASSERT_GE(created, 0);
        // The menu handle is read from the "= handle" the fake records for CreatePopupMenu, then
        // used to build every expected line for that menu.
        const std::string menu =
            built[static_cast<std::size_t>(created)].substr(std::string("CreatePopupMenu() = ").size());
        const std::string append = "AppendMenuA(" + menu + ", ";
        // Flag 0x800 with null text is a separator, and the ids skip 20002. The hide and show
        // lines name the default chords, the ones the build registered.
        const std::vector<std::string> expectedLines = {
            append + "0x0, 20001, M.主界面)",      append + "0x0, 20003, H.隐藏(Alt+Z))",
            append + "0x0, 20004, D.显示(Alt+X))", append + "0x800, 20005, null)",
            append + "0x0, 20006, S.快速关机)",    append + "0x0, 20007, R.快速重启)",
            append + "0x0, 20008, C.快速注销)",    append + "0x0, 20009, D.快速休眠)",
            append + "0x800, 20010, null)",        append + "0x0, 20011, E.说明)",
            append + "0x0, 20012, S.退出)",        append + "0x0, 20013, C.取消)",
        };
        EXPECT_EQ(fake.callsNamed("AppendMenuA"), expectedLines);
        EXPECT_EQ(fake.callsNamed("CreatePopupMenu").size(), 1U);

        // The cursor is read first, the window is brought to the foreground before tracking, and a
        // message 0 is posted after tracking. The menu is destroyed last, leaving no live menu.
        const std::vector<std::string> around = {
            "GetCursorPos()",
            "SetForegroundWindow(" + show(window) + ")",
            "TrackPopupMenu(" + menu + ", 0x2, 703, 23, 0, " + show(window) + ", null)",
            "PostMessageA(" + show(window) + ", 0x0, 0x0, 0x0)",
            "DestroyMenu(" + menu + ")",
        };
        const std::vector<std::string> tail(fake.calls().end() - static_cast<std::ptrdiff_t>(around.size()),
                                            fake.calls().end());
        EXPECT_EQ(tail, around);
        EXPECT_EQ(fake.liveMenus(), 0U);
        // Showing the menu neither shows nor hides the window, whichever state it was in.
        EXPECT_EQ(visible(), windowVisible);  // popping the menu changes nothing
    }
}

// The pop-up names the hotkeys in force when it opens, whatever the start registered.
TEST_F(Tray, ThePopUpNamesTheHotkeysInForce) {
    // The second case puts the default hide chord on the show line, so each label names whatever
    // chord is set, not the usual one. NoHotkey leaves the label bare.
    const struct {
        KeyChord hide;
        KeyChord show;
        const char* hideLine;
        const char* showLine;
    } cases[] = {
        {{win::ModControl | win::ModAlt, letterKey('Z')}, NoHotkey, "H.隐藏(Ctrl+Alt+Z)", "D.显示"},
        {NoHotkey, DefaultHideChord, "H.隐藏", "D.显示(Alt+Z)"},
        {DefaultHideChord, DefaultShowChord, "H.隐藏(Alt+Z)", "D.显示(Alt+X)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hideLine);
        // setHotkeys must succeed, or the menu would still list the chords from before.
        ASSERT_TRUE(app.hider->setHotkeys(c.hide, c.show).ok());
        fake.clearCalls();
        notify(win::WmRButtonUp);
        const std::vector<std::string> lines = fake.callsNamed("AppendMenuA");
        ASSERT_EQ(lines.size(), 12U);
        EXPECT_NE(lines[1].find(std::string("20003, ") + c.hideLine + ")"), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find(std::string("20004, ") + c.showLine + ")"), std::string::npos) << lines[2];
    }
}

TEST_F(Tray, PopUpMenuChecksItsMenu) {
    // Out of the list, the last item, and an item without sub-items.
    for (const int position : {-1, static_cast<int>(MenuItemCount), static_cast<int>(MenuItemCount) - 1, 1}) {
        // An empty MenuHotkeyNames is passed. For each of these positions the call draws nothing
        // and records no call at all.
        popUpMenu(app.platform, app.main.window, position, MenuHotkeyNames{});
        EXPECT_TRUE(fake.calls().empty()) << position;
    }
}

TEST_F(Tray, ChosenEntriesReachTheirHandlers) {
    setWindowVisible(fake, window, false);
    fake.clearCalls();
    // The cancel entry makes no call and leaves the hidden window hidden.
    command(CancelCommand);
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_FALSE(visible());

    command(MainViewCommand);
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"ShowWindow(" + show(window) + ", 5)"});
    EXPECT_TRUE(visible());
}

// ---------------------------------------------------------------------------
// Closing and ending.

TEST_F(Tray, CloseAnsweredNoHidesToTheTrayAndRefuses) {
    // The close question and the Esc key, sent as an IdCancel command, take the same path. With no
    // answer queued, both hide to the tray.
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc);
        setWindowVisible(fake, window, true);
        const IconHandle before = app.tray.held.get();
        fake.clearCalls();
        if (byEsc) {
            command(static_cast<std::uint32_t>(win::IdCancel));
        } else {
            close();
        }
        const IconHandle after = app.tray.held.get();
        const std::vector<std::string>& calls = fake.calls();
        const std::ptrdiff_t asked = positionOf(calls, messageBoxCall(CloseQuestion, QuestionTitle, YesNoTaskModal));
        const std::ptrdiff_t modified = positionOf(calls, shown(after, window, "NIM_MODIFY", TrayTip));
        const std::ptrdiff_t released = positionOf(calls, "DestroyIcon(" + show(before) + ")");
        const std::ptrdiff_t hidden = positionOf(calls, "ShowWindow(" + show(window) + ", 0)");
        // The order is: ask, send the new icon with TrayTip, destroy the old icon, then hide with
        // show command 0. Each position must exist and follow the one before.
        EXPECT_TRUE(asked >= 0 && asked < modified && modified < released && released < hidden);
        EXPECT_TRUE(fake.isWindow(window));
        EXPECT_FALSE(visible());
        // After the first close-to-tray the tooltip stays TrayTip; the second round just sends it
        // again.
        EXPECT_EQ(std::string(app.tray.tip), TrayTip);
    }
    // The window comes back with the tooltip unchanged.
    fake.clearCalls();
    // Showing again makes no notify call, so the tooltip keeps the close-to-tray text.
    command(MainViewCommand);
    EXPECT_TRUE(visible());
    EXPECT_TRUE(fake.callsNamed("Shell_NotifyIconA").empty());
}

TEST_F(Tray, CloseAnsweredYesEndsWithTheIconDeletedFirst) {
    fake.messageBoxAnswers.push_back(win::IdYes);
    // ProcessExit leaves close() by exception, so the calls below are everything recorded up to
    // ExitProcess.
    EXPECT_THROW(close(), ProcessExit);
    const std::vector<std::string>& calls = fake.calls();
    EXPECT_EQ(fake.callsNamed("MessageBoxA"),
              std::vector<std::string>{messageBoxCall(CloseQuestion, QuestionTitle, YesNoTaskModal)});
    EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"), std::vector<std::string>{deleted(window)});
    EXPECT_LT(positionOf(calls, deleted(window)), positionOf(calls, "ExitProcess(0)"));
    // On Yes the window is never hidden or shown; the icon is deleted and the program ends.
    EXPECT_TRUE(fake.callsNamed("ShowWindow").empty());
}

TEST_F(Tray, ExitEntryAsksAndEndsOnlyOnYes) {
    // With no answer queued, the exit entry records only its question. The window stays visible
    // and the icon stays held.
    command(ExitCommand);
    EXPECT_EQ(fake.calls(), std::vector<std::string>{messageBoxCall(ExitQuestion, QuestionTitle, YesNoTaskModal)});
    EXPECT_TRUE(visible());
    EXPECT_NE(app.tray.held.get(), IconHandle::none);

    fake.clearCalls();
    fake.messageBoxAnswers.push_back(win::IdYes);
    // Yes ends with code 0, after the icon has been deleted.
    EXPECT_EQ(exitCodeOf([&] { command(ExitCommand); }), 0) << "the program did not end";
    EXPECT_LT(positionOf(fake.calls(), deleted(window)), positionOf(fake.calls(), "ExitProcess(0)"));
}

// Two lines of verse, each two clauses of seven characters ended by "，" and "。", and a
// signature indented by ten blanks and opened with "--".
TEST_F(Tray, AboutEntryShowsThreeLinesUnderItsTitle) {
    std::string text;
    std::string title;
    std::uint32_t style = 0;
    // Captures the box's text, title and style instead of answering it, so the contents can be
    // checked line by line.
    fake.onMessageBox = [&](const std::string& t, const std::string& ti, std::uint32_t s) {
        text = t;
        title = ti;
        style = s;
    };
    command(AboutCommand);
    EXPECT_EQ(title, AboutTitle);
    EXPECT_EQ(style, win::MbOk | win::MbTaskModal);

    std::vector<std::string> lines;
    // Splits at each "\r\n". The last piece runs to npos, and substr clamps the length, so it
    // takes the rest of the text and ends the loop.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 3U);
    // Fourteen bytes per clause. With two-byte punctuation, as the even-offset check below
    // assumes, a line is 14 + 2 + 14 + 2 = 32 bytes.
    constexpr std::size_t ClauseBytes = 7 * 2;  // seven double-byte characters
    const std::string comma = "，";
    const std::string stop = "。";
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(line.size(), 2 * ClauseBytes + comma.size() + stop.size());
        EXPECT_EQ(line.substr(ClauseBytes, comma.size()), comma);
        EXPECT_EQ(line.substr(line.size() - stop.size()), stop);
        // Every character starts at an even offset, so each one's first byte must be a double-byte
        // lead byte of at least 0x81; an ASCII byte there would shift all that follow.
        for (std::size_t at = 0; at < line.size(); at += 2) {
            EXPECT_GE(static_cast<unsigned char>(line[at]), 0x81) << "single-byte character at " << at;
        }
    }
    const std::string opening = std::string(10, ' ') + "--";
    EXPECT_EQ(lines[2].substr(0, opening.size()), opening);
    EXPECT_GT(lines[2].size(), opening.size());
    // The signature's first character right after "--" is not a blank.
    EXPECT_NE(lines[2][opening.size()], ' ');
}

// ---------------------------------------------------------------------------
// The shell's taskbar re-created.

TEST_F(Tray, ARecreatedTaskbarGetsTheIconBackWithTheTooltipInForce) {
    const std::size_t iconsAtStart = fake.liveIcons();
    const struct {
        bool closeFirst;
        // A reference into the global tip strings, which outlive the cases.
        const std::string& tip;
    } cases[] = {{false, StartTip}, {true, TrayTip}};
    // The cases run in order on the same app. The second case first closes to the tray, which
    // changes the tooltip the re-added icon must carry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        if (c.closeFirst) {
            close();
        }
        const IconHandle before = app.tray.held.get();
        fake.clearCalls();
        // A re-created taskbar gets a new add, not a modification, made with a new icon. The old
        // handle is destroyed, so the live count stays at its start value.
        app.onTaskbarCreated();
        const IconHandle after = app.tray.held.get();
        EXPECT_NE(after, before);
        EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"),
                  std::vector<std::string>{shown(after, window, "NIM_ADD", c.tip)});
        EXPECT_EQ(fake.callsNamed("DestroyIcon"), std::vector<std::string>{"DestroyIcon(" + show(before) + ")"});
        EXPECT_EQ(fake.liveIcons(), iconsAtStart);
    }
}

TEST(TaskbarCreated, AfterTheIconWasRemovedNothingIsAdded) {
    FakePlatform fake;
    App app(fake);
    buildMainWindow(app);
    // Empty bytes with no tip remove the icon. After that, a re-created taskbar must not bring it
    // back.
    setTrayIcon(fake, app.tray, app.main.window, ByteSet{}, nullptr);
    fake.clearCalls();
    app.onTaskbarCreated();
    EXPECT_TRUE(fake.calls().empty());
}

// ---------------------------------------------------------------------------
// Balloons.

const std::string BalloonTitle = "Tavik小助手";
// The balloon texts for a taken hide key, a taken show key and both, matched byte for byte against
// the record.
const std::string HideHotkeyTaken = "热键 Alt+Z 已被其他程序占用，请用按钮或托盘菜单隐藏窗口。";
const std::string ShowHotkeyTaken = "热键 Alt+X 已被其他程序占用，请用按钮或托盘菜单显示窗口。";
const std::string BothHotkeysTaken = "热键 Alt+Z 和 Alt+X 已被其他程序占用，请用按钮或托盘菜单隐藏和显示窗口。";

// The line the fake records for a balloon: a modification of its own size and flag.
std::string balloon(Hwnd window, const std::string& text, const std::string& icon = "0x2") {
    // A balloon is a modification of the version-2 size with only flag 0x10. It carries no
    // callback, no icon handle and an empty tip, then title, text and info icon flag. The default
    // 0x2 is the warning icon, and 0x1 is the information icon.
    return "Shell_NotifyIconA(NIM_MODIFY, " + std::to_string(win::NotifyIconDataV2Size) + ", " + show(window) +
           ", 100, 0x10, 0x0, " + show(IconHandle::none) + ", , " + BalloonTitle + ", " + text + ", " + icon + ")";
}

TEST_F(SetTrayIcon, ABalloonCarriesItsOwnTitleAndUpTo255CharactersOfItsText) {
    // The icon has to be shown first so the balloon has something to modify.
    setTrayIcon(fake, tray, window, trayIconImage, "tip");
    const std::string han = "汉";
    std::string hans;
    for (int i = 0; i < 300; ++i) {
        hans += han;
    }
    const std::string ascii(300, 'a');
    const struct {
        std::string text;
        std::string shownText;
    } cases[] = {
        {BothHotkeysTaken, BothHotkeysTaken},  // 87 bytes: not cut like a tooltip
        {ascii.substr(0, 255), ascii.substr(0, 255)},
        {ascii, ascii.substr(0, 255)},
        {hans, hans.substr(0, 255 * han.size())},
        {ascii.substr(0, 254) + hans, ascii.substr(0, 254) + han},  // never half a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        fake.clearCalls();
        showBalloon(fake, tray, window, BalloonKind::TaskAnnouncement, c.text.c_str());
        EXPECT_EQ(fake.calls(), std::vector<std::string>{balloon(window, c.shownText)});
    }
}

// The balloon names the keys the start asked for, the defaults unless others were asked.
TEST(TakenHotkeys, ACopyThatRunsOnNamesTheHotkeysAnotherProgramHoldsInOneBalloon) {
    // Pairs in the form the fake keeps in takenHotkeys: modifiers and key that another program
    // holds, so registering them fails.
    const std::pair<std::uint32_t, std::uint32_t> altZ{win::ModAlt, DefaultHideChord.key};
    const std::pair<std::uint32_t, std::uint32_t> altX{win::ModAlt, DefaultShowChord.key};
    const KeyChord ctrlAltZ{win::ModControl | win::ModAlt, letterKey('Z')};
    // F9, written as the F1 key code plus 8.
    const KeyChord f9{0, win::VkF1 + 8};
    const std::pair<std::uint32_t, std::uint32_t> ctrlAltZHeld{ctrlAltZ.modifiers, ctrlAltZ.key};
    const std::pair<std::uint32_t, std::uint32_t> f9Held{0, f9.key};
    const struct {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> taken;
        bool turnedAway;
        std::vector<std::string> balloonTexts;
        // Most cases ask for the default chords. The cases that ask for others name the chords
        // actually asked, and only those count as taken.
        KeyChord hide = DefaultHideChord;
        KeyChord show = DefaultShowChord;
    } cases[] = {
        {"both held", {}, false, {}},
        {"Alt+Z taken", {altZ}, false, {HideHotkeyTaken}},
        {"Alt+X taken", {altX}, false, {ShowHotkeyTaken}},
        {"both taken", {altZ, altX}, false, {BothHotkeysTaken}},
        {"turned away", {altZ, altX}, true, {}},
        {"Ctrl+Alt+Z asked and taken",
         {ctrlAltZHeld, altZ},
         false,
         {"热键 Ctrl+Alt+Z 已被其他程序占用，请用按钮或托盘菜单隐藏窗口。"},
         ctrlAltZ},
        {"F9 asked and taken",
         {f9Held},
         false,
         {"热键 F9 已被其他程序占用，请用按钮或托盘菜单显示窗口。"},
         DefaultHideChord,
         f9},
        {"both asked and taken",
         {ctrlAltZHeld, f9Held},
         false,
         {"热键 Ctrl+Alt+Z 和 F9 已被其他程序占用，请用按钮或托盘菜单隐藏和显示窗口。"},
         ctrlAltZ,
         f9},
        {"none asked for hiding, Alt+X taken", {altZ, altX}, false, {ShowHotkeyTaken}, NoHotkey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        // In "Ctrl+Alt+Z asked and taken", Alt+Z is also held, but it was not asked for, so only
        // Ctrl+Alt+Z appears in the balloon.
        fake.takenHotkeys.insert(c.taken.begin(), c.taken.end());
        if (c.turnedAway) {
            fake.files["C:\\WINDOWS\\KEMSY1"].openHandles = 1;  // held by the running copy
        }
        App app(fake);
        app.startHideChord = c.hide;
        app.startShowChord = c.show;
        // Only the turned-away copy ends during the build; every other copy runs on.
        EXPECT_EQ(exitCodeOf([&] { buildMainWindow(app); }).has_value(), c.turnedAway);
        std::vector<std::string> balloons;
        for (const std::string& text : c.balloonTexts) {
            balloons.push_back(balloon(app.main.window, text));
        }
        std::vector<std::string> notified = fake.callsNamed("Shell_NotifyIconA");
        // Keeps only the lines whose flags field is 0x10, which are the balloons. Any other
        // Shell_NotifyIconA line is dropped before comparing.
        notified.erase(
            std::remove_if(notified.begin(), notified.end(),
                           [](const std::string& call) { return call.find(", 0x10, ") == std::string::npos; }),
            notified.end());
        EXPECT_EQ(notified, balloons);
        if (!balloons.empty()) {
            // Once the guard has let this copy run.
            EXPECT_LT(firstStartingWith(fake.calls(), "FindFirstFileA("), positionOf(fake.calls(), balloons[0]));
        }
        // The turned-away copy shows only its warning box; the taken keys never raise a box.
        EXPECT_EQ(fake.callsNamed("MessageBoxA").size(), c.turnedAway ? 1U : 0U);
    }
}

// A copy that runs on and takes back windows an earlier run left hidden says how many,
// once, with the information icon; with the icon not yet in place the balloon waits for
// it. A copy turned away does not look for the file.
TEST(TakenBack, ACopyThatRunsOnSaysHowManyWindowsItTookBack) {
    const std::string fileKey = "C:\\USERS\\TAVIK\\APPDATA\\LOCAL\\TAVIK\\HIDDEN-WINDOWS";
    const struct {
        const char* name;
        int windows;
        bool refusingShell;
        bool turnedAway;
        std::string text;
    } cases[] = {
        {"none hidden", 0, false, false, ""},
        {"one", 1, false, false, "上次运行时隐藏的 1 个窗口仍处于隐藏状态，可从托盘菜单“已隐藏的窗口”中显示。"},
        {"twelve", 12, false, false, "上次运行时隐藏的 12 个窗口仍处于隐藏状态，可从托盘菜单“已隐藏的窗口”中显示。"},
        {"one, the icon not yet in place", 1, true, false,
         "上次运行时隐藏的 1 个窗口仍处于隐藏状态，可从托盘菜单“已隐藏的窗口”中显示。"},
        {"turned away", 1, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        // A header line, then one line per window: the handle in lowercase hex without "0x", the
        // fixed field 768, the thread id in decimal, the class and the title.
        std::string file = "Tavik hidden windows 1\n";
        for (int i = 0; i < c.windows; ++i) {
            FakeWindow window;
            window.className = "Hidden";
            window.threadId = 0x301 + static_cast<std::uint32_t>(i);
            window.processId = 0x300;
            const Hwnd handle = fake.addWindow(window);
            // hex() prefixes "0x", which substr(2) drops. Lowercasing then makes the field match
            // the file's lowercase handles.
            std::string handleHex = hex(static_cast<std::uintptr_t>(handle)).substr(2);
            std::transform(handleHex.begin(), handleHex.end(), handleHex.begin(),
                           [](unsigned char x) { return static_cast<char>(std::tolower(x)); });
            file += handleHex + "\t768\t" + std::to_string(window.threadId) + "\tHidden\tWindow " + std::to_string(i) +
                    "\n";
        }
        fake.files[fileKey] = FakeFile{file};
        if (c.turnedAway) {
            fake.files["C:\\WINDOWS\\KEMSY1"].openHandles = 1;
        }
        if (c.refusingShell) {
            // Both add and modification fail, so the icon is not in place when the build wants to
            // show the balloon.
            fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
        }
        App app(fake);
        EXPECT_EQ(exitCodeOf([&] { buildMainWindow(app); }).has_value(), c.turnedAway);
        // Every copy that runs on reads the file once, and a turned-away copy never reads it.
        EXPECT_EQ(fake.callsNamed("ReadWholeFile").size(), c.turnedAway ? 0U : 1U);
        const auto balloons = [&] {
            std::vector<std::string> notified = fake.callsNamed("Shell_NotifyIconA");
            notified.erase(
                std::remove_if(notified.begin(), notified.end(),
                               [](const std::string& call) { return call.find(", 0x10, ") == std::string::npos; }),
                notified.end());
            return notified;
        };
        if (c.refusingShell) {
            EXPECT_TRUE(balloons().empty());
            fake.refusedNotifyMessages.clear();
            fake.clearCalls();
            // With the shell accepting again, the first clock tick retries the icon and then shows
            // the waiting balloon.
            app.onTimer(controlId(Control::时钟1), TimerId);
        }
        const std::vector<std::string> expected =
            c.text.empty() ? std::vector<std::string>{}
                           : std::vector<std::string>{balloon(app.main.window, c.text, "0x1")};
        EXPECT_EQ(balloons(), expected);
        // The file stays while it lists windows. With none listed, it is gone after the start.
        EXPECT_EQ(fake.files.count(fileKey), c.windows != 0 ? 1U : 0U) << "a file of no windows left";
    }
}

// ---------------------------------------------------------------------------
// A shell that refuses the icon.

class RefusingShell : public ::testing::Test {
protected:
    void start() {
        // The refusal is set before the build, so the very first add and its modification both
        // fail.
        fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
        buildMainWindow(app);
        window = app.main.window;
    }
    // Each call is one tick of the clock control's timer, which is what drives the retries.
    void tick() { app.onTimer(controlId(Control::时钟1), TimerId); }
    std::vector<std::string> notified() const { return fake.callsNamed("Shell_NotifyIconA"); }

    FakePlatform fake;
    App app{fake};
    Hwnd window = Hwnd::none;
};

TEST_F(RefusingShell, TheIconIsTriedAgainOnTicksWithAPauseDoublingUpToAMinute) {
    start();
    // A failed try sends an add and then a modification, both refused. inPlace stays false.
    EXPECT_EQ(notified(), (std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", StartTip),
                                                    shown(app.tray.held.get(), window, "NIM_MODIFY", StartTip)}));
    EXPECT_FALSE(app.tray.inPlace);
    const std::size_t iconsAtStart = fake.liveIcons();
    std::vector<int> triedAt;
    for (int tick = 1; tick <= 250; ++tick) {
        fake.clearCalls();
        this->tick();
        const std::vector<std::string> calls = notified();
        if (!calls.empty()) {
            triedAt.push_back(tick);
            EXPECT_EQ(calls, (std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", StartTip),
                                                       shown(app.tray.held.get(), window, "NIM_MODIFY", StartTip)}));
        }
    }
    // Tries come at tick 1 and then after pauses of 2, 4, 8, 16 and 32 ticks. From there the pause
    // holds at 60: 63, 123, 183, 243.
    EXPECT_EQ(triedAt, (std::vector<int>{1, 3, 7, 15, 31, 63, 123, 183, 243}));
    // Retrying leaks no icon: after 250 ticks the live count equals the count right after start.
    EXPECT_EQ(fake.liveIcons(), iconsAtStart);

    // The shell takes it at the next try, and from then on the ticks leave the icon alone.
    fake.refusedNotifyMessages.clear();
    for (int tick = 251; tick <= 400; ++tick) {
        fake.clearCalls();
        this->tick();
        if (!notified().empty()) {
            triedAt.push_back(tick);
            EXPECT_EQ(notified(), std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", StartTip)});
        }
    }
    // The next try falls at 243 + 60 = 303 and succeeds with the add alone, with no modification.
    // After that no tick sends anything.
    EXPECT_EQ(triedAt.back(), 303);
    EXPECT_TRUE(app.tray.inPlace);
    // One icon is in the shell after all the tries.
    EXPECT_EQ(fake.liveNotifyIcons(), 1U);
}

TEST_F(RefusingShell, AnAddThatWentThroughIsTakenFromTheModificationAndTaskbarCreatedTriesAtOnce) {
    start();
    // From here only the add fails. The modification goes through, and that is enough to count the
    // icon as in place.
    fake.refusedNotifyMessages = {win::NimAdd};
    fake.clearCalls();
    // A re-created taskbar tries at once without waiting for the pause, then the ticks stop
    // trying.
    app.onTaskbarCreated();
    EXPECT_EQ(notified(), (std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", StartTip),
                                                    shown(app.tray.held.get(), window, "NIM_MODIFY", StartTip)}));
    EXPECT_TRUE(app.tray.inPlace);
    fake.clearCalls();
    for (int tick = 0; tick < 100; ++tick) {
        this->tick();
    }
    EXPECT_TRUE(notified().empty());
}

TEST_F(RefusingShell, CloseAnsweredNoMinimisesWhileNoIconIsInPlaceAndTheTooltipFollowsTheIcon) {
    start();
    fake.clearCalls();
    fake.sendMessage(window, win::WmClose, 0, 0);
    EXPECT_TRUE(fake.isWindow(window));
    // With no icon in place, No minimises the window (show command 6) instead of hiding it, and
    // the tooltip still becomes TrayTip.
    EXPECT_EQ(fake.callsNamed("ShowWindow"), std::vector<std::string>{"ShowWindow(" + show(window) + ", 6)"});
    EXPECT_EQ(std::string(app.tray.tip), TrayTip);

    // Closing also tries the icon again, with the new tooltip; both messages are refused.
    EXPECT_EQ(notified(), (std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", TrayTip),
                                                    shown(app.tray.held.get(), window, "NIM_MODIFY", TrayTip)}));

    fake.refusedNotifyMessages.clear();
    fake.clearCalls();
    tick();
    // Over these two ticks exactly one add goes out, and it carries TrayTip.
    tick();  // the pause has doubled
    EXPECT_EQ(notified(), std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", TrayTip)});
    EXPECT_TRUE(fake.callsNamed("ShowWindow").empty()) << "the minimised window stays as it is";

    // With the icon in place, No hides to it again.
    fake.clearCalls();
    fake.sendMessage(window, win::WmClose, 0, 0);
    // Once the icon is in place, No hides the window with show command 0.
    EXPECT_EQ(fake.callsNamed("ShowWindow"), std::vector<std::string>{"ShowWindow(" + show(window) + ", 0)"});
}

TEST_F(RefusingShell, BalloonsWaitForTheIconTheLatestOfEachKind) {
    // Alt+Z is taken, so the start has a hotkey balloon to show as well as the task's.
    fake.takenHotkeys.insert({win::ModAlt, DefaultHideChord.key});
    start();
    app.announce("first");
    // A second announcement replaces the first waiting one of the same kind. Neither causes a
    // notify call while the icon is refused.
    app.announce("second");
    EXPECT_EQ(notified().size(), 2U) << "only the refused add and modification";

    fake.refusedNotifyMessages.clear();
    fake.clearCalls();
    tick();
    EXPECT_EQ(notified(), (std::vector<std::string>{shown(app.tray.held.get(), window, "NIM_ADD", StartTip),
                                                    balloon(window, HideHotkeyTaken), balloon(window, "second")}));
    fake.clearCalls();
    app.announce("third");
    tick();
    // With the icon in place, a new announcement goes out as one balloon with no further add.
    EXPECT_EQ(notified(), std::vector<std::string>{balloon(window, "third")});
}

// A try whose icon picture cannot be made counts as refused: the icon is not taken for in
// place, the tries go on from the ticks, and balloons wait for the icon.
TEST(TrayPictureFails, TheIconIsTriedAgainAndBalloonsWaitForIt) {
    const struct {
        const char* name;
        bool shellRefusesAtStart;
        // The route by which the picture-less try is made: a tick retry after a refused start, or
        // a re-created taskbar after a good start.
        void (*failedTry)(App& app);
    } cases[] = {
        {"a retry from the ticks", true, [](App& app) { app.onTimer(controlId(Control::时钟1), TimerId); }},
        {"the taskbar re-created", false, [](App& app) { app.onTaskbarCreated(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        if (c.shellRefusesAtStart) {
            fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
        }
        App app(fake);
        buildMainWindow(app);
        const std::size_t iconsAtStart = fake.liveIcons();
        fake.iconFromResourceExFails = true;
        // Both icon-making calls fail, so no picture can be made by either one.
        fake.iconFromResourceFails = true;
        c.failedTry(app);
        // A try without a picture leaves the icon not in place, even when the shell would accept
        // it.
        EXPECT_FALSE(app.tray.inPlace);
        app.announce("waiting");

        fake.iconFromResourceExFails = false;
        fake.iconFromResourceFails = false;
        fake.refusedNotifyMessages.clear();
        fake.clearCalls();
        for (int tick = 0; tick < 10; ++tick) {
            app.onTimer(controlId(Control::时钟1), TimerId);
        }
        // Within ten ticks, exactly one add goes out with the start tooltip, followed by the
        // waiting balloon.
        EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"),
                  (std::vector<std::string>{shown(app.tray.held.get(), app.main.window, "NIM_ADD", StartTip),
                                            balloon(app.main.window, "waiting")}));
        EXPECT_TRUE(app.tray.inPlace);
        // The failed tries leave no extra icon alive.
        EXPECT_EQ(fake.liveIcons(), iconsAtStart);
    }
}

// The task's announcement waits for the icon only while it holds: its occurrence fired
// or went by, the task disarmed or given another time, it is dropped; the taken-hotkey
// balloon waits on. Another action is announced in its place.
TEST(RefusingShellTask, AWaitingAnnouncementIsDroppedOnceItNoLongerHolds) {
    // The texts for a shutdown and a restart at 22:30:00, matched byte for byte.
    const std::string shutDown = "将于 22:30:00 关机。如需取消，请打开主界面点“取消任务”。";
    const std::string restart = "将于 22:30:00 重启。如需取消，请打开主界面点“取消任务”。";
    const auto at = [](FakePlatform& fake, int hour, int minute, int second) {
        fake.now.hour = hour;
        fake.now.minute = minute;
        fake.now.second = second;
    };
    // taskTick drives the task's own timer, separate from the clock control whose ticks retry the
    // icon.
    const auto taskTick = [](App& app) { app.onTimer(controlId(Control::任务时钟), TimerId); };
    // A click on the task button. The first click arms the task; the "disarmed" case clicks it a
    // second time.
    const auto click = [](App& app) { app.onCommand(controlId(Control::按钮1), win::BnClicked); };
    struct Case {
        const char* what;
        std::function<void(FakePlatform&, App&)> event;
        // Each case lists what should still show once the icon is in place. An empty list means
        // the task's announcement was dropped.
        std::vector<std::string> announcements;  // shown once the icon is in place
    };
    const Case cases[] = {
        {"still ahead",
         [&](FakePlatform& fake, App& app) {
             at(fake, 22, 29, 40);
             taskTick(app);
         },
         {shutDown}},
        {"fired",
         [&](FakePlatform& fake, App& app) {
             at(fake, 22, 30, 0);
             taskTick(app);
         },
         {}},
        {"slept over",
         [&](FakePlatform& fake, App& app) {
             at(fake, 23, 10, 0);
             taskTick(app);
         },
         {}},
        {"disarmed", [&](FakePlatform&, App& app) { click(app); }, {}},
        {"another time",
         [&](FakePlatform& fake, App& app) {
             fake.window(app.main[Control::编辑框_分]).text = "45";
             taskTick(app);
         },
         {}},
        {"a field typed over",
         [&](FakePlatform& fake, App& app) {
             fake.window(app.main[Control::编辑框_时]).text = "2";
             taskTick(app);
         },
         {}},
        {"another action",
         [&](FakePlatform& fake, App& app) {
             fake.window(app.main[Control::单选框1]).checked = false;
             fake.window(app.main[Control::单选框2]).checked = true;
             taskTick(app);
         },
         {restart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.takenHotkeys.insert({win::ModAlt, DefaultHideChord.key});
        fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
        App app{fake};
        buildMainWindow(app);
        // The task is set at 22:29:00 for 22:30:00. The tick at 22:29:30 announces it while the
        // shell still refuses the icon.
        at(fake, 22, 29, 0);
        click(app);
        ASSERT_TRUE(fake.timerRunning(app.main[Control::任务时钟]));
        at(fake, 22, 29, 30);
        taskTick(app);
        c.event(fake, app);

        fake.refusedNotifyMessages.clear();
        fake.clearCalls();
        app.onTimer(controlId(Control::时钟1), TimerId);
        // The hotkey balloon waits through every case and always comes right after the add.
        std::vector<std::string> expected{shown(app.tray.held.get(), app.main.window, "NIM_ADD", StartTip),
                                          balloon(app.main.window, HideHotkeyTaken)};
        for (const std::string& text : c.announcements) {
            expected.push_back(balloon(app.main.window, text));
        }
        EXPECT_EQ(fake.callsNamed("Shell_NotifyIconA"), expected);
        // Runs the threads the fake queued during this case before the next case builds a new
        // fake.
        fake.runPendingThreads();
    }
}

TEST(TrayRemoved, AWaitingBalloonAndTheRetriesGoWithTheIcon) {
    FakePlatform fake;
    fake.refusedNotifyMessages = {win::NimAdd, win::NimModify};
    App app(fake);
    buildMainWindow(app);
    app.announce("waiting");
    // The icon is removed with empty bytes and no tip while a balloon waits and retries are
    // pending.
    setTrayIcon(fake, app.tray, app.main.window, ByteSet{}, nullptr);
    fake.refusedNotifyMessages.clear();
    fake.clearCalls();
    // Neither the retry ticks nor a re-created taskbar send anything afterwards: the waiting
    // balloon and the retry schedule went with the icon.
    for (int tick = 0; tick < 100; ++tick) {
        app.onTimer(controlId(Control::时钟1), TimerId);
        app.onTaskbarCreated();
    }
    EXPECT_TRUE(fake.callsNamed("Shell_NotifyIconA").empty());
}

}  // namespace
