/*
 * Turns each property read or write on the program's controls into one or a few Platform calls:
 * show or hide, text, timer, button messages, cursor and picture. Every function takes the
 * Platform and a window handle and keeps no state of its own. The timer's running period lives in
 * the Timer passed in. Replaced cursors and icons are handed to the owner passed in, which
 * destroys the previous handle when it takes the new one.
 */
#include "common/control_properties.h"

#include "common/cursor_file.h"

void writeVisible(Platform& platform, Hwnd window, bool visible) {
    platform.showWindow(window, visible ? win::SwShow : win::SwHide);
}

Text readText(Platform& platform, Hwnd control) { return Text::adopt(platform.getText(control)); }

void writeText(Platform& platform, Hwnd edit, std::uintptr_t editId, const char* text) {
    platform.setText(edit, text);
    // WM_COMMAND's wParam holds the control id in its low word and the notification code in its
    // high word. Masking keeps any higher bits of editId out of the code: id 0x1234 gives 0x1234 |
    // (EN_CHANGE << 16).
    const std::uintptr_t changed = (editId & 0xFFFF) | (std::uintptr_t{win::EnChange} << 16);
    platform.sendMessage(edit, win::WmCommand, changed, static_cast<std::intptr_t>(edit));
}

void writeLabelCaption(Platform& platform, Hwnd label, const char* caption) {
    platform.setText(label, caption);
    // The label paints its whole area itself, so the background need not be erased
    // first: the line of the clock changes every second, and painting it once is enough.
    platform.invalidateRect(label, false);
}

void writeButtonCaption(Platform& platform, Hwnd button, const char* caption) { platform.setText(button, caption); }

void writePeriod(Platform& platform, Timer& timer, int period) {
    if (period < 0) {
        period = 0;
    }
    // The comparison comes after clamping, so writing -5 to a stopped timer also counts as equal
    // and makes no call.
    if (period == timer.period) {
        return;
    }
    // Only a running timer has a system timer to kill; a period of 0 means none was set.
    if (timer.period > 0) {
        platform.killTimer(timer.window, TimerId);
    }
    timer.period = period;
    if (period > 0) {
        platform.setTimer(timer.window, TimerId, static_cast<std::uint32_t>(period));
    }
}

bool readChecked(Platform& platform, Hwnd radio) {
    return platform.sendMessage(radio, win::BmGetCheck, 0, 0) == win::BstChecked;
}

void writeChecked(Platform& platform, Hwnd radio, bool checked) {
    platform.sendMessage(radio, win::BmSetCheck,
                         static_cast<std::uintptr_t>(checked ? win::BstChecked : win::BstUnchecked), 0);
}

void writeMousePointer(Platform& platform, Hwnd control, OwnedCursor& pointer, ByteSet cursorFile, int size) {
    pointer.reset(cursorFile.empty() ? IconHandle::none : cursorFromCurData(platform, cursorFile, size));
    if (platform.isWindow(control)) {
        const Point at = platform.getCursorPos();
        platform.setCursorPos(at.x, at.y);
    }
}

void writePicture(Platform& platform, Hwnd picture, OwnedIcon& shown, ByteSet image, int size) {
    const IconHandle icon = image.empty() ? IconHandle::none : iconFromCurData(platform, image, size);
    platform.setPictureIcon(picture, icon);
    shown.reset(icon);
    platform.invalidateRect(picture, true);
    platform.updateWindow(picture);
}
