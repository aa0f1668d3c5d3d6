/*
 * Tests three pieces of the window picker against FakePlatform, which records each platform call
 * as a string and answers from windows the test adds. windowUnderCursor starts from the window
 * WindowFromPoint reports and walks its following siblings, keeping the smallest visible one that
 * holds the cursor. readWindowText makes one bounded, timed read and returns an absent Text for no
 * window, a destroyed one, a hung one or an empty text. TargetPicker is driven by onPressed, then
 * onReleased, then putTargetBack, and the tests pin the exact order of its icon, cursor and
 * capture calls.
 */
#include "hide/picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "common/images.h"
#include "fake_platform.h"

namespace {

// ------------------------------------------------------------------ windowUnderCursor

// One window of a layout: its parent (an index into the layout, or -1 for the shared
// parent window that the layout lives in), its rectangle and whether it is visible.
struct Layout {
    // Container and indexes give a parent; TopLevel falls through both branches of the test's loop
    // and leaves the parent unset.
    int parent;
    Rect rect;
    bool visible = true;
    int owner = -1;  // for top-level windows: the index of the owner, if any
};

// All three are negative, so none collides with an index. Container and TopLevel appear only in
// Layout::parent, and NoWindow appears only in hit and expected.
constexpr int Container = -1;
constexpr int NoWindow = -2;
constexpr int TopLevel = -3;

struct SiblingCase {
    const char* name;
    std::vector<Layout> windows;  // created in this order, which is their Z order among siblings
    Point cursor;
    int hit;       // what WindowFromPoint reports, or NoWindow
    int expected;  // index of the picked window, or NoWindow
};

// Each SiblingCase becomes its own test, named by its name field.
class WindowUnderCursor : public ::testing::TestWithParam<SiblingCase> {};

// The container is a visible 1000 by 1000 window, so every layout window sits inside a real
// parent. Handles are compared through show, so a failure prints readable handles. The first
// recorded call must be GetCursorPos.
TEST_P(WindowUnderCursor, PicksTheSmallestVisibleSiblingBelowTheHitWindow) {
    const SiblingCase& c = GetParam();
    FakePlatform fake;
    FakeWindow container;
    container.rect = Rect{0, 0, 1000, 1000};
    container.visible = true;
    const Hwnd parentWindow = fake.addWindow(container);
    std::vector<Hwnd> handles;
    for (const Layout& layout : c.windows) {
        FakeWindow w;
        // A parent index must point at an earlier entry, since handles.at only knows windows
        // already created; a forward index throws out_of_range.
        if (layout.parent == Container) {
            w.parent = parentWindow;
        } else if (layout.parent >= 0) {
            w.parent = handles.at(static_cast<std::size_t>(layout.parent));
        }
        if (layout.owner >= 0) {
            w.owner = handles.at(static_cast<std::size_t>(layout.owner));
        }
        w.rect = layout.rect;
        w.visible = layout.visible;
        handles.push_back(fake.addWindow(w));
    }
    fake.cursor = c.cursor;
    // The hit is set directly rather than derived from the rectangles, so geometry only matters
    // for the siblings the walk examines.
    fake.windowAtPoint = c.hit == NoWindow ? Hwnd::none : handles.at(static_cast<std::size_t>(c.hit));

    const Hwnd picked = windowUnderCursor(fake);

    const Hwnd expected = c.expected == NoWindow ? Hwnd::none : handles.at(static_cast<std::size_t>(c.expected));
    EXPECT_EQ(show(picked), show(expected));
    ASSERT_FALSE(fake.calls().empty());
    EXPECT_EQ(fake.calls().front(), "GetCursorPos()");
}

// Rectangles are left, top, right, bottom, with the right and bottom edges outside. That gives
// areas of 10000 for Big, 1600 for Small and 400 for Smaller.
const Rect Big{0, 0, 100, 100};
const Rect Small{10, 10, 50, 50};
const Rect Smaller{20, 20, 40, 40};
const Rect SmallElsewhere{60, 60, 70, 70};

// Only a strictly smaller area replaces the current pick. In SmallestOfSeveralWins the walk starts
// at Big (10000), takes Small (1600), then Smaller (400), and keeps Smaller against the last Small
// (1600 is not below 400), giving index 2. In HugeAreasCompareWithoutOverflow the first side is
// 4,000,000,000, already wider than a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    SiblingLayouts, WindowUnderCursor,
    ::testing::Values(
        SiblingCase{"NoWindowUnderThePointer", {{Container, Big}}, {30, 30}, NoWindow, NoWindow},
        SiblingCase{"NestedChildIsPickedItself", {{Container, Big}, {0, Small}}, {30, 30}, 1, 1},
        SiblingCase{"SmallerSiblingBelowWins", {{Container, Big}, {Container, Small}}, {30, 30}, 0, 1},
        SiblingCase{"SmallestOfSeveralWins",
                    {{Container, Big}, {Container, Small}, {Container, Smaller}, {Container, Small}},
                    {30, 30},
                    0,
                    2},
        SiblingCase{"SiblingAboveIsNotExamined", {{Container, Small}, {Container, Big}}, {30, 30}, 1, 1},
        SiblingCase{"EqualAreasKeepTheFirst",
                    {{Container, Big}, {Container, Small}, {Container, Rect{20, 20, 60, 60}}},
                    {30, 30},
                    0,
                    1},
        SiblingCase{"EqualAreaDoesNotReplaceTheHitWindow", {{Container, Small}, {Container, Small}}, {30, 30}, 0, 0},
        SiblingCase{"InvisibleSiblingIsSkipped", {{Container, Big}, {Container, Small, false}}, {30, 30}, 0, 0},
        SiblingCase{
            "SiblingNotHoldingThePointIsSkipped", {{Container, Big}, {Container, SmallElsewhere}}, {30, 30}, 0, 0},
        SiblingCase{"RightEdgeIsOutside", {{Container, Big}, {Container, Small}}, {50, 30}, 0, 0},
        SiblingCase{"BottomEdgeIsOutside", {{Container, Big}, {Container, Small}}, {30, 50}, 0, 0},
        SiblingCase{"LeftAndTopEdgesAreInside", {{Container, Big}, {Container, Small}}, {10, 10}, 0, 1},
        SiblingCase{"TopLevelWindowIsTheResult", {{TopLevel, Big}, {TopLevel, Small}}, {30, 30}, 0, 0},
        // Owned windows report their owner as parent: only windows with the same owner compete.
        SiblingCase{"SiblingOfAnotherParentIsSkipped",
                    {{TopLevel, Rect{0, 0, 900, 900}},
                     {TopLevel, Rect{0, 0, 900, 900}},
                     {TopLevel, Big, true, 0},
                     {TopLevel, Small, true, 1}},
                    {30, 30},
                    2,
                    2},
        SiblingCase{"SiblingOfTheSameOwnerCompetes",
                    {{TopLevel, Rect{0, 0, 900, 900}}, {TopLevel, Big, true, 0}, {TopLevel, Small, true, 0}},
                    {30, 30},
                    1,
                    2},
        // An inverted rectangle has a negative area, which no sibling's area is below.
        SiblingCase{"InvertedHitRectangleIsNotReplaced",
                    {{Container, Rect{100, 0, 0, 100}}, {Container, Small}},
                    {30, 30},
                    0,
                    0},
        // Areas beyond 32 bits still compare by size, without overflow.
        SiblingCase{"HugeAreasCompareWithoutOverflow",
                    {{Container, Rect{-2000000000, -2000000000, 2000000000, 2000000000}},
                     {Container, Rect{-1000000000, -1000000000, 1000000000, 1000000000}}},
                    {0, 0},
                    0,
                    1}),
    [](const ::testing::TestParamInfo<SiblingCase>& layout) { return std::string(layout.param.name); });

