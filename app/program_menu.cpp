/*
 * Turns the flat MenuItems list, where each item's level gives its nesting, into menus: the menu
 * bar made with the main window, and tray pop-ups built afresh each time and destroyed once
 * closed. A pop-up names the hotkeys in force beside the hide and show items, and after the show
 * item adds a sub-menu of the windows hidden now. Captions for that sub-menu come from
 * hiddenWindowCaption, which shortens and escapes window titles. A pop-up must be built, its owner
 * made foreground, tracked, then followed by a posted null message, in that order.
 */
#include "app/program_menu.h"

#include <cstring>

#include "common/owned.h"
#include "common/text.h"

namespace {

constexpr const char* Untitled = "(无标题)";
constexpr char CutMark[] = "…";
constexpr unsigned char FirstLeadByte = 0x81;  // code page 936: opens a two-byte character

constexpr int PopUpOffset = 3;  // the pop-up's corner lies this far right of and below the cursor
constexpr std::uint32_t PopUpFlags = win::TpmRightButton | win::TpmLeftAlign | win::TpmTopAlign;

bool isSeparator(const MenuItem& item) { return compareTexts(item.caption, MenuSeparator) == 0; }

// An item's command id is its position in the list offset by MenuCommandBase, so the list's order
// fixes every id.
std::uint32_t commandId(std::size_t position) { return MenuCommandBase + static_cast<std::uint32_t>(position); }

// The caption with the item's hotkey, if it names one; absent when the list's caption
// stands as it is.
Text captionWithHotkey(const MenuItem& item, const MenuHotkeyNames& hotkeys) {
    // Only the hide and show items take a hotkey; for example, a caption "Hide" with hotkey name
    // "F9" becomes "Hide(F9)".
    const char* name = item.command == MenuCommand::HideWindow   ? hotkeys.hide
                       : item.command == MenuCommand::ShowWindow ? hotkeys.show
                                                                 : nullptr;
    // A null or empty name leaves the caption as listed, so no empty "()" is shown.
    if (name == nullptr || *name == '\0') {
        return Text();
    }
    return concatTexts({item.caption, "(", name, ")"});
}

// The sub-menu of the windows hidden now, appended to `menu`; left out when it cannot be made.
void appendHiddenWindows(Platform& platform, MenuHandle menu, const HiddenWindowsMenu& hidden) {
    const MenuHandle subMenu = platform.createPopupMenu();
    // Without the sub-menu the rest of the pop-up is still shown.
    if (subMenu == MenuHandle::none) {
        return;
    }
    for (std::size_t i = 0; i < hidden.count; ++i) {
        const Text caption = hiddenWindowCaption(hidden.titles[i]);
        // Window i of the listed ones gets id FirstHiddenWindowCommand + i, which is how the
        // choice finds it again in the app's kept list.
        platform.appendMenu(subMenu, win::MfString, FirstHiddenWindowCommand + i, caption.get());
    }
    platform.appendMenu(subMenu, win::MfSeparator, 0, nullptr);
    platform.appendMenu(subMenu, win::MfString, ShowAllCommand, ShowAllCaption);
    platform.appendMenu(menu, win::MfPopup, static_cast<std::uintptr_t>(subMenu), HiddenWindowsMenuCaption);
}

}  // namespace

Text hiddenWindowCaption(const char* title) {
    if (textLength(title) == 0) {
        return Text::copyOf(Untitled);
    }
    // Every character takes at most two bytes here, a doubled "&" too.
    Text caption = Text::allocate(2 * HiddenWindowCaptionLimit + sizeof CutMark - 1);
    char* out = caption.data();
    const char* at = title;
    for (std::size_t characters = 0; *at != '\0' && characters < HiddenWindowCaptionLimit; ++characters) {
        // A lead byte is copied with its trail byte and both count as one character; a lead byte
        // at the very end falls through and is copied alone.
        if (static_cast<unsigned char>(*at) >= FirstLeadByte && at[1] != '\0') {
            *out++ = *at++;  // the lead byte here, the second one below
        } else if (*at == '&') {
            *out++ = '&';
        } else if (*at == '\t') {
            *out++ = ' ';
            ++at;
            continue;
        }
        *out++ = *at++;
    }
    // Text remains past the limit, so the mark is added; sizeof CutMark copies its terminator too.
    if (*at != '\0') {
        std::memcpy(out, CutMark, sizeof CutMark);
    }
    return caption;
}

