/*
 * Keeps the window's notification-area icon and builds the program's menus from the flat,
 * level-indented menu list. setTrayIcon, addTrayIconAgain and retryTrayIcon each hand the shell a
 * record through placeIcon or a modify, then settle either sends the balloons parked in TrayState
 * or doubles the pause before the next try. While the icon is not in place, showBalloon parks a
 * balloon in its kind's slot. buildPopUpMenu walks the list recursively by level; buildMenuBar and
 * popUpMenu use it, giving each item MenuCommandBase plus its position.
 */
#include "app/tray.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/control_properties.h"
#include "common/icon_file.h"

namespace {

constexpr std::uint32_t TrayIconFlags = win::NifMessage | win::NifIcon | win::NifTip;
constexpr int PopUpOffset = 3;  // the pop-up's corner lies this far right of and below the cursor
constexpr std::uint32_t PopUpFlags = win::TpmRightButton | win::TpmLeftAlign | win::TpmTopAlign;

// A zeroed record for the window's icon, with at most TrayTipLimit bytes of the tooltip.
NotifyIconData trayRecord(Hwnd window, const char* tooltip) {
    NotifyIconData data{};
    data.cbSize = win::NotifyIconDataV1Size;
    data.hWnd = window;
    data.uID = TrayIconId;
    const std::size_t length = textLength(tooltip);
    // Only the copied bytes are written; the rest of szTip keeps the zeros of the
    // value-initialised record.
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
    // `count` counts characters and `at` counts bytes; with limit 2 and the text "A", a two-byte
    // character, "B", `at` goes 1 then 3 and the loop stops before "B".
    for (std::size_t count = 0; count < limit && text[at] != '\0'; ++count) {
        constexpr unsigned char FirstLeadByte = 0x81;
        // A lead byte followed by the NUL counts as one byte, so the terminator is never stepped
        // over.
        at += static_cast<unsigned char>(text[at]) >= FirstLeadByte && text[at + 1] != '\0' ? 2 : 1;
    }
    std::memcpy(out, text, at);
}

void sendBalloon(Platform& platform, Hwnd window, const char* text) {
    NotifyIconData data{};
    // The balloon fields lie beyond the first version of the record, so this uses the larger size,
    // unlike trayRecord.
    data.cbSize = win::NotifyIconDataV2Size;
    data.hWnd = window;
    data.uID = TrayIconId;
    // With only the info flag set, the modify changes the balloon and leaves the icon and tooltip
    // as they are.
    data.uFlags = win::NifInfo;
    copyCharacters(data.szInfoTitle, MainWindowTitle, BalloonTitleLimit);
    copyCharacters(data.szInfo, text, BalloonTextLimit);
    data.dwInfoFlags = win::NiifWarning;
    platform.shellNotifyIcon(win::NimModify, data);
}

// After a try to put the icon in place: the balloons that waited for it are shown, or
// another try is due after a pause twice as long as the last.
void settle(Platform& platform, TrayState& tray, Hwnd window) {
    if (!tray.inPlace) {
        // From 0 the pauses run 1, 2, 4, 8, 16, 32, and then 60, since 64 is clamped to
        // TrayRetryPauseLimit.
        tray.retryPause = std::clamp(tray.retryPause * 2, 1, TrayRetryPauseLimit);
        tray.ticksToRetry = tray.retryPause;
        return;
    }
    tray.retryPause = 0;
    // Balloons go out in slot order, one per kind.
    for (Text& balloon : tray.waitingBalloons) {
        const Text waiting = std::move(balloon);
        if (!waiting.absent()) {
            sendBalloon(platform, window, waiting.get());
        }
    }
}

// The icon of `data` for a shell that does not have it yet.
void placeIcon(Platform& platform, TrayState& tray, const NotifyIconData& data) {
    // The modify is tried only when the add is refused.
    tray.inPlace = platform.shellNotifyIcon(win::NimAdd, data) || platform.shellNotifyIcon(win::NimModify, data);
    settle(platform, tray, data.hWnd);
}

bool isSeparator(const MenuItem& item) { return compareTexts(item.caption, MenuSeparator) == 0; }

std::uint32_t commandId(std::size_t position) { return MenuCommandBase + static_cast<std::uint32_t>(position); }

}  // namespace

bool MenuList::hasSubItems(std::size_t position) const {
    // An item has sub-items exactly when the next item is deeper; the last item never has any.
    return position + 1 < count && items[position + 1].level > items[position].level;
}

std::size_t MenuList::nextSibling(std::size_t position) const {
    std::size_t next = position + 1;
    // Skips the whole branch below `position`; for MenuItems, nextSibling(0) is 14, the end of the
    // list.
    while (next < count && items[next].level > items[position].level) {
        ++next;
    }
    return next;
}

