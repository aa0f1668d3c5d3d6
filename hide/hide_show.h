#pragma once
// Hiding and showing another program's window by its title: the title box filled by
// typing or by the target picker, the toggle button, two menu items and the global
// hotkeys (Alt+Z and Alt+X unless others are asked for).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/fatal_error.h"
#include "common/text.h"
#include "hide/hidden_windows_file.h"
#include "hide/key_chord.h"
#include "hide/picker.h"
#include "platform/platform.h"

// The toggle button's captions; the button decides by its caption.
inline constexpr const char* HideCaption = "隐藏窗口";
inline constexpr const char* ShowCaption = "显示窗口";

inline constexpr int HotkeyIdBase = 33000;

// Ids issued so far and the control that hotkey notifications go to.
struct HotkeyRegistry {
    int sequence = 0;
    int lastId = 0;
    Hwnd notifyControl = Hwnd::none;
};

// Registers `chord` (its MOD_ flags and virtual key as they are) and returns its id
// (33001 upward), or 0 when the system refused it; a refused registration still uses
// up its id. The notification control becomes the one that hotkey notifications go to.
int registerHotkey(Platform& platform, HotkeyRegistry& registry, Hwnd owner, Hwnd notifyControl, const KeyChord& chord);

// What came of asking for hotkeys.
struct HotkeyChange {
    // Both would have been the same chord: refused as a whole, nothing changed.
    bool sameChord = false;
    // The system refused the one asked for (another program holds it): it stays
    // unregistered.
    bool hideRefused = false;
    bool showRefused = false;
    bool ok() const { return !sameChord && !hideRefused && !showRefused; }
};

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

    // A hide of this run: the window of `record` (with its process, thread, class name
    // and the title it was hidden by) becomes Hidden, not yet seen hidden unless said so.
    // Kept once per window, in the order of the hides: where it was first listed while it
    // stays hidden, last when a show of this run came in between (an entry stays until a
    // tick sees the show carried out). The oldest entry makes room when the list is full.
    void remember(HiddenWindowRecord record, bool seenHidden = false);
    // The entry of `window`, if it is listed.
    const HiddenWindowRecord* find(Hwnd window) const;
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
    // The windows hidden now (Hidden), in the order they were listed: their entries into
    // `out`, which has room for Capacity; returns how many. Valid until the list changes.
    std::size_t hiddenNow(const HiddenWindowRecord** out) const;
    // Whether the windows hidden now, or what is kept of them (a title), changed since the
    // last call.
    bool takeChange() { return std::exchange(changed_, false); }

    static constexpr std::size_t Capacity = 32;

private:
    struct Entry {
        HiddenWindowRecord record;
        State state = State::Hidden;
        bool seenHidden = false;
    };
    bool stillItsThreads(Platform& platform, const Entry& entry) const;
    // Posts `command` to each entry in state `from` still its thread's, which moves to
    // state `to`; an entry in `from` whose window is no longer its thread's goes.
    void postToEach(Platform& platform, State from, int command, State to);
    // Moves entry `from` to place `to`, the next place of a kept one.
    void keep(std::size_t from, std::size_t& to);
    // An entry that goes lets go of what it held; a Hidden one going is a change.
    void drop(Entry& entry);

    std::array<Entry, Capacity> entries_{};
    std::size_t count_ = 0;
    bool changed_ = false;
};

// A window as a menu listed it: its handle and thread when the menu was built.
struct ListedWindow {
    Hwnd window = Hwnd::none;
    std::uint32_t thread = 0;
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

    // The start's registration: the hotkeys belong to `owner` and notify `notifyControl`,
    // and `hide` and `show` are asked for as setHotkeys asks.
    HotkeyChange registerHotkeys(Hwnd owner, Hwnd notifyControl, const KeyChord& hide, const KeyChord& show);
    // Asks for other hotkeys, once registerHotkeys has named their owner. Absent keeps
    // that one as it is; NoHotkey registers none for it. The keys that change are
    // unregistered first, then the new ones registered (so two keys can swap); a key
    // asked for again is registered again only if it was refused before. Both the same
    // chord (not NoHotkey) is refused as a whole.
    HotkeyChange setHotkeys(std::optional<KeyChord> hide, std::optional<KeyChord> show);
    // The chords set, registered or refused, and their ids (0: none registered).
    const KeyChord& hideChord() const { return hideChord_; }
    const KeyChord& showChord() const { return showChord_; }
    int hideHotkeyId() const { return hideHotkeyId_; }
    int showHotkeyId() const { return showHotkeyId_; }
    // The control the hotkeys notify: its feedback event carries them.
    Hwnd hotkeyNotifyControl() const { return hotkeys_.notifyControl; }
    // WM_HOTKEY. An id this hider issued raises the feedback event of the control the
    // hotkeys notify (the clock label), whose handler is the hotkey dispatch: the hide
    // key hides the titled window, the show key shows it. Any other id does nothing.
    void onHotkey(std::uintptr_t id);

