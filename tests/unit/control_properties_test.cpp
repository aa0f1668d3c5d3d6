/*
 * Checks the helpers that read and write control properties through the platform layer, against a
 * FakePlatform that logs every call as text. Text reads return their own copy or an absent value.
 * Writing an edit's text also sends it the change notification, and a label's new caption is
 * invalidated. Timer periods restart only when they change, and checked and visible state go
 * through the platform. Pointer and picture writes build a handle from image bytes and free the
 * one they replace through OwnedCursor and OwnedIcon. Each fixture builds its own fake and
 * windows, so no state carries from one test to the next.
 */
#include "common/control_properties.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "common/images.h"
#include "fake_platform.h"

namespace {

class Properties : public ::testing::Test {
protected:
    FakePlatform fake;
    // 108 is the edit's id, the one writeText below is given and that shows as 0x6C in its
    // notification.
    Hwnd edit = fake.addWindow(FakeWindow{"EDIT", "22", Hwnd::none, 0, 0, 108, {}, true});
    Hwnd label = fake.addWindow(FakeWindow{"TavikLabel", "", Hwnd::none, 0, 0, 100, {}, true});
    // The timer window is created hidden.
    Hwnd timer = fake.addWindow(FakeWindow{"TavikTimer", "", Hwnd::none, 0, 0, 122, {}, false});
};

TEST_F(Properties, TextReadsAFreshCopyAndEmptyReadsAsAbsent) {
    // Text holds its own copy of the window text.
    const Text text = readText(fake, edit);
    EXPECT_STREQ(text.get(), "22");
    fake.window(edit).text = "";
    EXPECT_TRUE(readText(fake, edit).absent());
    // A handle with no window reads as absent too, rather than failing.
    EXPECT_TRUE(readText(fake, Hwnd{999}).absent()) << "no window reads as absent";
}

TEST_F(Properties, WritingAnEditsTextReportsTheChangeToItself) {
    fake.clearCalls();
    writeText(fake, edit, 108, "23");
    // 0x111 is WM_COMMAND; wParam 0x300006C carries EN_CHANGE (0x300) in the high word and id 108
    // (0x6C) in the low word, with the edit's handle as lParam, so the edit's change handling runs
    // as if it had been typed into.
    const std::vector<std::string> expected = {
        "SetText(" + show(edit) + ", 23)",
        "SendMessageA(" + show(edit) + ", 0x111, 0x300006C, " + hex(static_cast<std::uint64_t>(edit)) + ")",
    };
    EXPECT_EQ(fake.calls(), expected);
    writeText(fake, edit, 108, nullptr);
    EXPECT_EQ(fake.window(edit).text, "") << "the absent text empties the box";
}

TEST_F(Properties, ALabelIsInvalidatedWithItsNewCaption) {
    fake.clearCalls();
    // FALSE: the label is invalidated without erasing its background.
    writeLabelCaption(fake, label, "本地时间：");
    const std::vector<std::string> expected = {"SetText(" + show(label) + ", 本地时间：)",
                                               "InvalidateRect(" + show(label) + ", FALSE)"};
    EXPECT_EQ(fake.calls(), expected);
    fake.clearCalls();
    writeButtonCaption(fake, edit, "x");
    EXPECT_EQ(fake.calls().size(), 1U) << "a button repaints itself";
}

TEST_F(Properties, PeriodRestartsOnlyOnAChange) {
    // Starts with period 0, meaning no timer is running.
    Timer state{timer, 0};
    struct Step {
        int period;
        std::vector<std::string> calls;
        int stored;
    };
    const std::string t = show(timer);
    // From 0, 1000 starts the timer; 1000 again does nothing; 500 kills and restarts; 0 only
    // kills; 0 again does nothing; -5 is taken as 0, so nothing again.
    const Step steps[] = {
        {1000, {"SetTimer(" + t + ", 1000, 1000)"}, 1000},
        {1000, {}, 1000},
        {500, {"KillTimer(" + t + ", 1000)", "SetTimer(" + t + ", 1000, 500)"}, 500},
        {0, {"KillTimer(" + t + ", 1000)"}, 0},
        {0, {}, 0},
        {-5, {}, 0},  // a negative period counts as 0
    };
    for (const Step& step : steps) {
        fake.clearCalls();
        writePeriod(fake, state, step.period);
        EXPECT_EQ(fake.calls(), step.calls) << step.period;
        EXPECT_EQ(state.period, step.stored);
    }
    // After the steps no timer is left running.
    EXPECT_EQ(fake.activeTimers(), 0U);
}

TEST_F(Properties, CheckedIsBstCheckedAndVisibleIsShownWithShowWindow) {
    fake.window(edit).checked = true;
    EXPECT_TRUE(readChecked(fake, edit));
    fake.window(edit).checked = false;
    EXPECT_FALSE(readChecked(fake, edit));

    writeVisible(fake, label, false);
    EXPECT_FALSE(fake.window(label).visible);
    writeVisible(fake, label, true);
    EXPECT_TRUE(fake.window(label).visible);
    // 0 is SW_HIDE and 5 is SW_SHOW.
    EXPECT_EQ(fake.callsNamed("ShowWindow"),
              (std::vector<std::string>{"ShowWindow(" + show(label) + ", 0)", "ShowWindow(" + show(label) + ", 5)"}));
}

}  // namespace

