#pragma once
// The scheduled task: the time fields, their spinners, the arm/disarm button and the
// task timer's tick.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/control_properties.h"
#include "common/text.h"
#include "platform/platform.h"
#include "power/power_action.h"

// The caption of the task button while idle and while armed, as the task's state says.
inline constexpr const char* TaskIdleCaption = "执行任务";
inline constexpr const char* TaskArmedCaption = "取消任务";

// Times of day are counted in seconds from midnight.
inline constexpr int SecondsPerDay = 24 * 60 * 60;
// A target time that went by between two ticks of the armed task is still carried out
// when the earlier tick was at most this many seconds before the later one. Ticks
// drift, so the target second may hold no tick at all; a longer gap (a resume from
// sleep, a clock change) is not made up for late.
inline constexpr int CatchUpSeconds = 5;

// A coming action is announced once when at most this many seconds are left.
inline constexpr int AnnounceSeconds = 60;

// What the armed task remembers between ticks: the time of day of its previous tick,
// and what the fields and radio buttons named then and whether that was announced.
// Cleared whenever the task is armed or disarmed.
struct TaskTickMemory {
    bool ticked = false;
    int previousTick = 0;
    std::optional<int> target;
    int action = -1;
    bool announced = false;
    // The time of day the task was armed at, when known: an occurrence after it and up to
    // the first tick went by unfired unless that tick fires it.
    std::optional<int> armedAt;
    // Set by each tick: an occurrence of the target went by since the previous tick (or
    // since arming) without firing.
    bool missed = false;
};

// Withdraw: the announcement made no longer holds, and nothing is announced in its place.
enum class TaskTick { Wait, Announce, Withdraw, Fire };

// The tick decision. `now` is the time of day of this tick, `target` that of the fields
// (none when they name no time of day), `action` the radio button checked.
// Fires when the target is `now`, or lies after the previous tick and not after `now`
// with that tick at most CatchUpSeconds back. Each occurrence of the target fires once:
// a second tick within the same second does not fire again, and the first tick after
// arming fires only on an exact match. Otherwise announces when the target is 1 to
// AnnounceSeconds ahead, once for each occurrence: the memory of the announcement goes
// with a firing, with a change of the target or the action, and with any tick that finds
// the target not 1 to AnnounceSeconds ahead (the occurrence went by unfired: the
// computer slept over it, the clock was changed, the ticks stopped). When it goes
// without a firing or a new announcement, the tick withdraws the announcement.
// Sets `memory.missed` when the target lies after the previous tick (before the first
// tick: after `memory.armedAt`, when known) and not after `now`, and this tick does not
// fire it. Remembers `now` as the previous tick.
TaskTick decideTaskTick(TaskTickMemory& memory, int now, std::optional<int> target, int action);

// Where the armed task's announcement of its coming action goes. Called on the GUI
// thread; it must not wait for the user.
class TaskAnnouncer {
public:
    virtual ~TaskAnnouncer() = default;
    // A new announcement replaces the one before.
    virtual void announce(const char* text) = 0;
    // The announcement made last, if any, no longer holds: its occurrence fired or went
    // by, or the task was disarmed or changed. One not yet shown is never shown.
    virtual void withdrawAnnouncement() = 0;

protected:
    TaskAnnouncer() = default;
    TaskAnnouncer(const TaskAnnouncer&) = default;
    TaskAnnouncer& operator=(const TaskAnnouncer&) = default;
};

// Full-width forms folded to ASCII, then a C-style decimal parse with 32-bit wrap-around.
std::int32_t textToInteger(const char* text);
// The value of a time field's text when it names one on a clock face: spaces (ASCII or
// ideographic) at either end, then one or more digits (ASCII or full-width) whose exact
// value is 0 to `largest` (at least 0). None for anything else, the empty text included.
std::optional<int> clockValue(const char* text, int largest);
// Plain decimal, no leading zeros.
Text integerToText(std::int64_t value);

enum class TimeField { Hour, Minute, Second };
inline constexpr std::size_t TimeFieldCount = 3;
inline constexpr std::size_t ActionCount = 4;

// An edit box: its window, and the identifier it reports changes with.
struct EditControl {
    Hwnd window = Hwnd::none;
    std::uintptr_t id = 0;
};

// The controls the task works on, handed over once the window is built.
struct TaskControls {
    std::array<EditControl, TimeFieldCount> fields;  // hour, minute, second
    std::array<Hwnd, ActionCount> radios;            // shut down, restart, log off, suspend
    Hwnd button = Hwnd::none;
    Hwnd timer = Hwnd::none;
};

class ScheduledTask {
public:
    ScheduledTask(Platform& platform, const TaskControls& controls, TaskAnnouncer& announcer);
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    // Arms the task afresh, armed before or not, for `timeOfDay` (seconds since midnight,
    // taken modulo a day) and `action`: the fields show the time in two digits each, the
    // action's radio button is checked and the three others unchecked (the worker carries
    // out every checked one), the tick memory starts anew and a waiting announcement is
    // withdrawn. `once`: the task disarms itself once that time has fired or gone by.
    // Shows no box.
    void arm(int timeOfDay, PowerAction action, bool once = false);
    // Stops the task and withdraws a waiting announcement. Shows no box.
    void disarm();
    bool armed() const { return armed_; }
    // Armed to disarm itself after its next occurrence.
    bool once() const { return once_; }

    // A spinner's adjusted event: +1 for the upper arrow, -1 for the lower.
    void onSpinnerAdjusted(TimeField field, int direction);
    // Armed: disarms. Idle: the fields and radio buttons are checked, then the confirmation
    // box, after which the task arms for what they hold, unless an arm or a disarm came
    // while the box was open.
    void onButtonClicked();
    void onTimerTick();

private:
    static void runWorker(void* context);
    // The one writer of the task's state, its timer and its button's caption.
    void setArmed(bool armed, bool once);
    void announce(int target, const char* word);
    std::optional<int> targetTimeOfDay();
    // Whether the fields name a time to arm for; otherwise the box saying why has been shown.
    bool fieldsNameATime();
    // The first radio button checked, ActionCount when none is.
    std::size_t checkedAction();

    Platform& platform_;
    TaskControls controls_;
    TaskAnnouncer& announcer_;
    Timer timer_;
    TaskTickMemory ticks_;
    bool armed_ = false;
    bool once_ = false;
    // Counts every arm and disarm, so that a handler can tell whether one came while its
    // box was open.
    unsigned changes_ = 0;
};
