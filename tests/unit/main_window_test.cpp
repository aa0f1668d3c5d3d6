#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/program.h"
#include "fake_platform.h"

namespace {

const ControlDescription& describe(Control control) { return ControlDescriptions[control]; }

TEST(WindowDescription, ListsEveryControlOnceInNameOrder) {
    std::set<std::size_t> seen;
    for (std::size_t i = 0; i < ControlDescriptions.size(); ++i) {
        EXPECT_EQ(index(ControlDescriptions.items[i].name), i) << "table position " << i;
        EXPECT_TRUE(seen.insert(index(ControlDescriptions.items[i].name)).second);
    }
    EXPECT_EQ(seen.size(), ControlCount);
}

TEST(WindowDescription, ControlsLieInsideTheirParentsAndParentsComeFirst) {
    // The client area of the 320x210 frame is smaller still; every control must fit it.
    const int clientWidth = MainWindowWidth;
    const int clientHeight = MainWindowHeight;
    for (std::size_t i = 0; i < ControlDescriptions.size(); ++i) {
        const ControlDescription& control = ControlDescriptions.items[i];
        int width = clientWidth;
        int height = clientHeight;
        if (control.parent) {
            ASSERT_LT(index(*control.parent), i) << "parent must be created first";
            const ControlDescription& parent = ControlDescriptions[*control.parent];
            EXPECT_EQ(parent.kind, ControlKind::GroupBox);
            width = parent.width;
            height = parent.height;
        }
        if (control.kind == ControlKind::Timer) {
            continue;  // never shown: its place does not matter
        }
        EXPECT_GE(control.left, 0) << i;
        EXPECT_GE(control.top, 0) << i;
        EXPECT_LE(control.left + control.width, width) << i;
        EXPECT_LE(control.top + control.height, height) << i;
    }
}

TEST(WindowDescription, InitialContentAndLook) {
    struct Case {
        Control control;
        ControlKind kind;
        const char* text;
        Rgb colour;
    };
    const Case cases[] = {
        {Control::标签1, ControlKind::Label, nullptr, Red},
        {Control::分组框1, ControlKind::GroupBox, " 任务计划 ", Red},
        {Control::分组框2, ControlKind::GroupBox, "隐藏窗口", Black},
        {Control::编辑框_时, ControlKind::EditBox, "22", Black},
        {Control::编辑框_分, ControlKind::EditBox, "30", Black},
        {Control::编辑框_秒, ControlKind::EditBox, "00", Black},
        {Control::编辑框_标题, ControlKind::EditBox, nullptr, Black},
        {Control::单选框2, ControlKind::RadioButton, "重启电脑", Magenta},
        {Control::单选框3, ControlKind::RadioButton, "注销电脑", Cyan},
        {Control::单选框4, ControlKind::RadioButton, "休眠模式", Green},
        {Control::按钮1, ControlKind::PushButton, "执行任务", Black},
    };
    for (const Case& c : cases) {
        const ControlDescription& control = describe(c.control);
        EXPECT_EQ(control.kind, c.kind) << index(c.control);
        EXPECT_EQ(compareTexts(control.text, c.text), 0) << index(c.control);
        EXPECT_EQ(control.colour, c.colour) << index(c.control);
    }
    EXPECT_TRUE(describe(Control::单选框1).checked);
    EXPECT_EQ(describe(Control::时钟1).period, 1000);
    EXPECT_EQ(describe(Control::任务时钟).period, 0);
}

// Builds the window on the fake; the guard runs too and takes the marker.
class BuiltWindow : public ::testing::Test {
protected:
    FakePlatform fake;
    App app{fake};