// ------------------------------------------------------------------ mouse pointer and picture

namespace {

class PointerAndPicture : public ::testing::Test {
protected:
    FakePlatform fake;
    // The owning wrappers hold the handles that later writes replace and free.
    OwnedCursor pointer{fake};
    OwnedIcon shown{fake};
    Hwnd picture = fake.addWindow(FakeWindow{"TavikPicture", "", Hwnd::none, 0, 0, 105, {}, true});
};

using MousePointerProperty = PointerAndPicture;
using PictureProperty = PointerAndPicture;

TEST_F(MousePointerProperty, CursorBytesGiveACursorAndThePointerIsSetInPlace) {
    // The fake's pointer position, which the write reads back.
    fake.cursor = Point{123, 45};
    writeMousePointer(fake, picture, pointer, targetImage);
    ASSERT_NE(pointer.get(), IconHandle::none);
    // FALSE builds a cursor rather than an icon, from 4268 bytes at 32×32 with hotspot 8,6; the
    // position is then read and written back unchanged, so the new pointer shows without the mouse
    // moving.
    const std::vector<std::string> expected = {
        "CreateIconFromResourceEx(4268, FALSE, 0x30000, 32, 32, 0x0, hotspot 8,6) = " + show(pointer.get()),
        "GetCursorPos()",
        "SetCursorPos(123, 45)",
    };
    EXPECT_EQ(fake.calls(), expected);
}

TEST_F(MousePointerProperty, ANewPointerDestroysTheOldOneAndEmptyBytesRemoveIt) {
    writeMousePointer(fake, picture, pointer, targetImage);
    const IconHandle target = pointer.get();
    fake.clearCalls();
    writeMousePointer(fake, picture, pointer, arrowImage);
    const IconHandle arrow = pointer.get();
    ASSERT_NE(arrow, IconHandle::none);
    EXPECT_NE(arrow, target);
    // The old cursor is destroyed once replaced, leaving only one live image.
    EXPECT_EQ(fake.callsNamed("DestroyCursor"), std::vector<std::string>{"DestroyCursor(" + show(target) + ")"});
    EXPECT_EQ(fake.liveIcons(), 1U);

    fake.clearCalls();
    // Empty bytes remove the pointer without building anything, yet still free the old one.
    writeMousePointer(fake, picture, pointer, ByteSet{});
    EXPECT_EQ(pointer.get(), IconHandle::none);
    EXPECT_TRUE(fake.callsNamed("CreateIconFromResourceEx").empty());
    EXPECT_EQ(fake.callsNamed("DestroyCursor"), std::vector<std::string>{"DestroyCursor(" + show(arrow) + ")"});
    EXPECT_EQ(fake.callsNamed("SetCursorPos").size(), 1U) << "removing a pointer shows at once too";
    EXPECT_EQ(fake.liveIcons(), 0U);
}

TEST_F(MousePointerProperty, UnusableBytesLeaveNoPointerButStillFreeTheOldOne) {
    writeMousePointer(fake, picture, pointer, targetImage);
    const IconHandle old = pointer.get();
    const unsigned char notACursor[30] = {0, 0, 1, 0, 1, 0};
    // Bytes that give no cursor still free the previous one and leave none behind.
    writeMousePointer(fake, picture, pointer, ByteSet{notACursor, sizeof notACursor});
    EXPECT_EQ(pointer.get(), IconHandle::none);
    EXPECT_EQ(fake.callsNamed("DestroyCursor"), std::vector<std::string>{"DestroyCursor(" + show(old) + ")"});
    EXPECT_EQ(fake.liveIcons(), 0U);
}

TEST_F(MousePointerProperty, AControlWithoutAWindowIsNotNudged) {
    // With the window gone, the cursor is still built, but the position is neither read nor set.
    fake.window(picture).destroyed = true;
    writeMousePointer(fake, picture, pointer, targetImage);
    EXPECT_NE(pointer.get(), IconHandle::none);
    EXPECT_TRUE(fake.callsNamed("GetCursorPos").empty());
    EXPECT_TRUE(fake.callsNamed("SetCursorPos").empty());
}

// The main window answers WM_SETCURSOR for a control that has a pointer of its own,
// and leaves every other window to the default handling.
TEST(MousePointerPropertyOnScreen, SetCursorIsAnsweredOnlyForControlsWithAPointer) {
    FakePlatform fake;
    App app(fake);
    buildMainWindow(app);
    const Hwnd picture = app.main[Control::图片框1];
    const Hwnd titleBox = app.main[Control::编辑框_标题];
    fake.clearCalls();

    // Before any pick the picture box has no pointer of its own, so the default handling is left
    // alone.
    EXPECT_FALSE(app.onSetCursor(picture)) << "no pointer of its own at start";
    EXPECT_TRUE(fake.callsNamed("SetCursor").empty());

    // After a pick the picture box's own pointer is the arrow.
    app.onPictureButton(controlId(Control::图片框1), true);
    app.onPictureButton(controlId(Control::图片框1), false);
    const IconHandle arrow = app.hider->picker().pointer();
    ASSERT_NE(arrow, IconHandle::none);
    fake.clearCalls();
    EXPECT_TRUE(app.onSetCursor(picture));
    EXPECT_FALSE(app.onSetCursor(titleBox));
    EXPECT_FALSE(app.onSetCursor(app.main.window));
    EXPECT_FALSE(app.onSetCursor(Hwnd::none));
    // Exactly one SetCursor, for the picture box.
    EXPECT_EQ(fake.callsNamed("SetCursor"), std::vector<std::string>{"SetCursor(" + show(arrow) + ")"});
}

TEST_F(PictureProperty, ShowsTheNewImageThenFreesTheOldAndRepaints) {
    writePicture(fake, picture, shown, targetImage);
    const IconHandle first = shown.get();
    ASSERT_NE(first, IconHandle::none);
    fake.clearCalls();
    writePicture(fake, picture, shown, arrowImage);
    const IconHandle second = shown.get();
    ASSERT_NE(second, IconHandle::none);
    // TRUE builds an icon, from 744 bytes. The old icon is destroyed only after the box holds the
    // new one, then the box is invalidated with erase and updated at once.
    const std::vector<std::string> expected = {
        "CreateIconFromResourceEx(744, TRUE, 0x30000, 32, 32, 0x0) = " + show(second),
        "SetPictureIcon(" + show(picture) + ", " + show(second) + ")",
        "DestroyIcon(" + show(first) + ")",
        "InvalidateRect(" + show(picture) + ", TRUE)",
        "UpdateWindow(" + show(picture) + ")",
    };
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_EQ(fake.liveIcons(), 1U);
}

TEST_F(PictureProperty, TheEmptyPictureBlanksTheBox) {
    writePicture(fake, picture, shown, targetImage);
    const IconHandle before = shown.get();
    fake.clearCalls();
    writePicture(fake, picture, shown, emptyPicture);
    EXPECT_EQ(shown.get(), IconHandle::none);
    const std::vector<std::string> expected = {
        "SetPictureIcon(" + show(picture) + ", @0)",
        "DestroyIcon(" + show(before) + ")",
        "InvalidateRect(" + show(picture) + ", TRUE)",
        "UpdateWindow(" + show(picture) + ")",
    };
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_EQ(fake.liveIcons(), 0U);
}

}  // namespace
