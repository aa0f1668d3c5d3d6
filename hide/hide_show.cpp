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

}  // namespace

int registerHotkey(Platform& platform, HotkeyRegistry& registry, Hwnd owner, Hwnd notifyControl,
                   const KeyChord& chord) {
    registry.notifyControl = notifyControl;
    ++registry.sequence;
    const int id = HotkeyIdBase + registry.sequence;
    registry.lastId = id;
    // A refused registration keeps its id used up.
    return platform.registerHotKey(owner, id, chord.modifiers, chord.key) ? id : 0;
}

WindowHider::WindowHider(Platform& platform, const HideControls& controls, FatalError& fatal)
    : platform_(platform),
      controls_(controls),
      fatal_(fatal),
      picker_(platform, controls.picture, controls.imageSizes) {}

HotkeyChange WindowHider::registerHotkeys(Hwnd owner, Hwnd notifyControl, const KeyChord& hide, const KeyChord& show) {
    hotkeyOwner_ = owner;
    hotkeys_.notifyControl = notifyControl;
    return setHotkeys(hide, show);
}

HotkeyChange WindowHider::setHotkeys(std::optional<KeyChord> hide, std::optional<KeyChord> show) {
    HotkeyChange change;
    const KeyChord hideAfter = hide.value_or(hideChord_);
    const KeyChord showAfter = show.value_or(showChord_);
    if (!hideAfter.none() && hideAfter == showAfter) {
        change.sameChord = true;
        return change;
    }
    // A key in force asked for again stays as it is.
    const bool hideChanges = hide.has_value() && (hideAfter != hideChord_ || hideHotkeyId_ == 0);
    const bool showChanges = show.has_value() && (showAfter != showChord_ || showHotkeyId_ == 0);
    if (hideChanges) {
        dropHotkey(hideHotkeyId_);
    }
    if (showChanges) {
        dropHotkey(showHotkeyId_);
    }
    const Hwnd notify = hotkeys_.notifyControl;
    if (hideChanges) {
        hideChord_ = hideAfter;
        hideHotkeyId_ = hideAfter.none() ? 0 : registerHotkey(platform_, hotkeys_, hotkeyOwner_, notify, hideAfter);
        change.hideRefused = !hideAfter.none() && hideHotkeyId_ == 0;
    }
    if (showChanges) {
        showChord_ = showAfter;
        showHotkeyId_ = showAfter.none() ? 0 : registerHotkey(platform_, hotkeys_, hotkeyOwner_, notify, showAfter);
        change.showRefused = !showAfter.none() && showHotkeyId_ == 0;
    }
    return change;
}

void WindowHider::dropHotkey(int& id) {
    if (id != 0) {
        platform_.unregisterHotKey(hotkeyOwner_, id);
        id = 0;
    }
}

void WindowHider::onHotkey(std::uintptr_t id) {
    const auto lastId = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hotkeys_.lastId));
    if (id >= FirstHotkeyId && id <= lastId && hotkeys_.notifyControl != Hwnd::none) {
        onHotkeyFeedback(static_cast<int>(id));
    }
}

// An id no longer in force (a key changed while its press was on its way) matches neither.
void WindowHider::onHotkeyFeedback(int id) {
    if (id == hideHotkeyId_) {
        hide(titleInBox().get());
    }
    if (id == showHotkeyId_) {
        show(titleInBox().get());
    }
}

bool WindowHider::hide(const char* title) {
    const bool found = hideTitled(title);
    setButtonCaption(ShowCaption);
    return found;
}

bool WindowHider::show(const char* title) {
    const bool found = showTitled(title);
    setButtonCaption(HideCaption);
    return found;
}

void WindowHider::onButtonClicked() {
    const Text caption = readText(platform_, controls_.button);
    const Text title = titleInBox();
    if (compareTexts(caption.get(), HideCaption) != 0) {
        show(title.get());
        return;
    }
    if (title.absent()) {
        showMessageBox(platform_, NoTitleWarning, nullptr, win::MbIconExclamation);
        return;
    }
    if (!hideTitled(title.get())) {
        const Text warning = concatTexts({NotFoundBefore, title.get(), NotFoundAfter});
        showMessageBox(platform_, warning.get(), nullptr, win::MbIconExclamation);
        return;
    }
    setButtonCaption(ShowCaption);
    const Text report = concatTexts({HiddenReport, title.get()});
    showMessageBox(platform_, report.get(), nullptr, win::MbOk);
}

void WindowHider::hideFromMenu() { hide(titleInBox().get()); }

void WindowHider::showFromMenu() { show(titleInBox().get()); }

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

bool WindowHider::hideTitled(const char* title) {
    const Hwnd window = findTitled(title);
    if (window == Hwnd::none) {
        return false;
    }
    std::uint32_t process = 0;
    const std::uint32_t thread = platform_.getWindowThreadProcessId(window, process);
    hideWindow(window, thread, process);
    return true;
}

bool WindowHider::showTitled(const char* title) {
    const Hwnd window = findTitled(title);
    if (window == Hwnd::none) {
        return false;
    }
    std::uint32_t process = 0;
    const std::uint32_t thread = platform_.getWindowThreadProcessId(window, process);
    showWindow(window, thread, process);
    return true;
}

// An empty title names no window: nothing is looked up, since FindWindow with no name
// would take whatever top-level window comes first.
Hwnd WindowHider::findTitled(const char* title) {
    if (title == nullptr || *title == '\0') {
        return Hwnd::none;
    }
    if (!platform_.bindByName()) {
        fatal_.fail(CannotBindText);
    }
    return platform_.boundFindWindow(nullptr, title);
}

// A window hidden already was not hidden by this run, unless it is listed: then a show of
// this run may not have been carried out yet. ShowWindow on another thread's window would
// wait for that thread, which may not be answering: posted, the request takes effect once
// it answers.
void WindowHider::hideWindow(Hwnd window, std::uint32_t thread, std::uint32_t process) {
    const bool visible = process != platform_.getCurrentProcessId() && platform_.isWindowVisible(window);
    if (visible || hidden_.contains(window)) {
        hidden_.remember(window, thread);
    }
    if (thread == platform_.getCurrentThreadId()) {
        platform_.boundShowWindow(window, win::SwHide);
    } else {
        platform_.boundShowWindowAsync(window, win::SwHide);
    }
}

// Posted to another thread as a hide is; that process may then bring its window forward.
void WindowHider::showWindow(Hwnd window, std::uint32_t thread, std::uint32_t process) {
    hidden_.requestShow(window);
    if (thread == platform_.getCurrentThreadId()) {
        platform_.boundShowWindow(window, win::SwShowNormal);
    } else {
        platform_.allowSetForegroundWindow(process);
        platform_.boundShowWindowAsync(window, win::SwShowNormal);
    }
}

Text WindowHider::titleInBox() { return readText(platform_, controls_.titleBox); }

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
