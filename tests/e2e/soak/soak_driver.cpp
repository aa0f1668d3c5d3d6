// tavik_soak_driver.exe: keeps tavik.exe busy for a long run, the way a user would,
// while scripts/soak samples the memory of its process from the Linux side.
//
//   tavik_soak_driver.exe [--minutes N]
//
// Starts twelve target_app.exe windows (the window to hide and pick, one that holds the
// keyboard focus and ten for the list of hidden windows) and tavik.exe, arms the task
// for a time that does not come during the run, and then spreads over N minutes (30 by
// default):
//   10,000 hide/show toggles by Alt+Z / Alt+X (SendInput), 1,000 tray menu pop-ups
//   (right click on the icon, closed by Esc or by a click elsewhere), 1,000 close
//   questions answered No, each followed by "M.主界面", 500 picker drags onto the
//   target window, and 60 rounds of the list: the ten windows hidden by the menu item,
//   then shown from the pop-up's sub-menu of hidden windows, one line at a time or all
//   at once by "全部显示" (every other round); a shorter run does proportionally fewer.
// At the phases "launched", "warm" (after a warm-up round of everything), "middle"
// and "end" it prints "SOAK PHASE <name>" and waits for the file soak-ack-<name>
// beside it, so that the memory is sampled at that moment. Then come 50 (fewer in
// proportion) kills and restarts: a window hidden, the program ended by
// TerminateProcess, started again, and the window, taken back, shown from the
// sub-menu; the phases "restart-first" and "restart-last" follow the first and the
// last. At the end it asks the program to exit through its menu and prints the counts;
// the exit code is 0 when every action took effect and the program ended with code 0.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "input.h"

namespace {

using namespace tavik::e2e;

const std::string kQuestionTitle = "关机助手:";
const std::string kArmedTitle = "任务执行成功";
const std::string kArmedCaption = "取消任务";
const std::string kTargetTitle = "Tavik Soak Target";
const std::string kFocusTitle = "Tavik Soak Focus";
const std::string kListTitle = "Tavik Soak List ";  // and its number

constexpr UINT kMainViewCommand = 20001;  // "M.主界面"
constexpr UINT kExitCommand = 20012;      // "S.退出"
constexpr UINT kHideCommand = 20003;      // "H.隐藏(Alt+Z)"
constexpr int kFullRunMinutes = 30;
constexpr int kFullToggles = 10000;
constexpr int kFullPopUps = 1000;
constexpr int kFullCloses = 1000;
constexpr int kFullDrags = 500;
constexpr int kFullListRounds = 60;
constexpr int kFullRestarts = 50;
constexpr int kListWindows = 10;
// Down from no selection to "W.已隐藏的窗口", the fourth line of the pop-up.
constexpr int kDownsToSubMenu = 4;
constexpr int kWarmUpRounds = 3;

constexpr DWORD kStepTimeoutMs = 3000;
constexpr DWORD kStepPollMs = 5;
constexpr DWORD kChordTimeoutMs = 700;
constexpr int kChordAttempts = 4;
constexpr DWORD kFocusStableMs = 60;
constexpr DWORD kAckTimeoutMs = 60000;
constexpr DWORD kIdleStepMs = 20;
constexpr int kMaxReportedFailures = 30;

// Where the controls sit: group boxes in the main window, controls in their group.
struct Place {
    int left;
    int top;
};
constexpr Place kHideGroup{5, 24};
constexpr Place kTaskGroup{5, 109};
constexpr Place kClockLabel{49, 4};
constexpr Place kPicture{8, 40};
constexpr Place kTitleBox{48, 40};
constexpr Place kTaskButton{208, 11};

// Where the two helper windows are put: clear of the main window (centred on the
// screen) and of each other.
constexpr Place kTargetPlace{20, 300};
constexpr Place kFocusPlace{20, 520};
// The list's windows, stacked right of the main window.
constexpr Place kListPlace{700, 20};
constexpr int kListStep = 30;
// A point of the target's client area that no child covers.
constexpr POINT kTargetDropPoint{260, 20};
// The soak's own pace of input: shorter pauses and drags than the end-to-end cases.
constexpr DWORD kSoakClickPauseMs = 20;
// How far from the screen's edge the pointer waits while the keys work a menu.
constexpr int kFarInset = 10;
constexpr int kSoakDragSteps = 4;
constexpr DWORD kSoakDragStepMs = 10;

// ---------------------------------------------------------------- the run

struct Activity {
    const char* name;
    int total;
    int done = 0;
    int failed = 0;
};

class Soak {
public:
    explicit Soak(int minutes)
        : minutes_(minutes),
          activities_{{{"hide/show toggles by hotkey", scaled(kFullToggles, minutes)},
                       {"tray menu pop-ups", scaled(kFullPopUps, minutes)},
                       {"close-No/show cycles", scaled(kFullCloses, minutes)},
                       {"picker drags", scaled(kFullDrags, minutes)},
                       {"rounds of ten windows hidden and shown from the sub-menu", scaled(kFullListRounds, minutes)}}},
          restarts_{"kills and restarts taking a hidden window back", scaled(kFullRestarts, minutes)} {}

