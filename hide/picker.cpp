#include "hide/picker.h"

#include <cstddef>
#include <cstdint>

#include "common/control_properties.h"
#include "common/images.h"

namespace {

// How long each of the two text messages may take. A window whose thread does not
// answer in time yields no text instead of freezing the program.
constexpr std::uint32_t TextQueryTimeoutMs = 1000;
// The most of another window's text that is read, in bytes. The length a window
// announces is its own word: a real title is far shorter, and a window answering with a
// huge length must not make the program ask for that much memory.
constexpr std::size_t WindowTextLimit = std::size_t{32} * 1024;

// Left and top inclusive, right and bottom exclusive, as PtInRect.
bool pointInRect(Point point, const Rect& rect) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// A rectangle's area, width times height, kept as a sign and a magnitude. The
// differences of 32-bit coordinates need 33 bits, so their product can overflow even a
// signed 64-bit integer; its magnitude always fits an unsigned one. For every
// rectangle whose area fits in 32 bits this orders areas as 32-bit products do.
struct Area {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

std::uint64_t magnitudeOf(std::int64_t value) {
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

Area areaOf(const Rect& rect) {
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    Area area;
    area.magnitude = magnitudeOf(width) * magnitudeOf(height);
    area.negative = area.magnitude != 0 && ((width < 0) != (height < 0));
    return area;
}

bool smallerArea(const Area& a, const Area& b) {
    if (a.negative != b.negative) {
        return a.negative;
    }
    return a.negative ? a.magnitude > b.magnitude : a.magnitude < b.magnitude;
}

}  // namespace

TargetPicker::TargetPicker(Platform& platform, Hwnd picture, PickerSizes sizes)
    : platform_(platform), picture_(picture), sizes_(sizes), pointer_(platform), shown_(platform) {
    writePicture(platform_, picture_, shown_, targetImage, sizes_.picture);
}

void TargetPicker::setPointer(ByteSet image) {
    pointerImage_ = image;
    writeMousePointer(platform_, picture_, pointer_, image, sizes_.pointer);
}

void TargetPicker::onPressed() {
    dragging_ = true;
    setPointer(targetImage);
    writePicture(platform_, picture_, shown_, emptyPicture);
    // Lets the new pointer reach the screen before the capture starts.
    platform_.pumpPendingMessages();
    // When the button-up was already queued (a quick click while the program was busy),
    // the release has run in the drain: a capture taken now, with no button held, would
    // make the next click anywhere in the window a pick.
    if (dragging_ && platform_.getKeyState(win::VkLButton) < 0) {
        platform_.setCapture(picture_);
    }
}

Text TargetPicker::onReleased() {
    // Cleared first: the capture change this release causes is no loss.
    dragging_ = false;
    platform_.releaseCapture();
    return readWindowText(platform_, windowUnderCursor(platform_));
}

void TargetPicker::putTargetBack() {
    setPointer(arrowImage);
    writePicture(platform_, picture_, shown_, targetImage, sizes_.picture);
}

void TargetPicker::onCaptureLost() {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    putTargetBack();
}

void TargetPicker::releaseImages() {
    pointer_.reset();
    shown_.reset();
}

void TargetPicker::resize(PickerSizes sizes) {
    sizes_ = sizes;
    if (pointer_.held()) {
        setPointer(pointerImage_);
    }
    if (shown_.held()) {
        writePicture(platform_, picture_, shown_, targetImage, sizes_.picture);
    }
}

Hwnd windowUnderCursor(Platform& platform) {
    const Point point = platform.getCursorPos();
    Hwnd best = platform.windowFromPoint(point);
    if (best == Hwnd::none) {
        return Hwnd::none;
    }
    Rect bestRect = platform.getWindowRect(best);
    const Hwnd parent = platform.getParent(best);
    if (parent == Hwnd::none) {
        return best;
    }
    // Only the siblings below the hit window in Z order are looked at; of equal areas
    // the one found first stays.
    for (Hwnd sibling = platform.getNextWindow(best); sibling != Hwnd::none;
         sibling = platform.getNextWindow(sibling)) {
        const Rect rect = platform.getWindowRect(sibling);
        if (pointInRect(point, rect) && platform.getParent(sibling) == parent && platform.isWindowVisible(sibling) &&
            smallerArea(areaOf(rect), areaOf(bestRect))) {
            best = sibling;
            bestRect = rect;
        }
    }
    return best;
}

Text readWindowText(Platform& platform, Hwnd window) {
    if (!platform.isWindow(window)) {
        return Text();
    }
    return Text::adopt(platform.getTextTimeout(window, TextQueryTimeoutMs, WindowTextLimit));
}
