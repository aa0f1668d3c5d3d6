#pragma once
// The four power actions and the quick commands that run them at once.

#include <cstdint>

#include "platform/platform.h"

enum class PowerAction : std::int32_t { Shutdown = 1, Restart = 2, LogOff = 3, Suspend = 4 };

// Enables the shutdown privilege (NT family only), then asks for the action. True when
// the privilege step succeeded and the system accepted the request.
bool performPowerAction(Platform& platform, PowerAction action, bool force);

// A quick command of the menu: a Yes/No question, then the forced action on Yes.
void runQuickCommand(Platform& platform, PowerAction action);
