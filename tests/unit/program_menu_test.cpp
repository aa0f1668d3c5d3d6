// The program's menu list and the menus built from it, against the recording fake.

#include "app/program_menu.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

TEST(MenuList, HasTheHiddenTopItemAndFixedPositions) {
    EXPECT_STREQ(MenuItems[ProgramMenu].caption, "&F.程序");
    EXPECT_EQ(MenuItems[ProgramMenu].level, 0);
    EXPECT_EQ(MenuItems[ProgramMenu].flags, menuflag::Hidden);
    EXPECT_STREQ(MenuItems[1].caption, "M.主界面");
    EXPECT_EQ(MenuItems[2].flags, menuflag::Hidden | menuflag::Disabled);
    EXPECT_STREQ(MenuItems[13].caption, "C.取消");
    for (std::size_t i = 1; i < MenuItems.size(); ++i) {
        EXPECT_EQ(MenuItems[i].level, 1) << i;
        EXPECT_EQ(std::string(MenuItems[i].caption).find('&'), std::string::npos) << i;
    }
}

TEST(PopUpMenu, BuildsSubMenusTicksAndGreysGenerically) {
    const MenuItem items[] = {
        {"top", 0, 0, MenuCommand::None},
        {"ticked", 1, menuflag::Ticked, MenuCommand::None},
        {"grey", 1, menuflag::Disabled, MenuCommand::None},
        {"hidden branch", 1, menuflag::Hidden, MenuCommand::None},
        {"under hidden", 2, 0, MenuCommand::None},
        {"branch", 1, menuflag::Disabled, MenuCommand::None},
        {"leaf", 2, menuflag::Ticked | menuflag::Disabled, MenuCommand::None},
        {MenuSeparator, 2, 0, MenuCommand::None},
        {"after", 1, 0, MenuCommand::None},
        {"next top", 0, 0, MenuCommand::None},
    };
    FakePlatform fake;
    const MenuHandle top = buildPopUpMenu(fake, MenuList{items, std::size(items)}, 0);
    ASSERT_NE(top, MenuHandle::none);
    const std::vector<std::string> created = fake.callsNamed("CreatePopupMenu");
    ASSERT_EQ(created.size(), 2U);
    const std::string sub = created[1].substr(created[1].find("m#"));
    const std::string subId = sub.substr(2);
    EXPECT_EQ(fake.callsNamed("AppendMenuA"), (std::vector<std::string>{
                                                  "AppendMenuA(" + show(top) + ", 0x8, 20001, ticked)",
                                                  "AppendMenuA(" + show(top) + ", 0x1, 20002, grey)",
                                                  "AppendMenuA(" + sub + ", 0x9, 20006, leaf)",
                                                  "AppendMenuA(" + sub + ", 0x800, 20007, null)",
                                                  "AppendMenuA(" + show(top) + ", 0x11, " + subId + ", branch)",
                                                  "AppendMenuA(" + show(top) + ", 0x0, 20008, after)",
                                              }));
}

// The items that hide and show a window name the hotkeys in force, given at pop-up time;
// every other line, and every identifier, stays as the list has it.
TEST(PopUpMenu, TheHideAndShowItemsNameTheHotkeysInForce) {
    const struct {
        MenuHotkeyNames names;
        const char* hideLine;
        const char* showLine;
    } cases[] = {
        {{"Alt+Z", "Alt+X"}, "H.隐藏(Alt+Z)", "D.显示(Alt+X)"},
        {{"Ctrl+Alt+Z", "F9"}, "H.隐藏(Ctrl+Alt+Z)", "D.显示(F9)"},
        {{"", ""}, "H.隐藏", "D.显示"},
        {{"", "Alt+X"}, "H.隐藏", "D.显示(Alt+X)"},
    };
    for (const auto& c : cases) {
        FakePlatform fake;
        const MenuHandle popUp =
            buildPopUpMenu(fake, MenuList{MenuItems.data(), MenuItems.size()}, ProgramMenu, c.names);
        const std::string append = "AppendMenuA(" + show(popUp) + ", ";
        const std::vector<std::string> lines = fake.callsNamed("AppendMenuA");
        ASSERT_EQ(lines.size(), 12U);
        EXPECT_EQ(lines[1], append + "0x0, 20003, " + c.hideLine + ")");
        EXPECT_EQ(lines[2], append + "0x0, 20004, " + c.showLine + ")");
        EXPECT_EQ(lines[0], append + "0x0, 20001, M.主界面)");
        EXPECT_EQ(lines[11], append + "0x0, 20013, C.取消)");
    }
}

}  // namespace
