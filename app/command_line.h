#pragma once
// The command line that scripts, shortcuts and a second copy hand to the program: its
// parser (hotkeys by the names of hide/key_chord.h), the printer of its canonical form,
// its texts, and the block a second copy sends the running copy (WM_COPYDATA) with the
// reply codes.
// Pure: nothing here calls the platform.
//
//   /at H:MM[:SS] ACTION   the daily task at that time       ACTION: /shutdown /restart
//   /in MINUTES ACTION     the one-shot task MINUTES from now         /logoff /suspend
//   /cancel                disarm the task
//   /hide TITLE, /show TITLE
//   /hidekey KEYS, /showkey KEYS   e.g. Ctrl+Alt+Z, F9, none
//   /tray, /exit, /? or /help
//
// Options are ASCII, case-insensitive, led by '/' or '-'. The usage text says the rest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/text.h"
#include "hide/key_chord.h"
#include "platform/win_constants.h"
#include "power/power_action.h"

enum class TaskOrder : std::uint8_t { None, At, In, Cancel };
enum class WindowOrder : std::uint8_t { None, Hide, Show };

// A parsed line; only the fields its orders use are set, the others keep their defaults.
struct CommandLine {
    bool help = false;
    TaskOrder task = TaskOrder::None;
    std::int32_t timeOfDay = 0;                  // At: seconds since midnight
    std::int32_t minutes = 0;                    // In: 1-1439
    PowerAction action = PowerAction::Shutdown;  // At and In
    WindowOrder window = WindowOrder::None;
    // Hide and Show: one of the parsed arguments itself (NUL-terminated, never empty),
    // valid as long as the arguments handed to the parser.
    const char16_t* title = nullptr;
    std::optional<KeyChord> hideKey;  // absent: not asked for; NoHotkey: asked for none
    std::optional<KeyChord> showKey;
    bool tray = false;
    bool exit = false;

    // No arguments at all: the program starts as it always has.
    bool empty() const;
    // Orders only a running copy can carry out: /cancel, /exit, /hide, /show.
    bool addressesRunningCopy() const;
};
// Field by field, titles by their contents.
bool operator==(const CommandLine& a, const CommandLine& b);
inline bool operator!=(const CommandLine& a, const CommandLine& b) { return !(a == b); }

enum class CommandLineError : std::uint8_t {
    None,
    UnknownOption,      // at: an argument led by '/' or '-' that names no option
    NotAnOption,        // at: a bare word (or an empty argument) where an option belongs
    MissingValue,       // at: the option whose value is missing (or is another option)
    BadTime,            // at: the value of /at
    BadMinutes,         // at: the value of /in
    BadKeys,            // at: the value of /hidekey or /showkey
    EmptyTitle,         // at: the empty value of /hide or /show
    Repeated,           // at: the option given again; other: where it was first given
    Conflict,           // at: the option that cannot go with an earlier one; other: that one
    ActionWithoutTime,  // at: an action given without /at or /in
    TimeWithoutAction,  // at: /at or /in given without an action
    SameHotkey,         // at: the value of the later key option; other: the earlier one's value
};

// The outcome of parsing. Faults are looked for from left to right, the first one found
// counts; the missing pairs of /at, /in and the actions are looked for at the end. On a
// fault the line is left empty. For BadTime, BadMinutes, BadKeys and EmptyTitle the
// option is the argument just before `at`.
struct CommandLineParse {
    CommandLine line;
    CommandLineError error = CommandLineError::None;
    std::size_t at = 0;
    std::size_t other = 0;
    bool ok() const { return error == CommandLineError::None; }
};

// The arguments after the program's name, as UTF-16. /? and /help stand alone, as /exit
// does: anything else with them is a Conflict.
CommandLineParse parseCommandLine(const char16_t* const* arguments, std::size_t count);

// Whether the line's hotkeys, with the keys in force for those it leaves as they are,
// would make both one chord (none apart).
bool sharesHotkey(const CommandLine& line, const KeyChord& hideInForce, const KeyChord& showInForce);
// Turns an accepted line whose hotkeys would be one chord with a key in force into the
// SameHotkey fault at the value of its last key option; a line without one stays as it is.
void faultSameHotkey(CommandLineParse& parse, const char16_t* const* arguments, std::size_t count);

// H:MM[:SS], one or two ASCII digits per part, hour 0-23, minute and second 0-59; false
// for anything else.
bool parseTimeOfDay(const char16_t* text, std::int32_t& secondsSinceMidnight);
// 1-1439 in one to four ASCII digits (leading zeros allowed); false for anything else.
bool parseMinutes(const char16_t* text, std::int32_t& minutes);
// Modifiers Ctrl, Alt, Shift, Win (each once) joined by '+' to one key A-Z, 0-9 or
// F1-F24, case-insensitive; a key alone only F1-F11 and F13-F24 (F12 alone is kept for
// debuggers); or "none", which gives NoHotkey. False for anything else.
bool parseKeyChord(const char16_t* text, KeyChord& chord);

