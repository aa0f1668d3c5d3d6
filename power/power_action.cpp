#include "power/power_action.h"

#include "common/message_box.h"
#include "common/owned.h"

namespace {

constexpr const char* ShutdownPrivilege = "SeShutdownPrivilege";
constexpr std::uint32_t TokenAccess = win::TokenAdjustPrivileges | win::TokenQuery;
constexpr std::uint32_t NoShutdownReason = 0;
constexpr std::uint32_t NoError = 0;

bool onNtFamily(Platform& platform) {
    OsVersionInfo version{};
    version.dwOSVersionInfoSize = win::OsVersionInfoASize;
    platform.getVersionEx(version);
    return version.dwPlatformId == win::VerPlatformWin32Nt;
}

// Enables the shutdown privilege in the process token. Outside the NT family there are
// no privileges and the step succeeds at once. The privilege stays enabled afterwards.
bool enableShutdownPrivilege(Platform& platform) {
    if (!onNtFamily(platform)) {
        return true;
    }
    KernelHandle opened = KernelHandle::none;
    if (!platform.openProcessToken(platform.getCurrentProcess(), TokenAccess, opened)) {
        return false;
    }
    // Nothing needs the token after the adjustment: it goes when this step ends.
    const OwnedKernelObject token(platform, opened);
    Luid shutdown{};
    platform.lookupPrivilegeValue(nullptr, ShutdownPrivilege, shutdown);
    platform.adjustTokenPrivileges(token.get(), shutdown, win::SePrivilegeEnabled);
    // AdjustTokenPrivileges succeeds even when the account lacks the privilege; only
    // the last error tells (ERROR_NOT_ALL_ASSIGNED). It is read before anything else can
    // overwrite it.
    return platform.getLastError() == NoError;
}

// The ExitWindowsEx request of a shut-down (asked for the version again), restart or
// log-off.
std::uint32_t exitWindowsFlags(Platform& platform, PowerAction action, bool force) {
    std::uint32_t flags = win::EwxLogoff;
    if (action == PowerAction::Shutdown) {
        flags = onNtFamily(platform) ? win::EwxPowerOff : win::EwxShutdown;
    } else if (action == PowerAction::Restart) {
        flags = win::EwxReboot;
    }
    return force ? flags | win::EwxForce : flags;
}

struct QuickCommand {
    PowerAction action;
    const char* question;
    const char* title;
};

constexpr QuickCommand QuickCommands[] = {
    {PowerAction::Shutdown, "是否执行快速关机？", "快速关机:"},
    {PowerAction::Restart, "是否执行快速重启？", "快速重启:"},
    {PowerAction::LogOff, "是否执行快速注销？", "快速注销:"},
    {PowerAction::Suspend, "是否执行快速休眠？", "快速休眠:"},
};

}  // namespace

bool performPowerAction(Platform& platform, PowerAction action, bool force) {
    if (!enableShutdownPrivilege(platform)) {
        return false;
    }
    switch (action) {
    case PowerAction::Shutdown:
    case PowerAction::Restart:
    case PowerAction::LogOff:
        return platform.exitWindowsEx(exitWindowsFlags(platform, action, force), NoShutdownReason);
    case PowerAction::Suspend: return platform.setSystemPowerState(true, force);
    }
    // Not one of the four actions: nothing is requested.
    return false;
}

void runQuickCommand(Platform& platform, PowerAction action) {
    for (const QuickCommand& command : QuickCommands) {
        if (command.action == action &&
            showMessageBox(platform, command.question, command.title, win::MbYesNo) == win::IdYes) {
            performPowerAction(platform, command.action, true);
        }
    }
}
