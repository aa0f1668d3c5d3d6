// The main window of tavik.exe and its single-instance guard, checked from
// outside the program as a user (or another program) would see them.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "input.h"

namespace tavik::e2e {
namespace {

const std::string kGuardTitle = "信息：";
const std::string kGuardText = "已运行，请勿重复运行。";
const std::string kClockPrefix = "本地时间：";
// Places and sizes are the description's 96-DPI ones scaled to the display's DPI; a
// pixel of rounding is allowed.
constexpr int kRounding = 1;

// Every test starts with no marker and no main window, and ends every process
// it started (by handle) and removes the marker it left.
class TavikTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(removePath(kMarkerPath)) << "cannot remove " << kMarkerPath;
        assertNoMainWindow();
    }

    void TearDown() override {
        endStarted();
        removePath(kMarkerPath);
    }

    void assertNoMainWindow() {
        ASSERT_TRUE(windowsWithTitle(kMainTitle, 0, true).empty()) << "a main window is open before the test";
    }

    void endStarted() {
        for (Process& p : started_)
            EXPECT_TRUE(p.terminate()) << "pid " << p.pid() << " did not end";
        started_.clear();
    }

    Process& start() { return keep(Process::start(tavikPath())); }

    // Starts a copy and waits for its visible main window (nullptr on time-out).
    HWND startWithWindow(Process** out = nullptr) {
        StartedProgram started = startTavik();
        Process& p = keep(std::move(started.process));
        if (out)
            *out = &p;
        return started.window;
    }

    // A copy that must be turned away: a message box, no main window, exit code 0 after OK.
    // The box's icon is read from the screen unless another window may cover it.
    void expectTurnedAway(Process& p, bool iconOnScreen = true) {
        ASSERT_TRUE(p.valid());
        bool mainWindowShown = false;
        auto watch = [&] { mainWindowShown |= !windowsWithTitle(kMainTitle, p.pid(), true).empty(); };

        HWND box = waitForMessageBox(kGuardTitle, p.pid(), kStartTimeoutMs, watch);
        ASSERT_NE(box, nullptr) << "no message box titled " << kGuardTitle;
        EXPECT_EQ(messageBoxText(box), kGuardText);
        EXPECT_EQ(messageBoxButtons(box), std::vector<int>{IDOK});

        HWND icon = messageBoxIconControl(box);
        ASSERT_NE(icon, nullptr) << "the box shows no icon";
        if (iconOnScreen) {
            double distance = 255;
            const StandardIcon seen = waitForIcon(icon, StandardIcon::Warning, 3000, &distance);
            EXPECT_EQ(seen, StandardIcon::Warning) << "looks most like the " << toString(seen) << " icon";
            EXPECT_LT(distance, 8.0) << "icon pixels differ from the warning icon";
        }

        watch();
        ASSERT_TRUE(answerMessageBox(box, IDOK));
        std::optional<DWORD> code;
        waitUntil(
            [&] {
                watch();
                code = p.waitExit(0);
                return code.has_value();
            },
            10000);
        ASSERT_TRUE(code.has_value()) << "still running after OK";
        EXPECT_EQ(*code, 0u);
        EXPECT_FALSE(mainWindowShown) << "the turned-away copy showed a main window";
    }

    std::list<Process> started_;

private:
    // A copy of tavik.exe this test started, ended in TearDown.
    Process& keep(Process p) {
        started_.push_back(std::move(p));
        Process& kept = started_.back();
        EXPECT_TRUE(kept.valid()) << "CreateProcess(" << tavikPath() << ") error " << kept.startError();
        return kept;
    }
};

// ------------------------------------------------------------------ main window

TEST_F(TavikTest, MainWindowIsACentredFixedSizeDialogWithIcons) {
    Process* app = nullptr;
    HWND w = startWithWindow(&app);
    ASSERT_NE(w, nullptr) << "no visible window titled " << kMainTitle;

    EXPECT_EQ(windowText(w), kMainTitle);
    EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow()) << "not a top-level window";
    EXPECT_EQ(GetMenu(w), nullptr);
    EXPECT_TRUE(IsWindowVisible(w));

    // 320 x 210 at 96 DPI, scaled to the display's.
    const Rect r = screenRect(w);
    const int width = scaledToDpi(320);
    const int height = scaledToDpi(210);
    EXPECT_NEAR(r.width, width, kRounding);
    EXPECT_NEAR(r.height, height, kRounding);
    EXPECT_NEAR(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, kRounding);
    EXPECT_NEAR(r.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, kRounding);

    const LONG_PTR style = windowStyle(w);
    for (LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_CLIPCHILDREN})
        EXPECT_EQ(style & bit, bit) << std::hex << "style " << style << " lacks " << bit;
    for (LONG_PTR bit : {WS_THICKFRAME, WS_MAXIMIZEBOX, WS_CHILD})
        EXPECT_EQ(style & bit, 0) << std::hex << "style " << style << " has " << bit;
}

TEST_F(TavikTest, MainWindowHasBigAndSmallIcons) {
    if (!windowIconsReadableFromOutside())
        GTEST_SKIP() << "WM_GETICON is not answered across processes here (Wine)";
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
        DWORD_PTR icon = 0;
        ASSERT_NE(SendMessageTimeoutA(w, WM_GETICON, which, 0, SMTO_ABORTIFHUNG, 2000, &icon), 0);
        EXPECT_NE(icon, 0u) << "no icon of kind " << which;
    }
}

