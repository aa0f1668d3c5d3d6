#include "power/power_action.h"

#include <cstddef>

#include "common/message_box.h"
#include "common/owned.h"
#include "common/text.h"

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
// Gives the error of the step (0: it succeeded).
std::uint32_t enableShutdownPrivilege(Platform& platform) {
    if (!onNtFamily(platform)) {
        return NoError;
    }
    KernelHandle opened = KernelHandle::none;
    if (!platform.openProcessToken(platform.getCurrentProcess(), TokenAccess, opened)) {
        return platform.getLastError();
    }
    // Nothing needs the token after the adjustment: it goes when this step ends.
    const OwnedKernelObject token(platform, opened);
    Luid shutdown{};
    platform.lookupPrivilegeValue(nullptr, ShutdownPrivilege, shutdown);
    platform.adjustTokenPrivileges(token.get(), shutdown, win::SePrivilegeEnabled);
    // AdjustTokenPrivileges succeeds even when the account lacks the privilege; only
    // the last error tells (ERROR_NOT_ALL_ASSIGNED). It is read before anything else can
    // overwrite it.
    return platform.getLastError();
}

// The outcome of a platform request that returned `accepted`; its error is read at once.
PowerOutcome outcomeOf(Platform& platform, bool accepted) {
    return accepted ? PowerOutcome{true, NoError} : PowerOutcome{false, platform.getLastError()};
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

constexpr const char* ActionWords[] = {"关机", "重启", "注销", "休眠"};
constexpr const char* FailedWord = "失败";
constexpr const char* MessageSeparator = "：";
// The most of a system message that is shown; a longer one is cut between characters.
constexpr std::size_t SystemMessageLimit = 1023;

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

PowerOutcome performPowerAction(Platform& platform, PowerAction action, bool force) {
    const std::uint32_t privilegeError = enableShutdownPrivilege(platform);
    // Logging off needs no privilege: only the other actions stop here.
    if (privilegeError != NoError && action != PowerAction::LogOff) {
        return PowerOutcome{false, privilegeError};
    }
    switch (action) {
    case PowerAction::Shutdown:
    case PowerAction::Restart:
    case PowerAction::LogOff:
        return outcomeOf(platform, platform.exitWindowsEx(exitWindowsFlags(platform, action, force), NoShutdownReason));
    case PowerAction::Suspend: return outcomeOf(platform, platform.setSystemPowerState(true, force));
    }
    // Not one of the four actions: nothing is requested.
    return PowerOutcome{};
}

const char* powerActionWord(PowerAction action) {
    const auto code = static_cast<std::int32_t>(action);
    return code >= 1 && code <= 4 ? ActionWords[code - 1] : nullptr;
}

void reportPowerFailure(Platform& platform, PowerAction action, const PowerOutcome& outcome) {
    if (outcome.accepted) {
        return;
    }
    Text message =
        outcome.error != NoError ? Text::adopt(platform.formatMessage(outcome.error, SystemMessageLimit)) : Text();
    // The system ends its messages with a line break.
    std::size_t length = textLength(message.get());
    while (length > 0 && (message.get()[length - 1] == '\r' || message.get()[length - 1] == '\n')) {
        message.data()[--length] = '\0';
    }
    const Text report = length > 0 ? concatTexts({powerActionWord(action), FailedWord, MessageSeparator, message.get()})
                                   : concatTexts({powerActionWord(action), FailedWord});
    showMessageBox(platform, report.get(), nullptr, win::MbIconExclamation);
}

void runQuickCommand(Platform& platform, PowerAction action) {
    for (const QuickCommand& command : QuickCommands) {
        if (command.action == action &&
            showMessageBox(platform, command.question, command.title, win::MbYesNo) == win::IdYes) {
            reportPowerFailure(platform, command.action, performPowerAction(platform, command.action, true));
        }
    }
}