bool MenuList::hasSubItems(std::size_t position) const {
    // An item has sub-items when the next item is deeper; levels 0,1,2,1 give true at position 1
    // only.
    return position + 1 < count && items[position + 1].level > items[position].level;
}

std::size_t MenuList::nextSibling(std::size_t position) const {
    std::size_t next = position + 1;
    // Skips the whole subtree: with levels 0,1,2,1, the sibling after position 1 is position 3.
    while (next < count && items[next].level > items[position].level) {
        ++next;
    }
    return next;
}

MenuHandle buildPopUpMenu(Platform& platform, MenuList list, std::size_t parent, const MenuHotkeyNames& hotkeys,
                          const HiddenWindowsMenu& hidden) {
    const MenuHandle popUp = platform.createPopupMenu();
    if (popUp == MenuHandle::none) {
        return MenuHandle::none;
    }
    const int parentLevel = list.items[parent].level;
    for (std::size_t position = parent + 1; position < list.count && list.items[position].level > parentLevel;
         position = list.nextSibling(position)) {
        const MenuItem& item = list.items[position];
        // nextSibling in the loop also skips a hidden item's sub-items.
        if ((item.flags & menuflag::Hidden) != 0) {
            continue;
        }
        const std::uint32_t grayed = (item.flags & menuflag::Disabled) != 0 ? win::MfGrayed : 0;
        if (isSeparator(item)) {
            platform.appendMenu(popUp, win::MfSeparator, commandId(position), nullptr);
        } else if (list.hasSubItems(position)) {
            const MenuHandle subMenu = buildPopUpMenu(platform, list, position, hotkeys);
            // One failed sub-menu drops the whole pop-up, destroying what was already built.
            if (subMenu == MenuHandle::none) {
                platform.destroyMenu(popUp);
                return MenuHandle::none;
            }
            platform.appendMenu(popUp, win::MfPopup | grayed, static_cast<std::uintptr_t>(subMenu), item.caption);
        } else {
            const std::uint32_t checked = (item.flags & menuflag::Ticked) != 0 ? win::MfChecked : 0;
            const Text made = captionWithHotkey(item, hotkeys);
            platform.appendMenu(popUp, win::MfString | checked | grayed, commandId(position),
                                made.absent() ? item.caption : made.get());
            if (item.command == MenuCommand::ShowWindow && hidden.count != 0) {
                appendHiddenWindows(platform, popUp, hidden);
            }
        }
    }
    return popUp;
}

MenuHandle buildMenuBar(Platform& platform) {
    const MenuList list{MenuItems.data(), MenuItems.size()};
    MenuHandle bar = MenuHandle::none;
    for (std::size_t position = 0; position < list.count; position = list.nextSibling(position)) {
        const MenuItem& top = list.items[position];
        if ((top.flags & menuflag::Hidden) != 0) {
            continue;
        }
        // The bar is made only once a visible top item is found, so a list with none gives
        // MenuHandle::none.
        if (bar == MenuHandle::none) {
            bar = platform.createMenu();
        }
        const MenuHandle branch = buildPopUpMenu(platform, list, position);
        platform.appendMenu(bar, win::MfPopup, static_cast<std::uintptr_t>(branch), top.caption);
    }
    return bar;
}

void popUpMenu(Platform& platform, Hwnd window, int menuPosition, const MenuHotkeyNames& hotkeys,
               const HiddenWindowsMenu& hidden) {
    const MenuList list{MenuItems.data(), MenuItems.size()};
    // A position out of range or without sub-items shows nothing.
    if (menuPosition < 0 || static_cast<std::size_t>(menuPosition) >= list.count ||
        !list.hasSubItems(static_cast<std::size_t>(menuPosition))) {
        return;
    }
    // Built afresh for this pop-up and destroyed once it has closed.
    const OwnedMenu popUp(platform,
                          buildPopUpMenu(platform, list, static_cast<std::size_t>(menuPosition), hotkeys, hidden));
    if (!popUp.held()) {
        return;
    }
    const Point cursor = platform.getCursorPos();
    // A notification-area menu closes on a click elsewhere only when its owner is the
    // foreground window, and needs a message posted after it to close reliably.
    platform.setForegroundWindow(window);
    // The pop-up's corner is placed 3 pixels right of and below the cursor; the call returns once
    // the menu closes.
    platform.trackPopupMenu(popUp.get(), PopUpFlags, cursor.x + PopUpOffset, cursor.y + PopUpOffset, window);
    platform.postMessage(window, win::WmNull, 0, 0);
}