    void build() { buildMainWindow(app); }
    std::string createCallFor(Control control) {
        const auto creates = fake.callsNamed("CreateWindowExA");
        return creates.at(static_cast<std::size_t>(index(control)) + 1);  // the main window comes first
    }
};

TEST_F(BuiltWindow, MainWindowIsCentredFixedAndHiddenUntilCreated) {
    fake.screenWidth = 1025;
    fake.screenHeight = 769;
    build();
    const auto creates = fake.callsNamed("CreateWindowExA");
    ASSERT_FALSE(creates.empty());
    // (1025 - 320) / 2 = 352 and (769 - 210) / 2 = 279, with integer division.
    EXPECT_EQ(creates.front(),
              "CreateWindowExA(0x0, TavikMainWindow, Tavik小助手, 0x2CA0000, 352, 279, 320, 210, #0, 0)");
    EXPECT_TRUE(fake.callsNamed("MoveWindow").empty());
    EXPECT_TRUE(fake.callsNamed("CreateMenu").empty()) << "no menu bar: the only top item is hidden";
    // One icon made from the tray icon's bytes serves as the large and the small icon.
    ASSERT_NE(app.main.icon.get(), IconHandle::none);
    const std::string icon = hex(static_cast<std::uint64_t>(app.main.icon.get()));
    const auto sends = fake.callsNamed("SendMessageA");
    for (const char* size : {"0x1", "0x0"}) {
        const std::string setIcon = "SendMessageA(#1, 0x80, " + std::string(size) + ", " + icon + ")";
        EXPECT_NE(std::find(sends.begin(), sends.end(), setIcon), sends.end()) << setIcon;
    }
}

TEST_F(BuiltWindow, ResizesAWindowThatComesOutAtAnotherSize) {
    fake.outerSizeSlack = 6;
    build();
    const auto moves = fake.callsNamed("MoveWindow");
    ASSERT_EQ(moves.size(), 1U);
    EXPECT_EQ(moves[0], "MoveWindow(#1, 352, 279, 320, 210)");
}

TEST_F(BuiltWindow, ControlsAreRealisedAsTheirKindsSay) {
    build();
    struct Case {
        Control control;
        const char* head;               // up to the parent
        std::optional<Control> parent;  // a group box, or none for the main window
        const char* id;
    };
    const Case cases[] = {
        {Control::标签1, "CreateWindowExA(0x0, TavikLabel, null, 0x40000000, 49, 4, 215, 20", OnMainWindow, "100"},
        {Control::分组框2, "CreateWindowExA(0x10000, BUTTON, 隐藏窗口, 0x40000107, 5, 24, 304, 80", OnMainWindow,
         "101"},
        {Control::时钟1, "CreateWindowExA(0x0, TavikTimer, null, 0x40000000, 168, 97, 26, 26", OnMainWindow, "103"},
        {Control::图片框1, "CreateWindowExA(0x0, TavikPicture, null, 0x40000000, 8, 40, 32, 32", InHideGroup, "105"},
        {Control::编辑框_标题, "CreateWindowExA(0x200, EDIT, null, 0x40010080, 48, 40, 155, 32", InHideGroup, "106"},
        {Control::按钮_隐藏, "CreateWindowExA(0x0, BUTTON, 隐藏窗口, 0x40012F00, 208, 40, 83, 32", InHideGroup, "107"},
        // 13-pixel font + 2 x 2 edge: the 16-pixel time fields grow to 17.
        {Control::编辑框_时, "CreateWindowExA(0x200, EDIT, 22, 0x40010080, 8, 17, 16, 17", InTaskGroup, "108"},
        {Control::调节器1, "CreateWindowExA(0x0, msctls_updown32, null, 0x40000000, 30, 16, 20, 16", InTaskGroup,
         "109"},
        {Control::单选框1, "CreateWindowExA(0x0, BUTTON, 关闭电脑, 0x40012D09, 8, 40, 75, 24", InTaskGroup, "118"},
        {Control::任务时钟, "CreateWindowExA(0x0, TavikTimer, null, 0x40000000, 243, 76, 26, 26", InTaskGroup, "122"},
    };
    for (const Case& c : cases) {
        const Hwnd parent = c.parent ? app.main[*c.parent] : app.main.window;
        EXPECT_EQ(createCallFor(c.control), std::string(c.head) + ", " + show(parent) + ", " + c.id + ")");
    }
}

TEST_F(BuiltWindow, TallFontsGrowOnlyTheEditsBelowTheMinimum) {
    fake.lineHeight = 30;
    build();
    const std::string task = show(app.main[Control::分组框1]);
    const std::string hide = show(app.main[Control::分组框2]);
    EXPECT_EQ(createCallFor(Control::编辑框_分),
              "CreateWindowExA(0x200, EDIT, 30, 0x40010080, 72, 17, 16, 34, " + task + ", 111)");
    EXPECT_EQ(createCallFor(Control::编辑框_标题),
              "CreateWindowExA(0x200, EDIT, null, 0x40010080, 48, 40, 155, 34, " + hide + ", 106)");
}

TEST_F(BuiltWindow, TimeFieldMarginsAreAskedOnceTheFieldHasItsFont) {
    build();
    const auto& calls = fake.calls();
    const auto position = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const std::string field = show(app.main[Control::编辑框_分]);
    const std::string font = hex(static_cast<std::uint64_t>(fake.defaultGuiFont()));
    const auto setFont = position("SendMessageA(" + field + ", 0x30, " + font + ", 0x0)");
    const auto margins = position("SendMessageA(" + field + ", 0xD4, 0x0, 0x0)");
    ASSERT_LT(margins, static_cast<std::ptrdiff_t>(calls.size()));
    EXPECT_LT(setFont, margins);
    // (The clock line's label, made first, measures its own lines before.)
    const auto extents = fake.callsNamed("GetTextExtentPoint32A");
    const auto digits = std::find_if(extents.begin(), extents.end(),
                                     [](const std::string& call) { return call.find(", 2)") != std::string::npos; });
    ASSERT_NE(digits, extents.end());
    EXPECT_EQ(*digits, "GetTextExtentPoint32A(" + font + ", 00, 2)");
}

TEST_F(BuiltWindow, EditsHaveNoLimitRadioOneIsCheckedAndOnlyTheClockTicks) {
    build();
    for (Control edit : {Control::编辑框_标题, Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒}) {
        const auto calls = fake.calls();
        const std::string limit = "SendMessageA(" + show(app.main[edit]) + ", 0xC5, 0x0, 0x0)";
        EXPECT_NE(std::find(calls.begin(), calls.end(), limit), calls.end()) << limit;
    }
    EXPECT_TRUE(fake.window(app.main[Control::单选框1]).checked);
    for (Control radio : {Control::单选框2, Control::单选框3, Control::单选框4}) {
        EXPECT_FALSE(fake.window(app.main[radio]).checked);
    }
    EXPECT_TRUE(fake.timerRunning(app.main[Control::时钟1]));
    EXPECT_FALSE(fake.timerRunning(app.main[Control::任务时钟]));
    EXPECT_EQ(fake.callsNamed("SetTimer"),
              std::vector<std::string>{"SetTimer(" + show(app.main[Control::时钟1]) + ", 1000, 1000)"});
}

TEST_F(BuiltWindow, ShowsControlsThenRaisesCreatedThenShowsTheWindow) {
    build();
    const auto& calls = fake.calls();
    const auto position = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto shows = fake.callsNamed("ShowWindow");
    // Every control but the two timers, without activation, then the window itself.
    ASSERT_EQ(shows.size(), ControlCount - 2 + 1);
    for (std::size_t i = 0; i + 1 < shows.size(); ++i) {
        EXPECT_NE(shows[i].find(", 8)"), std::string::npos) << shows[i];
    }
    EXPECT_EQ(shows.back(), "ShowWindow(#1, 5)");
    const auto guard = position("FindFirstFileA(C:\\WINDOWS\\Kemsy1) = INVALID");
    EXPECT_LT(position(shows[shows.size() - 2]), guard);
    EXPECT_LT(guard, position("ShowWindow(#1, 5)"));
}

TEST_F(BuiltWindow, ColoursGoToLabelsGroupBoxesAndRadioButtons) {
    build();
    const auto colours = fake.callsNamed("SetTextColour");
    const std::set<std::string> recorded(colours.begin(), colours.end());
    EXPECT_EQ(recorded.count("SetTextColour(" + show(app.main[Control::标签1]) + ", 255, 0, 0)"), 1U);
    EXPECT_EQ(recorded.count("SetTextColour(" + show(app.main[Control::单选框3]) + ", 0, 255, 255)"), 1U);
    EXPECT_EQ(recorded.count("SetTextColour(" + show(app.main[Control::分组框1]) + ", 255, 0, 0)"), 1U);
    EXPECT_EQ(colours.size(), 11U);  // 5 labels, 2 group boxes, 4 radio buttons
}

TEST_F(BuiltWindow, RaisesNoEventBeforeTheCreatedEvent) {
    // The clock's timer ticks the moment it is set, while the window is being built.
    int ticks = 0;
    fake.onSetTimer = [&](Hwnd timer) {
        ++ticks;
        app.onTimer(fake.window(timer).id, TimerId);
    };
    build();
    ASSERT_EQ(ticks, 1);
    // The tick reached no handler: the clock line is first written by the created event,
    // after every control was shown.
    const auto& calls = fake.calls();
    const std::string label = show(app.main[Control::标签1]);
    const auto firstLine = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.rfind("SetText(" + label + ",", 0) == 0;
    });
    const auto lastShowNa = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
        return call.rfind("ShowWindow(", 0) == 0 && call.find(", 8)") != std::string::npos;
    });
    ASSERT_NE(firstLine, calls.end());
    ASSERT_NE(lastShowNa, calls.rend());
    EXPECT_GT(firstLine - calls.begin(), calls.rend() - lastShowNa - 1) << "a handler ran before the created event";
    EXPECT_TRUE(app.eventsEnabled);
}

