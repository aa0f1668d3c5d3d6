#include "app/program.h"

#include <cstdlib>
#include <iterator>

#include "app/local_time.h"
#include "common/images.h"
#include "common/local_app_data.h"
#include "common/message_box.h"

namespace {

constexpr const char* AlreadyRunningText = "已运行，请勿重复运行。";
constexpr const char* CannotCreateWindowText = "无法创建主窗口。";
constexpr const char* StartTip = "nolva助手";
// "热键 ", the keys, the middle, what the button and menu are to be used for, "窗口。".
constexpr const char* TakenStart = "热键 ";
constexpr const char* TakenJoin = " 和 ";
constexpr const char* TakenMiddle = " 已被其他程序占用，请用按钮或托盘菜单";
constexpr const char* TakenEnd = "窗口。";
// "上次运行时隐藏的 ", the count, " 个窗口……".
constexpr const char* TakenBackStart = "上次运行时隐藏的 ";
constexpr const char* TakenBackEnd = " 个窗口仍处于隐藏状态，可从托盘菜单“已隐藏的窗口”中显示。";
constexpr unsigned char MarkerContents = 0x00;
constexpr std::uint32_t MarkerAttributes = win::FileAttributeHidden | win::FileAttributeArchive;
constexpr int FatalExitCode = -1;

// The local application data folder's counterpart of C:\WINDOWS, where Windows keeps
// what a 32-bit program of this user writes there under file virtualization.
constexpr const char* VirtualStoreFolders[] = {"\\VirtualStore", "\\VirtualStore\\Windows"};
constexpr const char* MarkerFileName = "\\Kemsy1";
// A final open refused by a sharing violation is tried again this often, this far apart.
constexpr int MarkerOpenRetries = 20;
constexpr std::uint32_t MarkerOpenRetryPauseMs = 50;

enum class GuardOutcome {
    Held,        // this copy holds the marker
    Unguarded,   // no marker could be had: this copy runs on without one
    TurnedAway,  // another copy runs, or the marker refuses every start
    Refused,     // the folder refused the marker to this user: try the virtual store
};

bool markerExists(Platform& platform, const char* path) {
    // Anything found counts; the search is closed at once.
    const OwnedSearch search(platform, platform.findFirstFile(path));
    return search.held();
}

KernelHandle openMarkerHeld(Platform& platform, const char* path) {
    return platform.createFile(path, win::GenericRead | win::GenericWrite, 0, true, win::OpenExisting,
                               win::FileAttributeNormal);
}

// A marker that is read-only or a folder refuses every start, whoever starts it.
bool refusesEveryone(std::uint32_t attributes) {
    return (attributes & (win::FileAttributeReadOnly | win::FileAttributeDirectory)) != 0;
}

// The existing marker's way: open it held. Access denied on a marker that refuses nobody
// in particular means this user may not write there.
GuardOutcome takeExistingMarker(Platform& platform, const char* path, OwnedFile& held) {
    const KernelHandle opened = openMarkerHeld(platform, path);
    if (opened != KernelHandle::invalid) {
        held.reset(opened);
        return GuardOutcome::Held;
    }
    if (platform.getLastError() == win::ErrorAccessDenied && !refusesEveryone(platform.getFileAttributes(path))) {
        return GuardOutcome::Refused;
    }
    return GuardOutcome::TurnedAway;
}

// The guard's steps on one marker path. Two copies started together may both find no
// marker: the one that creates it second is refused (the first holds it, or has made it
// hidden) and takes the existing marker's way, and of two final opens the second meets
// a sharing violation. That violation may also be a scanner's brief look at the new
// file, so the open is tried again for about a second before this copy is turned away.
GuardOutcome guardAt(Platform& platform, const char* path, OwnedFile& held) {
    if (markerExists(platform, path)) {
        return takeExistingMarker(platform, path, held);
    }
    {
        const OwnedFile created(platform, platform.createFile(path, win::GenericWrite, 0, true, win::CreateAlways,
                                                              win::FileAttributeNormal));
        if (created.held()) {
            platform.writeFile(created.get(), &MarkerContents, sizeof MarkerContents);
        } else {
            const std::uint32_t error = platform.getLastError();
            if ((error == win::ErrorAccessDenied || error == win::ErrorSharingViolation) &&
                markerExists(platform, path)) {
                return takeExistingMarker(platform, path, held);
            }
            if (error == win::ErrorAccessDenied) {
                return GuardOutcome::Refused;
            }
        }
    }
    // Whatever else fails here, the program runs on without holding a marker.
    platform.setFileAttributes(path, MarkerAttributes);
    for (int retries = 0;; ++retries) {
        held.reset(openMarkerHeld(platform, path));
        if (held.held()) {
            return GuardOutcome::Held;
        }
        if (platform.getLastError() != win::ErrorSharingViolation) {
            return GuardOutcome::Unguarded;
        }
        if (retries == MarkerOpenRetries) {
            return GuardOutcome::TurnedAway;
        }
        platform.sleep(MarkerOpenRetryPauseMs);
    }
}

// %LOCALAPPDATA%\VirtualStore\Windows\Kemsy1, its folders (the local application data
// folder too) made when missing; absent when the user has no such folder.
Text virtualStoreMarkerPath(Platform& platform) {
    const Text folder = localAppDataFolder(platform);
    if (folder.absent()) {
        return Text();
    }
    for (const char* subfolder : VirtualStoreFolders) {
        platform.createDirectory(concatTexts({folder.get(), subfolder}).get());
    }
    return concatTexts({folder.get(), VirtualStoreFolders[std::size(VirtualStoreFolders) - 1], MarkerFileName});
}

}  // namespace

