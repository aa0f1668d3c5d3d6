#pragma once
// The program's menu list, as data, the menu bar built from it and the pop-up of its
// branch at the tray icon.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/text.h"
#include "platform/platform.h"

// The menu list. Its only top item is hidden; its branch is the tray pop-up.
namespace menuflag {
inline constexpr std::uint8_t Hidden = 1;
inline constexpr std::uint8_t Disabled = 2;
inline constexpr std::uint8_t Ticked = 4;
}  // namespace menuflag

// What selecting a menu item does; the main window's handlers carry it out.
enum class MenuCommand {
    None,
    ShowMainWindow,
    HideWindow,
    ShowWindow,
    QuickShutdown,
    QuickRestart,
    QuickLogOff,
    QuickSuspend,
    About,
    Exit,
    Cancel,
};

struct MenuItem {
    const char* caption;
    int level;
    std::uint8_t flags;
    MenuCommand command;  // None: selecting the item does nothing
};

inline constexpr const char* MenuSeparator = "-";
inline constexpr std::size_t MenuItemCount = 14;
// Position of "&F.程序", the branch popped up from the tray.
inline constexpr int ProgramMenu = 0;
// A menu item's command identifier is this plus its position in the list.
inline constexpr std::uint32_t MenuCommandBase = 20000;
inline constexpr std::array<MenuItem, MenuItemCount> MenuItems{{
    {"&F.程序", 0, menuflag::Hidden, MenuCommand::None},
    {"M.主界面", 1, 0, MenuCommand::ShowMainWindow},
    {MenuSeparator, 1, menuflag::Hidden | menuflag::Disabled, MenuCommand::None},
    {"H.隐藏", 1, 0, MenuCommand::HideWindow},
    {"D.显示", 1, 0, MenuCommand::ShowWindow},
    {MenuSeparator, 1, 0, MenuCommand::None},
    {"S.快速关机", 1, 0, MenuCommand::QuickShutdown},
    {"R.快速重启", 1, 0, MenuCommand::QuickRestart},
    {"C.快速注销", 1, 0, MenuCommand::QuickLogOff},
    {"D.快速休眠", 1, 0, MenuCommand::QuickSuspend},
    {MenuSeparator, 1, 0, MenuCommand::None},
    {"E.说明", 1, 0, MenuCommand::About},
    {"S.退出", 1, 0, MenuCommand::Exit},
    {"C.取消", 1, 0, MenuCommand::Cancel},
}};

// The names of the hotkeys in force, given when a menu is built: the items that hide and
// show a window add theirs to their caption in brackets ("H.隐藏(Alt+Z)"); an empty name
// adds nothing ("H.隐藏").
struct MenuHotkeyNames {
    const char* hide = "";
    const char* show = "";
};

// The windows hidden now, given when the tray pop-up is built: it then has the sub-menu
// "W.已隐藏的窗口" right after the item that shows a window, with a line for each title in
// turn (FirstHiddenWindowCommand upward), a separator and "全部显示" (ShowAllCommand).
// With none the pop-up is the menu list's alone.
struct HiddenWindowsMenu {
    const char* const* titles = nullptr;
    std::size_t count = 0;
};
inline constexpr const char* HiddenWindowsMenuCaption = "W.已隐藏的窗口";
inline constexpr const char* ShowAllCaption = "全部显示";
inline constexpr std::uint32_t ShowAllCommand = 20100;
inline constexpr std::uint32_t FirstHiddenWindowCommand = 20101;
// A hidden window's line: the title it was hidden by, "(无标题)" for none; a title of
// more than HiddenWindowCaptionLimit characters is cut to that many, between characters,
// and "…" added; an "&" doubled so that it shows as itself, a tab shown as a space.
inline constexpr std::size_t HiddenWindowCaptionLimit = 40;
Text hiddenWindowCaption(const char* title);

// A menu list: items with their levels, a command identifier per position.
struct MenuList {
    const MenuItem* items;
    std::size_t count;
    // Whether the item at `position` is followed by items of a higher level.
    bool hasSubItems(std::size_t position) const;
    // The first position after `position` that is not below it.
    std::size_t nextSibling(std::size_t position) const;
};
// A pop-up of the items below `parent` (which must have sub-items): hidden items are left
// out with what is below them, each item gets MenuCommandBase + its position, and
// items with sub-items become sub-menus built the same way. None when a menu cannot be
// created.
MenuHandle buildPopUpMenu(Platform& platform, MenuList list, std::size_t parent, const MenuHotkeyNames& hotkeys = {},
                          const HiddenWindowsMenu& hidden = {});
// The menu bar of the program's menu list: a top item goes on it only when it is not
// hidden, with its shown sub-items (naming no hotkeys). None when no top item is shown.
MenuHandle buildMenuBar(Platform& platform);
// Pops up the sub-items of the menu list's item at `menuPosition` at the cursor, for
// `window`, naming the hotkeys in force and listing the windows hidden now; the chosen
// entry arrives as WM_COMMAND once the pop-up has closed.
void popUpMenu(Platform& platform, Hwnd window, int menuPosition, const MenuHotkeyNames& hotkeys,
               const HiddenWindowsMenu& hidden = {});