// Pins the walk itself. The hit window's rectangle and parent are read but not its visibility.
// Each following sibling is asked for rectangle, parent and visibility, then GW_HWNDNEXT, and the
// walk stops when that returns no window.
TEST(WindowUnderCursorWalk, AsksTheRectParentAndVisibilityOfEachFollowingSibling) {
    FakePlatform fake;
    FakeWindow container;
    const Hwnd parent = fake.addWindow(container);
    FakeWindow big;
    big.parent = parent;
    big.rect = Big;
    big.visible = true;
    // Copying big keeps the same parent and visibility, so only the rectangle differs.
    FakeWindow small = big;
    small.rect = Small;
    const Hwnd hit = fake.addWindow(big);
    const Hwnd next = fake.addWindow(small);
    fake.cursor = Point{30, 30};
    fake.windowAtPoint = hit;

    EXPECT_EQ(show(windowUnderCursor(fake)), show(next));

    const std::vector<std::string> expected = {
        "GetCursorPos()",
        "WindowFromPoint(30, 30)",
        "GetWindowRect(" + show(hit) + ")",
        "GetParent(" + show(hit) + ")",
        "GetWindow(" + show(hit) + ", GW_HWNDNEXT)",
        "GetWindowRect(" + show(next) + ")",
        "GetParent(" + show(next) + ")",
        "IsWindowVisible(" + show(next) + ")",
        "GetWindow(" + show(next) + ", GW_HWNDNEXT)",
    };
    // Comparing the whole list fixes both which calls are made and their order.
    EXPECT_EQ(fake.calls(), expected);
}

