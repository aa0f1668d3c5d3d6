#pragma once
// Handles the program owns. An owner destroys its handle when it is given another one
// (reset) and when it goes; it can be moved but not copied. Long-lived owners live in
// the feature that owns the handle; an owner local to a block is that block's scope
// guard. Borrowed handles (shared system cursors, the stock font) are never put in one.
//
// ExitProcess runs no destructors: the exit path releases what it must explicitly.

#include <utility>

#include "platform/platform.h"

// `Release::release(platform, handle)` destroys a handle; `None` is "no handle".
template <typename Handle, Handle None, typename Release>
class Owned {
public:
    explicit Owned(Platform& platform, Handle handle = None) : platform_(&platform), handle_(handle) {}
    Owned(Owned&& other) noexcept : platform_(other.platform_), handle_(std::exchange(other.handle_, None)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            platform_ = other.platform_;
            handle_ = std::exchange(other.handle_, None);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle get() const { return handle_; }
    bool held() const { return handle_ != None; }
    // Destroys the handle held, if any, and holds `handle` from now on.
    void reset(Handle handle = None) {
        const Handle old = std::exchange(handle_, handle);
        if (old != None) {
            Release::release(*platform_, old);
        }
    }

private:
    Platform* platform_;
    Handle handle_;
};

namespace release {
struct Icon {
    static void release(Platform& platform, IconHandle icon) { platform.destroyIcon(icon); }
};
struct Cursor {
    static void release(Platform& platform, IconHandle cursor) { platform.destroyCursor(cursor); }
};
struct Menu {
    static void release(Platform& platform, MenuHandle menu) { platform.destroyMenu(menu); }
};
struct Handle {
    static void release(Platform& platform, KernelHandle handle) { platform.closeHandle(handle); }
};
struct Search {
    static void release(Platform& platform, KernelHandle search) { platform.findClose(search); }
};
struct Font {
    static void release(Platform& platform, FontHandle font) { platform.deleteFont(font); }
};
}  // namespace release

using OwnedIcon = Owned<IconHandle, IconHandle::none, release::Icon>;
using OwnedCursor = Owned<IconHandle, IconHandle::none, release::Cursor>;
using OwnedMenu = Owned<MenuHandle, MenuHandle::none, release::Menu>;
// Files, whose "no handle" is INVALID_HANDLE_VALUE.
using OwnedFile = Owned<KernelHandle, KernelHandle::invalid, release::Handle>;
// Tokens and threads, whose "no handle" is null.
using OwnedKernelObject = Owned<KernelHandle, KernelHandle::none, release::Handle>;
using OwnedSearch = Owned<KernelHandle, KernelHandle::invalid, release::Search>;
// A font the program made (never the stock one).
using OwnedFont = Owned<FontHandle, FontHandle::none, release::Font>;