TEST_F(BuiltWindow, AFailedMainWindowIsFatal) {
    fake.createMainWindowFails = true;
    EXPECT_EQ(exitCodeOf([&] { build(); }), -1) << "the program went on without a window";
    const auto boxes = fake.callsNamed("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_NE(boxes[0].find(", 0x10)"), std::string::npos) << "error icon, not task-modal: " << boxes[0];
}

TEST_F(BuiltWindow, EscClosesAndEnterPressesNothing) {
    build();
    fake.clearCalls();
    app.onCommand(static_cast<std::uint32_t>(win::IdOk), 0);
    EXPECT_TRUE(fake.calls().empty());
    app.onCommand(static_cast<std::uint32_t>(win::IdCancel), 0);
    ASSERT_FALSE(fake.calls().empty());
    EXPECT_EQ(fake.calls().front(), "SendMessageA(#1, 0x10, 0x0, 0x0)");
}

// ------------------------------------------------------------------ display scale

// "left, top, width, height" a control was created with.
std::string createdPlace(const FakePlatform& fake, Control control) {
    const std::string call = fake.callsNamed("CreateWindowExA").at(index(control) + 1);
    std::size_t at = 0;
    for (int comma = 0; comma < 4; ++comma) {
        at = call.find(", ", at) + 2;
    }
    std::size_t end = at;
    for (int comma = 0; comma < 4; ++comma) {
        end = call.find(", ", end) + 2;
    }
    return call.substr(at, end - at - 2);
}

