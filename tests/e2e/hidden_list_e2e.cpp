// The windows tavik.exe has hidden, from outside it: the tray pop-up's sub-menu of the
// windows hidden now (read inside the program by the menu probe and chosen with the keys,
// as a user would), and the file that brings them back after the program was ended from
// outside (TerminateProcess, as Task Manager ends it). One title is Chinese, which every
// code page's run must carry.
#include <windows.h>

#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "input.h"
#include "target_app_ids.h"

namespace tavik::e2e {
namespace {

const std::string kAlphaTitle = "Tavik List Alpha";
const std::string kChineseTitle = "隐藏列表测试窗口";
const std::string kHideCaption = "隐藏窗口";
const std::string kShowCaption = "显示窗口";
const std::string kQuestionTitle = "关机助手:";
const std::string kBoxTitle = "信息：";
const std::string kTakenBackOne = "上次运行时隐藏的 1 个窗口仍处于隐藏状态，可从托盘菜单“已隐藏的窗口”中显示。";
const std::string kTakenBackStart = "上次运行时隐藏的";

constexpr UINT kHideMenuCommand = 20003;
constexpr UINT kExitMenuCommand = 20012;
// Where the controls of the hide group sit.
constexpr int kHideGroupLeft = 5, kHideGroupTop = 24;
constexpr int kTitleBoxLeft = 48, kHideButtonLeft = 208, kRowTop = 40;
// Down from no selection to "W.已隐藏的窗口", the fourth line.
constexpr int kDownsToSubMenu = 4;

constexpr DWORD kSettleMs = 3000;
constexpr DWORD kBalloonTimeoutMs = 5000;
constexpr DWORD kEndTimeoutMs = 5000;
// Long enough for a tick of the program's clock timer (once a second) to have come.
constexpr DWORD kTickMs = 1500;
constexpr DWORD kTrayClickPauseMs = 30;
// How far from the screen's edge the pointer waits while the keys work a menu.
constexpr int kFarInset = 10;

// The pop-up's lines as the probe writes them, without and with the sub-menu.
const std::vector<std::string> kPopUpLines = {
    "20001 M.主界面",   "20003 H.隐藏(Alt+Z)", "20004 D.显示(Alt+X)", "20005 -",
    "20006 S.快速关机", "20007 R.快速重启",    "20008 C.快速注销",    "20009 D.快速休眠",
    "20010 -",          "20011 E.说明",        "20012 S.退出",        "20013 C.取消",
};

std::vector<std::string> popUpWithSubMenu() {
    std::vector<std::string> lines = kPopUpLines;
    lines.insert(lines.begin() + 3, "sub W.已隐藏的窗口 popup");
    return lines;
}

// The sub-menu's lines for windows listed by these titles.
std::vector<std::string> subMenuLines(const std::vector<std::string>& titles) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        lines.push_back(std::to_string(20101 + i) + " " + titles[i]);
    }
    lines.push_back("0 -");
    lines.push_back("20100 全部显示");
    return lines;
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (const char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
        hex += pair;
    }
    return hex;
}