void CleanupList::add(CleanupRoutine routine) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (routines_[i] == routine) {
            return;
        }
    }
    if (count_ < Capacity) {
        routines_[count_++] = routine;
    }
}

void CleanupList::runAll(App& app) const {
    for (std::size_t i = 0; i < count_; ++i) {
        routines_[i](app);
    }
}

namespace {

// The one program of the process, made by programMain.
App* runningApp = nullptr;

}  // namespace

int programMain(Platform& platform) {
    // Made once and never destroyed: the process ends right after the loop, and the
    // system releases what the program still holds then.
    runningApp = new App(platform);
    return runProgram(*runningApp);
}

void programOutOfMemory() {
    if (runningApp != nullptr) {
        fatalError(*runningApp, "内存不足。");
    }
    std::abort();
}

int runProgram(App& app) {
    const CommandLineArguments arguments = app.platform.commandLineArguments();
    if (arguments.count != 0) {
        if (const std::optional<int> code = app.startWithCommandLine(arguments)) {
            return *code;
        }
    }
    app.cleanup.add(releaseWindowResources);
    buildMainWindow(app);
    app.platform.runMessageLoop(app.main.window);
    return 0;
}

void buildMainWindow(App& app) {
    Platform& platform = app.platform;
    if (!createMainWindow(platform, app.main, app, buildMenuBar(platform))) {
        fatalError(app, CannotCreateWindowText);
    }
    createControls(platform, app.main);
    // What the controls' owners keep of them: the clock line's timer ticks from now on,
    // the features get their controls (the picture box shows the target).
    app.clockLineTimer.window = app.main[Control::时钟1];
    writePeriod(platform, app.clockLineTimer, ControlDescriptions[Control::时钟1].period);
    app.task.emplace(platform, taskControlsOf(app.main), app);
    HideControls hide = hideControlsOf(app.main);
    hide.imageSizes = pickerSizes(platform, app.main);
    app.hider.emplace(platform, hide, app);
    showControls(platform, app.main);
    app.eventsEnabled = true;
    app.onCreated();
    if (!platform.isWindow(app.main.window) || app.startLine.tray) {
        return;
    }
    platform.showWindow(app.main.window, win::SwShow);
}

void addTrayIconAtStart(App& app) { setTrayIcon(app.platform, app.tray, app.main.window, trayIconImage, StartTip); }

void App::fail(const char* message) { fatalError(*this, message); }

// The hotkeys come once the guard has let this copy run on: a copy it turns away holds
// none, so of two copies started together the one that runs on has them. A copy started
// with a line ran the guard before its window was made.
void App::onCreated() {
    showLocalTime(platform, main[Control::标签1]);
    addTrayIconAtStart(*this);
    if (startLine.empty()) {
        runInstanceGuard(*this);
    }
    const HotkeyChange keys = hider->registerHotkeys(main.window, main[Control::标签1], startHideChord, startShowChord);
    runsOn = true;
    announceTakenHotkeys(*this);
    takeBackHiddenWindows(*this);
    if (!startLine.empty()) {
        runStartLine(keys);
    }
}