enum class Kind { Label, Picture, GroupBox, PushButton, Radio, Edit, UpDown };
enum class Parent { Main, HideGroup, TaskGroup };

struct ControlRow {
    const char* name;
    Parent parent;
    Kind kind;
    int left, top, width, height;  // height 0: checked by TimeFieldsAreTallEnoughForTheFont
    const char* text;              // nullptr: checked elsewhere
};

// The time fields are 16 wide unless two digits of their font and the caret, with their
// margins and edges, need more: then they grow to the right, up to the left edge of their
// spinner, 22 from their own (all at 96 DPI), and past it by moving the rest of their row
// (spinners, unit labels and the later fields) right by what they need.
const char* const kTimeFields[] = {"编辑框_时", "编辑框_分", "编辑框_秒"};
constexpr int kTimeFieldWidth = 16;
constexpr int kTimeFieldRoom = 22;
// The row in its order: each time field, its spinner and its unit label.
const char* const kTimeRow[] = {"编辑框_时", "调节器1",   "标签2",   "编辑框_分", "调节器2",
                                "标签3",     "编辑框_秒", "调节器3", "标签4"};

const ControlRow kControls[] = {
    {"标签1", Parent::Main, Kind::Label, 49, 4, 215, 20, nullptr},  // at least 215: grown to its line
    {"分组框2", Parent::Main, Kind::GroupBox, 5, 24, 304, 80, "隐藏窗口"},
    {"分组框1", Parent::Main, Kind::GroupBox, 5, 109, 304, 67, " 任务计划 "},

    {"标签5", Parent::HideGroup, Kind::Label, 8, 16, 272, 24, "拖动图标到想要隐藏的窗口或者直接输入窗口标题"},
    {"图片框1", Parent::HideGroup, Kind::Picture, 8, 40, 32, 32, ""},
    {"编辑框_标题", Parent::HideGroup, Kind::Edit, 48, 40, 155, 32, ""},
    {"按钮_隐藏", Parent::HideGroup, Kind::PushButton, 208, 40, 83, 32, "隐藏窗口"},

    {"编辑框_时", Parent::TaskGroup, Kind::Edit, 8, 17, 16, 0, "22"},
    {"调节器1", Parent::TaskGroup, Kind::UpDown, 30, 16, 16, 16, nullptr},
    {"标签2", Parent::TaskGroup, Kind::Label, 53, 17, 16, 16, "时"},
    {"编辑框_分", Parent::TaskGroup, Kind::Edit, 72, 17, 16, 0, "30"},
    {"调节器2", Parent::TaskGroup, Kind::UpDown, 94, 16, 16, 16, nullptr},
    {"标签3", Parent::TaskGroup, Kind::Label, 116, 17, 16, 16, "分"},
    {"编辑框_秒", Parent::TaskGroup, Kind::Edit, 135, 17, 16, 0, "00"},
    {"调节器3", Parent::TaskGroup, Kind::UpDown, 157, 16, 16, 16, nullptr},
    {"标签4", Parent::TaskGroup, Kind::Label, 179, 17, 18, 16, "秒"},
    {"按钮1", Parent::TaskGroup, Kind::PushButton, 208, 11, 80, 29, "执行任务"},
    {"单选框1", Parent::TaskGroup, Kind::Radio, 8, 40, 75, 24, "关闭电脑"},
    {"单选框2", Parent::TaskGroup, Kind::Radio, 80, 40, 74, 24, "重启电脑"},
    {"单选框3", Parent::TaskGroup, Kind::Radio, 152, 40, 74, 24, "注销电脑"},
    {"单选框4", Parent::TaskGroup, Kind::Radio, 224, 40, 74, 24, "休眠模式"},
};

const ControlRow& row(const char* name) {
    for (const ControlRow& c : kControls)
        if (std::string(c.name) == name)
            return c;
    throw std::logic_error(std::string("no control named ") + name);
}

bool isTimeField(const ControlRow& c) {
    return std::any_of(std::begin(kTimeFields), std::end(kTimeFields),
                       [&c](const char* name) { return std::string(c.name) == name; });
}

// The control's position in the time fields' row, or -1.
int timeRowPosition(const ControlRow& c) {
    const auto found = std::find_if(std::begin(kTimeRow), std::end(kTimeRow),
                                    [&c](const char* name) { return std::string(c.name) == name; });
    return found == std::end(kTimeRow) ? -1 : static_cast<int>(found - std::begin(kTimeRow));
}

// Width and height of `text` in the default GUI font, the font of every control.
SIZE defaultGuiFontExtent(const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// An edit's formatting rectangle (EM_GETRECT): where it lays out its text and what it
// clips the text to, in client coordinates.
std::optional<RECT> formattingRect(HWND edit) {
    RECT rect{};
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect), SMTO_ABORTIFHUNG, 2000, &ignored) ==
        0)
        return std::nullopt;
    return rect;
}

// The widest of "00" to "99" in the default GUI font.
LONG widestTwoDigits() {
    LONG widest = 0;
    for (char tens = '0'; tens <= '9'; ++tens)
        for (char ones = '0'; ones <= '9'; ++ones)
            widest = std::max(widest, defaultGuiFontExtent(std::string{tens, ones}).cx);
    return widest;
}

// The columns where `text`, drawn black on white in the default GUI font from x 0, leaves
// ink: its leftmost one and one past its rightmost.
std::pair<int, int> inkColumns(const std::string& text);

