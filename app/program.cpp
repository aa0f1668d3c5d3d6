#include "app/program.h"

#include <cstdlib>
#include <iterator>

#include "app/local_time.h"
#include "common/images.h"
#include "common/message_box.h"

namespace {

constexpr const char* AlreadyRunningText = "已运行，请勿重复运行。";
constexpr unsigned char MarkerContents = 0x00;
constexpr std::uint32_t MarkerAttributes = win::FileAttributeHidden | win::FileAttributeArchive;
constexpr int FatalExitCode = -1;

// The local application data folder's counterpart of C:\WINDOWS, where Windows keeps
// what a 32-bit program of this user writes there under file virtualization.
constexpr const char* VirtualStoreFolders[] = {"\\VirtualStore", "\\VirtualStore\\Windows"};
constexpr const char* MarkerFileName = "\\Kemsy1";
// Folder paths the system hands out fit here (MAX_PATH characters, two bytes each).
constexpr std::size_t FolderPathCapacity = 520;

enum class GuardOutcome {
    Held,        // this copy holds the marker
    Unguarded,   // no marker could be had: this copy runs on without one
    TurnedAway,  // another copy runs, or the marker refuses every start
    Refused,     // the folder refused the marker to this user: try the virtual store
};

bool markerExists(Platform& platform, const char* path) {
    const KernelHandle search = platform.findFirstFile(path);
    if (search == KernelHandle::invalid) {
        return false;
    }
    platform.findClose(search);
    return true;
}

KernelHandle openMarkerHeld(Platform& platform, const char* path) {
    return platform.createFile(path, win::GenericRead | win::GenericWrite, 0, true, win::OpenExisting,
                               win::FileAttributeNormal);
}

// A marker that is read-only or a folder refuses every start, whoever starts it.
bool refusesEveryone(std::uint32_t attributes) {
    return (attributes & (win::FileAttributeReadOnly | win::FileAttributeDirectory)) != 0;
}

// The guard's steps on one marker path. Access denied — creating the marker, or opening
// one that refuses nobody in particular — means this user may not write there.
GuardOutcome guardAt(Platform& platform, const char* path, KernelHandle& held) {
    if (markerExists(platform, path)) {
        held = openMarkerHeld(platform, path);
        if (held != KernelHandle::invalid) {
            return GuardOutcome::Held;
        }
        if (platform.getLastError() == win::ErrorAccessDenied && !refusesEveryone(platform.getFileAttributes(path))) {
            return GuardOutcome::Refused;
        }
        return GuardOutcome::TurnedAway;
    }
    const KernelHandle file =
        platform.createFile(path, win::GenericWrite, 0, true, win::CreateAlways, win::FileAttributeNormal);
    if (file != KernelHandle::invalid) {
        platform.writeFile(file, &MarkerContents, sizeof MarkerContents);
        platform.closeHandle(file);
    } else if (platform.getLastError() == win::ErrorAccessDenied) {
        return GuardOutcome::Refused;
    }
    // Whatever else fails here, the program runs on without holding a marker.
    platform.setFileAttributes(path, MarkerAttributes);
    held = openMarkerHeld(platform, path);
    return held != KernelHandle::invalid ? GuardOutcome::Held : GuardOutcome::Unguarded;
}

// %LOCALAPPDATA%\VirtualStore\Windows\Kemsy1, its folders made when missing; absent when
// the user has no such folder.
Text virtualStoreMarkerPath(Platform& platform) {
    char folder[FolderPathCapacity] = {};
    if (!platform.getFolderPath(win::CsidlLocalAppData, folder, sizeof folder)) {
        return Text();
    }
    for (const char* subfolder : VirtualStoreFolders) {
        platform.createDirectory(concatTexts({folder, subfolder}).get());
    }
    return concatTexts({folder, VirtualStoreFolders[std::size(VirtualStoreFolders) - 1], MarkerFileName});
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

int runProgram(App& app) {
    app.cleanup.add(releaseWindowResources);
    buildMainWindow(app);
    app.platform.runMessageLoop(app.main.window);
    return 0;
}

void App::onCreated() {
    showLocalTime(*this);
    const Hwnd notify = main.handle(Control::标签1);
    hideHotkeyId = registerHotkey(platform, hotkeys, main.window, notify, HotkeyModifierAlt, VirtualKeyZ);
    showHotkeyId = registerHotkey(platform, hotkeys, main.window, notify, HotkeyModifierAlt, VirtualKeyX);
    addTrayIconAtStart(*this);
    runInstanceGuard(*this);
}

void runInstanceGuard(App& app) {
    Platform& platform = app.platform;
    GuardOutcome outcome = guardAt(platform, InstanceMarkerPath, app.marker);
    if (outcome == GuardOutcome::Refused) {
        // A standard user may not write to C:\WINDOWS: the marker lives where a 32-bit
        // copy of this user finds it through file virtualization, so both see one marker.
        const Text storePath = virtualStoreMarkerPath(platform);
        outcome = storePath.absent() ? GuardOutcome::Unguarded : guardAt(platform, storePath.get(), app.marker);
    }
    if (outcome == GuardOutcome::TurnedAway) {
        showMessageBox(platform, AlreadyRunningText, nullptr, win::MbIconExclamation);
        platform.destroyWindow(app.main.window);
        exitProgram(app, 0);
    }
}

void releaseWindowResources(App& app) {
    Platform& platform = app.platform;
    for (ControlState& state : app.main.states) {
        if (state.cursor != IconHandle::none) {
            platform.destroyCursor(state.cursor);
            state.cursor = IconHandle::none;
        }
        if (state.picture != IconHandle::none) {
            platform.destroyIcon(state.picture);
            state.picture = IconHandle::none;
        }
    }
    if (app.main.icon != IconHandle::none) {
        platform.destroyIcon(app.main.icon);
        app.main.icon = IconHandle::none;
    }
}

namespace {

// Ends the process; the fatal path skips the clean-up list.
[[noreturn]] void endProgram(App& app, int code, bool runCleanup) {
    Platform& platform = app.platform;
    app.ending = true;
    if (platform.isWindow(app.main.window)) {
        platform.destroyWindow(app.main.window);
    }
    if (runCleanup) {
        app.cleanup.runAll(app);
    }
    platform.unloadBoundLibraries();
    if (app.marker != KernelHandle::invalid) {
        platform.closeHandle(app.marker);
        app.marker = KernelHandle::invalid;
    }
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