// ------------------------------------------------------------------ readWindowText

class ReadWindowText : public ::testing::Test {
protected:
    FakePlatform fake;

    Hwnd windowWithText(const std::string& text) {
        FakeWindow w;
        w.text = text;
        return fake.addWindow(w);
    }

    // Mapping absent to a marker lets an absent Text and an empty string fail differently.
    static std::string textOf(const Text& text) { return text.absent() ? "(absent)" : std::string(text.get()); }
};

// Calls are cleared on each pass, so the GetTextTimeout check covers only the current window.
TEST_F(ReadWindowText, NoWindowOrAGoneOneGivesTheAbsentTextWithoutAsking) {
    const Hwnd gone = windowWithText("gone");
    fake.window(gone).destroyed = true;
    for (const Hwnd window : {Hwnd::none, gone}) {
        fake.clearCalls();
        EXPECT_TRUE(readWindowText(fake, window).absent());
        EXPECT_TRUE(fake.callsNamed("GetTextTimeout").empty());
    }
}

// Exactly one timed read is made, with 1000 and 32768 as its bounds, and no plain GetText read is
// made.
TEST_F(ReadWindowText, AsksOnceWithABoundedWaitAndABoundedLength) {
    const Hwnd window = windowWithText("Notepad");
    const Text text = readWindowText(fake, window);
    EXPECT_EQ(textOf(text), "Notepad");
    EXPECT_EQ(fake.callsNamed("GetTextTimeout"),
              std::vector<std::string>{"GetTextTimeout(" + show(window) + ", 1000, 32768)"});
    EXPECT_TRUE(fake.callsNamed("GetText").empty()) << "an unbounded read was made";
}

// A hung window and an empty text both come back absent, not as an empty string.
TEST_F(ReadWindowText, AnEmptyTextOrAWindowThatDoesNotAnswerGivesTheAbsentText) {
    const Hwnd empty = windowWithText("");
    const Hwnd busy = windowWithText("Busy program");
    fake.window(busy).hung = true;
    for (const Hwnd window : {empty, busy}) {
        EXPECT_TRUE(readWindowText(fake, window).absent());
    }
}

// Builds at least 6000 bytes of text, to show that a text below the 32 KiB bound is neither cut
// nor read in pieces.
TEST_F(ReadWindowText, ReadsATextOfThousandsOfBytesWhole) {
    std::string longText;
    for (int i = 0; longText.size() < 6000; ++i) {
        longText += "line " + std::to_string(i) + "; ";
    }
    const Hwnd window = windowWithText(longText);
    EXPECT_EQ(textOf(readWindowText(fake, window)), longText);
}