// How far right of its starting point `text`, drawn black on white in the default GUI
// font, leaves ink: one past its rightmost column that is not white.
int inkRight(const std::string& text) { return inkColumns(text).second; }

std::pair<int, int> inkColumns(const std::string& text) {
    const std::wstring wide = wideFrom936(text);
    SIZE extent{};
    {
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &extent);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
    }
    const int width = extent.cx + extent.cy;  // room for any overhang
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, extent.cy);
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const RECT all{0, 0, width, extent.cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 0, 0, wide.c_str(), static_cast<int>(wide.size()));
    int left = width;
    int right = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < extent.cy; ++y)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                left = std::min(left, x);
                right = x + 1;
            }
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return {left, right};
}

// The first direct child whose top-left corner in the parent's client area is the
// description's (left, top) at the display's DPI, give or take the rounding.
HWND childNear(HWND parent, int left, int top) {
    if (HWND exact = childAt(parent, scaledToDpi(left), scaledToDpi(top)))
        return exact;
    for (HWND c : childWindows(parent)) {
        const Rect r = rectInParentClient(c);
        if (std::abs(r.left - scaledToDpi(left)) <= kRounding && std::abs(r.top - scaledToDpi(top)) <= kRounding)
            return c;
    }
    return nullptr;
}

// Finds the main window's controls by where they are.
struct MainWindowControls {
    HWND main = nullptr, hideGroup = nullptr, taskGroup = nullptr;

    std::vector<HWND> rowOfTimes;  // the time fields' row, left to right

    explicit MainWindowControls(HWND w) : main(w) {
        hideGroup = childNear(main, 5, 24);
        taskGroup = childNear(main, 5, 109);
        if (taskGroup)
            rowOfTimes = timeRow(taskGroup);
    }
    HWND parentOf(Parent p) const {
        switch (p) {
        case Parent::Main: return main;
        case Parent::HideGroup: return hideGroup;
        case Parent::TaskGroup: return taskGroup;
        }
        return nullptr;
    }
    // A control of the time fields' row by its position in the row, any other by its place.
    HWND find(const ControlRow& c) const {
        const int position = timeRowPosition(c);
        if (position >= 0)
            return rowOfTimes.size() == std::size(kTimeRow) ? rowOfTimes[static_cast<std::size_t>(position)] : nullptr;
        HWND parent = parentOf(c.parent);
        return parent ? childNear(parent, c.left, c.top) : nullptr;
    }
    HWND find(const char* name) const { return find(row(name)); }
};

void expectKind(HWND ctl, Kind kind) {
    const std::string cls = className(ctl);
    const LONG_PTR type = windowStyle(ctl) & BS_TYPEMASK;
    switch (kind) {
    case Kind::GroupBox:
        EXPECT_TRUE(sameClass(cls, "BUTTON")) << cls;
        EXPECT_EQ(type, BS_GROUPBOX);
        break;
    case Kind::PushButton:
        EXPECT_TRUE(sameClass(cls, "BUTTON")) << cls;
        EXPECT_TRUE(type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) << "button type " << type;
        break;
    case Kind::Radio:
        EXPECT_TRUE(sameClass(cls, "BUTTON")) << cls;
        EXPECT_EQ(type, BS_AUTORADIOBUTTON);
        break;
    case Kind::Edit: EXPECT_TRUE(sameClass(cls, "EDIT")) << cls; break;
    case Kind::UpDown: EXPECT_TRUE(sameClass(cls, UPDOWN_CLASSA)) << cls; break;
    case Kind::Label:
    case Kind::Picture:
        // The program's own window classes; their names are free.
        EXPECT_FALSE(cls.empty());
        break;
    }
}

