#pragma once
// The four power actions and the quick commands that run them at once.

#include <cstdint>

#include "platform/platform.h"

enum class PowerAction : std::int32_t { Shutdown = 1, Restart = 2, LogOff = 3, Suspend = 4 };

// What came of a request: whether the system accepted it and, when not, the error code
// the failing call left (0 for none).
struct PowerOutcome {
    bool accepted = false;
    std::uint32_t error = 0;
};

// Enables the shutdown privilege (NT family only), then asks for the action. Accepted
// when the system took the request; a failed privilege step stops every action but log
// off, which does not need the privilege.
PowerOutcome performPowerAction(Platform& platform, PowerAction action, bool force);

// The word the program names an action with: 关机, 重启, 注销, 休眠 (null for no action).
const char* powerActionWord(PowerAction action);

// A refused request: the warning box naming the action and the system's message for the
// error. Shows nothing for an accepted one. Safe on any thread.
void reportPowerFailure(Platform& platform, PowerAction action, const PowerOutcome& outcome);

// A quick command of the menu: a Yes/No question, then the forced action on Yes.
void runQuickCommand(Platform& platform, PowerAction action);
