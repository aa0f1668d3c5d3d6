// The program's menu list and the menus built from it, against the recording fake.

#include "app/program_menu.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

// The entry at ProgramMenu is the level-0 head. Its caption alone carries an ampersand, and the
// Hidden flag keeps it out of the pop-up. Every later entry is a level-1 line, so the pop-up built
// from ProgramMenu is one flat menu.
TEST(MenuList, HasTheHiddenTopItemAndFixedPositions) {
    EXPECT_STREQ(MenuItems[ProgramMenu].caption, "&F.程序");
    EXPECT_EQ(MenuItems[ProgramMenu].level, 0);
    EXPECT_EQ(MenuItems[ProgramMenu].flags, menuflag::Hidden);
    EXPECT_STREQ(MenuItems[1].caption, "M.主界面");
    // Entry 2 is hidden as well as greyed, which is why the pop-up tests below see no line with
    // identifier 20002.
    EXPECT_EQ(MenuItems[2].flags, menuflag::Hidden | menuflag::Disabled);
    EXPECT_STREQ(MenuItems[13].caption, "C.取消");
    // Starts at 1 to skip the head checked above.
    for (std::size_t i = 1; i < MenuItems.size(); ++i) {
        EXPECT_EQ(MenuItems[i].level, 1) << i;
        EXPECT_EQ(std::string(MenuItems[i].caption).find('&'), std::string::npos) << i;
    }
}

// Each appended line takes 20000 plus its index in the list as its identifier; for example, "leaf"
// at index 6 gets 20006. A hidden entry is dropped with everything under it, so "under hidden"
// never appears and makes no sub-menu. A level-0 entry ends the head's children, so "next top" is
// left out. A disabled entry with children still becomes a greyed sub-menu.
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
    // Building from index 0 makes "top" the head. Its own line is never appended; its children
    // fill the returned pop-up.
    const MenuHandle top = buildPopUpMenu(fake, MenuList{items, std::size(items)}, 0);
    ASSERT_NE(top, MenuHandle::none);
    const std::vector<std::string> created = fake.callsNamed("CreatePopupMenu");
    // One pop-up is made for the head and one for "branch"; the hidden branch creates none.
    ASSERT_EQ(created.size(), 2U);
    // The fake records a created menu as text ending in "m#" and its number. That tail is how
    // later calls name the menu, and without the "m#" it is the identifier that attaches the
    // sub-menu.
    const std::string sub = created[1].substr(created[1].find("m#"));
    const std::string subId = sub.substr(2);
    // The sub-menu is filled before the line that hangs it on the top. 0x9 joins the tick and grey
    // bits of "leaf", and 0x11 is the pop-up bit with grey for "branch". A separator is appended
    // with no text, shown as null.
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
    // An empty name drops the parentheses too, for each hotkey on its own, as the last case shows.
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
        // There are twelve lines because the head is skipped and hidden entry 2 is left out.
        ASSERT_EQ(lines.size(), 12U);
        EXPECT_EQ(lines[1], append + "0x0, 20003, " + c.hideLine + ")");
        EXPECT_EQ(lines[2], append + "0x0, 20004, " + c.showLine + ")");
        // The lines around the two hotkey items keep the list's captions unchanged.
        EXPECT_EQ(lines[0], append + "0x0, 20001, M.主界面)");
        EXPECT_EQ(lines[11], append + "0x0, 20013, C.取消)");
    }
}

// A hidden window's line: the title it was hidden by, at most 40 characters of it.
TEST(HiddenWindowCaption, CutsDoublesAndReplacesAsTheMenuNeeds) {
    const std::string forty(40, 'a');
    std::string han40;
    for (int i = 0; i < 40; ++i) {
        han40 += "汉";
    }
    // The last case shows that the limit counts title characters before ampersands are doubled: 41
    // ampersands keep 40, which become 80, then the ellipsis. Each Chinese character counts as
    // one, so a cut never splits one.
    const struct {
        const char* what;
        std::string title;
        std::string caption;
    } cases[] = {
        {"plain", "Editor", "Editor"},
        {"empty", "", "(无标题)"},
        {"an ampersand doubled", "A & B&&", "A && B&&&&"},
        {"a tab shown as a space", "a\tb\t", "a b "},
        {"forty characters whole", forty, forty},
        {"forty-one cut", forty + "b", forty + "…"},
        {"forty Chinese characters whole", han40, han40},
        {"forty-one Chinese cut between characters", han40 + "字", han40 + "…"},
        {"mixed, cut after the fortieth character", std::string(39, 'x') + "汉字", std::string(39, 'x') + "汉…"},
        {"forty ampersands, doubled, then cut", std::string(41, '&'), std::string(80, '&') + "…"},
    };
    for (const auto& c : cases) {
        // The returned text is copied into a std::string within the same expression, before the
        // value holding it goes away.
        EXPECT_EQ(std::string(hiddenWindowCaption(c.title.c_str()).get()), c.caption) << c.what;
    }
    // A null title gets the same placeholder as an empty one.
    EXPECT_STREQ(hiddenWindowCaption(nullptr).get(), "(无标题)");
}