std::vector<std::string> movesOf(const FakePlatform& fake, Hwnd window) {
    std::vector<std::string> moves;
    for (const std::string& move : fake.callsNamed("MoveWindow")) {
        if (move.rfind("MoveWindow(" + show(window) + ",", 0) == 0) {
            moves.push_back(move);
        }
    }
    return moves;
}

bool called(const FakePlatform& fake, const std::string& call) {
    return std::find(fake.calls().begin(), fake.calls().end(), call) != fake.calls().end();
}

// The primary monitor, the window and the system all at `dpi`, as under Wine.
void atDpi(FakePlatform& fake, int dpi) { fake.systemDpi = fake.primaryMonitorDpi = fake.windowDpi = dpi; }

// The row of the time fields at 96 DPI: each field is 16 wide with 22 up to its spinner,
// and the row (fields, spinners, unit labels) ends 11 short of the task button.
TEST(TimeFields, WidenForTwoDigitsAndTheCaretPushingTheRowButNotIntoTheTaskButton) {
    // Two digits need the widest pair of the font, the caret (1), the margins, and an
    // edge and a 1-pixel text inset a side.
    struct Case {
        const char* what;
        int charWidth;
        const char* wideDigit;  // a digit wider than the others, 6 pixels
        int leftMargin;
        int rightMargin;
        int edgeWidth;
        std::array<int, 3> widths;  // of the fields
        std::array<int, 3> shifts;  // of the row after each field
    };
    const Case cases[] = {
        {"fit exactly", 4, "", 1, 0, 2, {16, 16, 16}, {0, 0, 0}},                      // 8 + 1 + 1 + 2 x (2 + 1)
        {"the caret and the margins count", 4, "", 2, 1, 2, {18, 18, 18}, {0, 0, 0}},  // 8 + 1 + 3 + 6
        {"the edges count", 4, "", 1, 0, 3, {18, 18, 18}, {0, 0, 0}},                  // 8 + 1 + 1 + 2 x (3 + 1)
        {"the widest pair counts", 4, "7", 1, 0, 2, {20, 20, 20}, {0, 0, 0}},          // "77": 12 + 1 + 1 + 6
        {"up to the spinner", 7, "", 1, 0, 2, {22, 22, 22}, {0, 0, 0}},                // 14 + 1 + 1 + 6
        {"past it the row moves", 8, "", 1, 0, 2, {24, 24, 24}, {2, 4, 6}},            // 16 + 1 + 1 + 6
        {"never into the task button", 10, "", 1, 0, 2, {28, 27, 22}, {6, 11, 11}},    // 28 wanted
    };
    const std::array<Control, 3> fields{Control::编辑框_时, Control::编辑框_分, Control::编辑框_秒};
    const std::array<Control, 3> spinners{Control::调节器1, Control::调节器2, Control::调节器3};
    const std::array<Control, 3> labels{Control::标签2, Control::标签3, Control::标签4};
    const auto place = [](Control control, int shift, int width) {
        const ControlDescription& row = describe(control);
        return std::to_string(row.left + shift) + ", " + std::to_string(row.top) + ", " + std::to_string(width) + ", " +
               std::to_string(row.kind == ControlKind::EditBox ? 17 : row.height);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.charWidth = c.charWidth;
        fake.wideChars = c.wideDigit;
        fake.wideCharWidth = 6;
        fake.editLeftMargin = c.leftMargin;
        fake.editRightMargin = c.rightMargin;
        fake.edgeWidth = c.edgeWidth;
        App app{fake};
        buildMainWindow(app);
        std::vector<std::string> moves;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int before = i == 0 ? 0 : c.shifts[i - 1];
            EXPECT_EQ(createdPlace(fake, fields[i]), place(fields[i], before, 16)) << i;
            EXPECT_EQ(createdPlace(fake, spinners[i]), place(spinners[i], c.shifts[i], describe(spinners[i]).width));
            EXPECT_EQ(createdPlace(fake, labels[i]), place(labels[i], c.shifts[i], describe(labels[i]).width));
            if (c.widths[i] != 16) {
                moves.push_back("MoveWindow(" + show(app.main[fields[i]]) + ", " +
                                place(fields[i], before, c.widths[i]) + ")");
            }
        }
        EXPECT_EQ(fake.callsNamed("MoveWindow"), moves);
        EXPECT_EQ(createdPlace(fake, Control::按钮1), "208, 11, 80, 29");
    }
}

