/*
 * Carries out a command line in three places. At the start, startWithCommandLine either keeps the
 * line for this copy, if it takes the instance marker, or hands it to a running copy and writes
 * what that copy answered. In the running copy, onCopyData decodes a handed line, sets its
 * hotkeys, then runs its orders. The first copy keeps its line and chords in App, and runStartLine
 * later runs that line given the outcome of setting its hotkeys; writeCommandLineText sends each
 * text to a pipe, the console or a box.
 */
#include "app/command_run.h"

#include <algorithm>
#include <array>

#include "app/program.h"
#include "common/control_properties.h"
#include "common/message_box.h"

namespace {

constexpr int SecondsPerMinute = 60;
constexpr int SecondsPerHour = 3600;
// Windows that answered other than with a reply of ours, not asked again.
constexpr std::size_t AskedWindowsMax = 8;

// Narrows UTF-16 arguments through the platform so the error texts can quote them.
class PlatformText final : public Utf16ToText {
public:
    explicit PlatformText(Platform& platform) : platform_(platform) {}
    Text operator()(const char16_t* text) const override { return Text::adopt(platform_.narrowUtf16(text)); }

private:
    Platform& platform_;
};

// The key the line asked for, or null when it gave none or an empty chord, so that only keys asked
// for are named as refused.
const KeyChord* askedFor(const std::optional<KeyChord>& key) { return key && !key->none() ? &*key : nullptr; }

// The task, the window and the tray, as the line orders, in that order: 1 when its
// window order found no window, else 0.
int runOrders(App& app, const CommandLine& line) {
    Platform& platform = app.platform;
    ScheduledTask& task = *app.task;
    switch (line.task) {
    case TaskOrder::At: task.arm(line.timeOfDay, line.action); break;
    case TaskOrder::In: {
        const LocalTime now = platform.getLocalTime();
        // Seconds since midnight: at 21:30:15 this is 77415, so /in 10 arms the task for 78015.
        const int nowOfDay = now.hour * SecondsPerHour + now.minute * SecondsPerMinute + now.second;
        task.arm(nowOfDay + line.minutes * SecondsPerMinute, line.action, true);
        break;
    }
    case TaskOrder::Cancel:
        if (task.armed()) {
            task.disarm();
        }
        break;
    case TaskOrder::None: break;
    }
    int code = ExitCodeDone;
    // A line with no /hide or /show never gets code 1, whatever the task order did.
    if (line.window != WindowOrder::None) {
        // The title box holds it, as if typed, and the menu's path takes it from there.
        const Text title = Text::adopt(platform.narrowUtf16(line.title));
        writeText(platform, app.main[Control::编辑框_标题], controlId(Control::编辑框_标题), title.get());
        WindowHider& hider = *app.hider;
        const bool found = line.window == WindowOrder::Hide ? hider.hide(title.get()) : hider.show(title.get());
        code = found ? ExitCodeDone : ExitCodeWindowNotFound;
    }
    // Goes to the tray even when the window order found nothing.
    if (line.tray) {
        hideToTray(app);
    }
    return code;
}

}  // namespace

std::optional<int> App::startWithCommandLine(const CommandLineArguments& given) {
    const char16_t* const* arguments = given.arguments();
    const std::size_t count = given.count;
    const PlatformText toText(platform);
    CommandLineParse parse = parseCommandLine(arguments, count);
    if (!parse.ok()) {
        writeCommandLineText(platform, commandLineErrorText(parse, arguments, toText).get(), ExitCodeBadCommandLine);
        return ExitCodeBadCommandLine;
    }
    const CommandLine line = parse.line;
    if (line.help) {
        writeCommandLineText(platform, commandLineUsage(), ExitCodeDone);
        return ExitCodeDone;
    }
    // A key that would be one chord with the other key's default can be had only from a
    // running copy whose other key is another.
    const bool keysApart = !sharesHotkey(line, DefaultHideChord, DefaultShowChord);
    const bool forRunningCopy = line.addressesRunningCopy();
    // Only a line that keeps this copy running becomes the first copy's. nullopt tells the caller
    // to go on starting the program.
    if (keysApart && !forRunningCopy && takeInstanceMarker(*this)) {
        startLine = line;
        startHideChord = line.hideKey.value_or(DefaultHideChord);
        startShowChord = line.showKey.value_or(DefaultShowChord);
        return std::nullopt;
    }
    // Every other case, the marker included when it was already taken, hands the line over.
    int code = handToRunningCopy(platform, arguments, count);
    // With no copy running, a line whose keys clash cannot be carried out by any copy, so the
    // clash is what gets reported.
    if (code == ExitCodeNoAnswer && !keysApart && !forRunningCopy) {
        code = ExitCodeBadCommandLine;
    }
    Text text;
    switch (code) {
    case ExitCodeWindowNotFound: text = windowNotFoundText(line.title, toText); break;
    case ExitCodeBadCommandLine:
        // A running copy refuses a line it parses only for keys one chord with its own.
        faultSameHotkey(parse, arguments, count);
        text = commandLineErrorText(parse, arguments, toText);
        break;
    case ExitCodeNoAnswer: text = Text::copyOf(noRunningCopyText()); break;
    case ExitCodeHotkeyRefused: text = hotkeysRefusedText(askedFor(line.hideKey), askedFor(line.showKey)); break;
    default: break;
    }
    writeCommandLineText(platform, text.get(), code);
    return code;
}

