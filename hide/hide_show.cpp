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

void WindowHider::onClockTick() {
    hidden_.check(platform_);
    saveHiddenWindows();
}

void WindowHider::showHiddenWindowsAgain() {
    hidden_.showAll(platform_);
    file_.remove(platform_);
}

// Shown for the end of the session, the windows are not hidden now: the file goes, and
// comes back if the end is cancelled.
void WindowHider::showForSessionEnd() {
    hidden_.showForSessionEnd(platform_);
    saveHiddenWindows();
}

void WindowHider::hideAfterCancelledEnd() {
    hidden_.hideAfterCancelledEnd(platform_);
    saveHiddenWindows();
}

// Taken back as seen hidden, since they are not visible: a tick that then sees one
// visible lets it go, its program having shown it.
std::size_t WindowHider::takeBackHiddenWindows() {
    HiddenWindowRecords records;
    if (!file_.locate(platform_) || !file_.read(platform_, records)) {
        return 0;
    }
    keepWindowsToTakeBack(platform_, records, platform_.getCurrentProcessId());
    if (records.count != 0 && !platform_.bindByName()) {
        fatal_.fail(CannotBindText);
    }
    for (std::size_t i = 0; i < records.count; ++i) {
        hidden_.remember(std::move(records.entries[i]), true);
    }
    // Rewritten whatever it held: a file this program could not read is replaced too.
    hidden_.takeChange();
    const HiddenWindowRecord* kept[HiddenWindows::Capacity];
    file_.write(platform_, kept, hidden_.hiddenNow(kept));
    return records.count;
}

// The menu's choice arrives after its pop-up closed, and a tick may have come between.
void WindowHider::showListed(const ListedWindow* windows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const HiddenWindowRecord* listed = hidden_.find(windows[i].window);
        std::uint32_t process = 0;
        if (listed != nullptr && listed->threadId == windows[i].thread &&
            platform_.getWindowThreadProcessId(windows[i].window, process) == windows[i].thread) {
            showWindow(windows[i].window, windows[i].thread, process);
        }
    }
    saveHiddenWindows();
}

void WindowHider::saveHiddenWindows() {
    if (hidden_.takeChange()) {
        const HiddenWindowRecord* hidden[HiddenWindows::Capacity];
        file_.write(platform_, hidden, hidden_.hiddenNow(hidden));
    }
}

bool WindowHider::hideTitled(const char* title) {
    const Hwnd window = findTitled(title);
    if (window == Hwnd::none) {
        return false;
    }
    std::uint32_t process = 0;
    const std::uint32_t thread = platform_.getWindowThreadProcessId(window, process);
    hideWindow(window, thread, process, title);
    saveHiddenWindows();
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
    saveHiddenWindows();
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
void WindowHider::hideWindow(Hwnd window, std::uint32_t thread, std::uint32_t process, const char* title) {
    const bool visible = process != platform_.getCurrentProcessId() && platform_.isWindowVisible(window);
    if (visible || hidden_.find(window) != nullptr) {
        HiddenWindowRecord record;
        record.window = window;
        record.processId = process;
        record.threadId = thread;
        record.className = Text::adopt(platform_.getClassName(window));
        record.title = Text::copyOf(title);
        hidden_.remember(std::move(record));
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

void HiddenWindows::remember(HiddenWindowRecord record, bool seenHidden) {
    std::size_t at = 0;
    while (at < count_ && entries_[at].record.window != record.window) {
        ++at;
    }
    if (at < count_ && entries_[at].state == State::ShowRequested) {
        // Shown by this run since it was listed: hidden again now, it is the latest hidden.
        for (std::size_t i = at + 1; i < count_; ++i) {
            entries_[i - 1] = std::move(entries_[i]);
        }
        at = count_ - 1;
    } else if (at == Capacity) {
        for (std::size_t i = 1; i < Capacity; ++i) {
            entries_[i - 1] = std::move(entries_[i]);
        }
        at = Capacity - 1;
    } else if (at == count_) {
        ++count_;
    }
    // What was seen of a listed window before this hide no longer counts.
    entries_[at] = Entry{std::move(record), State::Hidden, seenHidden};
    changed_ = true;
}

const HiddenWindowRecord* HiddenWindows::find(Hwnd window) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].record.window == window) {
            return &entries_[i].record;
        }
    }
    return nullptr;
}

void HiddenWindows::requestShow(Hwnd window) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].record.window == window) {
            changed_ = changed_ || entries_[i].state == State::Hidden;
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

std::size_t HiddenWindows::hiddenNow(const HiddenWindowRecord** out) const {
    std::size_t found = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_[i].state == State::Hidden) {
            out[found++] = &entries_[i].record;
        }
    }
    return found;
}

// A handle whose window is gone answers no thread; a reused one answers another.
bool HiddenWindows::stillItsThreads(Platform& platform, const Entry& entry) const {
    std::uint32_t process = 0;
    return platform.getWindowThreadProcessId(entry.record.window, process) == entry.record.threadId;
}

void HiddenWindows::keep(std::size_t from, std::size_t& to) {
    if (from != to) {
        entries_[to] = std::move(entries_[from]);
    }
    ++to;
}

void HiddenWindows::drop(Entry& entry) {
    changed_ = changed_ || entry.state == State::Hidden;
    entry = Entry{};
}

// IsWindowVisible reads the window's style and sends nothing, so a hung window costs
// nothing here.
void HiddenWindows::check(Platform& platform) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        Entry& entry = entries_[i];
        bool goes = !stillItsThreads(platform, entry);
        if (!goes && entry.state != State::ShownForEnd) {
            if (!platform.isWindowVisible(entry.record.window)) {
                entry.seenHidden = true;
            } else {
                goes = entry.seenHidden || entry.state == State::ShowRequested;
            }
        }
        if (goes) {
            drop(entry);
        } else {
            keep(i, kept);
        }
    }
    count_ = kept;
}

// Hidden is on one side of every move, so each entry moved or dropped is a change.
void HiddenWindows::postToEach(Platform& platform, State from, int command, State to) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        Entry& entry = entries_[i];
        if (entry.state == from) {
            changed_ = true;
            if (!stillItsThreads(platform, entry)) {
                drop(entry);
                continue;
            }
            platform.boundShowWindowAsync(entry.record.window, command);
            entry.state = to;
            entry.seenHidden = false;
        }
        keep(i, kept);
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
            platform.boundShowWindowAsync(entries_[i].record.window, win::SwShowNa);
        }
        drop(entries_[i]);
    }
    count_ = 0;
}

void WindowHider::setButtonCaption(const char* caption) { writeButtonCaption(platform_, controls_.button, caption); }