TEST_F(TavikTest, ControlsHaveTheirClassParentPlaceSizeAndText) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    MainWindowControls ui(w);
    ASSERT_NE(ui.hideGroup, nullptr) << "no child at 5,24 (96 DPI)";
    ASSERT_NE(ui.taskGroup, nullptr) << "no child at 5,109 (96 DPI)";

    ASSERT_EQ(ui.rowOfTimes.size(), std::size(kTimeRow)) << "the time fields' row";
    // How far the time fields before have moved the rest of their row.
    int rowShift = 0;
    for (const ControlRow& c : kControls) {
        SCOPED_TRACE(c.name);
        HWND ctl = ui.find(c);
        ASSERT_NE(ctl, nullptr) << "nothing at " << c.left << "," << c.top << " (96 DPI)";
        EXPECT_EQ(GetAncestor(ctl, GA_PARENT), ui.parentOf(c.parent));
        EXPECT_TRUE(IsWindowVisible(ctl));
        expectKind(ctl, c.kind);

        const Rect r = rectInParentClient(ctl);
        if (timeRowPosition(c) >= 0) {
            EXPECT_NEAR(r.left, scaledToDpi(c.left) + (timeRowPosition(c) > 0 ? rowShift : 0), kRounding);
            EXPECT_NEAR(r.top, scaledToDpi(c.top), kRounding);
        }
        if (c.kind == Kind::UpDown) {
            // comctl32 may force a vertical up-down control to its own width (Wine: 16).
            EXPECT_TRUE(r.width == 16 || std::abs(r.width - scaledToDpi(c.width)) <= kRounding) << "width " << r.width;
        } else if (isTimeField(c)) {
            // Wide enough for the widest two digits where the field lays out its text (the
            // caret behind them: TimeFieldsKeepTwoTypedDigitsInView); what it takes past
            // its spinner moves the rest of the row.
            const int room = scaledToDpi(c.left + kTimeFieldRoom) - scaledToDpi(c.left);
            EXPECT_GE(r.width, scaledToDpi(kTimeFieldWidth) - kRounding);
            const std::optional<RECT> format = formattingRect(ctl);
            ASSERT_TRUE(format.has_value()) << "EM_GETRECT went unanswered";
            const LONG twoDigits = widestTwoDigits();
            EXPECT_GE(format->right - format->left, twoDigits)
                << "width " << r.width << ", text laid out in " << format->right - format->left << " of the "
                << twoDigits << " two digits need";
            rowShift += std::max(0, r.width - room);
        } else if (std::string(c.name) == "标签1") {
            // Grown to the right for the clock line (ClockLineIsShownWholeInItsLabel), never
            // past the client area.
            RECT client{};
            ASSERT_TRUE(GetClientRect(ui.main, &client));
            EXPECT_GE(r.width, scaledToDpi(c.width) - kRounding);
            EXPECT_LE(r.left + r.width, client.right);
        } else {
            EXPECT_NEAR(r.width, scaledToDpi(c.width), kRounding);
        }
        if (c.height) {
            EXPECT_NEAR(r.height, scaledToDpi(c.height), kRounding);
        }
        if (c.text) {
            EXPECT_EQ(windowText(ctl), c.text);
        }
    }

    // The row, moved or not, ends clear of the task button.
    const Rect rowEnd = rectInParentClient(ui.find("标签4"));
    EXPECT_LE(rowEnd.left + rowEnd.width, rectInParentClient(ui.find("按钮1")).left) << "moved by " << rowShift;

    // Only the controls above are visible; the timers are hidden windows.
    auto countIn = [](Parent p) {
        return std::count_if(std::begin(kControls), std::end(kControls),
                             [p](const ControlRow& c) { return c.parent == p; });
    };
    for (Parent p : {Parent::Main, Parent::HideGroup, Parent::TaskGroup}) {
        EXPECT_EQ(static_cast<long>(childWindows(ui.parentOf(p), true).size()), static_cast<long>(countIn(p)))
            << "visible children of parent " << static_cast<int>(p);
    }
}

// The program hands Windows its texts in UTF-16. A program reading them with the ANSI
// functions gets them in its own code page; on code page 936, the very bytes the
// program holds.
TEST_F(TavikTest, AnAnsiReaderGetsTheTextsInItsCodePage) {
    Process* first = nullptr;
    HWND w = startWithWindow(&first);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ansiWindowText(w), ansiFrom936(kMainTitle));
    MainWindowControls ui(w);
    for (const ControlRow& c : kControls) {
        if (c.text == nullptr || *c.text == '\0')
            continue;
        SCOPED_TRACE(c.name);
        HWND ctl = ui.find(c);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ansiWindowText(ctl), ansiFrom936(c.text));
    }
    if (GetACP() == 936) {
        EXPECT_EQ(ansiWindowText(ui.find("标签5")), "拖动图标到想要隐藏的窗口或者直接输入窗口标题");
    }

    Process& second = start();
    HWND box = waitForMessageBox(kGuardTitle, second.pid(), kStartTimeoutMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ansiWindowText(GetDlgItem(box, 0xFFFF)), ansiFrom936(kGuardText));
    answerMessageBox(box, IDOK);
    EXPECT_TRUE(second.waitExit(10000).has_value());
}

TEST_F(TavikTest, ClockLabelShowsTheLocalTimeWhenTheWindowFirstShows) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    HWND label = MainWindowControls(w).find("标签1");
    ASSERT_NE(label, nullptr);
    const std::string text = windowText(label);
    EXPECT_EQ(text.compare(0, kClockPrefix.size(), kClockPrefix), 0) << text;
}

// The clock line's longest form this year, every two-digit field written with the digit
// that is widest in the label's font, leaves its last ink inside 标签1 (at 96 DPI the
// 215 pixels of the description were too few for it).
TEST_F(TavikTest, ClockLineIsShownWholeInItsLabel) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    HWND label = MainWindowControls(w).find("标签1");
    ASSERT_NE(label, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(label, &client));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    int widest = 0;
    std::string longest;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string two(2, digit);
        const std::string line = kClockPrefix + std::to_string(now.wYear) + "年" + two + "月" + two + "日" + two +
                                 "时" + two + "分" + two + "秒";
        const int right = inkRight(line);
        if (right > widest) {
            widest = right;
            longest = line;
        }
    }
    EXPECT_LE(widest, client.right) << longest << " ends at " << widest << ", the label at " << client.right;
    EXPECT_LE(inkRight(windowText(label)), client.right) << windowText(label);
}

TEST_F(TavikTest, EditsHaveSunkenEdgeScrollAndNoPracticalLengthLimit) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    MainWindowControls ui(w);
    for (const char* name : {"编辑框_标题", "编辑框_时", "编辑框_分", "编辑框_秒"}) {
        SCOPED_TRACE(name);
        HWND edit = ui.find(name);
        ASSERT_NE(edit, nullptr);
        EXPECT_NE(windowExStyle(edit) & WS_EX_CLIENTEDGE, 0);
        EXPECT_NE(windowStyle(edit) & ES_AUTOHSCROLL, 0);
        EXPECT_EQ(windowStyle(edit) & ES_MULTILINE, 0);
        // EM_LIMITTEXT 0 on a single-line edit sets the system maximum.
        DWORD_PTR limit = 0;
        ASSERT_NE(SendMessageTimeoutA(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 2000, &limit), 0);
        EXPECT_EQ(limit, 0x7FFFFFFEu);
    }
}

