#pragma once
// Hiding and showing another program's window by its title: the title box filled by
// typing or by the target picker, the toggle button, two menu items and the global
// hotkeys Alt+Z and Alt+X.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/fatal_error.h"
#include "hide/picker.h"
#include "platform/platform.h"

// The toggle button's captions; the button decides by its caption.
inline constexpr const char* HideCaption = "隐藏窗口";
inline constexpr const char* ShowCaption = "显示窗口";

inline constexpr int HotkeyIdBase = 33000;
// The program's modifier codes (registerHotkey translates them into MOD_ flags).
inline constexpr std::int32_t HotkeyModifierCtrl = 1;
inline constexpr std::int32_t HotkeyModifierShift = 2;
inline constexpr std::int32_t HotkeyModifierCtrlShift = 3;
inline constexpr std::int32_t HotkeyModifierAlt = 4;
inline constexpr std::int32_t HotkeyModifierCtrlAlt = 5;
inline constexpr std::int32_t HotkeyModifierShiftAlt = 6;
inline constexpr std::uint32_t VirtualKeyZ = 0x5A;
inline constexpr std::uint32_t VirtualKeyX = 0x58;

// Ids issued so far and the control that hotkey notifications go to.
struct HotkeyRegistry {
    int sequence = 0;
    int lastId = 0;
    Hwnd notifyControl = Hwnd::none;
};

// Registers a hotkey and returns its id (33001 upward), or 0 when the system refused
// it; a refused registration still uses up its id. The notification control becomes
// the one that hotkey notifications go to.
int registerHotkey(Platform& platform, HotkeyRegistry& registry, Hwnd owner, Hwnd notifyControl,
                   std::int32_t modifierCode, std::uint32_t virtualKey);

// The windows of other programs that a hide of this run made invisible, so that the
// program's end can show them again. Requests to another program's window are posted
// and carried out once its thread answers, so an entry follows what this run asked for,
// not only what the window looks like now. Each entry is in one state:
// - Hidden: this run hid the window (the hide may still be on its way). A tick that sees
//   it hidden marks it seen hidden; a tick that then sees it visible drops it, since its
//   own program showed it.
// - ShowRequested: a show of this run is on its way; the first tick that sees the window
//   visible drops it. The window is not hidden now and the end does not show it.
// - ShownForEnd: shown because the session is ending. Kept whatever a tick sees while
//   the end is pending, and hidden again if the end is cancelled.
// Any entry goes when its window is gone or its handle belongs to another thread.
class HiddenWindows {
public:
    enum class State : std::uint8_t { Hidden, ShowRequested, ShownForEnd };

    // A hide of this run: the window becomes Hidden, not yet seen hidden. Kept once per
    // window; the oldest entry makes room when the list is full.
    void remember(Hwnd window, std::uint32_t thread);
    bool contains(Hwnd window) const;
    // A show of this run: a listed window waits for the tick that sees it shown.
    void requestShow(Hwnd window);
    // A clock tick's look at each entry: two calls each (one while shown for the end),
    // none without entries.
    void check(Platform& platform);
    // The session is ending: each Hidden window still its thread's is posted SW_SHOWNA
    // and becomes ShownForEnd.
    void showForSessionEnd(Platform& platform);
    // The end was cancelled: each ShownForEnd window still its thread's is posted
    // SW_HIDE and becomes Hidden again.
    void hideAfterCancelledEnd(Platform& platform);
    // The program ends: posts SW_SHOWNA to each window this run hid (Hidden or shown for
    // the end) still its thread's, and forgets them all.
    void showAll(Platform& platform);
    std::size_t size() const { return count_; }
    std::size_t count(State state) const;

    static constexpr std::size_t Capacity = 32;

private:
    struct Entry {
        Hwnd window = Hwnd::none;
        std::uint32_t thread = 0;
        State state = State::Hidden;
        bool seenHidden = false;
    };
    bool stillItsThreads(Platform& platform, const Entry& entry) const;
    // Posts `command` to each entry in state `from` still its thread's, which moves to
    // state `to`; an entry in `from` whose window is no longer its thread's goes.
    void postToEach(Platform& platform, State from, int command, State to);

    std::array<Entry, Capacity> entries_{};
    std::size_t count_ = 0;
};

// The controls hiding works on, handed over once the window is built.
struct HideControls {
    Hwnd picture = Hwnd::none;
    Hwnd titleBox = Hwnd::none;
    std::uintptr_t titleBoxId = 0;
    Hwnd button = Hwnd::none;
    PickerSizes imageSizes{};  // of the picture box's target and pointers
};

class WindowHider {
public:
    // `fatal` ends the program when FindWindow and ShowWindow cannot be had.
    WindowHider(Platform& platform, const HideControls& controls, FatalError& fatal);
    WindowHider(const WindowHider&) = delete;
    WindowHider& operator=(const WindowHider&) = delete;

    // Alt+Z, then Alt+X, for `owner`, notifying `notifyControl`.
    void registerHotkeys(Hwnd owner, Hwnd notifyControl);
    int hideHotkeyId() const { return hideHotkeyId_; }
    int showHotkeyId() const { return showHotkeyId_; }
    // The control the hotkeys notify: its feedback event carries them.
    Hwnd hotkeyNotifyControl() const { return hotkeys_.notifyControl; }
    // WM_HOTKEY. An id this hider issued raises the feedback event of the control the
    // hotkeys notify (the clock label), whose handler is the hotkey dispatch: Alt+Z hides
    // the titled window, Alt+X shows it. Any other id does nothing.
    void onHotkey(std::uintptr_t id);

    void onButtonClicked();
    void hideFromMenu();
    void showFromMenu();
    void onPicturePressed();
    void onPictureReleased();
    void onPictureCaptureLost();
    // A tick of the clock timer: looks at the windows this run hid.
    void onClockTick();
    // Shows again the windows this run hid: the program is ending.
    void showHiddenWindowsAgain();
    // The session is ending: the windows this run hid are shown, so that their programs
    // can ask to save, and kept listed; a cancelled end hides them again.
    void showForSessionEnd();
    void hideAfterCancelledEnd();
    const HiddenWindows& hiddenWindows() const { return hidden_; }

    const TargetPicker& picker() const { return picker_; }
    TargetPicker& picker() { return picker_; }

private:
    // The feedback event of the control the hotkeys notify, with the hotkey's id.
    void onHotkeyFeedback(int id);
    // Hide and show the top-level window titled as the title box says; false when no
    // window has the title. An empty title names no window, and then nothing is looked
    // up or touched. Another thread's window is sent the request without waiting for it.
    bool hideWindowByTitle();
    bool showWindowByTitle();
    bool showWindowNamedInTitleBox(int command);
    void setButtonCaption(const char* caption);

    Platform& platform_;
    HideControls controls_;
    FatalError& fatal_;
    TargetPicker picker_;
    HotkeyRegistry hotkeys_;
    int hideHotkeyId_ = 0;
    int showHotkeyId_ = 0;
    HiddenWindows hidden_;
};