bool fileExists(const std::string& path) { return fileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

class HiddenListE2e : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(removePath(kMarkerPath));
        ASSERT_FALSE(hiddenWindowsFilePath().empty()) << "no local application data folder";
        ASSERT_TRUE(removePath(hiddenWindowsFilePath()));
        ASSERT_TRUE(windowsWithTitle(kMainTitle, 0, false).empty()) << "a main window exists before the test";
    }

    void TearDown() override {
        for (Process& p : started_)
            p.terminate();
        started_.clear();
        removePath(kMarkerPath);
        removePath(hiddenWindowsFilePath());
    }

    // Starts tavik.exe, finds its title box and caption button, hooks the menu probe
    // onto it and waits for its tray icon.
    void startTavik() {
        StartedProgram started = e2e::startTavik();
        started_.push_back(std::move(started.process));
        tavik_ = &started_.back();
        ASSERT_TRUE(tavik_->valid()) << "cannot start " << tavikPath();
        main_ = started.window;
        ASSERT_NE(main_, nullptr) << "no main window";
        HWND group = childAt(main_, kHideGroupLeft, kHideGroupTop);
        ASSERT_NE(group, nullptr);
        titleBox_ = childAt(group, kTitleBoxLeft, kRowTop);
        button_ = childAt(group, kHideButtonLeft, kRowTop);
        ASSERT_NE(titleBox_, nullptr);
        ASSERT_NE(button_, nullptr);
        probe_.emplace();
        popUps_ = 0;
        ASSERT_TRUE(probe_->install(main_)) << "cannot hook tavik's thread with the menu probe";
        ASSERT_TRUE(waitUntil([&] { return (icon_ = onlyTrayIcon()) != nullptr; }, kStartTimeoutMs)) << "no tray icon";
    }

    // A window of target_app titled `title` (code page 936 bytes).
    HWND startTarget(const std::string& title) {
        started_.push_back(Process::start(targetAppPath(), "--title-936 " + hexOf(title)));
        if (!started_.back().valid())
            return nullptr;
        return waitForWindow(title, started_.back().pid(), kStartTimeoutMs, kTargetClassName);
    }

    // "H.隐藏(Alt+Z)" with `title` in the title box.
    void hideByMenu(HWND window, const std::string& title) {
        ASSERT_TRUE(setText(titleBox_, title));
        PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kHideMenuCommand, 0), 0);
        ASSERT_TRUE(waitVisible(window, false)) << "not hidden: " << title;
    }

    static bool waitVisible(HWND window, bool visible) {
        return waitUntil([&] { return (IsWindowVisible(window) != FALSE) == visible; }, kSettleMs);
    }

    // Right-clicks the tray icon: the pop-up and its lines.
    std::pair<HWND, std::vector<std::string>> popUp() {
        click(centreOf(icon_), MouseButton::Right, kTrayClickPauseMs);
        HWND menu = waitForPopUpMenu(tavik_->pid(), kSettleMs);
        const std::optional<std::vector<std::string>> lines = probe_->waitForPopUp(++popUps_, kSettleMs);
        return {menu, lines.value_or(std::vector<std::string>{"(no report)"})};
    }

    // With the pop-up open, the keys that open its sub-menu: its lines. The pointer waits
    // on the far side of the screen, so that a sub-menu opening under it keeps its first
    // line chosen.
    std::vector<std::string> openSubMenu(HWND menu) {
        const POINT icon = centreOf(icon_);
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        moveMouseTo(POINT{icon.x < width / 2 ? width - kFarInset : kFarInset,
                          icon.y < height / 2 ? height - kFarInset : kFarInset});
        for (int i = 0; i < kDownsToSubMenu; ++i)
            postKey(menu, VK_DOWN);
        postKey(menu, VK_RIGHT);
        return probe_->waitForPopUp(++popUps_, kSettleMs).value_or(std::vector<std::string>{"(no report)"});
    }

    bool popUpClosed() {
        return waitUntil([&] { return visiblePopUpMenu(tavik_->pid()) == nullptr; }, kSettleMs);
    }

    // "S.退出", answered Yes.
    void exitTavik() {
        PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kExitMenuCommand, 0), 0);
        HWND question = waitForMessageBox(kQuestionTitle, tavik_->pid(), kSettleMs);
        ASSERT_NE(question, nullptr) << "no question";
        ASSERT_TRUE(answerMessageBox(question, IDYES));
        const std::optional<DWORD> code = tavik_->waitExit(kEndTimeoutMs);
        ASSERT_TRUE(code.has_value()) << "the program did not end";
        EXPECT_EQ(*code, 0u);
    }

    bool takenBackBalloonShown() {
        for (const std::string& text : shownBalloonTexts()) {
            if (text.rfind(kTakenBackStart, 0) == 0)
                return true;
        }
        return false;
    }

    std::list<Process> started_;
    Process* tavik_ = nullptr;
    HWND main_ = nullptr;
    HWND titleBox_ = nullptr;
    HWND button_ = nullptr;
    HWND icon_ = nullptr;
    std::optional<MenuProbe> probe_;
    unsigned popUps_ = 0;
};

// Two windows hidden by the menu with two titles are listed on the sub-menu in that
// order; one is shown from it, then "全部显示" shows the other. Neither choice touches the
// title box or the button's caption; with nothing hidden the pop-up is as before and the
// file is gone.
TEST_F(HiddenListE2e, TheSubMenuListsTheHiddenWindowsAndShowsThem) {
    HWND alpha = startTarget(kAlphaTitle);
    HWND chinese = startTarget(kChineseTitle);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(chinese, nullptr);
    ASSERT_NO_FATAL_FAILURE(startTavik());
    ASSERT_NO_FATAL_FAILURE(hideByMenu(alpha, kAlphaTitle));
    ASSERT_NO_FATAL_FAILURE(hideByMenu(chinese, kChineseTitle));
    EXPECT_TRUE(waitUntil([] { return fileExists(hiddenWindowsFilePath()); }, kSettleMs)) << "no file";

    // The second line: the Chinese title.
    auto [menu, lines] = popUp();
    ASSERT_NE(menu, nullptr) << "no pop-up menu";
    EXPECT_EQ(lines, popUpWithSubMenu());
    EXPECT_EQ(openSubMenu(menu), subMenuLines({kAlphaTitle, kChineseTitle}));
    postKey(menu, VK_DOWN);
    postKey(menu, VK_RETURN);
    EXPECT_TRUE(popUpClosed());
    EXPECT_TRUE(waitVisible(chinese, true)) << "the chosen window was not shown";
    EXPECT_FALSE(IsWindowVisible(alpha));
    EXPECT_EQ(windowText(titleBox_), kChineseTitle);
    EXPECT_EQ(windowText(button_), kShowCaption);

    // "全部显示", the last line, up from the first.
    std::tie(menu, lines) = popUp();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(lines, popUpWithSubMenu());
    EXPECT_EQ(openSubMenu(menu), subMenuLines({kAlphaTitle}));
    postKey(menu, VK_UP);
    postKey(menu, VK_RETURN);
    EXPECT_TRUE(popUpClosed());
    EXPECT_TRUE(waitVisible(alpha, true)) << "全部显示 left the window hidden";
    EXPECT_EQ(windowText(button_), kShowCaption);
    EXPECT_TRUE(waitUntil([] { return !fileExists(hiddenWindowsFilePath()); }, kSettleMs))
        << "the file stays with nothing hidden";

    std::tie(menu, lines) = popUp();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(lines, kPopUpLines);
    postKey(menu, VK_ESCAPE);
    EXPECT_TRUE(popUpClosed());
    EXPECT_TRUE(windowsWithTitle(kBoxTitle, tavik_->pid(), true).empty());
}