void App::runStartLine(const HotkeyChange& keys) {
    // A refused key is named only if the start line asked for it, and then by the chord the hider
    // holds.
    const KeyChord* hide = startLine.hideKey && keys.hideRefused ? &hider->hideChord() : nullptr;
    const KeyChord* show = startLine.showKey && keys.showRefused ? &hider->showChord() : nullptr;
    writeCommandLineText(platform, hotkeysRefusedText(hide, show).get(), ExitCodeHotkeyRefused);
    // A first copy has nothing more to say: a pipe's reader (a script waiting for its
    // output) gets to its end now, not when the program ends.
    platform.releaseStandardHandles();
    // Its exit code is dropped: this copy's code comes from how it ends.
    runOrders(*this, startLine);
}

std::intptr_t App::onCopyData(std::uintptr_t tag, const void* bytes, std::size_t size) {
    // Before the program runs, or once it is ending, no reply of ours is given.
    if (!runsOn || ending) {
        return 0;
    }
    ReceivedArguments received;
    if (!received.decode(tag, bytes, size)) {
        return commandLineReply(ExitCodeBadCommandLine);
    }
    const CommandLineParse parse = parseCommandLine(received.arguments(), received.count());
    const CommandLine& line = parse.line;
    // No copy hands over an empty line or the usage.
    if (!parse.ok() || line.empty() || line.help) {
        return commandLineReply(ExitCodeBadCommandLine);
    }
    // Hotkeys are settled before anything else, so a clash refuses the whole line with nothing
    // done.
    const HotkeyChange keys = hider->setHotkeys(line.hideKey, line.showKey);
    if (keys.sameChord) {
        return commandLineReply(ExitCodeBadCommandLine);
    }
    if (line.exit) {
        // The sender is answered first, since exitProgram ends this copy and nothing after it
        // runs.
        platform.replyMessage(commandLineReply(ExitCodeDone));
        exitProgram(*this, 0);
    }
    const int code = runOrders(*this, line);
    // A window not found (1) outranks refused hotkeys (4); with both fine the reply is 0.
    return commandLineReply(code != ExitCodeDone ? code : keys.ok() ? ExitCodeDone : ExitCodeHotkeyRefused);
}

int handToRunningCopy(Platform& platform, const char16_t* const* arguments, std::size_t count) {
    CommandLinePayload payload;
    if (!payload.encode(arguments, count)) {
        return ExitCodeBadCommandLine;
    }
    const std::uint32_t self = platform.getCurrentProcessId();
    std::array<Hwnd, AskedWindowsMax> asked{};
    std::size_t askedCount = 0;
    // look runs from 0 to RunningCopyLooks, so the windows are searched RunningCopyLooks + 1 times
    // with a pause between searches.
    for (int look = 0;; ++look) {
        for (Hwnd window = platform.findWindowEx(Hwnd::none, Hwnd::none, windowclass::Main); window != Hwnd::none;
             window = platform.findWindowEx(Hwnd::none, window, windowclass::Main)) {
            std::uint32_t process = 0;
            platform.getWindowThreadProcessId(window, process);
            const auto askedEnd = asked.begin() + static_cast<std::ptrdiff_t>(askedCount);
            // Skips this process's own main window and each window already asked.
            if (process == self || std::find(asked.begin(), askedEnd, window) != askedEnd) {
                continue;
            }
            std::intptr_t answer = 0;
            if (platform.sendCopyData(window, CommandLineCopyDataTag, payload.bytes(), payload.byteSize(),
                                      RunningCopyAnswerMs, answer) &&
                exitCodeOfReply(answer) != ExitCodeNoAnswer) {
                return exitCodeOfReply(answer);
            }
            // Only the first AskedWindowsMax windows are remembered; any further one is asked
            // again on each search.
            if (askedCount < AskedWindowsMax) {
                asked[askedCount++] = window;
            }
        }
        if (look == RunningCopyLooks) {
            return ExitCodeNoAnswer;
        }
        platform.sleep(RunningCopyLookPauseMs);
    }
}

void writeCommandLineText(Platform& platform, const char* text, int code) {
    if (text == nullptr) {
        return;
    }
    // The line break is added here, so callers pass bare texts.
    const Text line = concatTexts({text, "\r\n"});
    if (platform.standardOutputIsFileOrPipe()) {
        platform.writeStandardOutput(line.get());
    } else if (platform.attachParentConsole()) {
        platform.writeConsole(line.get());
    } else if (code == ExitCodeDone || code == ExitCodeBadCommandLine) {
        showMessageBox(platform, text, MainWindowTitle,
                       code == ExitCodeDone ? win::MbIconInformation : win::MbIconExclamation);
    }
}