    int run() {
        if (!start())
            return 1;
        phase("launched");
        for (int round = 0; round < kWarmUpRounds; ++round) {
            toggle();
            popUp();
            closeAndShow();
            drag();
            listRound();
        }
        resetCounts();
        phase("warm");
        const ULONGLONG began = GetTickCount64();
        const ULONGLONG length = static_cast<ULONGLONG>(minutes_) * 60 * 1000;
        bool middleTaken = false;
        for (;;) {
            const ULONGLONG elapsed = GetTickCount64() - began;
            if (!middleTaken && elapsed >= length / 2) {
                healthCheck("middle");
                phase("middle");
                middleTaken = true;
            }
            Activity* next = mostBehind(static_cast<double>(elapsed) / static_cast<double>(length));
            if (next == nullptr) {
                if (elapsed >= length && allDone())
                    break;
                Sleep(kIdleStepMs);
                continue;
            }
            perform(*next);
        }
        const ULONGLONG took = GetTickCount64() - began;
        healthCheck("end");
        phase("end");
        for (; restarts_.done < restarts_.total; ++restarts_.done) {
            if (!restart()) {
                ++restarts_.failed;
                recover();
            }
            if (restarts_.done == 0 || restarts_.done + 1 == restarts_.total) {
                phase(restarts_.done == 0 ? "restart-first" : "restart-last");
            }
        }
        std::printf("SOAK RAN %.1f s (planned %d s)\n", static_cast<double>(took) / 1000.0, minutes_ * 60);
        for (const Activity& a : activities_) {
            std::printf("SOAK COUNT %s: %d done, %d failed\n", a.name, a.done, a.failed);
        }
        std::printf("SOAK COUNT %s: %d done, %d failed\n", restarts_.name, restarts_.done, restarts_.failed);
        std::printf("SOAK COUNT hotkey chords resent after a lost one: %d\n", resentChords_);
        const bool ended = exitProgram();
        std::fflush(stdout);
        return failures_ == 0 && ended ? 0 : 1;
    }

private:
    static int scaled(int full, int minutes) {
        return std::max(
            1, static_cast<int>((static_cast<long long>(full) * minutes + kFullRunMinutes / 2) / kFullRunMinutes));
    }

    bool start() {
        removePath(kMarkerPath);
        removePath(hiddenWindowsFilePath());
        target_ = startHelper(kTargetTitle, kTargetPlace);
        focus_ = startHelper(kFocusTitle, kFocusPlace);
        if (target_ == nullptr || focus_ == nullptr)
            return fail("cannot start target_app.exe");
        for (int i = 0; i < kListWindows; ++i) {
            list_[i] =
                startHelper(kListTitle + std::to_string(i), Place{kListPlace.left, kListPlace.top + i * kListStep});
            if (list_[i] == nullptr)
                return fail("cannot start target_app.exe");
        }
        if (!startProgram())
            return false;
        if (!armTask(taskGroup_))
            return false;
        std::printf("SOAK tavik.exe pid %lu; %d minutes; planned:", static_cast<unsigned long>(tavik_.pid()), minutes_);
        for (const Activity& a : activities_)
            std::printf(" %d %s;", a.total, a.name);
        std::printf(" %d %s\n", restarts_.total, restarts_.name);
        std::fflush(stdout);
        return true;
    }

