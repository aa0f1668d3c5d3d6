#include "hide/hide_show.h"

#include "common/control_properties.h"
#include "common/message_box.h"
#include "common/text.h"

namespace {

constexpr const char* NoTitleWarning = "请选取需要隐藏的窗口！";
constexpr const char* HiddenReport = "成功隐藏了";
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

Hwnd WindowHider::hotkeyNotification(std::uintptr_t id) const {
    const auto lastId = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hotkeys_.lastId));
    return id >= FirstHotkeyId && id <= lastId ? hotkeys_.notifyControl : Hwnd::none;
}

void WindowHider::onHotkeyFeedback(int id, int /*unused*/) {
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
    hideWindowByTitle();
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

void WindowHider::onPictureReleased() {
    const Text picked = picker_.onReleased();
    writeText(platform_, controls_.titleBox, controls_.titleBoxId, picked.get());
    picker_.putTargetBack();
}

void WindowHider::hideWindowByTitle() { showWindowNamedInTitleBox(win::SwHide); }

void WindowHider::showWindowByTitle() { showWindowNamedInTitleBox(win::SwShowNormal); }

// An empty title names no window: nothing is looked up and no window is touched, since
// FindWindow with no name would take whatever top-level window comes first.
void WindowHider::showWindowNamedInTitleBox(int command) {
    const Text title = readText(platform_, controls_.titleBox);
    if (title.absent()) {
        return;
    }
    if (!platform_.bindByName()) {
        fatal_.fail(CannotBindText);
    }
    const Hwnd window = platform_.boundFindWindow(nullptr, title.get());
    platform_.boundShowWindow(window, command);
}

void WindowHider::setButtonCaption(const char* caption) { writeCaption(platform_, controls_.button, caption, false); }
