#pragma once
// Carrying out a command line (app/command_line.h): at the start of a copy given one,
// in the running copy for a line another copy hands it (the program's part of both is
// declared with `App`), handing a line over, and where the texts go.
//
// Outcomes: the hotkeys are settled first, and hotkeys that would be one chord refuse
// the whole line (2) before anything is done; /hide or /show finding no window (1) wins
// over a refused hotkey (4), since 4 says that the rest was done. A first copy names a
// refused hotkey when it starts; its own exit code stays that of the end it is given.

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// A copy looks for the running copy's window this many times more, this far apart (about
// 2 s in all), and waits this long for its answer.
inline constexpr int RunningCopyLooks = 20;
inline constexpr std::uint32_t RunningCopyLookPauseMs = 100;
inline constexpr std::uint32_t RunningCopyAnswerMs = 5000;

// Hands the arguments to the running copy: its main window, found by class among other
// processes' windows, is sent them with WM_COPYDATA. A window that answers other than
// with a reply of ours is not asked again; while none has answered, the windows are
// looked for again for about 2 s. The exit code the running copy answered, or
// ExitCodeNoAnswer.
int handToRunningCopy(Platform& platform, const char16_t* const* arguments, std::size_t count);

// Writes a command-line text followed by a line break: to a file or pipe given as the
// standard output in UTF-8, else to the console of the process that started this one;
// without either, the usage (`code` 0) and errors (`code` 2) show in a box and the
// other texts nowhere. Null writes nothing.
void writeCommandLineText(Platform& platform, const char* text, int code);