// The tray pop-up with windows hidden: after the show item, a sub-menu with a line for
// each window in turn, a separator and "全部显示"; every other line and identifier as the
// list has it. With none hidden it is the list's twelve lines alone.
TEST(PopUpMenu, ListsTheWindowsHiddenNowInASubMenuAfterTheShowItem) {
    // Zero hidden windows checks the plain menu, one checks a single line, and 32 checks a longer
    // sub-menu.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{32}}) {
        SCOPED_TRACE(count);
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < count; ++i) {
            // The first window has an empty title, so its line shows the placeholder.
            titles.push_back(i == 0 ? "" : "Window " + std::to_string(i));
        }
        // The pointers point into titles, which is not changed after this, so they stay valid
        // while the menu is built.
        std::vector<const char*> pointers;
        for (const std::string& title : titles) {
            pointers.push_back(title.c_str());
        }
        FakePlatform fake;
        const MenuHandle popUp = buildPopUpMenu(fake, MenuList{MenuItems.data(), MenuItems.size()}, ProgramMenu,
                                                {"Alt+Z", "Alt+X"}, HiddenWindowsMenu{pointers.data(), count});
        const std::string top = "AppendMenuA(" + show(popUp) + ", ";
        std::vector<std::string> topLines;
        std::vector<std::string> subLines;
        for (const std::string& call : fake.callsNamed("AppendMenuA")) {
            (call.rfind(top, 0) == 0 ? topLines : subLines).push_back(call);
        }
        std::vector<std::string> expected = {
            top + "0x0, 20001, M.主界面)",   top + "0x0, 20003, H.隐藏(Alt+Z))", top + "0x0, 20004, D.显示(Alt+X))",
            top + "0x800, 20005, null)",     top + "0x0, 20006, S.快速关机)",    top + "0x0, 20007, R.快速重启)",
            top + "0x0, 20008, C.快速注销)", top + "0x0, 20009, D.快速休眠)",    top + "0x800, 20010, null)",
            top + "0x0, 20011, E.说明)",     top + "0x0, 20012, S.退出)",        top + "0x0, 20013, C.取消)",
        };
        if (count == 0) {
            EXPECT_EQ(topLines, expected);
            EXPECT_TRUE(subLines.empty());
            EXPECT_EQ(fake.callsNamed("CreatePopupMenu").size(), 1U);
            continue;
        }
        const std::vector<std::string> created = fake.callsNamed("CreatePopupMenu");
        ASSERT_EQ(created.size(), 2U);
        const std::string subMenu = created[1].substr(created[1].find("m#"));
        // The sub-menu line goes at index 3, just after the show item. It carries 0x10, the pop-up
        // bit, and the sub-menu's number as its identifier.
        expected.insert(expected.begin() + 3, top + "0x10, " + subMenu.substr(2) + ", W.已隐藏的窗口)");
        EXPECT_EQ(topLines, expected);
        std::vector<std::string> expectedSub;
        for (std::size_t i = 0; i < count; ++i) {
            // Window lines number from 20101 in list order. The separator gets identifier 0, and
            // "全部显示" gets 20100, one below the first window.
            expectedSub.push_back("AppendMenuA(" + subMenu + ", 0x0, " + std::to_string(20101 + i) + ", " +
                                  (i == 0 ? "(无标题)" : titles[i]) + ")");
        }
        expectedSub.push_back("AppendMenuA(" + subMenu + ", 0x800, 0, null)");
        expectedSub.push_back("AppendMenuA(" + subMenu + ", 0x0, 20100, 全部显示)");
        EXPECT_EQ(subLines, expectedSub);
        // Destroying only the pop-up must leave no live menu, so the sub-menu is owned by it.
        fake.destroyMenu(popUp);
        EXPECT_EQ(fake.liveMenus(), 0U) << "the sub-menu goes with the pop-up";
    }
}

}  // namespace