TEST_F(TavikTest, TimeFieldsAreTallEnoughForTheFont) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);

    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int minHeight = std::max<int>(scaledToDpi(16) - kRounding, tm.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE));

    MainWindowControls ui(w);
    for (const char* name : kTimeFields) {
        SCOPED_TRACE(name);
        const ControlRow& c = row(name);
        HWND edit = ui.find(c);
        ASSERT_NE(edit, nullptr) << "moved away from " << c.left << "," << c.top;
        EXPECT_GE(rectInParentClient(edit).height, minHeight) << "font height " << tm.tmHeight;
    }
}

// Each digit of a time field starts inside the client area and ends inside it, and
// the ink of both lies inside the rectangle the field clips its text to: nothing of
// "22", "30" or "00" is cut off.
TEST_F(TavikTest, TimeFieldsShowBothDigits) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    MainWindowControls ui(w);
    for (const char* name : kTimeFields) {
        SCOPED_TRACE(name);
        HWND edit = ui.find(name);
        ASSERT_NE(edit, nullptr);
        const std::string text = windowText(edit);
        ASSERT_EQ(text.size(), 2u) << text;
        RECT client{};
        ASSERT_TRUE(GetClientRect(edit, &client));
        std::vector<int> starts;
        for (std::size_t i = 0; i < text.size(); ++i) {
            DWORD_PTR position = 0;
            ASSERT_NE(SendMessageTimeoutA(edit, EM_POSFROMCHAR, i, 0, SMTO_ABORTIFHUNG, 2000, &position), 0);
            const int x = static_cast<short>(LOWORD(position));
            const int digitWidth = defaultGuiFontExtent(text.substr(i, 1)).cx;
            EXPECT_GE(x, 0) << "digit " << i;
            EXPECT_LE(x + digitWidth, client.right)
                << "digit " << i << " at x " << x << ", " << digitWidth << " wide, client width " << client.right;
            starts.push_back(x);
        }
        const std::optional<RECT> format = formattingRect(edit);
        ASSERT_TRUE(format.has_value()) << "EM_GETRECT went unanswered";
        EXPECT_GE(starts.front(), format->left);
        EXPECT_LE(starts.front() + inkRight(text), format->right)
            << "text from x " << starts.front() << ", clipped at " << format->right;
    }
}