// What the program gets of another window's text: Windows holds it in UTF-16, the
// program in code page 936, at most 32 KiB of it whatever length the window announces.
TEST_F(ReadWindowText, TakesTheTextInCodePage936CutBetweenCharactersAt32KiB) {
    // This is the same 32768 passed as the length bound in the timed read.
    constexpr std::size_t Limit = 32 * 1024;
    struct Case {
        const char* what;
        std::u16string text;
        // announced is the length the fake window reports, independent of the stored text. The
        // shorter of the two wins: "Title" with 2 gives "Ti", and "abc" with 40 gives "abc".
        long announced;
        std::string expected;
    };
    // xs is 32767 single-byte characters. After xs, "中" would take bytes 32768 and 32769 and cross
    // the bound, so it is dropped. After xs.substr(1), 32766 bytes, "中" ends exactly at 32768 and
    // is kept while "文" is dropped. Characters the code page lacks become one "?" each, and a
    // surrogate pair becomes two.
    const std::u16string xs(Limit - 1, u'x');
    const Case cases[] = {
        {"Chinese", u"记事本 - 新建", -1, "记事本 - 新建"},
        {"a shorter text than announced ends at its end", u"abc", 40, "abc"},
        {"a huge announced length", u"Title", 1L << 40, "Title"},
        {"the largest announced length", u"Title", std::numeric_limits<long>::max(), "Title"},
        {"a shorter announced length cuts the text", u"Title", 2, "Ti"},
        {"a character code page 936 lacks", u"Caf\u00E9 \u0E01\uD55C", -1, "Caf\xA8\xA6 ??"},
        {"a character outside the basic plane, one per unit", u"A\U0001F600B", -1, "A??B"},
        {"a text longer than the bound", std::u16string(40000, u'x'), -1, std::string(Limit, 'x')},
        {"a text exactly at the bound", std::u16string(Limit, u'y'), -1, std::string(Limit, 'y')},
        {"a double-byte character across the bound is left out", xs + u"中文", -1, std::string(Limit - 1, 'x')},
        {"a double-byte character ending at the bound is kept", xs.substr(1) + u"中文", -1,
         std::string(Limit - 2, 'x') + "中"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh platform, so handles and recorded calls do not carry over between
        // cases.
        FakePlatform platform;
        FakeWindow w;
        w.unicodeText = c.text;
        w.announcedLength = c.announced;
        const Hwnd window = platform.addWindow(w);
        EXPECT_EQ(textOf(readWindowText(platform, window)), c.expected) << c.what;
    }
}

// ------------------------------------------------------------------ press and release

class Picker : public ::testing::Test {
protected:
    // Members initialise in declaration order, so fake exists before the picture box is added to
    // it, and both exist before picker is built from them.
    FakePlatform fake;
    Hwnd picture = fake.addWindow(FakeWindow{"TavikPicture", "", Hwnd::none, 0, 0, 105, {}, true});
    TargetPicker picker{fake, picture};

    // Drops the constructor's calls, so each test sees only the calls it causes.
    void SetUp() override { fake.clearCalls(); }

    // A window of another program with a button inside, at a place of its own.
    Hwnd otherProgram(const std::string& title, Hwnd& button) {
        // The top-level window and its button have their own text and rectangles, separate from
        // the picture box.
        FakeWindow top;
        top.text = title;
        top.rect = Rect{600, 300, 900, 500};
        top.visible = true;
        const Hwnd window = fake.addWindow(top);
        FakeWindow child;
        child.text = "Target Button";
        child.parent = window;
        child.rect = Rect{610, 310, 730, 338};
        child.visible = true;
        button = fake.addWindow(child);
        return window;
    }

    // Releases as the owner does: takes the text, then puts the target back.
    std::string release() {
        // The text is taken before putTargetBack, the same order the release test checks.
        const Text text = picker.onReleased();
        picker.putTargetBack();
        return text.absent() ? "(absent)" : text.get();
    }
    std::string pressAndRelease() {
        picker.onPressed();
        return release();
    }
};

// Uses its own platform, because the fixture's SetUp has already cleared the constructor's calls.
// The picture is set into the box at once, and no pointer is made yet.
TEST_F(Picker, TheBoxShowsTheTargetFromTheStart) {
    FakePlatform platform;
    const Hwnd box = platform.addWindow(FakeWindow{"TavikPicture", "", Hwnd::none, 0, 0, 105, {}, true});
    const TargetPicker fresh(platform, box);
    ASSERT_NE(fresh.picture(), IconHandle::none);
    EXPECT_EQ(fresh.pointer(), IconHandle::none) << "the system arrow until the first pick";
    EXPECT_EQ(platform.callsNamed("SetPictureIcon"),
              std::vector<std::string>{"SetPictureIcon(" + show(box) + ", " + show(fresh.picture()) + ")"});
}

// The press makes the target pointer, moves the cursor, and empties and repaints the box. It then
// drains pending messages and checks that the left button is still down. Capture comes last, which
// is what the draining test below relies on.
TEST_F(Picker, PressCarriesTheTargetAndCapturesTheMouse) {
    const IconHandle shownPicture = picker.picture();
    ASSERT_NE(shownPicture, IconHandle::none);
    picker.onPressed();
    const IconHandle pointer = picker.pointer();
    ASSERT_NE(pointer, IconHandle::none);
    const std::vector<std::string> expected = {
        "CreateIconFromResourceEx(4268, FALSE, 0x30000, 32, 32, 0x0, hotspot 8,6) = " + show(pointer),
        "GetCursorPos()",
        "SetCursorPos(500, 400)",
        "SetPictureIcon(" + show(picture) + ", @0)",
        "DestroyIcon(" + show(shownPicture) + ")",
        "InvalidateRect(" + show(picture) + ", TRUE)",
        "UpdateWindow(" + show(picture) + ")",
        "PumpPendingMessages()",
        "GetKeyState(0x1) = down",
        "SetCapture(" + show(picture) + ")",
    };
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_EQ(picker.picture(), IconHandle::none);
    EXPECT_EQ(fake.capture, static_cast<std::uintptr_t>(picture));
}

// taken is the number of calls onReleased made. position returns the first call starting with a
// prefix, or -1.
TEST_F(Picker, ReleaseYieldsTheTextUnderThePointerAndPutsTheTargetBack) {
    Hwnd button = Hwnd::none;
    const Hwnd other = otherProgram("Other Program", button);
    picker.onPressed();
    const IconHandle target = picker.pointer();
    fake.cursor = Point{650, 450};
    fake.windowAtPoint = other;
    fake.clearCalls();

    const Text picked = picker.onReleased();
    ASSERT_FALSE(picked.absent());
    EXPECT_STREQ(picked.get(), "Other Program");
    const std::size_t taken = fake.calls().size();
    picker.putTargetBack();

    const std::vector<std::string>& calls = fake.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "ReleaseCapture()");
    EXPECT_EQ(fake.capture, 0U);
    // The order of the steps: pick, the arrow pointer, the picture.
    auto position = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind(prefix, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int pick = position("WindowFromPoint(650, 450)");
    const int arrow = position("CreateIconFromResourceEx(748, FALSE, 0x30000, 32, 32, 0x0, hotspot 2,4)");
    const int oldPointerGone = position("DestroyCursor(" + show(target) + ")");
    const int pictureBack = position("CreateIconFromResourceEx(4264, TRUE");
    // ReleaseCapture comes first at index 0, so the pick must be later but still inside
    // onReleased. The arrow pointer, the destroyed target pointer and the recreated picture must
    // come in that order, all within putTargetBack.
    EXPECT_GT(pick, 0);
    EXPECT_LT(pick, static_cast<int>(taken)) << "the window is picked before the target comes back";
    EXPECT_GE(arrow, static_cast<int>(taken)) << "the pointer changed before the owner had the text";
    EXPECT_GT(oldPointerGone, arrow);
    EXPECT_GT(pictureBack, oldPointerGone);
    EXPECT_NE(picker.picture(), IconHandle::none);
    EXPECT_NE(picker.pointer(), IconHandle::none);
}

// WindowFromPoint reports the button, and its own text is returned rather than its top-level
// window's.
TEST_F(Picker, ReleaseOverAControlInsideAnotherProgramTakesTheControlsText) {
    Hwnd button = Hwnd::none;
    otherProgram("Other Program", button);
    picker.onPressed();
    fake.cursor = Point{620, 320};
    fake.windowAtPoint = button;
    EXPECT_EQ(release(), "Target Button");
}

// Three cases give no text: the picture box itself, no window at all, and a hung window. Each runs
// a full press and release.
TEST_F(Picker, PressAndReleaseInPlaceOrOverNothingOrAHungWindowYieldsTheAbsentText) {
    Hwnd button = Hwnd::none;
    const Hwnd stuck = otherProgram("Stuck Program", button);
    fake.window(stuck).hung = true;
    for (const Hwnd under : {picture, Hwnd::none, stuck}) {
        fake.windowAtPoint = under;  // the picture box has no text
        EXPECT_EQ(pressAndRelease(), "(absent)") << show(under);
    }
}

// An EDIT control and a window with no parent both give their text, including non-ASCII text.
TEST_F(Picker, ReleaseOverAnEditOrATopLevelWindowTakesItsText) {
    FakeWindow edit;
    edit.className = "EDIT";
    edit.text = "Typed Title";
    fake.windowAtPoint = fake.addWindow(edit);
    EXPECT_EQ(pressAndRelease(), "Typed Title");
    FakeWindow main;
    main.text = "Tavik小助手";
    fake.windowAtPoint = fake.addWindow(main);
    EXPECT_EQ(pressAndRelease(), "Tavik小助手");
}

// before already counts the picture made by the constructor. After three picks the arrow pointer
// and the picture are live, one more than before, and releaseImages frees both.
TEST_F(Picker, RepeatedPicksKeepOneCursorAndOnePictureAndReleasingFreesThem) {
    const std::size_t before = fake.liveIcons();
    for (int i = 0; i < 3; ++i) {
        pressAndRelease();
    }
    // The arrow pointer and the target picture are owned; the target pointer is gone.
    EXPECT_EQ(fake.liveIcons(), before + 1);
    const IconHandle pointer = picker.pointer();
    const IconHandle shown = picker.picture();
    fake.clearCalls();
    picker.releaseImages();
    EXPECT_EQ(fake.liveIcons(), before + 1 - 2);
    const std::vector<std::string> calls = fake.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DestroyCursor(" + show(pointer) + ")"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DestroyIcon(" + show(shown) + ")"), calls.end());
}

