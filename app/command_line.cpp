/*
 * Parses UTF-16 argument lists into a CommandLine, prints a CommandLine back as canonical
 * arguments, builds the error and status texts, and frames the argument block passed between
 * copies. The Options table drives parsing: Parser walks the arguments left to right, looks each
 * one up with optionNamed, and rejects repeats and conflicts through its bitmask of options
 * already seen. It then hands each option to takeFlag or takeValue and checks the pairing of /at
 * or /in with an action last. A fault records the index of the argument at fault, which
 * commandLineErrorText turns into words through the ErrorMessages table and slotText.
 * PrintedCommandLine prints with the same table names, and encode and decode lay arguments out as
 * NUL-ended units closed by an empty one.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Only ASCII A-Z are lowered; every other unit, non-ASCII letters included, passes unchanged, so
// option and key matching ignore case for ASCII only.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Returns the position of the terminating NUL, so `endOf(t) - t` is the length in units; `text`
// must be NUL-terminated.
const char16_t* endOf(const char16_t* text) {
    while (*text != 0) {
        ++text;
    }
    return text;
}

// Whether [begin, end) spells the ASCII `name`, ASCII letters in either case.
bool spells(const char16_t* begin, const char16_t* end, const char* name) {
    // Both sequences advance together, and the loop fails as soon as `name` runs out or a unit
    // differs. For example, the range "HIDEkey" against "hide" fails at 'k' because the name has
    // already hit its NUL.
    for (; begin != end; ++begin, ++name) {
        if (*name == '\0' || asciiLower(*begin) != asciiLower(static_cast<char16_t>(*name))) {
            return false;
        }
    }
    // The name must end exactly where the range does, so "hid" does not match "hide".
    return *name == '\0';
}

// Only the first unit is checked. An empty argument's first unit is its NUL, so it is NotAnOption;
// "/" or "-" alone passes here but names nothing, so it becomes UnknownOption.
bool ledLikeAnOption(const char16_t* argument) { return argument[0] == u'/' || argument[0] == u'-'; }

// The order of the enumerators fixes their bit positions in the masks below and their slots in
// Parser::given_, and OptionCount must equal their number.
enum class Option : std::uint8_t {
    At,
    In,
    Cancel,
    Shutdown,
    Restart,
    LogOff,
    Suspend,
    Hide,
    Show,
    HideKey,
    ShowKey,
    Tray,
    Exit,
    Help
};
constexpr std::size_t OptionCount = 14;

constexpr std::uint32_t bit(Option option) { return 1U << static_cast<unsigned>(option); }

constexpr std::uint32_t TaskOptions = bit(Option::At) | bit(Option::In) | bit(Option::Cancel);
constexpr std::uint32_t TimedOptions = bit(Option::At) | bit(Option::In);
constexpr std::uint32_t ActionOptions =
    bit(Option::Shutdown) | bit(Option::Restart) | bit(Option::LogOff) | bit(Option::Suspend);
constexpr std::uint32_t WindowOptions = bit(Option::Hide) | bit(Option::Show);
constexpr std::uint32_t AloneOptions = bit(Option::Exit) | bit(Option::Help);
// Bits 0 to 13 set, one for each Option, so an entry in the /exit or /help group conflicts with
// every other option.
constexpr std::uint32_t AllOptions = (1U << OptionCount) - 1;

enum class Value : std::uint8_t { None, Time, Minutes, Title, Keys };

struct OptionEntry {
    const char* name;  // as printed; matched without regard to case
    Option option;
    Value value;
    // The options it cannot go with, besides /exit and /help (which go with nothing): the
    // others of its own group.
    std::uint32_t group;
};

// Searched in order by optionNamed and entryOf. Help has two rows, and "?" comes first, so
// entryOf(Option::Help) and the printed form give "?" while "help" still parses.
constexpr OptionEntry Options[] = {
    {"at", Option::At, Value::Time, TaskOptions},
    {"in", Option::In, Value::Minutes, TaskOptions},
    {"cancel", Option::Cancel, Value::None, TaskOptions},
    {"shutdown", Option::Shutdown, Value::None, ActionOptions},
    {"restart", Option::Restart, Value::None, ActionOptions},
    {"logoff", Option::LogOff, Value::None, ActionOptions},
    {"suspend", Option::Suspend, Value::None, ActionOptions},
    {"hide", Option::Hide, Value::Title, WindowOptions},
    {"show", Option::Show, Value::Title, WindowOptions},
    {"hidekey", Option::HideKey, Value::Keys, 0},
    {"showkey", Option::ShowKey, Value::Keys, 0},
    {"tray", Option::Tray, Value::None, 0},
    {"exit", Option::Exit, Value::None, AllOptions},
    {"?", Option::Help, Value::None, AllOptions},
    {"help", Option::Help, Value::None, AllOptions},
};

// The entry's own bit is removed so that giving an option twice is reported as Repeated rather
// than Conflict. For "in", the mask is At|Cancel|Exit|Help; for "tray", whose group is 0, it is
// just Exit|Help.
std::uint32_t excludedBy(const OptionEntry& entry) { return (entry.group | AloneOptions) & ~bit(entry.option); }

// The option an argument led by '/' or '-' names; null for none.
const OptionEntry* optionNamed(const char16_t* argument) {
    // Skips the leading '/' or '-', which the caller has already checked; the rest must spell a
    // whole name.
    const char16_t* name = argument + 1;
    const char16_t* end = endOf(name);
    for (const OptionEntry& entry : Options) {
        if (spells(name, end, entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

const OptionEntry& entryOf(Option option) {
    for (const OptionEntry& entry : Options) {
        if (entry.option == option) {
            return entry;
        }
    }
    return Options[0];  // not reached: every option has an entry
}

// Reached from takeFlag only for the four action options, since every other option without a value
// has its own case there; the default arm therefore stands for /shutdown.
PowerAction actionOf(Option option) {
    switch (option) {
    case Option::Restart: return PowerAction::Restart;
    case Option::LogOff: return PowerAction::LogOff;
    case Option::Suspend: return PowerAction::Suspend;
    default: return PowerAction::Shutdown;
    }
}

// keyNamed maps Fn to VkF1 + n - 1, which treats the codes from VkF1 to VkF24 as consecutive; this
// count is the largest n accepted.
constexpr std::uint32_t FunctionKeysMax = win::VkF24 - win::VkF1 + 1;
constexpr std::uint32_t Ten = 10;

// Returns the flag of the first ModifierNames entry that the range spells, or 0 when none does.
std::uint32_t modifierNamed(const char16_t* begin, const char16_t* end) {
    for (const ModifierName& modifier : ModifierNames) {
        if (spells(begin, end, modifier.name)) {
            return modifier.flag;
        }
    }
    return 0;
}

// A letter, a digit, or F1-F24 written without a leading zero; 0 for anything else.
std::uint32_t keyNamed(const char16_t* begin, const char16_t* end) {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    // A single unit is a letter or a digit; a lone "f" is therefore the letter F, not a function
    // key.
    if (length == 1) {
        const char16_t c = asciiLower(*begin);
        if (c >= u'a' && c <= u'z') {
            return win::VkA + static_cast<std::uint32_t>(c - u'a');
        }
        return isAsciiDigit(c) ? win::Vk0 + static_cast<std::uint32_t>(c - u'0') : 0;
    }
    // "F0" and "F05" are refused by the check on the second unit, and "F123" by the length check.
    if ((length != 2 && length != 3) || asciiLower(begin[0]) != u'f' || begin[1] == u'0') {
        return 0;
    }
    std::uint32_t number = 0;
    for (const char16_t* at = begin + 1; at != end; ++at) {
        if (!isAsciiDigit(*at)) {
            return 0;
        }
        number = number * Ten + static_cast<std::uint32_t>(*at - u'0');
    }
    // "F9" gives 9, so VkF1 + 8; "F25" exceeds the maximum and gives 0.
    return number <= FunctionKeysMax ? win::VkF1 + number - 1 : 0;
}

constexpr std::int32_t HoursMax = 23;
constexpr std::int32_t MinutesOfHourMax = 59;
constexpr std::int32_t SecondsMax = 59;
constexpr std::int32_t SecondsPerMinute = 60;
constexpr std::int32_t SecondsPerHour = 3600;
// One day less a minute (24 * 60 - 1), so a one-shot task is due within a day.
constexpr std::int32_t TaskMinutesMax = 1439;
constexpr int TimePartDigitsMax = 2;
constexpr int MinutesDigitsMax = 4;

// One to `digitsMax` ASCII digits at `at`, at most `limit`; `at` is left after them.
bool readNumber(const char16_t*& at, int digitsMax, std::int32_t limit, std::int32_t& value) {
    int digits = 0;
    value = 0;
    while (isAsciiDigit(*at)) {
        if (++digits > digitsMax) {
            return false;
        }
        value = value * static_cast<std::int32_t>(Ten) + (*at - u'0');
        ++at;
    }
    return digits != 0 && value <= limit;
}

// Fills a caller's CommandLineParse in a single run(). seen_ holds one bit per option already
// given, and given_[o] holds the index of the argument that gave option o, which is meaningful
// only where that bit is set.
class Parser {
public:
    Parser(const char16_t* const* arguments, std::size_t count, CommandLineParse& parse)
        : arguments_(arguments), count_(count), parse_(parse) {}

    void run() {
        // Stops at the first fault. takeArgument returns the last index it used, so the loop's ++i
        // skips past a consumed value.
        for (std::size_t i = 0; i < count_ && parse_.ok(); ++i) {
            i = takeArgument(i);
        }
        if (parse_.ok()) {
            checkPairs();
        }
        // On any fault the half-built line is reset, so callers see an empty line together with
        // the error.
        if (!parse_.ok()) {
            parse_.line = CommandLine();
        }
    }

private:
    // Overwrites any earlier fault, but every caller stops right after, so the first fault found
    // is the one kept.
    void fail(CommandLineError error, std::size_t at, std::size_t other = 0) {
        parse_.error = error;
        parse_.at = at;
        parse_.other = other;
    }

    // The earliest argument giving one of `options`.
    std::size_t firstOf(std::uint32_t options) const {
        // Starts at count_, which comes back only if none of `options` was seen; every caller asks
        // only about options it knows were seen. The result is the index of the option argument,
        // not of its value.
        std::size_t first = count_;
        for (std::size_t o = 0; o < OptionCount; ++o) {
            if ((options & seen_ & (1U << o)) != 0 && given_[o] < first) {
                first = given_[o];
            }
        }
        return first;
    }

    // Takes the option at `i` and its value; returns the index of the last argument used.
    std::size_t takeArgument(std::size_t i) {
        const char16_t* argument = arguments_[i];
        if (!ledLikeAnOption(argument)) {
            fail(CommandLineError::NotAnOption, i);
            return i;
        }
        const OptionEntry* entry = optionNamed(argument);
        if (entry == nullptr) {
            fail(CommandLineError::UnknownOption, i);
            return i;
        }
        const std::uint32_t own = bit(entry->option);
        if ((seen_ & own) != 0) {
            fail(CommandLineError::Repeated, i, firstOf(own));
            return i;
        }
        // For "/in 5 /at 1:00", /at excludes In, so the result is Conflict with at 2 and other 0.
        if ((seen_ & excludedBy(*entry)) != 0) {
            fail(CommandLineError::Conflict, i, firstOf(excludedBy(*entry)));
            return i;
        }
        seen_ |= own;
        given_[static_cast<std::size_t>(entry->option)] = i;
        if (entry->value == Value::None) {
            takeFlag(entry->option);
            return i;
        }
        // A title is the next argument as it stands; another value is missing when the
        // next argument is an option.
        if (i + 1 == count_ || (entry->value != Value::Title && ledLikeAnOption(arguments_[i + 1]))) {
            fail(CommandLineError::MissingValue, i);
            return i;
        }
        takeValue(entry->option, i + 1);
        return i + 1;
    }

    void takeFlag(Option option) {
        CommandLine& line = parse_.line;
        switch (option) {
        case Option::Cancel: line.task = TaskOrder::Cancel; break;
        case Option::Tray: line.tray = true; break;
        case Option::Exit: line.exit = true; break;
        case Option::Help: line.help = true; break;
        default: line.action = actionOf(option); break;
        }
    }

    // The order fields are set before the value is checked; that is harmless because run() clears
    // the line on any fault. The title points into the caller's argument array and is not copied.
    void takeValue(Option option, std::size_t at) {
        CommandLine& line = parse_.line;
        const char16_t* value = arguments_[at];
        switch (option) {
        case Option::At:
            line.task = TaskOrder::At;
            if (!parseTimeOfDay(value, line.timeOfDay)) {
                fail(CommandLineError::BadTime, at);
            }
            break;
        case Option::In:
            line.task = TaskOrder::In;
            if (!parseMinutes(value, line.minutes)) {
                fail(CommandLineError::BadMinutes, at);
            }
            break;
        case Option::Hide:
        case Option::Show:
            line.window = option == Option::Hide ? WindowOrder::Hide : WindowOrder::Show;
            line.title = value;
            if (value[0] == 0) {
                fail(CommandLineError::EmptyTitle, at);
            }
            break;
        // Only /hidekey and /showkey reach this arm, since every other option with a value has its
        // own case.
        default: takeKeys(option == Option::HideKey ? line.hideKey : line.showKey, at); break;
        }
    }

    // Only after both key options are given and the new chord is not "none" are the two compared,
    // so two "none" values never clash. `other` is set to the index of the earlier key option plus
    // one, which is its value argument.
    void takeKeys(std::optional<KeyChord>& keys, std::size_t at) {
        KeyChord chord;
        if (!parseKeyChord(arguments_[at], chord)) {
            fail(CommandLineError::BadKeys, at);
            return;
        }
        keys = chord;
        const CommandLine& line = parse_.line;
        if (line.hideKey && line.showKey && !chord.none() && *line.hideKey == *line.showKey) {
            const Option earlier = &keys == &line.hideKey ? Option::ShowKey : Option::HideKey;
            fail(CommandLineError::SameHotkey, at, given_[static_cast<std::size_t>(earlier)] + 1);
        }
    }

    // An action needs /at or /in, and /at or /in needs an action.
    void checkPairs() {
        // /cancel is not in TimedOptions, so it passes on its own. "/shutdown" alone is
        // ActionWithoutTime at 0, and "/in 5" alone is TimeWithoutAction at 0.
        const bool timed = (seen_ & TimedOptions) != 0;
        const bool acted = (seen_ & ActionOptions) != 0;
        if (timed && !acted) {
            fail(CommandLineError::TimeWithoutAction, firstOf(TimedOptions));
        } else if (acted && !timed) {
            fail(CommandLineError::ActionWithoutTime, firstOf(ActionOptions));
        }
    }

    const char16_t* const* arguments_;
    std::size_t count_;
    CommandLineParse& parse_;
    std::uint32_t seen_ = 0;
    std::array<std::size_t, OptionCount> given_{};
};

constexpr const char* ErrorStart = "命令行错误：";
constexpr const char* NotFoundBefore = "找不到标题为“";
constexpr const char* NotFoundAfter = "”的窗口。";
constexpr const char* NoRunningCopyText = "小助手没有运行，或者没有回应。";
constexpr const char* HotkeyStart = "热键 ";
constexpr const char* HotkeyJoin = " 和 ";
constexpr const char* HotkeyRefusedEnd = " 无法注册，可能已被其他程序占用。";

constexpr const char* UsageText =
    "用法：tavik [选项]\r\n"
    "/at 时:分[:秒] 动作：每天到这个时间执行动作（时 0-23，分和秒 0-59）\r\n"
    "/in 分钟数 动作：从现在起过这么多分钟执行一次动作（1-1439）\r\n"
    "动作：/shutdown 关机，/restart 重启，/logoff 注销，/suspend 休眠，只选一个\r\n"
    "/cancel：取消任务\r\n"
    "/hide 标题、/show 标题：隐藏、显示标题为此的窗口\r\n"
    "/hidekey 热键、/showkey 热键：隐藏、显示窗口的热键，如 Ctrl+Alt+Z、Win+F9；"
    "修饰键 Ctrl、Alt、Shift、Win 加一个键 A-Z、0-9 或 F1-F24，"
    "不带修饰键时只能用 F1-F11 和 F13-F24；none 为不用热键\r\n"
    "/tray：在托盘中启动；小助手已在运行时把它的窗口隐藏到托盘\r\n"
    "/exit：关闭正在运行的小助手\r\n"
    "/? 或 /help：显示本说明\r\n"
    "选项不分大小写，/ 也可写成 -；/exit 和 /? 须单独使用。\r\n"
    "退出码：0 完成；1 找不到该标题的窗口；2 命令行有误；3 小助手没有运行或没有回应；4 热键无法注册。";

// What an error message puts between its fixed parts.
enum class Slot : std::uint8_t {
    None,
    At,          // the argument at fault
    OptionOfAt,  // the option just before it
    Other,       // the argument it clashes with
    ValueOfAt,   // what the option at fault takes, in words
};

// Which arguments go into a message, then the texts before, between and after them.
struct ErrorMessage {
    CommandLineError error;
    Slot first;
    Slot second;
    const char* before;
    const char* middle;
    const char* after;
};

// The text is ErrorStart, then before, first slot, middle, second slot and after. OptionOfAt reads
// the argument just before `at`, which is valid here because these errors put `at` on a value, and
// a value always follows its option.
constexpr ErrorMessage ErrorMessages[] = {
    {CommandLineError::UnknownOption, Slot::At, Slot::None, "未知的选项“", "”。", nullptr},
    {CommandLineError::NotAnOption, Slot::At, Slot::None, "“", "”不是选项，选项以 / 或 - 开头。", nullptr},
    {CommandLineError::MissingValue, Slot::At, Slot::ValueOfAt, "选项“", "”后面缺少", "。"},
    {CommandLineError::BadTime, Slot::OptionOfAt, Slot::At, "“", "”后面的时间“",
     "”无效，应写成 时:分 或 时:分:秒（时 0-23，分和秒 0-59）。"},
    {CommandLineError::BadMinutes, Slot::OptionOfAt, Slot::At, "“", "”后面的分钟数“",
     "”无效，应为 1 到 1439 之间的整数。"},
    {CommandLineError::BadKeys, Slot::OptionOfAt, Slot::At, "“", "”后面的热键“",
     "”无效，应写成 Ctrl+Alt+Z、F9 这样的形式，或写 none。"},
    {CommandLineError::EmptyTitle, Slot::OptionOfAt, Slot::None, "“", "”后面的窗口标题是空的。", nullptr},
    {CommandLineError::Repeated, Slot::At, Slot::None, "选项“", "”重复了。", nullptr},
    {CommandLineError::Conflict, Slot::At, Slot::Other, "“", "”不能和“", "”一起使用。"},
    {CommandLineError::ActionWithoutTime, Slot::At, Slot::None, "“", "”须与 /at 或 /in 一起使用。", nullptr},
    {CommandLineError::TimeWithoutAction, Slot::At, Slot::None, "“",
     "”须带一个动作：/shutdown、/restart、/logoff 或 /suspend。", nullptr},
    {CommandLineError::SameHotkey, Slot::At, Slot::None, "隐藏和显示窗口不能用同一个热键“", "”。", nullptr},
};

// Is given the option argument at fault, looks it up again, and names what that option takes.
const char* valueWords(const char16_t* option) {
    const OptionEntry* entry = optionNamed(option);
    switch (entry == nullptr ? Value::None : entry->value) {
    case Value::Time: return "时间";
    case Value::Minutes: return "分钟数";
    case Value::Title: return "窗口标题";
    case Value::Keys: return "热键";
    default: return "值";
    }
}

// Each slot is an index into `arguments`, so these must be the same arguments that produced
// `parse`; ValueOfAt gives fixed words rather than an argument.
Text slotText(Slot slot, const CommandLineParse& parse, const char16_t* const* arguments, const Utf16ToText& toText) {
    switch (slot) {
    case Slot::At: return toText(arguments[parse.at]);
    case Slot::OptionOfAt: return toText(arguments[parse.at - 1]);
    case Slot::Other: return toText(arguments[parse.other]);
    case Slot::ValueOfAt: return Text::copyOf(valueWords(arguments[parse.at]));
    default: return Text();
    }
}

// Eight characters plus the NUL, enough for the longest time formatTimeOfDay writes.
constexpr std::size_t TimeTextMax = sizeof "23:59:59";

// A number below 100 in one or two digits, or always two when `padded`.
char* putSmallNumber(char* at, std::uint32_t value, bool padded) {
    if (padded || value >= Ten) {
        *at++ = static_cast<char>('0' + value / Ten % Ten);
    }
    *at++ = static_cast<char>('0' + value % Ten);
    return at;
}

// H:MM:SS of a time of day.
void formatTimeOfDay(std::int32_t seconds, char (&out)[TimeTextMax]) {
    // For example, 3725 seconds gives the parts 1, 2 and 5, which print as "1:02:05". The hours
    // are taken modulo 100 so that they never take more than two characters in `out`.
    const auto value = static_cast<std::uint32_t>(seconds);
    const std::uint32_t parts[] = {value / SecondsPerHour % (Ten * Ten), value / SecondsPerMinute % SecondsPerMinute,
                                   value % SecondsPerMinute};
    char* at = putSmallNumber(out, parts[0], false);
    for (std::size_t i = 1; i < std::size(parts); ++i) {
        *at++ = ':';
        at = putSmallNumber(at, parts[i], true);
    }
    *at = '\0';
}

// The inverse of actionOf, so printing a parsed action gives back the same option.
Option actionOption(PowerAction action) {
    switch (action) {
    case PowerAction::Restart: return Option::Restart;
    case PowerAction::LogOff: return Option::LogOff;
    case PowerAction::Suspend: return Option::Suspend;
    default: return Option::Shutdown;
    }
}

const char* optionName(Option option) { return entryOf(option).name; }

}  // namespace

bool CommandLine::empty() const {
    return !help && task == TaskOrder::None && window == WindowOrder::None && !hideKey && !showKey && !tray && !exit;
}

bool CommandLine::addressesRunningCopy() const {
    return task == TaskOrder::Cancel || exit || window != WindowOrder::None;
}

namespace {

// Two nulls are equal and a single null equals nothing. Otherwise the titles are compared unit by
// unit, and equal units up to a shared NUL mean equal titles.
bool sameTitle(const char16_t* a, const char16_t* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

// timeOfDay and minutes are compared even when the task does not use them; a parsed line leaves
// them at 0 in that case, so parsed lines still compare as expected.
bool operator==(const CommandLine& a, const CommandLine& b) {
    return a.help == b.help && a.task == b.task && a.timeOfDay == b.timeOfDay && a.minutes == b.minutes &&
           a.action == b.action && a.window == b.window && sameTitle(a.title, b.title) && a.hideKey == b.hideKey &&
           a.showKey == b.showKey && a.tray == b.tray && a.exit == b.exit;
}

CommandLineParse parseCommandLine(const char16_t* const* arguments, std::size_t count) {
    CommandLineParse parse;
    Parser(arguments, count, parse).run();
    return parse;
}

// A key option the line leaves out falls back to the key in force, and "none" never counts as
// shared. For example, a line with only showKey F9 shares it when F9 is the hide key in force.
bool sharesHotkey(const CommandLine& line, const KeyChord& hideInForce, const KeyChord& showInForce) {
    const KeyChord hide = line.hideKey.value_or(hideInForce);
    return !hide.none() && hide == line.showKey.value_or(showInForce);
}

// Values cannot look like options (the parser takes such a one for a missing value), so
// the key options are the arguments that name them.
void faultSameHotkey(CommandLineParse& parse, const char16_t* const* arguments, std::size_t count) {
    // Scans from the end for the last argument that follows a key option, so `at` becomes that
    // value's index. The parse is reset first, which empties its line and zeroes `other`. If no
    // key option is found, the parse stays as it is.
    for (std::size_t i = count; i-- > 1;) {
        const char16_t* option = arguments[i - 1];
        const OptionEntry* entry = ledLikeAnOption(option) ? optionNamed(option) : nullptr;
        if (entry != nullptr && (entry->option == Option::HideKey || entry->option == Option::ShowKey)) {
            parse = CommandLineParse{};
            parse.error = CommandLineError::SameHotkey;
            parse.at = i;
            return;
        }
    }
}

// For example, "7:05:30" gives 7*3600 + 5*60 + 30 = 25530, and "7:5" is accepted with one-digit
// minutes. "24:00" fails the hour limit, and anything after the last part fails.
bool parseTimeOfDay(const char16_t* text, std::int32_t& secondsSinceMidnight) {
    const char16_t* at = text;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    if (!readNumber(at, TimePartDigitsMax, HoursMax, hour) || *at != u':') {
        return false;
    }
    ++at;
    if (!readNumber(at, TimePartDigitsMax, MinutesOfHourMax, minute)) {
        return false;
    }
    if (*at == u':') {
        ++at;
        if (!readNumber(at, TimePartDigitsMax, SecondsMax, second)) {
            return false;
        }
    }
    if (*at != 0) {
        return false;
    }
    secondsSinceMidnight = hour * SecondsPerHour + minute * SecondsPerMinute + second;
    return true;
}

// "0" and "0000" are refused because their value is 0, "01439" because it has five digits, and
// "+5" because it does not start with a digit.
bool parseMinutes(const char16_t* text, std::int32_t& minutes) {
    const char16_t* at = text;
    std::int32_t value = 0;
    if (!readNumber(at, MinutesDigitsMax, TaskMinutesMax, value) || *at != 0 || value == 0) {
        return false;
    }
    minutes = value;
    return true;
}

bool parseKeyChord(const char16_t* text, KeyChord& chord) {
    const char16_t* end = endOf(text);
    // "none" is matched whole and without regard to case before any splitting on '+'.
    if (spells(text, end, "none")) {
        chord = NoHotkey;
        return true;
    }
    std::uint32_t modifiers = 0;
    const char16_t* token = text;
    // Every part before the last '+' must be a different modifier; whatever follows the last '+'
    // is the key. For example, "Ctrl+Alt+Z" gives two flags and the key VkA + 25, "Ctrl+Ctrl+A" is
    // refused, and "Ctrl+" leaves an empty key that keyNamed refuses.
    for (;;) {
        const char16_t* tokenEnd = token;
        while (tokenEnd != end && *tokenEnd != u'+') {
            ++tokenEnd;
        }
        if (tokenEnd == end) {
            break;
        }
        const std::uint32_t flag = modifierNamed(token, tokenEnd);
        if (flag == 0 || (modifiers & flag) != 0) {
            return false;
        }
        modifiers |= flag;
        token = tokenEnd + 1;
    }
    const std::uint32_t key = keyNamed(token, end);
    // A key without modifiers is accepted only when it is a function key other than F12.
    const bool standsAlone = isFunctionKey(key) && key != win::VkF12;
    if (key == 0 || (modifiers == 0 && !standsAlone)) {
        return false;
    }
    chord = KeyChord{modifiers, key};
    return true;
}

// Writes the lead and each byte of `ascii`, widened to one unit, then a NUL into storage_, and
// records where it starts as the next argument.
void PrintedCommandLine::add(char lead, const char* ascii) {
    char16_t* start = storage_.data() + used_;
    if (lead != '\0') {
        storage_[used_++] = static_cast<char16_t>(lead);
    }
    for (const char* at = ascii; *at != '\0'; ++at) {
        storage_[used_++] = static_cast<char16_t>(static_cast<unsigned char>(*at));
    }
    storage_[used_++] = 0;
    addArgument(start);
}

// Prints in a fixed order: help, exit, then /at or /in with its value followed by the action, or
// /cancel, then the window order with its title, then hidekey, showkey and tray. The title is the
// line's own pointer and is not copied.
PrintedCommandLine::PrintedCommandLine(const CommandLine& line) {
    const auto option = [this](Option o) { add('/', optionName(o)); };
    if (line.help) {
        option(Option::Help);
    }
    if (line.exit) {
        option(Option::Exit);
    }
    if (line.task == TaskOrder::At || line.task == TaskOrder::In) {
        if (line.task == TaskOrder::At) {
            char time[TimeTextMax] = {};
            // Seconds are always printed, so "7:05" parses back and prints as "7:05:00".
            formatTimeOfDay(line.timeOfDay, time);
            option(Option::At);
            add('\0', time);
        } else {
            char minutes[DecimalDigitsMax + 1] = {};
            formatDecimal(line.minutes, minutes);
            option(Option::In);
            add('\0', minutes);
        }
        option(actionOption(line.action));
    } else if (line.task == TaskOrder::Cancel) {
        option(Option::Cancel);
    }
    if (line.window != WindowOrder::None) {
        option(line.window == WindowOrder::Hide ? Option::Hide : Option::Show);
        addArgument(line.title);
    }
    // The pointer that is compared against keys[0] decides which option name is printed before the
    // chord.
    const std::optional<KeyChord>* keys[] = {&line.hideKey, &line.showKey};
    for (const std::optional<KeyChord>* chord : keys) {
        if (chord->has_value()) {
            option(chord == keys[0] ? Option::HideKey : Option::ShowKey);
            add('\0', (*chord)->none() ? "none" : keyChordName(**chord).get());
        }
    }
    if (line.tray) {
        option(Option::Tray);
    }
}

const char* commandLineUsage() { return UsageText; }

// The first row with a matching error is used. CommandLineError::None has no row, so a parse
// without a fault gives an empty Text.
Text commandLineErrorText(const CommandLineParse& parse, const char16_t* const* arguments, const Utf16ToText& toText) {
    for (const ErrorMessage& message : ErrorMessages) {
        if (message.error == parse.error) {
            const Text first = slotText(message.first, parse, arguments, toText);
            const Text second = slotText(message.second, parse, arguments, toText);
            return concatTexts({ErrorStart, message.before, first.get(), message.middle, second.get(), message.after});
        }
    }
    return Text();
}

Text windowNotFoundText(const char16_t* title, const Utf16ToText& toText) {
    const Text narrow = toText(title);
    return concatTexts({NotFoundBefore, narrow.get(), NotFoundAfter});
}

const char* noRunningCopyText() { return NoRunningCopyText; }

Text hotkeysRefusedText(const KeyChord* hideChord, const KeyChord* showChord) {
    // When only showChord is given it becomes the only name, and the joining word is left out.
    const KeyChord* first = hideChord != nullptr ? hideChord : showChord;
    const KeyChord* second = hideChord != nullptr ? showChord : nullptr;
    if (first == nullptr) {
        return Text();
    }
    const KeyChordName firstName = keyChordName(*first);
    const KeyChordName secondName = keyChordName(second != nullptr ? *second : NoHotkey);
    return concatTexts(
        {HotkeyStart, firstName.get(), second != nullptr ? HotkeyJoin : nullptr, secondName.get(), HotkeyRefusedEnd});
}

int exitCodeOfReply(std::intptr_t reply) {
    // Accepts replies from CommandLineReplyBase through the base plus the highest exit code, so
    // base + 1 gives 1. Any other value, such as 0, gives ExitCodeNoAnswer.
    if (reply < CommandLineReplyBase || reply > commandLineReply(ExitCodeHotkeyRefused)) {
        return ExitCodeNoAnswer;
    }
    return static_cast<int>(reply - CommandLineReplyBase);
}

// The old block is released first, so a failed encode leaves nothing behind.
bool CommandLinePayload::encode(const char16_t* const* arguments, std::size_t count) {
    units_.reset();
    size_ = 0;
    // Each argument then adds its length plus its NUL, so "/exit" alone takes 1 + 6 = 7 units.
    std::size_t total = 1;  // the empty argument that ends the list
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = static_cast<std::size_t>(endOf(arguments[i]) - arguments[i]);
        // Checking against the bound before adding keeps the running total, and so the final size,
        // within CommandLinePayloadUnitsMax without overflowing.
        if (length == 0 || length >= CommandLinePayloadUnitsMax - total) {
            return false;
        }
        total += length + 1;
    }
    units_.reset(new char16_t[total]);
    char16_t* at = units_.get();
    for (std::size_t i = 0; i < count; ++i) {
        // The copy includes each argument's NUL; the one unit left over becomes the closing empty
        // argument.
        const char16_t* end = endOf(arguments[i]) + 1;
        at = std::copy(arguments[i], end, at);
    }
    *at = 0;
    size_ = total;
    return true;
}

bool ReceivedArguments::decode(std::uintptr_t tag, const void* bytes, std::size_t size) {
    units_.reset();
    arguments_.reset();
    count_ = 0;
    // The size and tag checks run before anything is allocated, and an odd byte count is refused.
    const std::size_t units = size / sizeof(char16_t);
    if (tag != CommandLineCopyDataTag || size % sizeof(char16_t) != 0 || units == 0 ||
        units > CommandLinePayloadUnitsMax) {
        return false;
    }
    units_.reset(new char16_t[units]);
    const char16_t* copy = units_.get();
    // Copying into owned storage lets the units be read without depending on the alignment of the
    // incoming bytes.
    std::memcpy(units_.get(), bytes, size);
    // Arguments end at their NULs; an empty one ends the list and must be the last unit.
    std::size_t count = 0;
    std::size_t at = 0;
    // Each pass steps over one non-empty argument and its NUL, and the loop stops at an empty
    // argument or at the end. An unterminated last argument leaves `at` at units + 1.
    while (at < units && copy[at] != 0) {
        while (at < units && copy[at] != 0) {
            ++at;
        }
        ++count;
        ++at;
    }
    // The closing empty argument must be the very last unit. For example, "/exit\0\0" is 7 units
    // with one argument and ends with at = 6; any trailing units or a missing terminator fail
    // here.
    if (at != units - 1) {
        units_.reset();
        return false;
    }
    // Null after the last, as in argv.
    arguments_ = std::make_unique<const char16_t*[]>(count + 1);
    const char16_t* argument = copy;
    for (std::size_t i = 0; i < count; ++i) {
        arguments_[i] = argument;
        argument = endOf(argument) + 1;
    }
    count_ = count;
    return true;
}
