#pragma once
// The notification-area icon: added, changed and removed, tried again while the shell
// refuses it, and its balloons.

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/main_window.h"
#include "common/owned.h"
#include "common/text.h"
#include "platform/platform.h"

inline constexpr std::uint32_t TrayIconId = 100;
inline constexpr std::size_t TrayTipLimit = 62;

// The balloons the icon shows; a balloon waiting for the icon is the latest of its kind.
enum class BalloonKind : std::uint8_t { TakenHotkey, TaskAnnouncement, WindowsTakenBack };
inline constexpr std::size_t BalloonKindCount = 3;
// A balloon's title and text are cut to this many characters.
inline constexpr std::size_t BalloonTitleLimit = 63;
inline constexpr std::size_t BalloonTextLimit = 255;
// The longest pause, in ticks of the clock line's timer, between two tries to put the
// icon in place.
inline constexpr int TrayRetryPauseLimit = 60;

// A balloon waiting for the icon: its text and its icon (NIIF_).
struct WaitingBalloon {
    Text text;
    std::uint32_t icon = 0;
};

// The icon the window shows in the notification area, which it owns, and what it was
// made from, so that it can be added again when the taskbar is re-created.
struct TrayState {
    explicit TrayState(Platform& platform) : held(platform) {}

    OwnedIcon held;
    ByteSet image;                                // the .ico bytes of the held icon
    char tip[sizeof NotifyIconData::szTip] = {};  // the tooltip in force
    // Whether the shell has accepted the held icon. While it has not, the icon is tried
    // again after `retryPause` ticks (1, 2, 4 ... TrayRetryPauseLimit), and balloons wait.
    bool inPlace = false;
    int retryPause = 0;
    int ticksToRetry = 0;
    std::array<WaitingBalloon, BalloonKindCount> waitingBalloons;
};

// Adds, changes or (with no icon) removes the window's icon. Bytes that make no icon
// count as no icon. The tooltip is cut to its first TrayTipLimit bytes. An icon the
// shell does not have yet is added (NIM_ADD, then NIM_MODIFY should the add be refused,
// since one that timed out may have gone through); while the shell refuses both, the
// icon is tried again from the ticks.
void setTrayIcon(Platform& platform, TrayState& tray, Hwnd window, ByteSet icoFile, const char* tooltip);

// The shell's taskbar was re-created: the held icon is added again, made afresh, with
// the tooltip in force. An icon whose picture cannot be made counts as refused.
void addTrayIconAgain(Platform& platform, TrayState& tray, Hwnd window);

// A tick of the clock line's timer: a held icon the shell has refused is tried again
// once its pause has gone by.
void retryTrayIcon(Platform& platform, TrayState& tray, Hwnd window);

// Shows a balloon with `icon` (NIIF_, the warning icon unless another is asked for),
// titled with the window's title, on the icon, or once the icon is in place. Never waits
// for the user.
void showBalloon(Platform& platform, TrayState& tray, Hwnd window, BalloonKind kind, const char* text,
                 std::uint32_t icon = win::NiifWarning);

// A balloon of that kind waiting for the icon is not shown.
void dropWaitingBalloon(TrayState& tray, BalloonKind kind);