void App::announce(const char* text) { showBalloon(platform, tray, main.window, BalloonKind::TaskAnnouncement, text); }

void App::withdrawAnnouncement() { dropWaitingBalloon(tray, BalloonKind::TaskAnnouncement); }

namespace {

// The taken-hotkey balloon's text; null for a hotkey that is not taken, absent when
// neither is.
Text takenHotkeysText(const KeyChord* hide, const KeyChord* show) {
    if (hide == nullptr && show == nullptr) {
        return Text();
    }
    const KeyChordName first = keyChordName(hide != nullptr ? *hide : *show);
    const KeyChordName second = keyChordName(hide != nullptr && show != nullptr ? *show : NoHotkey);
    const char* use = show == nullptr ? "隐藏" : hide == nullptr ? "显示" : "隐藏和显示";
    return concatTexts(
        {TakenStart, first.get(), second.empty() ? nullptr : TakenJoin, second.get(), TakenMiddle, use, TakenEnd});
}

}  // namespace

void announceTakenHotkeys(App& app) {
    const WindowHider& hider = *app.hider;
    const KeyChord* hide = !hider.hideChord().none() && hider.hideHotkeyId() == 0 ? &hider.hideChord() : nullptr;
    const KeyChord* show = !hider.showChord().none() && hider.showHotkeyId() == 0 ? &hider.showChord() : nullptr;
    const Text text = takenHotkeysText(hide, show);
    if (!text.absent()) {
        showBalloon(app.platform, app.tray, app.main.window, BalloonKind::TakenHotkey, text.get());
    }
}

void takeBackHiddenWindows(App& app) {
    const std::size_t taken = app.hider->takeBackHiddenWindows();
    if (taken != 0) {
        char count[DecimalDigitsMax + 1] = {};
        formatDecimal(static_cast<std::int64_t>(taken), count);
        const Text text = concatTexts({TakenBackStart, count, TakenBackEnd});
        showBalloon(app.platform, app.tray, app.main.window, BalloonKind::WindowsTakenBack, text.get(), win::NiifInfo);
    }
}

bool takeInstanceMarker(App& app) {
    Platform& platform = app.platform;
    GuardOutcome outcome = guardAt(platform, InstanceMarkerPath, app.marker);
    if (outcome == GuardOutcome::Refused) {
        // A standard user may not write to C:\WINDOWS: the marker lives where a 32-bit
        // copy of this user finds it through file virtualization, so both see one marker.
        const Text storePath = virtualStoreMarkerPath(platform);
        outcome = storePath.absent() ? GuardOutcome::Unguarded : guardAt(platform, storePath.get(), app.marker);
    }
    return outcome != GuardOutcome::TurnedAway;
}

void runInstanceGuard(App& app) {
    Platform& platform = app.platform;
    if (!takeInstanceMarker(app)) {
        showMessageBox(platform, AlreadyRunningText, nullptr, win::MbIconExclamation);
        platform.destroyWindow(app.main.window);
        exitProgram(app, 0);
    }
}

void releaseWindowResources(App& app) {
    if (app.hider) {
        app.hider->picker().releaseImages();
    }
    app.main.icon.reset();
    app.main.font.reset();
}

namespace {

// Ends the process; the fatal path skips the clean-up list.
[[noreturn]] void endProgram(App& app, int code, bool runCleanup) {
    Platform& platform = app.platform;
    app.ending = true;
    // While the bound functions are still there, and before the program's own windows go.
    if (app.hider) {
        app.hider->showHiddenWindowsAgain();
    }
    if (platform.isWindow(app.main.window)) {
        platform.destroyWindow(app.main.window);
    }
    if (runCleanup) {
        app.cleanup.runAll(app);
    }
    platform.unloadBoundLibraries();
    // ExitProcess runs no destructors: the marker is let go here.
    app.marker.reset();
    platform.exitProcess(static_cast<std::uint32_t>(code));
    std::abort();  // not reached: exitProcess does not return
}

}  // namespace

void exitProgram(App& app, int code) { endProgram(app, code, true); }

void fatalError(App& app, const char* message) {
    app.ending = true;
    app.platform.messageBox(Hwnd::none, message, nullptr, win::MbIconError);
    endProgram(app, FatalExitCode, false);
}
