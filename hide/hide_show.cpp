#include "hide/hide_show.h"

#include "common/control_properties.h"
#include "common/message_box.h"
#include "common/text.h"

namespace {

constexpr const char* NoTitleWarning = "请选取需要隐藏的窗口！";
constexpr const char* HiddenReport = "成功隐藏了";
constexpr const char* NotFoundBefore = "找不到标题为“";
constexpr const char* NotFoundAfter = "”的窗口。";
constexpr const char* CannotBindText = "无法取得 FindWindowA 或 ShowWindow。";

// The first id issued is one above the base.
constexpr std::uintptr_t FirstHotkeyId = HotkeyIdBase + 1;

struct ModifierFlags {
    std::int32_t code;
    std::uint32_t flags;
};

// The program's modifier codes and the MOD_ flags they stand for.
constexpr ModifierFlags ModifierTable[] = {
    {HotkeyModifierCtrl, win::ModControl},
    {HotkeyModifierShift, win::ModShift},
    {HotkeyModifierCtrlShift, win::ModControl | win::ModShift},
    {HotkeyModifierAlt, win::ModAlt},
    {HotkeyModifierCtrlAlt, win::ModControl | win::ModAlt},
    {HotkeyModifierShiftAlt, win::ModShift | win::ModAlt},
};

// Codes outside the table are taken as MOD_ flags already.
std::uint32_t modifierFlags(std::int32_t code) {
    for (const ModifierFlags& entry : ModifierTable) {
        if (entry.code == code) {
            return entry.flags;
        }
    }
    return static_cast<std::uint32_t>(code);
}

}  // namespace

int registerHotkey(Platform& platform, HotkeyRegistry& registry, Hwnd owner, Hwnd notifyControl,
                   std::int32_t modifierCode, std::uint32_t virtualKey) {
    const std::uint32_t flags = modifierFlags(modifierCode);
    registry.notifyControl = notifyControl;
    ++registry.sequence;
    const int id = HotkeyIdBase + registry.sequence;
    registry.lastId = id;
    // A refused registration keeps its id used up.
    return platform.registerHotKey(owner, id, flags, virtualKey) ? id : 0;
}

WindowHider::WindowHider(Platform& platform, const HideControls& controls, FatalError& fatal)
    : platform_(platform),
      controls_(controls),
      fatal_(fatal),
      picker_(platform, controls.picture, controls.imageSizes) {}

void WindowHider::registerHotkeys(Hwnd owner, Hwnd notifyControl) {
    hideHotkeyId_ = registerHotkey(platform_, hotkeys_, owner, notifyControl, HotkeyModifierAlt, VirtualKeyZ);
    showHotkeyId_ = registerHotkey(platform_, hotkeys_, owner, notifyControl, HotkeyModifierAlt, VirtualKeyX);
}

void WindowHider::onHotkey(std::uintptr_t id) {
    const auto lastId = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hotkeys_.lastId));
    if (id >= FirstHotkeyId && id <= lastId && hotkeys_.notifyControl != Hwnd::none) {
        onHotkeyFeedback(static_cast<int>(id));
    }
}

void WindowHider::onHotkeyFeedback(int id) {
    if (id == hideHotkeyId_) {
        hideWindowByTitle();
        setButtonCaption(ShowCaption);
    }
    if (id == showHotkeyId_) {
        showWindowByTitle();
        setButtonCaption(HideCaption);
    }
}

void WindowHider::onButtonClicked() {
    const Text caption = readText(platform_, controls_.button);
    if (compareTexts(caption.get(), HideCaption) != 0) {
        showWindowByTitle();
        setButtonCaption(HideCaption);
        return;
    }
    if (readText(platform_, controls_.titleBox).absent()) {
        showMessageBox(platform_, NoTitleWarning, nullptr, win::MbIconExclamation);
        return;
    }
    if (!hideWindowByTitle()) {
        const Text title = readText(platform_, controls_.titleBox);
        const Text warning = concatTexts({NotFoundBefore, title.get(), NotFoundAfter});
        showMessageBox(platform_, warning.get(), nullptr, win::MbIconExclamation);
        return;
    }
    setButtonCaption(ShowCaption);
    const Text title = readText(platform_, controls_.titleBox);
    const Text report = concatTexts({HiddenReport, title.get()});
    showMessageBox(platform_, report.get(), nullptr, win::MbOk);
}

void WindowHider::hideFromMenu() {
    hideWindowByTitle();
    setButtonCaption(ShowCaption);
}

void WindowHider::showFromMenu() {
    showWindowByTitle();
    setButtonCaption(HideCaption);
}

void WindowHider::onPicturePressed() { picker_.onPressed(); }

// A release that ends no drag (the capture was lost before it) picks nothing.
void WindowHider::onPictureReleased() {
    if (!picker_.dragging()) {
        return;
    }
    const Text picked = picker_.onReleased();
    writeText(platform_, controls_.titleBox, controls_.titleBoxId, picked.get());
    picker_.putTargetBack();
}