TEST_F(TavikTest, ShutdownIsChosenAtStartAndRadiosExcludeEachOther) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    MainWindowControls ui(w);
    const char* radios[] = {"单选框1", "单选框2", "单选框3", "单选框4"};
    auto checkedStates = [&] {
        std::vector<LRESULT> states;
        for (const char* name : radios)
            states.push_back(SendMessageA(ui.find(name), BM_GETCHECK, 0, 0));
        return states;
    };
    for (const char* name : radios)
        ASSERT_NE(ui.find(name), nullptr) << name;

    EXPECT_EQ(checkedStates(), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    clickButton(ui.find("单选框3"));
    EXPECT_EQ(checkedStates(), (std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    clickButton(ui.find("单选框2"));
    EXPECT_EQ(checkedStates(), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
}

// ------------------------------------------------------------------ single instance

TEST_F(TavikTest, FirstStartCreatesAHiddenOneByteMarker) {
    Process* app = nullptr;
    ASSERT_NE(startWithWindow(&app), nullptr);

    const DWORD attrs = fileAttributes(kMarkerPath);
    ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES) << "no marker at " << kMarkerPath;
    // Wine always reports ARCHIVE as well.
    EXPECT_TRUE(attrs == FILE_ATTRIBUTE_HIDDEN || attrs == (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE))
        << std::hex << "attributes 0x" << attrs;
    EXPECT_EQ(fileSize(kMarkerPath), 1u);

    ASSERT_TRUE(app->terminate());
    EXPECT_EQ(readFile(kMarkerPath), std::string(1, '\0'));
}

TEST_F(TavikTest, SecondCopyIsTurnedAwayWhileTheFirstRuns) {
    Process* first = nullptr;
    HWND w = startWithWindow(&first);
    ASSERT_NE(w, nullptr);

    Process& second = start();
    expectTurnedAway(second);

    EXPECT_TRUE(first->running()) << "the first copy ended";
    EXPECT_EQ(windowsWithTitle(kMainTitle, 0, true), std::vector<HWND>{w})
        << "there must be exactly one visible main window, the first copy's";
}

// Two copies started at the same instant on a machine without a marker both find none;
// exactly one of them runs, the other says so and ends.
TEST_F(TavikTest, OfTwoCopiesStartedTogetherExactlyOneRuns) {
    constexpr int Rounds = 6;
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(removePath(kMarkerPath));
        std::vector<Process> copies = Process::startTogether(tavikPath(), 2);
        for (Process& p : copies) {
            ASSERT_TRUE(p.valid()) << "CreateProcess error " << p.startError();
        }
        Process& a = started_.emplace_back(std::move(copies[0]));
        Process& b = started_.emplace_back(std::move(copies[1]));
        Process* runner = nullptr;
        waitUntil(
            [&] {
                for (Process* p : {&a, &b}) {
                    if (!windowsWithTitle(kMainTitle, p->pid(), true).empty()) {
                        runner = p;
                    }
                }
                return runner != nullptr;
            },
            kStartTimeoutMs);
        ASSERT_NE(runner, nullptr) << "neither copy showed its window";
        Process& other = runner == &a ? b : a;
        // The running copy's window, shown in the middle of the screen as the box is, may
        // come up over the box: its icon is not read from the screen here.
        expectTurnedAway(other, false);
        EXPECT_TRUE(runner->running()) << "the copy that runs ended";
        EXPECT_EQ(windowsWithTitle(kMainTitle, 0, true).size(), 1u) << "exactly one visible main window";
        EXPECT_EQ(waitForMessageBox(kGuardTitle, runner->pid(), 0), nullptr) << "the running copy warned too";
        EXPECT_EQ(openExclusiveError(kMarkerPath), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
            << "the running copy does not hold the marker";
        // The copy that runs on holds both hotkeys, whichever copy came first.
        for (const UINT key : {UINT{'Z'}, UINT{'X'}}) {
            constexpr int kDriverHotkeyId = 1;
            const bool free = RegisterHotKey(nullptr, kDriverHotkeyId, MOD_ALT, key) != FALSE;
            if (free)
                UnregisterHotKey(nullptr, kDriverHotkeyId);
            EXPECT_FALSE(free) << "Alt+" << static_cast<char>(key) << " is nobody's";
        }
        ASSERT_TRUE(runner->terminate());
    }
}

TEST_F(TavikTest, MarkerLeftByAnEndedRunIsReusedAsItIs) {
    ASSERT_TRUE(writeFile(kMarkerPath, "AB"));
    Process* app = nullptr;
    ASSERT_NE(startWithWindow(&app), nullptr) << "a marker nobody holds must not stop the start";
    ASSERT_TRUE(app->terminate());
    EXPECT_EQ(readFile(kMarkerPath), std::string("AB")) << "the marker was rewritten";
}

struct BlockedMarkerCase {
    const char* name;
    bool (*make)();
    bool (*unchanged)();
};

bool makeReadOnlyMarker() { return writeFile(kMarkerPath, std::string(1, '\0'), FILE_ATTRIBUTE_READONLY); }

bool readOnlyMarkerUnchanged() {
    return (fileAttributes(kMarkerPath) & FILE_ATTRIBUTE_READONLY) != 0 &&
           readFile(kMarkerPath) == std::string(1, '\0');
}

const BlockedMarkerCase kBlockedMarkers[] = {
    {"Folder", [] { return CreateDirectoryA(kMarkerPath, nullptr) != 0; },
     [] {
         return fileAttributes(kMarkerPath) != INVALID_FILE_ATTRIBUTES &&
                (fileAttributes(kMarkerPath) & FILE_ATTRIBUTE_DIRECTORY) != 0;
     }},
    {"ReadOnlyFile", makeReadOnlyMarker, readOnlyMarkerUnchanged},
};

void PrintTo(const BlockedMarkerCase& c, std::ostream* os) { *os << c.name; }

class TavikBlockedMarkerTest : public TavikTest, public testing::WithParamInterface<BlockedMarkerCase> {};

TEST_P(TavikBlockedMarkerTest, EveryStartIsTurnedAway) {
    ASSERT_TRUE(GetParam().make()) << "cannot prepare the marker";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("start " + std::to_string(attempt));
        expectTurnedAway(start());
    }
    EXPECT_TRUE(GetParam().unchanged()) << "the marker was changed";
}

INSTANTIATE_TEST_SUITE_P(Markers, TavikBlockedMarkerTest, testing::ValuesIn(kBlockedMarkers),
                         [](const testing::TestParamInfo<BlockedMarkerCase>& param) { return param.param.name; });

// A standard user may not write to C:\WINDOWS: the marker then lives in the user's
// virtual store, where a 32-bit copy would find it too. The scripts make the folder
// unwritable in a run of its own, and place a read-only marker in it before that run when
// asked: these cases never write or remove C:\WINDOWS\Kemsy1.
class TavikStandardUserTest : public TavikTest {
protected:
    void SetUp() override {
        if (!windowsFolderUnwritableRun())
            GTEST_SKIP() << "C:\\WINDOWS is writable in this run: these cases run where the scripts make it "
                            "unwritable (TAVIK_E2E_WINDOWS_UNWRITABLE=1)";
        ASSERT_FALSE(windowsFolderWritable()) << "C:\\WINDOWS was to be unwritable for this user";
        assertNoMainWindow();
        ASSERT_FALSE(storeMarker_.empty()) << "no local application data folder";
        ASSERT_TRUE(removePath(storeMarker_)) << "cannot remove " << storeMarker_;
    }
    void TearDown() override {
        endStarted();
        removePath(storeMarker_);
    }

    const std::string storeMarker_ = virtualStoreMarkerPath();
};

TEST_F(TavikStandardUserTest, TheMarkerLivesInTheVirtualStoreAndGuardsAsUsual) {
    if (readOnlyMarkerPlaced())
        GTEST_SKIP() << "C:\\WINDOWS holds a read-only marker in this run";
    ASSERT_EQ(fileAttributes(kMarkerPath), INVALID_FILE_ATTRIBUTES) << "a marker was left in C:\\WINDOWS";

    Process* first = nullptr;
    HWND w = startWithWindow(&first);
    ASSERT_NE(w, nullptr) << "the first copy did not start";
    EXPECT_EQ(fileAttributes(kMarkerPath), INVALID_FILE_ATTRIBUTES) << "a marker appeared in C:\\WINDOWS";
    const DWORD attrs = fileAttributes(storeMarker_);
    ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES) << "no marker at " << storeMarker_;
    EXPECT_TRUE(attrs == FILE_ATTRIBUTE_HIDDEN || attrs == (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE))
        << std::hex << "attributes 0x" << attrs;
    EXPECT_EQ(fileSize(storeMarker_), 1u);
    EXPECT_EQ(openExclusiveError(storeMarker_), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
        << "the running copy does not hold the marker";

    {
        SCOPED_TRACE("a second copy");
        expectTurnedAway(start());
    }
    EXPECT_TRUE(first->running()) << "the first copy ended";
    ASSERT_TRUE(first->terminate());
    EXPECT_EQ(readFile(storeMarker_), std::string(1, '\0'));

    Process* again = nullptr;
    ASSERT_NE(startWithWindow(&again), nullptr) << "a start after the first copy ended was refused";
    ASSERT_TRUE(again->terminate());
}

TEST_F(TavikStandardUserTest, AReadOnlyMarkerInAnUnwritableWindowsFolderStillTurnsStartsAway) {
    if (!readOnlyMarkerPlaced())
        GTEST_SKIP() << "no read-only marker placed in C:\\WINDOWS for this run (TAVIK_E2E_READONLY_MARKER=1)";
    ASSERT_TRUE(readOnlyMarkerUnchanged()) << "the placed marker is not one read-only byte 0x00";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("start " + std::to_string(attempt));
        expectTurnedAway(start());
    }
    EXPECT_TRUE(readOnlyMarkerUnchanged()) << "the marker was changed";
    EXPECT_EQ(fileAttributes(storeMarker_), INVALID_FILE_ATTRIBUTES) << "a marker appeared in the virtual store";
}