    // Hide and show the top-level window with this title, found or not, and set the
    // toggle's caption to the next action; false when no window has the title. An empty
    // or absent title names no window: nothing is looked up or touched. Show no box.
    bool hide(const char* title);
    bool show(const char* title);

    // The handlers that take the title from the title box.
    void onButtonClicked();
    void hideFromMenu();
    void showFromMenu();

    void onPicturePressed();
    void onPictureReleased();
    void onPictureCaptureLost();
    // A tick of the clock timer: looks at the windows this run hid.
    void onClockTick();
    // Shows again the windows this run hid, and removes their file: the program is ending.
    void showHiddenWindowsAgain();
    // The session is ending: the windows this run hid are shown, so that their programs
    // can ask to save, and kept listed; a cancelled end hides them again.
    void showForSessionEnd();
    void hideAfterCancelledEnd();
    const HiddenWindows& hiddenWindows() const { return hidden_; }

    // The start of a copy that runs on. The file that an earlier run left names windows it
    // had hidden: each one still there as it was (same process, thread and class, not
    // visible) is listed as a window this run hid, with the title from the file, and
    // FindWindow and ShowWindow are made ready for its show; the others are dropped. The
    // file is then rewritten or removed. Returns how many were taken back. From here on the
    // file follows the windows hidden now, written whenever they change; without a local
    // application data folder there is no file.
    std::size_t takeBackHiddenWindows();
    // Shows each of `windows` as the show item would, leaving the title box and the
    // caption alone. One no longer listed with its thread, or whose handle now belongs to
    // another thread, is not touched.
    void showListed(const ListedWindow* windows, std::size_t count);

    const TargetPicker& picker() const { return picker_; }
    TargetPicker& picker() { return picker_; }

private:
    // The feedback event of the control the hotkeys notify, with the hotkey's id.
    void onHotkeyFeedback(int id);
    // Looks the title up and hides or shows what it finds, without touching the caption;
    // false when nothing was found (an empty title looks up nothing).
    bool hideTitled(const char* title);
    bool showTitled(const char* title);
    // The window `title` names, FindWindow bound first; none for an empty title.
    Hwnd findTitled(const char* title);
    // The one way this hider hides a window and the one way it shows one (SW_SHOWNORMAL),
    // keeping the list of the windows this run hid. `thread` and `process` are the
    // window's, `title` the one it was found by. Another thread's window is posted the
    // request without waiting for it; a show lets that process bring it forward.
    void hideWindow(Hwnd window, std::uint32_t thread, std::uint32_t process, const char* title);
    void showWindow(Hwnd window, std::uint32_t thread, std::uint32_t process);
    // Writes the file when the windows hidden now changed. Only Hidden entries go in it:
    // a window whose show was asked for, or that was shown for the session's end, is
    // visible once its thread carries the request out, which the end of this program from
    // outside does not stop; nothing would be left to take back.
    void saveHiddenWindows();
    // One key of setHotkeys: unregisters the key in force.
    void dropHotkey(int& id);
    Text titleInBox();
    void setButtonCaption(const char* caption);

    Platform& platform_;
    HideControls controls_;
    FatalError& fatal_;
    TargetPicker picker_;
    HotkeyRegistry hotkeys_;
    Hwnd hotkeyOwner_ = Hwnd::none;
    KeyChord hideChord_ = NoHotkey;
    KeyChord showChord_ = NoHotkey;
    int hideHotkeyId_ = 0;
    int showHotkeyId_ = 0;
    HiddenWindows hidden_;
    HiddenWindowsFile file_;
};
