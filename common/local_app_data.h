#pragma once
// The current user's local application data folder (%LOCALAPPDATA%), where the program
// keeps what belongs to this user alone.

#include "common/text.h"
#include "platform/platform.h"

// Its path (SHGetFolderPath, the folder made when missing), without a trailing
// backslash; absent when the user has none or its path does not fit.
Text localAppDataFolder(Platform& platform);
