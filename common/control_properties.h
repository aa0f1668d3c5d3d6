#pragma once
// The properties through which handlers read and write controls. Every read of a text
// returns a new Text; an empty text reads as the absent text.

#include <cstdint>

#include "common/owned.h"
#include "common/text.h"
#include "platform/platform.h"

// The timer id every timer control uses on its own window.
inline constexpr std::uintptr_t TimerId = 1000;

// A timer control: its window and the period it runs at, 0 while stopped.
struct Timer {
    Hwnd window = Hwnd::none;
    int period = 0;
};

// visible (the main window): SW_SHOW or SW_HIDE.
void writeVisible(Platform& platform, Hwnd window, bool visible);

// text (edit boxes) and caption (labels, buttons).
Text readText(Platform& platform, Hwnd control);
// Replaces an edit's contents, then reports EN_CHANGE to the edit itself.
void writeText(Platform& platform, Hwnd edit, std::uintptr_t editId, const char* text);
// Replaces a label's caption; the label is invalidated so that it redraws with it.
void writeLabelCaption(Platform& platform, Hwnd label, const char* caption);
// Replaces a button's caption; the button repaints itself.
void writeButtonCaption(Platform& platform, Hwnd button, const char* caption);

// period (timers): equal periods change nothing; otherwise a running timer is stopped
// and a positive period starts it again. A negative period counts as 0.
void writePeriod(Platform& platform, Timer& timer, int period);

// checked (radio buttons): BM_GETCHECK answers BST_CHECKED.
bool readChecked(Platform& platform, Hwnd radio);
// BM_SETCHECK, which changes this button alone: the others of its group keep theirs.
void writeChecked(Platform& platform, Hwnd radio, bool checked);

// mouse pointer: empty bytes remove the control's own pointer (`pointer`), cursor-file
// bytes give a new one. The previous one is destroyed, and the pointer is set to where
// it is so that the change shows at once. `size` > 0: the pointer is made that size.
void writeMousePointer(Platform& platform, Hwnd control, OwnedCursor& pointer, ByteSet cursorFile, int size = 0);

// picture (picture boxes): shows the image of the cursor-file bytes, or nothing for
// empty bytes, and repaints at once. The previous picture (`shown`) is destroyed. `size` > 0:
// the image is made that size (the box's own).
void writePicture(Platform& platform, Hwnd picture, OwnedIcon& shown, ByteSet image, int size = 0);