// Ended from outside while a window is hidden, the program leaves its file; the next
// copy takes the window back: a balloon says so, the window is on the sub-menu and the
// program's end shows it again.
TEST_F(HiddenListE2e, ACopyEndedFromOutsideLeavesItsHiddenWindowToTheNext) {
    HWND window = startTarget(kChineseTitle);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(startTavik());
    ASSERT_NO_FATAL_FAILURE(hideByMenu(window, kChineseTitle));
    ASSERT_TRUE(waitUntil([] { return fileExists(hiddenWindowsFilePath()); }, kSettleMs)) << "no file";
    ASSERT_TRUE(tavik_->terminate());
    Sleep(kTickMs);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(fileExists(hiddenWindowsFilePath()));

    ASSERT_NO_FATAL_FAILURE(startTavik());
    EXPECT_TRUE(waitForBalloon(kTakenBackOne, kBalloonTimeoutMs))
        << "balloons shown: " << testing::PrintToString(shownBalloonTexts());
    EXPECT_FALSE(IsWindowVisible(window)) << "the start touched the window";
    EXPECT_TRUE(fileExists(hiddenWindowsFilePath())) << "the file went while the window is hidden";
    EXPECT_EQ(windowText(titleBox_), "");

    auto [menu, lines] = popUp();
    ASSERT_NE(menu, nullptr) << "no pop-up menu";
    EXPECT_EQ(lines, popUpWithSubMenu());
    EXPECT_EQ(openSubMenu(menu), subMenuLines({kChineseTitle}));
    postKey(menu, VK_RETURN);
    EXPECT_TRUE(popUpClosed());
    EXPECT_TRUE(waitVisible(window, true)) << "the window taken back was not shown from the sub-menu";
    EXPECT_TRUE(waitUntil([] { return !fileExists(hiddenWindowsFilePath()); }, kSettleMs));

    // Hidden again and ended from outside once more: the next copy's end shows it.
    ASSERT_NO_FATAL_FAILURE(hideByMenu(window, kChineseTitle));
    ASSERT_TRUE(waitUntil([] { return fileExists(hiddenWindowsFilePath()); }, kSettleMs)) << "no file";
    ASSERT_TRUE(tavik_->terminate());
    ASSERT_NO_FATAL_FAILURE(startTavik());
    EXPECT_TRUE(waitForBalloon(kTakenBackOne, kBalloonTimeoutMs));
    Sleep(kTickMs);
    EXPECT_FALSE(IsWindowVisible(window));

    ASSERT_NO_FATAL_FAILURE(exitTavik());
    EXPECT_TRUE(waitVisible(window, true)) << "the end did not show the window taken back";
    EXPECT_FALSE(fileExists(hiddenWindowsFilePath())) << "the file stays after the end";
}

// A file the program cannot use, or one naming a window that is visible now: nothing is
// touched or said, and the file is replaced by what the program holds (nothing).
TEST_F(HiddenListE2e, AFileOfGarbageOrOfAVisibleWindowTouchesNothing) {
    HWND window = startTarget(kChineseTitle);
    ASSERT_NE(window, nullptr);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"garbage", "\x01\x02 not this program's\r\n\xFF\xFE\t\t\t\n"},
        {"a visible window", "Tavik hidden windows 1\n" + std::string(handle) + "\t" + std::to_string(process) + "\t" +
                                 std::to_string(thread) + "\t" + kTargetClassName + "\t" + kChineseTitle + "\n"},
    };
    const std::string path = hiddenWindowsFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = path.substr(0, path.rfind('\\'));
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(writeFile(path, c.file));
        ASSERT_NO_FATAL_FAILURE(startTavik());
        EXPECT_TRUE(waitUntil([&] { return !fileExists(path); }, kSettleMs)) << "the file was not replaced";
        EXPECT_FALSE(waitUntil([&] { return takenBackBalloonShown(); }, kBalloonTimeoutMs))
            << testing::PrintToString(shownBalloonTexts());
        EXPECT_TRUE(IsWindowVisible(window)) << "the window was touched";
        EXPECT_TRUE(windowsWithTitle(kBoxTitle, tavik_->pid(), true).empty()) << "a box was shown";
        ASSERT_NO_FATAL_FAILURE(exitTavik());
        EXPECT_TRUE(IsWindowVisible(window));
    }
}

}  // namespace
}  // namespace tavik::e2e