MenuHandle buildPopUpMenu(Platform& platform, MenuList list, std::size_t parent) {
    const MenuHandle popUp = platform.createPopupMenu();
    if (popUp == MenuHandle::none) {
        return MenuHandle::none;
    }
    const int parentLevel = list.items[parent].level;
    // nextSibling steps over a sub-menu item's branch, so its children are appended only by the
    // recursive call, never again at this level.
    for (std::size_t position = parent + 1; position < list.count && list.items[position].level > parentLevel;
         position = list.nextSibling(position)) {
        const MenuItem& item = list.items[position];
        // Because the loop advances by nextSibling, a hidden item's branch is left out with it;
        // the hidden separator at position 2 never appears.
        if ((item.flags & menuflag::Hidden) != 0) {
            continue;
        }
        const std::uint32_t grayed = (item.flags & menuflag::Disabled) != 0 ? win::MfGrayed : 0;
        if (isSeparator(item)) {
            platform.appendMenu(popUp, win::MfSeparator, commandId(position), nullptr);
        } else if (list.hasSubItems(position)) {
            const MenuHandle subMenu = buildPopUpMenu(platform, list, position);
            if (subMenu == MenuHandle::none) {
                // DestroyMenu also destroys the sub-menus already attached, so nothing built so
                // far is left behind.
                platform.destroyMenu(popUp);
                return MenuHandle::none;
            }
            platform.appendMenu(popUp, win::MfPopup | grayed, static_cast<std::uintptr_t>(subMenu), item.caption);
        } else {
            const std::uint32_t checked = (item.flags & menuflag::Ticked) != 0 ? win::MfChecked : 0;
            platform.appendMenu(popUp, win::MfString | checked | grayed, commandId(position), item.caption);
        }
    }
    return popUp;
}

void setTrayIcon(Platform& platform, TrayState& tray, Hwnd window, ByteSet icoFile, const char* tooltip) {
    // Empty bytes skip the conversion and mean "remove the icon".
    const IconHandle icon = icoFile.empty() ? IconHandle::none : iconFromIcoBytes(platform, icoFile);
    NotifyIconData data = trayRecord(window, tooltip);
    if (icon == IconHandle::none) {
        // The delete is sent only while an icon is held, so a repeated removal asks nothing of the
        // shell.
        if (tray.held.held()) {
            platform.shellNotifyIcon(win::NimDelete, data);
        }
        tray.inPlace = false;
        tray.retryPause = 0;
        tray.ticksToRetry = 0;
        // Balloons parked for the icon are discarded with it.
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
    // The bytes are kept so addTrayIconAgain can make the picture again after the taskbar is
    // re-created.
    tray.image = icon == IconHandle::none ? ByteSet{} : icoFile;
    // The tip is taken from the record, so it is the cut version actually sent.
    std::memcpy(tray.tip, data.szTip, sizeof tray.tip);
}

void addTrayIconAgain(Platform& platform, TrayState& tray, Hwnd window) {
    if (!tray.held.held()) {
        return;
    }
    // When the picture cannot be made again, the state is left exactly as it was.
    const IconHandle icon = iconFromIcoBytes(platform, tray.image);
    if (icon == IconHandle::none) {
        return;
    }
    NotifyIconData data = trayRecord(window, tray.tip);
    showIcon(data, icon);
    placeIcon(platform, tray, data);
    tray.held.reset(icon);
}

void retryTrayIcon(Platform& platform, TrayState& tray, Hwnd window) {
    // ticksToRetry 0 means no try is pending; from 2, the first tick leaves 1 and returns, the
    // second reaches 0 and tries.
    if (tray.inPlace || tray.ticksToRetry == 0 || --tray.ticksToRetry > 0) {
        return;
    }
    addTrayIconAgain(platform, tray, window);
}

void showBalloon(Platform& platform, TrayState& tray, Hwnd window, BalloonKind kind, const char* text) {
    if (tray.inPlace) {
        sendBalloon(platform, window, text);
    } else {
        // One slot per kind, so a later balloon of the same kind replaces the one waiting.
        tray.waitingBalloons[static_cast<std::size_t>(kind)] = Text::copyOf(text);
    }
}

MenuHandle buildMenuBar(Platform& platform) {
    const MenuList list{MenuItems.data(), MenuItems.size()};
    // The bar is created only for the first shown top item; with MenuItems, whose only top item is
    // hidden, none is returned.
    MenuHandle bar = MenuHandle::none;
    for (std::size_t position = 0; position < list.count; position = list.nextSibling(position)) {
        const MenuItem& top = list.items[position];
        if ((top.flags & menuflag::Hidden) != 0) {
            continue;
        }
        if (bar == MenuHandle::none) {
            bar = platform.createMenu();
        }
        const MenuHandle branch = buildPopUpMenu(platform, list, position);
        platform.appendMenu(bar, win::MfPopup, static_cast<std::uintptr_t>(branch), top.caption);
    }
    return bar;
}

void popUpMenu(Platform& platform, Hwnd window, int menuPosition) {
    const MenuList list{MenuItems.data(), MenuItems.size()};
    if (menuPosition < 0 || static_cast<std::size_t>(menuPosition) >= list.count ||
        !list.hasSubItems(static_cast<std::size_t>(menuPosition))) {
        return;
    }
    // Built afresh for this pop-up and destroyed once it has closed.
    const OwnedMenu popUp(platform, buildPopUpMenu(platform, list, static_cast<std::size_t>(menuPosition)));
    if (!popUp.held()) {
        return;
    }
    const Point cursor = platform.getCursorPos();
    // A notification-area menu closes on a click elsewhere only when its owner is the
    // foreground window, and needs a message posted after it to close reliably.
    platform.setForegroundWindow(window);
    // The corner lies PopUpOffset pixels right of and below the cursor; the call returns once the
    // pop-up has closed.
    platform.trackPopupMenu(popUp.get(), PopUpFlags, cursor.x + PopUpOffset, cursor.y + PopUpOffset, window);
    platform.postMessage(window, win::WmNull, 0, 0);
}

void setWindowVisible(Platform& platform, Hwnd window, bool visible) { writeVisible(platform, window, visible); }
