// The main window's events, routed by control or menu identifier to the features, and
// the shell's own handlers: the close question, the tray icon's events and the menu's
// commands.

#include "app/local_time.h"
#include "app/program.h"
#include "app/program_menu.h"
#include "app/tray_icon.h"
#include "common/images.h"
#include "common/message_box.h"
#include "power/power_action.h"

namespace {

constexpr const char* QuestionTitle = "关机助手:";
constexpr const char* CloseQuestion = " 是否关闭小助手 ？\r\n是-关闭小助手 否-最小化托盘";
constexpr const char* ExitQuestion = " 是否关闭小助手 ？";
constexpr const char* AboutTitle = "关于作者：";
constexpr const char* AboutText =
    "静守时钟分秒移，到点关机不迟疑。\r\n"
    "轻藏窗口无人见，一键唤回在眼前。\r\n"
    "          --林舟";
constexpr const char* TrayTip = "Vorla关机小助手";

bool eventsAllowed(const App& app) { return app.eventsEnabled && !app.ending; }

// The time field each spinner steps.
std::optional<TimeField> fieldOfSpinner(Control spinner) {
    switch (spinner) {
    case Control::调节器1: return TimeField::Hour;
    case Control::调节器2: return TimeField::Minute;
    case Control::调节器3: return TimeField::Second;
    default: return std::nullopt;
    }
}

}  // namespace

bool App::onClose() {
    if (!eventsAllowed(*this)) {
        return true;
    }
    const std::optional<bool> answer = onCloseRequested(*this);
    if (!platform.isWindow(main.window)) {
        return false;
    }
    return !(answer.has_value() && !*answer);
}

std::optional<bool> onCloseRequested(App& app) {
    if (showMessageBox(app.platform, CloseQuestion, QuestionTitle, win::MbYesNo) == win::IdYes) {
        exitProgram(app, 0);
    }
    hideToTray(app);
    return false;
}

void hideToTray(App& app) {
    setTrayIcon(app.platform, app.tray, app.main.window, trayIconImage, TrayTip);
    if (app.tray.inPlace) {
        setWindowVisible(app.platform, app.main.window, false);
    } else {
        // Hidden with no icon, the window would have no way back: it keeps its taskbar
        // button, and the tooltip follows once the icon is in place.
        app.platform.showWindow(app.main.window, win::SwMinimize);
    }
}

void runMenuCommand(App& app, MenuCommand command) {
    switch (command) {
    case MenuCommand::ShowMainWindow: setWindowVisible(app.platform, app.main.window, true); break;
    case MenuCommand::HideWindow: app.hider->hideFromMenu(); break;
    case MenuCommand::ShowWindow: app.hider->showFromMenu(); break;
    case MenuCommand::QuickShutdown: runQuickCommand(app.platform, PowerAction::Shutdown); break;
    case MenuCommand::QuickRestart: runQuickCommand(app.platform, PowerAction::Restart); break;
    case MenuCommand::QuickLogOff: runQuickCommand(app.platform, PowerAction::LogOff); break;
    case MenuCommand::QuickSuspend: runQuickCommand(app.platform, PowerAction::Suspend); break;
    case MenuCommand::About: showMessageBox(app.platform, AboutText, AboutTitle, win::MbOk); break;
    case MenuCommand::Exit:
        if (showMessageBox(app.platform, ExitQuestion, QuestionTitle, win::MbYesNo) == win::IdYes) {
            exitProgram(app, 0);
        }
        break;
    case MenuCommand::Cancel:  // choosing it only closes the pop-up
    case MenuCommand::None: break;
    }
}

// The titles are read while the pop-up is built, before a tick can change the list.
void popUpProgramMenu(App& app) {
    const KeyChordName hide = keyChordName(app.hider->hideChord());
    const KeyChordName show = keyChordName(app.hider->showChord());
    const HiddenWindowRecord* hidden[HiddenWindows::Capacity];
    const char* titles[HiddenWindows::Capacity];
    app.hiddenMenuCount = app.hider->hiddenWindows().hiddenNow(hidden);
    for (std::size_t i = 0; i < app.hiddenMenuCount; ++i) {
        app.hiddenMenu[i] = ListedWindow{hidden[i]->window, hidden[i]->threadId};
        titles[i] = hidden[i]->title.get();
    }
    popUpMenu(app.platform, app.main.window, ProgramMenu, MenuHotkeyNames{hide.get(), show.get()},
              HiddenWindowsMenu{titles, app.hiddenMenuCount});
}

void runHiddenWindowsCommand(App& app, std::uint32_t id) {
    if (id == ShowAllCommand) {
        app.hider->showListed(app.hiddenMenu.data(), app.hiddenMenuCount);
    } else if (id - FirstHiddenWindowCommand < app.hiddenMenuCount) {
        app.hider->showListed(&app.hiddenMenu[id - FirstHiddenWindowCommand], 1);
    }
}