// A quick click while the program was busy: the button-up is already queued when the
// press drains the queue, so the release runs there, and no capture may be taken after it.
TEST_F(Picker, AReleaseHandledWhileDrainingLeavesNoCapture) {
    // Simulates a quick click. The button is already up when the press drains messages, so the
    // release runs inside the pump. GetKeyState then reports up, and the press must not take the
    // capture.
    fake.onPump = [&] {
        fake.leftButtonDown = false;
        release();
    };
    picker.onPressed();
    const std::vector<std::string> calls = fake.calls();
    const auto released = std::find(calls.begin(), calls.end(), "ReleaseCapture()");
    ASSERT_NE(released, calls.end()) << "the queued release did not run";
    EXPECT_EQ(std::find(released, calls.end(), "SetCapture(" + show(picture) + ")"), calls.end())
        << "the capture was taken after the release";
    EXPECT_EQ(fake.capture, 0U) << "the next click anywhere would be taken for a pick";
    EXPECT_NE(picker.picture(), IconHandle::none) << "the target is not back in its box";
}

// WM_CAPTURECHANGED also comes from the box's own ReleaseCapture: that is no loss, and
// the release goes on to pick. A loss after the release changes nothing.
TEST_F(Picker, ItsOwnReleaseOfTheCaptureIsNoLoss) {
    // Every capture change reports a loss, including the one caused by the picker's own
    // ReleaseCapture during release.
    fake.onCaptureChanged = [&](Hwnd) { picker.onCaptureLost(); };
    Hwnd button = Hwnd::none;
    fake.windowAtPoint = otherProgram("Other Program", button);
    picker.onPressed();
    EXPECT_TRUE(picker.dragging());
    EXPECT_EQ(release(), "Other Program");
    EXPECT_FALSE(picker.dragging());
    const std::size_t icons = fake.liveIcons();
    fake.clearCalls();
    // A loss reported after the release makes no calls and frees no icons.
    picker.onCaptureLost();
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(fake.liveIcons(), icons);
}

