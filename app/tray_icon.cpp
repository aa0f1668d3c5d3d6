#include "app/tray_icon.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/icon_file.h"

namespace {

constexpr std::uint32_t TrayIconFlags = win::NifMessage | win::NifIcon | win::NifTip;

// A zeroed record for the window's icon, with at most TrayTipLimit bytes of the tooltip.
NotifyIconData trayRecord(Hwnd window, const char* tooltip) {
    NotifyIconData data{};
    data.cbSize = win::NotifyIconDataV1Size;
    data.hWnd = window;
    data.uID = TrayIconId;
    const std::size_t length = textLength(tooltip);
    std::memcpy(data.szTip, tooltip == nullptr ? "" : tooltip, length < TrayTipLimit ? length : TrayTipLimit);
    return data;
}

void showIcon(NotifyIconData& data, IconHandle icon) {
    data.uFlags = TrayIconFlags;
    data.uCallbackMessage = TrayCallbackMessage;
    data.hIcon = icon;
}

// At most `limit` characters of `text` into `out` (zeroed, room for twice as many bytes
// and the NUL), never half of a two-byte character.
void copyCharacters(char* out, const char* text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t count = 0; count < limit && text[at] != '\0'; ++count) {
        constexpr unsigned char FirstLeadByte = 0x81;
        at += static_cast<unsigned char>(text[at]) >= FirstLeadByte && text[at + 1] != '\0' ? 2 : 1;
    }
    std::memcpy(out, text, at);
}

void sendBalloon(Platform& platform, Hwnd window, const char* text, std::uint32_t icon) {
    NotifyIconData data{};
    data.cbSize = win::NotifyIconDataV2Size;
    data.hWnd = window;
    data.uID = TrayIconId;
    data.uFlags = win::NifInfo;
    copyCharacters(data.szInfoTitle, MainWindowTitle, BalloonTitleLimit);
    copyCharacters(data.szInfo, text, BalloonTextLimit);
    data.dwInfoFlags = icon;
    platform.shellNotifyIcon(win::NimModify, data);
}

// After a try to put the icon in place: the balloons that waited for it are shown, or
// another try is due after a pause twice as long as the last.
void settle(Platform& platform, TrayState& tray, Hwnd window) {
    if (!tray.inPlace) {
        tray.retryPause = std::clamp(tray.retryPause * 2, 1, TrayRetryPauseLimit);
        tray.ticksToRetry = tray.retryPause;
        return;
    }
    tray.retryPause = 0;
    for (WaitingBalloon& balloon : tray.waitingBalloons) {
        const WaitingBalloon waiting = std::move(balloon);
        if (!waiting.text.absent()) {
            sendBalloon(platform, window, waiting.text.get(), waiting.icon);
        }
    }
}

// The icon of `data` for a shell that does not have it yet.
void placeIcon(Platform& platform, TrayState& tray, const NotifyIconData& data) {
    tray.inPlace = platform.shellNotifyIcon(win::NimAdd, data) || platform.shellNotifyIcon(win::NimModify, data);
    settle(platform, tray, data.hWnd);
}

}  // namespace

void setTrayIcon(Platform& platform, TrayState& tray, Hwnd window, ByteSet icoFile, const char* tooltip) {
    const IconHandle icon = icoFile.empty() ? IconHandle::none : iconFromIcoBytes(platform, icoFile);
    NotifyIconData data = trayRecord(window, tooltip);
    if (icon == IconHandle::none) {
        if (tray.held.held()) {
            platform.shellNotifyIcon(win::NimDelete, data);
        }
        tray.inPlace = false;
        tray.retryPause = 0;
        tray.ticksToRetry = 0;
        tray.waitingBalloons = {};
    } else {
        showIcon(data, icon);
        if (tray.inPlace) {
            tray.inPlace = platform.shellNotifyIcon(win::NimModify, data);
            settle(platform, tray, window);
        } else {
            placeIcon(platform, tray, data);
        }
    }
    // The previous icon goes once the shell has the new one (or none).
    tray.held.reset(icon);
    tray.image = icon == IconHandle::none ? ByteSet{} : icoFile;
    std::memcpy(tray.tip, data.szTip, sizeof tray.tip);
}

void addTrayIconAgain(Platform& platform, TrayState& tray, Hwnd window) {
    if (!tray.held.held()) {
        return;
    }
    const IconHandle icon = iconFromIcoBytes(platform, tray.image);
    if (icon == IconHandle::none) {
        // No picture to show: refused as by a busy shell, and tried again from the ticks.
        tray.inPlace = false;
        settle(platform, tray, window);
        return;
    }
    NotifyIconData data = trayRecord(window, tray.tip);
    showIcon(data, icon);
    placeIcon(platform, tray, data);
    tray.held.reset(icon);
}

void retryTrayIcon(Platform& platform, TrayState& tray, Hwnd window) {
    if (tray.inPlace || tray.ticksToRetry == 0 || --tray.ticksToRetry > 0) {
        return;
    }
    addTrayIconAgain(platform, tray, window);
}

void showBalloon(Platform& platform, TrayState& tray, Hwnd window, BalloonKind kind, const char* text,
                 std::uint32_t icon) {
    if (tray.inPlace) {
        sendBalloon(platform, window, text, icon);
    } else {
        tray.waitingBalloons[static_cast<std::size_t>(kind)] = WaitingBalloon{Text::copyOf(text), icon};
    }
}

void dropWaitingBalloon(TrayState& tray, BalloonKind kind) {
    tray.waitingBalloons[static_cast<std::size_t>(kind)] = WaitingBalloon{};
}