// ------------------------------------------------------------------ ending

TEST_F(TavikTest, EndedProcessNoLongerHoldsTheMarker) {
    Process* app = nullptr;
    ASSERT_NE(startWithWindow(&app), nullptr);
    EXPECT_EQ(openExclusiveError(kMarkerPath), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
        << "the running copy does not hold the marker";

    ASSERT_TRUE(app->terminate());
    EXPECT_EQ(openExclusiveError(kMarkerPath), 0u) << "the marker is still held after the end";
    EXPECT_TRUE(windowsWithTitle(kMainTitle, 0, false).empty()) << "main window outlived its process";
}

}  // namespace
}  // namespace tavik::e2e

// ------------------------------------------------------------------ keyboard

namespace tavik::e2e {
namespace {

// The control of tavik's GUI thread that has the keyboard focus.
HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

HWND waitForFocusChange(HWND window, HWND from) {
    HWND now = nullptr;
    waitUntil([&] { return (now = focusOf(window)) != from; }, 2000);
    return now;
}

TEST_F(TavikTest, TabAndShiftTabMoveTheFocusAndEnterPressesNoButton) {
    Process* app = nullptr;
    HWND w = startWithWindow(&app);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bringToFront(w));
    const MainWindowControls ui(w);

    // Tab visits every control that takes the focus once, then comes round again.
    std::vector<HWND> visited;
    HWND focus = focusOf(w);
    for (int i = 0; i < 12; ++i) {
        sendKeys({VK_TAB});
        focus = waitForFocusChange(w, focus);
        ASSERT_NE(focus, nullptr) << "Tab " << i;
        if (!visited.empty() && focus == visited.front()) {
            break;
        }
        visited.push_back(focus);
    }
    ASSERT_EQ(focus, visited.front()) << "Tab did not come round";
    const char* const stops[] = {"编辑框_标题", "按钮_隐藏", "编辑框_时", "编辑框_分", "编辑框_秒",
                                 "按钮1",       "单选框1",   "单选框2",   "单选框3",   "单选框4"};
    EXPECT_EQ(visited.size(), std::size(stops));
    for (const char* name : stops) {
        EXPECT_NE(std::find(visited.begin(), visited.end(), ui.find(name)), visited.end())
            << name << " never had the focus";
    }

    // Shift+Tab goes back the way Tab came.
    const HWND second = visited[1];
    sendKeys({VK_TAB});
    ASSERT_EQ(waitForFocusChange(w, visited.front()), second);
    sendKeys({VK_SHIFT, VK_TAB});
    EXPECT_EQ(waitForFocusChange(w, second), visited.front());

    // Enter on 按钮1 presses nothing: no confirmation box, the caption stays.
    HWND taskButton = ui.find("按钮1");
    for (std::size_t i = 0; i < visited.size() && focusOf(w) != taskButton; ++i) {
        HWND before = focusOf(w);
        sendKeys({VK_TAB});
        ASSERT_NE(waitForFocusChange(w, before), nullptr);
    }
    ASSERT_EQ(focusOf(w), taskButton);
    sendKeys({VK_RETURN});
    EXPECT_EQ(waitForMessageBox("任务执行成功", app->pid(), 1000), nullptr) << "Enter pressed 按钮1";
    EXPECT_EQ(windowText(taskButton), "执行任务");
}

// Where a field shows `text` now: the first character from x 0 (not scrolled out of
// view) and inside the formatting rectangle, the last one inside the client area.
void expectInView(HWND edit, const std::string& text) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(edit, &client));
    const std::optional<RECT> format = formattingRect(edit);
    ASSERT_TRUE(format.has_value()) << "EM_GETRECT went unanswered";
    std::vector<int> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        DWORD_PTR position = 0;
        ASSERT_NE(SendMessageTimeoutA(edit, EM_POSFROMCHAR, i, 0, SMTO_ABORTIFHUNG, 2000, &position), 0);
        starts.push_back(static_cast<short>(LOWORD(position)));
    }
    EXPECT_GE(starts.front(), 0) << "the first digit is scrolled out of view";
    EXPECT_GE(starts.front(), format->left);
    const int lastWidth = defaultGuiFontExtent(text.substr(text.size() - 1)).cx;
    EXPECT_LE(starts.back() + lastWidth, client.right)
        << "the last digit at x " << starts.back() << ", " << lastWidth << " wide, client width " << client.right;
}