TEST(ScaledWindow, EveryPlaceAndSizeIsScaledFromNinetySixDpiRoundingHalvesUp) {
    struct Case {
        int dpi;
        const char* window;  // its create call's place and size on a 1025 x 769 screen
        const char* taskGroup;
        const char* hideButton;
        const char* picture;
        const char* pictureSize;  // of the target made for it
    };
    const Case cases[] = {
        {96, "352, 279, 320, 210", "5, 109, 304, 67", "208, 40, 83, 32", "8, 40, 32, 32", "32"},
        // 210 x 1.25 = 262.5, 83 x 1.25 = 103.75, 109 x 1.25 = 136.25
        {120, "312, 253, 400, 263", "6, 136, 380, 84", "260, 50, 104, 40", "10, 50, 40, 40", "40"},
        // 5 x 1.5 = 7.5, 109 x 1.5 = 163.5, 67 x 1.5 = 100.5, 83 x 1.5 = 124.5
        {144, "272, 227, 480, 315", "8, 164, 456, 101", "312, 60, 125, 48", "12, 60, 48, 48", "48"},
        {192, "192, 174, 640, 420", "10, 218, 608, 134", "416, 80, 166, 64", "16, 80, 64, 64", "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        FakePlatform fake;
        fake.screenWidth = 1025;
        fake.screenHeight = 769;
        atDpi(fake, c.dpi);
        App app{fake};
        buildMainWindow(app);
        EXPECT_EQ(
            fake.callsNamed("CreateWindowExA").front(),
            "CreateWindowExA(0x0, TavikMainWindow, Tavik小助手, 0x2CA0000, " + std::string(c.window) + ", #0, 0)");
        EXPECT_TRUE(fake.callsNamed("MoveWindow").empty());
        EXPECT_EQ(createdPlace(fake, Control::分组框1), c.taskGroup);
        EXPECT_EQ(createdPlace(fake, Control::按钮_隐藏), c.hideButton);
        EXPECT_EQ(createdPlace(fake, Control::图片框1), c.picture);
        const std::string target = ", TRUE, 0x30000, " + std::string(c.pictureSize) + ", " + c.pictureSize + ", ";
        const auto icons = fake.callsNamed("CreateIconFromResourceEx");
        EXPECT_TRUE(std::any_of(icons.begin(), icons.end(), [&](const std::string& call) {
            return call.find(target) != std::string::npos;
        })) << "the target does not fill its box";
        EXPECT_EQ(fake.liveFonts(), 0U) << "the stock font serves at the system DPI";
    }
}

TEST(ScaledWindow, TimeFieldsGrowToTheirFontAndPushTheRowAtEveryDpi) {
    // 编辑框_分 (72, 17, 16 x 16, its spinner at 94), the fake's margins 1 + 0, its
    // 2-pixel edges and the 1-pixel caret at 96 DPI. The stock font (made for the system
    // DPI) has the given line height and character width.
    struct Case {
        int dpi;
        int lineHeight;
        int charWidth;
        const char* created;  // left, top, width, height
        const char* moved;    // after the width rule; null: not moved
    };
    const Case cases[] = {
        {96, 13, 6, "72, 17, 16, 17", "72, 17, 20, 17"},      // 13 + 2 x 2 high; 12 + 1 + 1 + 2 x (2 + 1) wide
        {120, 16, 8, "90, 21, 20, 22", "90, 21, 26, 22"},     // 16 + 2 x 3 high; 16 + 1 + 1 + 2 x (3 + 1) wide
        {144, 19, 9, "108, 26, 24, 25", "108, 26, 29, 25"},   // 19 + 2 x 3; 18 + 2 + 1 + 2 x (3 + 1)
        {192, 25, 12, "144, 34, 32, 33", "144, 34, 37, 33"},  // 25 + 2 x 4; 24 + 2 + 1 + 2 x (4 + 1)
        // 41 wanted, 33 up to the spinner; the hour field before it pushed the row 8 of the
        // 16 it may go (the task button at 312, 标签4 ending at 269 + 27), this one the rest.
        {144, 19, 15, "116, 26, 24, 25", "116, 26, 41, 25"},
        {144, 19, 4, "108, 26, 24, 25", nullptr},  // 19 of 24: fits
        {192, 20, 4, "144, 34, 32, 32", nullptr},  // 20 + 2 x 4 < 32: keeps its height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " DPI, characters " + std::to_string(c.charWidth) + " wide");
        FakePlatform fake;
        atDpi(fake, c.dpi);
        fake.lineHeight = c.lineHeight;
        fake.charWidth = c.charWidth;
        App app{fake};
        buildMainWindow(app);
        const Hwnd field = app.main[Control::编辑框_分];
        EXPECT_EQ(createdPlace(fake, Control::编辑框_分), c.created);
        EXPECT_EQ(movesOf(fake, field),
                  c.moved ? std::vector<std::string>{"MoveWindow(" + show(field) + ", " + c.moved + ")"}
                          : std::vector<std::string>{});
    }
}

// Where a control ends up: its last move, or where it was created.
std::string finalPlace(const FakePlatform& fake, const MainWindow& main, Control control) {
    const std::vector<std::string> moves = movesOf(fake, main[control]);
    if (moves.empty()) {
        return createdPlace(fake, control);
    }
    const std::string& move = moves.back();
    const std::size_t from = move.find(", ") + 2;
    return move.substr(from, move.size() - 1 - from);
}

TEST(ScaledWindow, LaidOutAgainTheTimeRowIsWhereAWindowBuiltAtThatDpiHasIt) {
    // Characters 8 wide: two digits and the caret push the row at each of these DPIs.
    const auto built = [](int dpi) {
        auto fake = std::make_unique<FakePlatform>();
        fake->charWidth = 8;
        fake->primaryMonitorDpi = fake->windowDpi = dpi;
        return fake;
    };
    const std::array<Control, 9> row{Control::编辑框_时, Control::调节器1, Control::标签2,
                                     Control::编辑框_分, Control::调节器2, Control::标签3,
                                     Control::编辑框_秒, Control::调节器3, Control::标签4};
    const auto fake = built(96);
    App app{*fake};
    buildMainWindow(app);
    for (const int dpi : {144, 192, 96}) {
        SCOPED_TRACE(dpi);
        fake->windowDpi = dpi;
        fake->clearCalls();
        app.onDpiChanged(dpi, Rect{0, 0, scaled(MainWindowWidth, dpi), scaled(MainWindowHeight, dpi)});
        const auto there = built(dpi);
        App reference{*there};
        buildMainWindow(reference);
        for (const Control control : row) {
            EXPECT_EQ(finalPlace(*fake, app.main, control), finalPlace(*there, reference.main, control))
                << index(control);
        }
        EXPECT_GT(std::stoi(finalPlace(*fake, app.main, Control::标签4)), scaled(describe(Control::标签4).left, dpi))
            << "the row was not pushed";
    }
}

TEST(ScaledWindow, TheStockFontAtTheSystemDpiOtherwiseOneScaledFromIt) {
    struct Case {
        int systemDpi;
        int windowDpi;
        int stockHeight;     // lfHeight of the stock font, made for the system DPI
        const char* height;  // of the font made; null: the stock font serves
    };
    const Case cases[] = {
        {96, 96, -11, nullptr}, {144, 144, -17, nullptr},  // one DPI for everything, as under Wine
        {96, 144, -11, "-17"},                             // -16.5, away from zero
        {96, 120, -11, "-14"},                             // -13.75
        {144, 96, -17, "-11"},                             // -11.33
        {120, 192, -14, "-22"},                            // -22.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.systemDpi) + " -> " + std::to_string(c.windowDpi));
        FakePlatform fake;
        fake.systemDpi = c.systemDpi;
        fake.primaryMonitorDpi = fake.windowDpi = c.windowDpi;
        fake.stockFontHeight = c.stockHeight;
        App app{fake};
        app.cleanup.add(releaseWindowResources);
        buildMainWindow(app);
        const auto made = fake.callsNamed("CreateFontIndirectA");
        std::string font = hex(static_cast<std::uint64_t>(fake.defaultGuiFont()));
        if (c.height == nullptr) {
            EXPECT_TRUE(made.empty());
        } else {
            ASSERT_EQ(made.size(), 1U);
            EXPECT_EQ(made[0].substr(0, made[0].find(" = ")), "CreateFontIndirectA(" + font + ", " + c.height + ")");
            font = made[0].substr(made[0].find(" = ") + 3);
        }
        // The window and every control use it; the clock line is measured in it.
        EXPECT_TRUE(called(fake, "SendMessageA(#1, 0x30, " + font + ", 0x0)"));
        for (Hwnd window : app.main.controls) {
            EXPECT_TRUE(called(fake, "SendMessageA(" + show(window) + ", 0x30, " + font + ", 0x0)")) << show(window);
        }
        EXPECT_EQ(fake.callsNamed("GetTextExtentPoint32A").front().rfind("GetTextExtentPoint32A(" + font + ", ", 0),
                  0U);
        // A font made goes with the window at the end.
        EXPECT_EQ(exitCodeOf([&] { exitProgram(app, 0); }), 0);
        EXPECT_EQ(fake.liveFonts(), 0U);
    }
}

TEST(ScaledWindow, TheClockLabelGrowsToItsWidestLineButNotPastTheClientArea) {
    // The widest line of 2015: "本地时间：2015年dd月dd日dd时dd分dd秒", 36 bytes, ten of them
    // the digit tried. The client area is the outer width less a 3-pixel frame a side
    // (5 at 144 DPI), so 标签1 (49 from the left, 215 wide) may reach 265 (396 at 144).
    struct Case {
        const char* what;
        int dpi;
        int charWidth;
        const char* wideDigit;
        int wideDigitWidth;
        const char* place;
    };
    const Case cases[] = {
        {"fits: stays", 96, 4, "", 0, "49, 4, 215, 20"},
        {"as wide as the line", 96, 7, "", 0, "49, 4, 252, 20"},
        {"stops at the client edge", 96, 8, "", 0, "49, 4, 265, 20"},
        // 26 x 4 + 10 x 12; the year is written as it is (256 if its digits were 7s too)
        {"the widest digit counts", 96, 4, "7", 12, "49, 4, 224, 20"},
        {"scaled, fits", 144, 8, "", 0, "74, 6, 323, 30"},  // 215 x 1.5 = 322.5
        {"scaled and grown", 144, 10, "", 0, "74, 6, 360, 30"},
        {"scaled and stopped", 144, 12, "", 0, "74, 6, 396, 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        atDpi(fake, c.dpi);
        fake.charWidth = c.charWidth;
        fake.wideChars = c.wideDigit;
        fake.wideCharWidth = c.wideDigitWidth;
        App app{fake};
        buildMainWindow(app);
        EXPECT_EQ(createdPlace(fake, Control::标签1), c.place);
    }
}

TEST(ScaledWindow, AWindowThatComesOutAtAnotherDpiIsLaidOutAgainForIt) {
    // Laid out for the 96-DPI primary monitor, the window finds itself on a 144-DPI one.
    FakePlatform fake;
    fake.windowDpi = 144;
    App app{fake};
    buildMainWindow(app);
    EXPECT_EQ(fake.callsNamed("CreateWindowExA").front(),
              "CreateWindowExA(0x0, TavikMainWindow, Tavik小助手, 0x2CA0000, 352, 279, 320, 210, #0, 0)");
    EXPECT_EQ(movesOf(fake, app.main.window), std::vector<std::string>{"MoveWindow(#1, 272, 226, 480, 315)"});
    EXPECT_EQ(createdPlace(fake, Control::分组框1), "8, 164, 456, 101");
    EXPECT_EQ(fake.callsNamed("CreateFontIndirectA").size(), 1U);
    // The drag pointer is the cursor size of 144 DPI, made from the same image.
    fake.clearCalls();
    app.onPictureButton(controlId(Control::图片框1), true);
    const auto made = fake.callsNamed("CreateIconFromResourceEx");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made.front().find("(4268, FALSE, 0x30000, 48, 48, "), std::string::npos) << made.front();
}

TEST(ScaledWindow, MovedToAnotherDisplayItTakesTheSuggestedPlaceAndLaysEverythingOutAgain) {
    FakePlatform fake;
    App app{fake};
    buildMainWindow(app);
    // A pick: the box has the arrow pointer of its own from now on.
    app.onPictureButton(controlId(Control::图片框1), true);
    app.onPictureButton(controlId(Control::图片框1), false);
    const std::size_t iconsBefore = fake.liveIcons();

    fake.windowDpi = 144;
    fake.clearCalls();
    app.onDpiChanged(144, Rect{100, 50, 580, 365});
    EXPECT_EQ(fake.calls().front(), "MoveWindow(#1, 100, 50, 480, 315)");
    const auto made = fake.callsNamed("CreateFontIndirectA");
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(made[0].substr(0, made[0].find(" = ")), "CreateFontIndirectA(0xF0, -17)");
    const std::string font = made[0].substr(made[0].find(" = ") + 3);
    for (Control control : {Control::标签1, Control::分组框1, Control::编辑框_时, Control::单选框4}) {
        EXPECT_TRUE(called(fake, "SendMessageA(" + show(app.main[control]) + ", 0x30, " + font + ", 0x1)"))
            << index(control);
    }
    EXPECT_EQ(movesOf(fake, app.main[Control::分组框1]),
              std::vector<std::string>{"MoveWindow(" + show(app.main[Control::分组框1]) + ", 8, 164, 456, 101)"});
    // 13-pixel line at 96 is 20 in the made font: 20 + 2 x 3; 8 x 1.5 + 2 + 2 x (3 + 1) = 22 < 24.
    EXPECT_EQ(movesOf(fake, app.main[Control::编辑框_秒]),
              std::vector<std::string>{"MoveWindow(" + show(app.main[Control::编辑框_秒]) + ", 203, 26, 24, 26)"});
    EXPECT_EQ(movesOf(fake, app.main[Control::标签1]),
              std::vector<std::string>{"MoveWindow(" + show(app.main[Control::标签1]) + ", 74, 6, 323, 30)"});
    // The target and the arrow pointer are made again at the new sizes; the old ones go.
    const auto icons = fake.callsNamed("CreateIconFromResourceEx");
    ASSERT_EQ(icons.size(), 2U);
    EXPECT_NE(icons[0].find("FALSE, 0x30000, 48, 48, 0x0, hotspot 2,4"), std::string::npos) << icons[0];
    EXPECT_NE(icons[1].find("TRUE, 0x30000, 48, 48, "), std::string::npos) << icons[1];
    EXPECT_EQ(fake.liveIcons(), iconsBefore);

    // Back on a 96-DPI display: the stock font again, the made one deleted once no
    // control has it, and every place as described.
    fake.windowDpi = 96;
    fake.clearCalls();
    app.onDpiChanged(96, Rect{100, 50, 420, 260});
    EXPECT_EQ(fake.calls().front(), "MoveWindow(#1, 100, 50, 320, 210)");
    const auto& calls = fake.calls();
    const auto lastFont = std::find(calls.rbegin(), calls.rend(),
                                    "SendMessageA(" + show(app.main[Control::任务时钟]) + ", 0x30, 0xF0, 0x1)");
    const auto deleted = std::find(calls.begin(), calls.end(), "DeleteObject(" + font + ")");
    ASSERT_NE(lastFont, calls.rend());
    ASSERT_NE(deleted, calls.end());
    EXPECT_GT(deleted - calls.begin(), calls.rend() - lastFont - 1) << "deleted while a control still had it";
    EXPECT_EQ(fake.liveFonts(), 0U);
    EXPECT_EQ(movesOf(fake, app.main[Control::分组框1]),
              std::vector<std::string>{"MoveWindow(" + show(app.main[Control::分组框1]) + ", 5, 109, 304, 67)"});
    EXPECT_EQ(movesOf(fake, app.main[Control::编辑框_秒]),
              std::vector<std::string>{"MoveWindow(" + show(app.main[Control::编辑框_秒]) + ", 135, 17, 16, 17)"});
}

}  // namespace