// A parsed line printed back as arguments in its canonical form (lowercase options in a
// fixed order, the time as H:MM:SS, hotkeys by keyChordName or "none"), which parses to
// the same line. The arguments point into this object and into the line's title.
class PrintedCommandLine {
public:
    explicit PrintedCommandLine(const CommandLine& line);
    PrintedCommandLine(const PrintedCommandLine&) = delete;
    PrintedCommandLine& operator=(const PrintedCommandLine&) = delete;

    const char16_t* const* arguments() const { return arguments_.data(); }
    std::size_t count() const { return count_; }

private:
    // `ascii` led by `lead` (none when '\0'), as a new argument.
    void add(char lead, const char* ascii);
    void addArgument(const char16_t* argument) { arguments_[count_++] = argument; }

    // Enough for every field set at once.
    static constexpr std::size_t ArgumentsMax = 12;
    static constexpr std::size_t StorageUnits = 128;
    std::array<const char16_t*, ArgumentsMax> arguments_{};
    std::size_t count_ = 0;
    std::array<char16_t, StorageUnits> storage_{};
    std::size_t used_ = 0;
};

// The process's exit codes, and what a running copy answers a second copy with.
inline constexpr int ExitCodeDone = 0;
inline constexpr int ExitCodeWindowNotFound = 1;  // /hide or /show found no window with that title
inline constexpr int ExitCodeBadCommandLine = 2;
inline constexpr int ExitCodeNoAnswer = 3;       // no running copy, or it did not answer
inline constexpr int ExitCodeHotkeyRefused = 4;  // a hotkey asked for could not be registered

// Code page 936 text of a UTF-16 text, supplied by the platform so that this stays pure.
class Utf16ToText {
public:
    virtual ~Utf16ToText() = default;
    virtual Text operator()(const char16_t* text) const = 0;

protected:
    Utf16ToText() = default;
    Utf16ToText(const Utf16ToText&) = default;
    Utf16ToText& operator=(const Utf16ToText&) = default;
};

// The usage: every option and the exit codes, lines broken by "\r\n".
const char* commandLineUsage();
// "命令行错误：…", naming the argument at fault (and the one it clashes with). Absent
// for a line without a fault. `arguments` are the ones the parse was given.
Text commandLineErrorText(const CommandLineParse& parse, const char16_t* const* arguments, const Utf16ToText& toText);
// Exit code 1: no window has the title.
Text windowNotFoundText(const char16_t* title, const Utf16ToText& toText);
// Exit code 3: no running copy, or no answer from it.
const char* noRunningCopyText();
// Exit code 4: names the refused hotkeys (null for one that was registered); absent when
// both are null.
Text hotkeysRefusedText(const KeyChord* hideChord, const KeyChord* showChord);

// The block a second copy hands the running copy with WM_COPYDATA: the arguments, each
// with its NUL, then an empty one, as UTF-16 units; tagged with CommandLineCopyDataTag.
inline constexpr std::uintptr_t CommandLineCopyDataTag = 0x54564B31;  // "TVK1"
inline constexpr std::size_t CommandLinePayloadUnitsMax = 32768;
// The running copy answers ReplyBase + the exit code.
inline constexpr std::intptr_t CommandLineReplyBase = 0x54560000;

constexpr std::intptr_t commandLineReply(int exitCode) { return CommandLineReplyBase + exitCode; }
// The exit code a reply carries; anything but a reply of ours is ExitCodeNoAnswer.
int exitCodeOfReply(std::intptr_t reply);

class CommandLinePayload {
public:
    // False, holding nothing, when the block would take more than
    // CommandLinePayloadUnitsMax units, or an argument is empty (it would end the list;
    // no line the parser accepts has one).
    bool encode(const char16_t* const* arguments, std::size_t count);
    const void* bytes() const { return units_.get(); }
    std::size_t byteSize() const { return size_ * sizeof(char16_t); }

private:
    std::unique_ptr<char16_t[]> units_;
    std::size_t size_ = 0;
};

// The arguments of a received block, copied out of the message (which may be unaligned
// and of any size) into storage of its own.
class ReceivedArguments {
public:
    // Accepts only our tag, an even size within the bound, and arguments ending in the
    // empty one at the very end. False, holding nothing, for anything else.
    bool decode(std::uintptr_t tag, const void* bytes, std::size_t size);
    // Valid until the next decode or the end of this object.
    const char16_t* const* arguments() const { return arguments_.get(); }
    std::size_t count() const { return count_; }

private:
    std::unique_ptr<char16_t[]> units_;
    std::unique_ptr<const char16_t*[]> arguments_;
    std::size_t count_ = 0;
};