// The field's client area on screen holds the ink of all of `text`: from its leftmost to
// its rightmost dark column, at least as wide as the text's own ink.
void expectInkOnScreen(HWND edit, const std::string& text) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(edit, &client));
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(edit, &origin));
    HDC screen = GetDC(nullptr);
    const COLORREF background = GetPixel(screen, origin.x, origin.y);
    int left = client.right;
    int right = 0;
    for (LONG y = 0; y < client.bottom; ++y) {
        for (LONG x = 0; x < client.right; ++x) {
            if (GetPixel(screen, origin.x + x, origin.y + y) != background) {
                left = std::min<int>(left, x);
                right = std::max<int>(right, x + 1);
            }
        }
    }
    ReleaseDC(nullptr, screen);
    const std::pair<int, int> ink = inkColumns(text);
    EXPECT_EQ(background, RGB(255, 255, 255));
    EXPECT_GE(right - left, ink.second - ink.first - kRounding)
        << "ink seen in columns " << left << " to " << right << " of the field, " << ink.second - ink.first
        << " wide drawn";
}

// Two digits typed into a time field with the keyboard, after its text was selected and
// deleted, are both in view while the field has the focus and after Tab has moved it on:
// the field leaves room for the caret behind them, so the edit control does not scroll
// the first digit out of sight (where it would stay, the window then showing 4:4:3 for
// a task at 04:44:23).
TEST_F(TavikTest, TimeFieldsKeepTwoTypedDigitsInView) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bringToFront(w));
    const MainWindowControls ui(w);
    const struct {
        const char* field;
        std::string typed;
    } cases[] = {{"编辑框_时", "04"}, {"编辑框_分", "44"}, {"编辑框_秒", "23"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        HWND edit = ui.find(c.field);
        ASSERT_NE(edit, nullptr);
        click(centreOf(edit));
        ASSERT_TRUE(waitUntil([&] { return focusOf(w) == edit; }, 2000)) << "the click gave it no focus";
        sendKeys({VK_END});
        sendKeys({VK_SHIFT, VK_HOME});
        sendKeys({VK_DELETE});
        ASSERT_TRUE(waitUntil([&] { return windowText(edit).empty(); }, 2000)) << windowText(edit);
        for (const char digit : c.typed)
            sendKeys({static_cast<WORD>(digit)});
        ASSERT_TRUE(waitUntil([&] { return windowText(edit) == c.typed; }, 2000)) << windowText(edit);
        {
            SCOPED_TRACE("with the focus");
            expectInView(edit, c.typed);
        }
        sendKeys({VK_TAB});
        ASSERT_TRUE(waitUntil([&] { return focusOf(w) != edit; }, 2000)) << "Tab left the focus in the field";
        Sleep(150);  // let the repaint reach the screen
        SCOPED_TRACE("after Tab");
        expectInView(edit, c.typed);
        expectInkOnScreen(edit, c.typed);
    }
}

// The label's pixels as the screen shows them, and as a label of that size would draw
// `text`: red, left-aligned, vertically centred, in the default GUI font, on the
// button face.
std::vector<COLORREF> labelOnScreen(HWND label) {
    RECT r{};
    GetWindowRect(label, &r);
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            pixels.push_back(GetPixel(screen, x, y));
        }
    }
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<COLORREF> labelDrawn(HWND label, const std::string& text) {
    RECT client{};
    GetClientRect(label, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const std::wstring wide = wideFrom936(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &client,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    std::vector<COLORREF> pixels;
    for (LONG y = 0; y < client.bottom; ++y) {
        for (LONG x = 0; x < client.right; ++x) {
            pixels.push_back(GetPixel(dc, x, y));
        }
    }
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The clock line is repainted every second: what the screen shows must be exactly the
// whole line, tick after tick.
TEST_F(TavikTest, ClockLineOnScreenIsExactlyItsTextTickAfterTick) {
    HWND w = startWithWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(bringToFront(w));
    HWND label = MainWindowControls(w).find("标签1");
    ASSERT_NE(label, nullptr);
    int compared = 0;
    std::string last = windowText(label);
    for (int attempt = 0; attempt < 12 && compared < 4; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return windowText(label) != last; }, 3000)) << "the clock line stopped";
        last = windowText(label);
        Sleep(150);  // let the tick's repaint reach the screen
        const std::vector<COLORREF> shown = labelOnScreen(label);
        if (windowText(label) != last) {
            continue;  // the next tick came while the screen was read
        }
        ASSERT_EQ(shown, labelDrawn(label, last)) << "the screen does not show " << last;
        ++compared;
    }
    EXPECT_EQ(compared, 4);
}

}  // namespace
}  // namespace tavik::e2e