    // tavik.exe started, its controls and its tray icon found.
    bool startProgram() {
        StartedProgram started = startTavik();
        tavik_ = std::move(started.process);
        if (!tavik_.valid())
            return fail("cannot start tavik.exe");
        main_ = started.window;
        if (main_ == nullptr)
            return fail("no main window");
        HWND hideGroup = childAt(main_, kHideGroup.left, kHideGroup.top);
        HWND taskGroup = childAt(main_, kTaskGroup.left, kTaskGroup.top);
        clock_ = childAt(main_, kClockLabel.left, kClockLabel.top);
        if (hideGroup == nullptr || taskGroup == nullptr || clock_ == nullptr)
            return fail("controls not found");
        picture_ = childAt(hideGroup, kPicture.left, kPicture.top);
        titleBox_ = childAt(hideGroup, kTitleBox.left, kTitleBox.top);
        taskButton_ = childAt(taskGroup, kTaskButton.left, kTaskButton.top);
        taskGroup_ = taskGroup;
        if (picture_ == nullptr || titleBox_ == nullptr || taskButton_ == nullptr)
            return fail("controls not found");
        if (!waitUntil([&] { return (icon_ = onlyTrayIcon()) != nullptr; }, kStartTimeoutMs))
            return fail("no tray icon");
        setText(titleBox_, kTargetTitle);
        return true;
    }

    HWND startHelper(const std::string& title, Place place) {
        helpers_.push_back(Process::start(targetAppPath(), "\"" + title + "\""));
        if (!helpers_.back().valid())
            return nullptr;
        HWND window = waitForWindow(title, helpers_.back().pid(), kStartTimeoutMs);
        if (window != nullptr) {
            SetWindowPos(window, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return window;
    }

    // Both timers tick from here on: the task waits for a time twelve hours away.
    bool armTask(HWND taskGroup) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const std::vector<HWND> row = timeRow(taskGroup);
        if (row.size() != 9)
            return fail("no row of time fields in the task group");
        // The fields are the first of each field, spinner and unit label.
        setText(row[0], std::to_string((now.wHour + 12) % 24));
        setText(row[3], "30");
        setText(row[6], "0");
        PostMessageA(taskButton_, BM_CLICK, 0, 0);
        HWND box = waitForMessageBox(kArmedTitle, tavik_.pid(), kStepTimeoutMs);
        if (box == nullptr)
            return fail("arming the task showed no box");
        answerMessageBox(box, IDOK);
        if (!waitUntil([&] { return windowText(taskButton_) == kArmedCaption; }, kStepTimeoutMs))
            return fail("the task is not armed");
        return true;
    }

    // The activity furthest behind its share of the run so far, if any is due.
    Activity* mostBehind(double fraction) {
        Activity* best = nullptr;
        double bestLag = 0;
        for (Activity& a : activities_) {
            const double due = std::min(1.0, fraction) * a.total;
            const double lag = (due - a.done) / a.total;
            if (a.done < a.total && due - a.done >= 1.0 && lag > bestLag) {
                best = &a;
                bestLag = lag;
            }
        }
        if (best == nullptr && fraction >= 1.0) {
            for (Activity& a : activities_) {
                if (a.done < a.total)
                    return &a;
            }
        }
        return best;
    }

    bool allDone() const {
        return std::all_of(activities_.begin(), activities_.end(), [](const Activity& a) { return a.done >= a.total; });
    }

    void perform(Activity& activity) {
        bool ok = false;
        if (&activity == &activities_[0]) {
            ok = toggle();
        } else if (&activity == &activities_[1]) {
            ok = popUp();
        } else if (&activity == &activities_[2]) {
            ok = closeAndShow();
        } else if (&activity == &activities_[3]) {
            ok = drag();
        } else {
            ok = listRound();
        }
        ++activity.done;
        if (!ok) {
            ++activity.failed;
            recover();
        }
    }

    void resetCounts() {
        for (Activity& a : activities_)
            a.done = a.failed = 0;
        restarts_.done = restarts_.failed = 0;
        failures_ = 0;
        resentChords_ = 0;
    }

    // One chord: Alt+Z when the target shows, Alt+X when it is hidden; a chord that
    // changed nothing is sent again once the focus has settled.
    bool toggle() {
        const bool hide = IsWindowVisible(target_) != FALSE;
        for (int attempt = 0; attempt < kChordAttempts; ++attempt) {
            if (attempt > 0) {
                ++resentChords_;
                bringToFront(focus_, kFocusStableMs);
            } else {
                waitForegroundSettled(kFocusStableMs);
            }
            sendAltChord(hide ? 'Z' : 'X');
            if (waitUntil([&] { return (IsWindowVisible(target_) != FALSE) != hide; }, kChordTimeoutMs, kStepPollMs)) {
                return true;
            }
        }
        return fail(hide ? "Alt+Z did not hide the target" : "Alt+X did not show the target");
    }

    bool popUp() {
        if (!rightClickIcon())
            return false;
        HWND menu = waitForPopUpMenu(tavik_.pid(), kStepTimeoutMs, kStepPollMs);
        if (menu == nullptr)
            return fail("no pop-up menu" + underIcon());
        if (++popUps_ % 2 == 0) {
            click(emptySpot(), MouseButton::Left, kSoakClickPauseMs);
        } else {
            postKey(menu, VK_ESCAPE);
        }
        if (!waitUntil([&] { return visiblePopUpMenu(tavik_.pid()) == nullptr; }, kStepTimeoutMs, kStepPollMs))
            return fail("the pop-up menu stays open");
        return true;
    }

    bool closeAndShow() {
        PostMessageA(main_, WM_CLOSE, 0, 0);
        HWND box = waitForMessageBox(kQuestionTitle, tavik_.pid(), kStepTimeoutMs);
        if (box == nullptr)
            return fail("no close question");
        answerMessageBox(box, IDNO);
        if (!waitUntil([&] { return !IsWindowVisible(main_); }, kStepTimeoutMs, kStepPollMs))
            return fail("the window did not go to the tray");
        PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kMainViewCommand, 0), 0);
        if (!waitUntil([&] { return IsWindowVisible(main_) != FALSE; }, kStepTimeoutMs, kStepPollMs))
            return fail("M.主界面 did not show the window");
        return true;
    }