void WindowHider::onPictureCaptureLost() { picker_.onCaptureLost(); }

void WindowHider::onClockTick() { hidden_.check(platform_); }

void WindowHider::showHiddenWindowsAgain() { hidden_.showAll(platform_); }

void WindowHider::showForSessionEnd() { hidden_.showForSessionEnd(platform_); }

void WindowHider::hideAfterCancelledEnd() { hidden_.hideAfterCancelledEnd(platform_); }

bool WindowHider::hideWindowByTitle() { return showWindowNamedInTitleBox(win::SwHide); }

bool WindowHider::showWindowByTitle() { return showWindowNamedInTitleBox(win::SwShowNormal); }

// An empty title names no window: nothing is looked up and no window is touched, since
// FindWindow with no name would take whatever top-level window comes first.
bool WindowHider::showWindowNamedInTitleBox(int command) {
    const Text title = readText(platform_, controls_.titleBox);
    if (title.absent()) {
        return false;
    }
    if (!platform_.bindByName()) {
        fatal_.fail(CannotBindText);
    }
    const Hwnd window = platform_.boundFindWindow(nullptr, title.get());
    if (window == Hwnd::none) {
        return false;
    }
    std::uint32_t process = 0;
    const std::uint32_t thread = platform_.getWindowThreadProcessId(window, process);
    if (command != win::SwHide) {
        hidden_.requestShow(window);
    } else {
        // A window hidden already was not hidden by this run, unless it is listed: then a
        // show of this run may not have been carried out yet.
        const bool visible = process != platform_.getCurrentProcessId() && platform_.isWindowVisible(window);
        if (visible || hidden_.contains(window)) {
            hidden_.remember(window, thread);
        }
    }
    if (thread == platform_.getCurrentThreadId()) {
        platform_.boundShowWindow(window, command);
        return true;
    }
    // ShowWindow would wait for that thread, which may not be answering. Posted, the
    // request takes effect once it answers; a show may still bring the window forward.
    if (command != win::SwHide) {
        platform_.allowSetForegroundWindow(process);
    }
    platform_.boundShowWindowAsync(window, command);
    return true;
}

void HiddenWindows::remember(Hwnd window, std::uint32_t thread) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].window == window) {
            // What was seen of it before this hide no longer counts.
            entries_[i] = Entry{window, thread};
            return;
        }
    }
    if (count_ == Capacity) {
        for (std::size_t i = 1; i < Capacity; ++i) {
            entries_[i - 1] = entries_[i];
        }
        --count_;
    }
    entries_[count_++] = Entry{window, thread};
}

bool HiddenWindows::contains(Hwnd window) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].window == window) {
            return true;
        }
    }
    return false;
}

void HiddenWindows::requestShow(Hwnd window) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].window == window) {
            entries_[i].state = State::ShowRequested;
        }
    }
}

std::size_t HiddenWindows::count(State state) const {
    std::size_t found = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        found += entries_[i].state == state ? 1 : 0;
    }
    return found;
}

// A handle whose window is gone answers no thread; a reused one answers another.
bool HiddenWindows::stillItsThreads(Platform& platform, const Entry& entry) const {
    std::uint32_t process = 0;
    return platform.getWindowThreadProcessId(entry.window, process) == entry.thread;
}

// IsWindowVisible reads the window's style and sends nothing, so a hung window costs
// nothing here.
void HiddenWindows::check(Platform& platform) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        Entry entry = entries_[i];
        if (!stillItsThreads(platform, entry)) {
            continue;
        }
        if (entry.state != State::ShownForEnd) {
            if (!platform.isWindowVisible(entry.window)) {
                entry.seenHidden = true;
            } else if (entry.seenHidden || entry.state == State::ShowRequested) {
                continue;
            }
        }
        entries_[kept++] = entry;
    }
    count_ = kept;
}

void HiddenWindows::postToEach(Platform& platform, State from, int command, State to) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        Entry entry = entries_[i];
        if (entry.state == from) {
            if (!stillItsThreads(platform, entry)) {
                continue;
            }
            platform.boundShowWindowAsync(entry.window, command);
            entry = Entry{entry.window, entry.thread, to};
        }
        entries_[kept++] = entry;
    }
    count_ = kept;
}

void HiddenWindows::showForSessionEnd(Platform& platform) {
    postToEach(platform, State::Hidden, win::SwShowNa, State::ShownForEnd);
}

// Hidden again as a hide of this run is: posted, and not yet seen hidden.
void HiddenWindows::hideAfterCancelledEnd(Platform& platform) {
    postToEach(platform, State::ShownForEnd, win::SwHide, State::Hidden);
}

void HiddenWindows::showAll(Platform& platform) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].state != State::ShowRequested && stillItsThreads(platform, entries_[i])) {
            platform.boundShowWindowAsync(entries_[i].window, win::SwShowNa);
        }
    }
    count_ = 0;
}

void WindowHider::setButtonCaption(const char* caption) { writeButtonCaption(platform_, controls_.button, caption); }
