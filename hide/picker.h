#pragma once
// The target picker: drag the target from its picture box onto any window to take
// that window's text.

#include "common/owned.h"
#include "common/text.h"
#include "platform/platform.h"

// The sizes the picker makes its images at, in pixels: the picture fills its box, the
// pointers are the system's cursor size for the display. 0: the image's own size.
struct PickerSizes {
    int picture = 0;
    int pointer = 0;
};

class TargetPicker {
public:
    // The picture box shows the target from the start.
    TargetPicker(Platform& platform, Hwnd picture, PickerSizes sizes = {});
    TargetPicker(const TargetPicker&) = delete;
    TargetPicker& operator=(const TargetPicker&) = delete;

    // Left button pressed on the picture box: the pointer becomes the target, the box
    // blank, and the box takes the mouse.
    void onPressed();
    // Left button released: the mouse is let go and the text of the window under the
    // pointer is yielded (absent for none). The owner writes it where it wants it, then
    // calls putTargetBack(), which makes the pointer the arrow and shows the target again.
    Text onReleased();
    void putTargetBack();
    // The box lost the mouse during a drag (another window took it): the target comes
    // back as after a pick, and nothing is picked. Its own release is no such loss.
    void onCaptureLost();
    // From a press until its release or the loss of the capture.
    bool dragging() const { return dragging_; }

    // The box's own pointer: none until the first pick.
    IconHandle pointer() const { return pointer_.get(); }
    // The picture the box shows: none during a drag.
    IconHandle picture() const { return shown_.get(); }
    // Destroys the pointer and the picture (the box shows nothing from then on).
    void releaseImages();
    // The display's scale changed: the picture and the pointer the box has are made again
    // at the new sizes.
    void resize(PickerSizes sizes);

private:
    void setPointer(ByteSet image);

    Platform& platform_;
    Hwnd picture_;
    PickerSizes sizes_;
    OwnedCursor pointer_;
    ByteSet pointerImage_{};  // what the pointer was made from
    OwnedIcon shown_;
    bool dragging_ = false;
};

// The innermost window under the pointer, preferring the smallest visible sibling
// below it in Z order that also holds the point.
Hwnd windowUnderCursor(Platform& platform);
// The window's text, asked of the window itself; absent for no window or no text.
Text readWindowText(Platform& platform, Hwnd window);