    // Drags the target from the picture box onto the target window, which is shown
    // first when a toggle left it hidden.
    bool drag() {
        if (!IsWindowVisible(target_) && !toggle())
            return false;
        const POINT drop = clientPoint(target_, kTargetDropPoint);
        if (WindowFromPoint(drop) != target_) {
            SetWindowPos(target_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (WindowFromPoint(drop) != target_)
                return fail("the drop point is covered");
        }
        setText(titleBox_, "");
        moveMouseTo(centreOf(picture_));
        Sleep(kSoakClickPauseMs);
        mouseButton(true);
        if (!waitUntil([&] { return captureOf(picture_) == picture_; }, kStepTimeoutMs, kStepPollMs)) {
            mouseButton(false);
            return fail("the picture box did not take the mouse");
        }
        dragTo(drop, kSoakDragSteps, kSoakDragStepMs);
        mouseButton(false);
        if (!waitUntil([&] { return captureOf(picture_) == nullptr; }, kStepTimeoutMs, kStepPollMs))
            return fail("the capture was not released");
        if (!waitUntil([&] { return windowText(titleBox_) == kTargetTitle; }, kStepTimeoutMs, kStepPollMs))
            return fail("the drop did not write the target's title");
        return true;
    }

    // "H.隐藏(Alt+Z)" with `title` in the title box.
    bool hideByMenu(HWND window, const std::string& title) {
        setText(titleBox_, title);
        PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kHideCommand, 0), 0);
        return waitUntil([&] { return !IsWindowVisible(window); }, kStepTimeoutMs, kStepPollMs) ||
               fail("the hide item did not hide " + title);
    }

    // Right-clicks the icon and opens the sub-menu of hidden windows with the keys; the
    // pop-up, with its first line chosen, or null.
    HWND openSubMenu() {
        if (!rightClickIcon())
            return nullptr;
        HWND menu = waitForPopUpMenu(tavik_.pid(), kStepTimeoutMs, kStepPollMs);
        if (menu == nullptr) {
            fail("no pop-up menu" + underIcon());
            return nullptr;
        }
        // The pointer goes to the far side of the screen first: a sub-menu that opens under
        // it would have the line under it selected instead of its first.
        const POINT icon = centreOf(icon_);
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        moveMouseTo(POINT{icon.x < width / 2 ? width - kFarInset : kFarInset,
                          icon.y < height / 2 ? height - kFarInset : kFarInset});
        Sleep(kSoakClickPauseMs);
        for (int i = 0; i < kDownsToSubMenu; ++i)
            postKey(menu, VK_DOWN);
        postKey(menu, VK_RIGHT);
        const auto subMenuOpen = [&] {
            for (HWND w : topLevelWindows(tavik_.pid(), true)) {
                if (w != menu && sameClass(className(w), "#32768"))
                    return true;
            }
            return false;
        };
        if (!waitUntil(subMenuOpen, kStepTimeoutMs, kStepPollMs)) {
            fail("the sub-menu of hidden windows did not open");
            postKey(menu, VK_ESCAPE);
            postKey(menu, VK_ESCAPE);
            return nullptr;
        }
        return menu;
    }

    // The ten windows hidden by the hide item, then shown from the sub-menu: by the first
    // line each time, or all at once by "全部显示". The hotkeys' target is shown first, so
    // that the list holds the ten alone.
    bool listRound() {
        if (!IsWindowVisible(target_) && !toggle())
            return false;
        for (int i = 0; i < kListWindows; ++i) {
            if (!hideByMenu(list_[i], kListTitle + std::to_string(i)))
                return false;
        }
        setText(titleBox_, kTargetTitle);
        const bool all = ++listRounds_ % 2 == 0;
        for (int i = 0; i < (all ? 1 : kListWindows); ++i) {
            HWND menu = openSubMenu();
            if (menu == nullptr)
                return false;
            if (all)
                postKey(menu, VK_UP);
            postKey(menu, VK_RETURN);
            HWND shown = all ? list_[kListWindows - 1] : list_[i];
            if (!waitUntil([&] { return IsWindowVisible(shown) != FALSE; }, kStepTimeoutMs, kStepPollMs))
                return fail((all ? std::string("全部显示 did not show the windows")
                                 : "line " + std::to_string(i + 1) + " of the sub-menu did not show its window") +
                            visibility());
        }
        for (HWND window : list_) {
            if (!waitUntil([&] { return IsWindowVisible(window) != FALSE; }, kStepTimeoutMs, kStepPollMs))
                return fail("a window of the list stayed hidden");
        }
        return true;
    }

    // The program ended from outside while a window is hidden and started again: it takes
    // the window back, which its sub-menu then shows. The hotkeys' target is shown first,
    // so that the window is the only one taken back.
    bool restart() {
        if (!IsWindowVisible(target_) && !toggle())
            return false;
        HWND window = list_[restarts_.done % kListWindows];
        if (!hideByMenu(window, kListTitle + std::to_string(restarts_.done % kListWindows)))
            return false;
        // Written once the hide has been asked for: the window may be hidden before.
        const std::string title = kListTitle + std::to_string(restarts_.done % kListWindows);
        const auto written = [&] {
            const std::optional<std::string> file = readFile(hiddenWindowsFilePath());
            return file && file->find("\t" + title + "\n") != std::string::npos;
        };
        if (!waitUntil(written, kStepTimeoutMs, kStepPollMs))
            return fail("the file of hidden windows does not name " + title);
        if (!tavik_.terminate())
            return fail("tavik.exe could not be ended");
        if (!startProgram())
            return false;
        if (IsWindowVisible(window))
            return fail("the restart showed the hidden window");
        HWND menu = openSubMenu();
        if (menu == nullptr)
            return false;
        postKey(menu, VK_RETURN);
        return waitUntil([&] { return IsWindowVisible(window) != FALSE; }, kStepTimeoutMs, kStepPollMs) ||
               fail("the window taken back was not shown from the sub-menu");
    }

    // Puts things back after a failed step: no box, no menu, the window shown.
    void recover() {
        for (HWND box : windowsWithTitle(kQuestionTitle, tavik_.pid(), true))
            answerMessageBox(box, IDNO);
        if (HWND menu = visiblePopUpMenu(tavik_.pid()))
            postKey(menu, VK_ESCAPE);
        mouseButton(false);
        Sleep(200);
        if (!IsWindowVisible(main_))
            PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kMainViewCommand, 0), 0);
        for (HWND window : list_) {
            if (window != nullptr && !IsWindowVisible(window))
                ShowWindow(window, SW_SHOWNA);
        }
        setText(titleBox_, kTargetTitle);
        Sleep(200);
    }

    // The program still answers, its clock still runs and the task is still armed.
    void healthCheck(const char* when) {
        if (!responsive(main_)) {
            fail(std::string("the program does not answer at ") + when);
            return;
        }
        const std::string before = windowText(clock_);
        if (!waitUntil([&] { return windowText(clock_) != before; }, 2500, 50))
            fail(std::string("the clock line stands still at ") + when);
        if (windowText(taskButton_) != kArmedCaption)
            fail(std::string("the task was disarmed at ") + when);
    }

    // Tells scripts/soak to sample now and waits until it has.
    void phase(const char* name) {
        std::printf("SOAK PHASE %s\n", name);
        std::fflush(stdout);
        const std::string ack = driverDir() + "soak-ack-" + name;
        if (!waitUntil([&] { return GetFileAttributesA(ack.c_str()) != INVALID_FILE_ATTRIBUTES; }, kAckTimeoutMs,
                       100)) {
            std::printf("SOAK no sample was taken at %s\n", name);
            std::fflush(stdout);
        }
    }

    bool exitProgram() {
        PostMessageA(main_, WM_COMMAND, MAKEWPARAM(kExitCommand, 0), 0);
        HWND box = waitForMessageBox(kQuestionTitle, tavik_.pid(), kStepTimeoutMs);
        if (box == nullptr)
            return fail("S.退出 asked nothing");
        answerMessageBox(box, IDYES);
        const std::optional<DWORD> code = tavik_.waitExit(10000);
        for (Process& helper : helpers_)
            helper.terminate();
        if (!code)
            return fail("the program did not end");
        std::printf("SOAK tavik.exe ended with code %lu\n", static_cast<unsigned long>(*code));
        return *code == 0;
    }

    // A pop-up of an earlier step closes after its choice is carried out, and a click
    // while it is still on screen would go to it: the click waits for it to go. The tray's
    // window is a top-level window like the others, and one shown later (the program's,
    // or a helper's) may cover it: it is raised, so that the click lands on the icon.
    bool rightClickIcon() {
        if (!waitUntil([&] { return visiblePopUpMenu(tavik_.pid()) == nullptr; }, kStepTimeoutMs, kStepPollMs))
            return fail("a pop-up menu stays open");
        Sleep(kSoakClickPauseMs);
        if (HWND tray = GetAncestor(icon_, GA_ROOT))
            SetWindowPos(tray, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        click(centreOf(icon_), MouseButton::Right, kSoakClickPauseMs);
        return true;
    }

    // Which of the hotkeys' target and the list's windows are visible ("+") or not ("-"),
    // and how many of the program's menus are open, for a failure's line.
    std::string visibility() const {
        std::string seen = " (target " + std::string(IsWindowVisible(target_) ? "+" : "-") + ", list ";
        for (HWND window : list_)
            seen += IsWindowVisible(window) ? "+" : "-";
        int menus = 0;
        for (HWND w : topLevelWindows(tavik_.pid(), true))
            menus += sameClass(className(w), "#32768") ? 1 : 0;
        return seen + ", " + std::to_string(menus) + " menus open)";
    }

    // What is at the icon's centre now, for a failure's line.
    std::string underIcon() const {
        HWND under = WindowFromPoint(centreOf(icon_));
        if (under == icon_)
            return " (the icon is on top)";
        return " (at the icon: " +
               (under != nullptr ? className(under) + " \"" + windowText(under) + "\"" : "nothing") + ")";
    }

    bool fail(const std::string& what) {
        if (++failures_ <= kMaxReportedFailures) {
            std::printf("SOAK FAILURE %s\n", what.c_str());
            std::fflush(stdout);
        }
        return false;
    }

    int minutes_;
    std::array<Activity, 5> activities_;
    Activity restarts_;
    std::array<HWND, kListWindows> list_{};
    HWND taskGroup_ = nullptr;
    int listRounds_ = 0;
    std::vector<Process> helpers_;
    Process tavik_;
    HWND main_ = nullptr;
    HWND clock_ = nullptr;
    HWND picture_ = nullptr;
    HWND titleBox_ = nullptr;
    HWND taskButton_ = nullptr;
    HWND icon_ = nullptr;
    HWND target_ = nullptr;
    HWND focus_ = nullptr;
    int failures_ = 0;
    int resentChords_ = 0;
    int popUps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int minutes = kFullRunMinutes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
            minutes = std::atoi(argv[++i]);
        }
    }
    if (minutes <= 0) {
        std::fprintf(stderr, "usage: tavik_soak_driver.exe [--minutes N]   (N >= 1)\n");
        return 2;
    }
    return Soak(minutes).run();
}