// The display's scale changes in the middle of a drag: the target pointer is made again
// at the new cursor size and stays the pointer, and the emptied box stays empty.
TEST_F(Picker, AScaleChangeDuringADragRemakesThePointerAndLeavesTheBoxBlank) {
    // Resizing mid-drag makes exactly one new 48 by 48 pointer with the press's hotspot. The live
    // icon count stays the same, so the old pointer is freed. The box is not refilled, and the
    // release later makes the arrow and then the picture at 48 by 48.
    picker.onPressed();
    const IconHandle before = picker.pointer();
    const std::size_t icons = fake.liveIcons();
    fake.clearCalls();
    picker.resize(PickerSizes{48, 48});
    const auto made = fake.callsNamed("CreateIconFromResourceEx");
    ASSERT_EQ(made.size(), 1U);
    EXPECT_NE(made[0].find("FALSE, 0x30000, 48, 48, 0x0, hotspot 8,6"), std::string::npos) << made[0];
    EXPECT_NE(picker.pointer(), before);
    EXPECT_EQ(picker.picture(), IconHandle::none);
    EXPECT_EQ(fake.liveIcons(), icons);
    // Put back after the release at the new size.
    fake.clearCalls();
    release();
    const auto back = fake.callsNamed("CreateIconFromResourceEx");
    ASSERT_EQ(back.size(), 2U);
    EXPECT_NE(back[1].find("TRUE, 0x30000, 48, 48, "), std::string::npos) << back[1];
}

}  // namespace