void App::onDestroy() { setTrayIcon(platform, tray, main.window, ByteSet{}, nullptr); }

void App::onCommand(std::uint32_t id, std::uint32_t code) {
    if (!eventsAllowed(*this)) {
        return;
    }
    if (id == static_cast<std::uint32_t>(win::IdCancel)) {
        // Esc, as reported by the dialog keyboard handling.
        platform.sendMessage(main.window, win::WmClose, 0, 0);
        return;
    }
    if (id >= MenuCommandBase && id < MenuCommandBase + MenuItemCount) {
        runMenuCommand(*this, MenuItems[id - MenuCommandBase].command);
        return;
    }
    if (id >= ShowAllCommand && id < FirstHiddenWindowCommand + HiddenWindows::Capacity) {
        runHiddenWindowsCommand(*this, id);
        return;
    }
    const std::optional<Control> control = controlWithId(id);
    if (!control || code != win::BnClicked) {
        return;
    }
    switch (*control) {
    case Control::按钮1: task->onButtonClicked(); break;
    case Control::按钮_隐藏: hider->onButtonClicked(); break;
    default: break;
    }
}

void App::onSpinnerDelta(std::uintptr_t id, int delta) {
    const std::optional<Control> spinner = controlWithId(id);
    const std::optional<TimeField> field = spinner ? fieldOfSpinner(*spinner) : std::nullopt;
    if (eventsAllowed(*this) && field) {
        // The default range of the up-down control makes the upper arrow propose a
        // negative change.
        task->onSpinnerAdjusted(*field, delta < 0 ? +1 : -1);
    }
}

void App::onHotkey(std::uintptr_t id) {
    if (!eventsAllowed(*this)) {
        return;
    }
    hider->onHotkey(id);
}

void App::onTrayEvent(TrayEvent event) {
    if (!eventsAllowed(*this)) {
        return;
    }
    switch (event) {
    case TrayEvent::LeftDoubleClick:
    case TrayEvent::BalloonClick: setWindowVisible(platform, main.window, true); break;
    case TrayEvent::RightButtonUp: popUpProgramMenu(*this); break;
    case TrayEvent::LeftButtonUp: break;
    }
}

void App::onTaskbarCreated() {
    if (eventsAllowed(*this)) {
        addTrayIconAgain(platform, tray, main.window);
    }
}

void App::onTimer(std::uintptr_t id, std::uintptr_t timerId) {
    const std::optional<Control> timer = controlWithId(id);
    if (!eventsAllowed(*this) || !timer || timerId != TimerId) {
        return;
    }
    switch (*timer) {
    case Control::时钟1:
        showLocalTime(platform, main[Control::标签1]);
        hider->onClockTick();
        retryTrayIcon(platform, tray, main.window);
        break;
    case Control::任务时钟: task->onTimerTick(); break;
    default: break;
    }
}

void App::onPictureButton(std::uintptr_t id, bool pressed) {
    if (!eventsAllowed(*this) || controlWithId(id) != Control::图片框1) {
        return;
    }
    if (pressed) {
        hider->onPicturePressed();
    } else {
        hider->onPictureReleased();
    }
}

bool App::onSetCursor(Hwnd window) {
    // Of the controls only the picture box has a pointer of its own, once it is given one.
    if (main.find(window) != Control::图片框1 || !hider) {
        return false;
    }
    const IconHandle cursor = hider->picker().pointer();
    if (cursor == IconHandle::none) {
        return false;
    }
    platform.setCursor(cursor);
    return true;
}

// A program asked to save its work before the session ends can then be seen. The
// windows stay listed: the end may yet be cancelled.
void App::onQueryEndSession() {
    if (hider) {
        hider->showForSessionEnd();
    }
}

// A cancelled end brings back what was hidden before it; an end of this program alone
// (the session goes on) is the end "S.退出" answered Yes makes. When the session ends,
// the windows were shown at its query; one hidden while the end was pending is shown now.
void App::onEndSession(bool endingNow, bool closeAppOnly) {
    if (!eventsAllowed(*this)) {
        return;
    }
    if (!endingNow) {
        hider->hideAfterCancelledEnd();
    } else if (closeAppOnly) {
        exitProgram(*this, 0);
    } else {
        hider->showForSessionEnd();
    }
}

void App::onPictureCaptureLost(std::uintptr_t id) {
    if (eventsAllowed(*this) && controlWithId(id) == Control::图片框1) {
        hider->onPictureCaptureLost();
    }
}

void App::onDpiChanged(int dpi, const Rect& suggested) {
    if (!eventsAllowed(*this)) {
        return;
    }
    platform.moveWindow(main.window, suggested.left, suggested.top, suggested.right - suggested.left,
                        suggested.bottom - suggested.top);
    layOutAgain(platform, main, dpi);
    hider->picker().resize(pickerSizes(platform, main));
}
