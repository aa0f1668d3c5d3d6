// The command line: what it accepts and what it refuses, the hotkey names, the texts and
// the block a second copy sends the running copy.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::u16string>;

// The words as the parser takes them; valid while `words` lives.
std::vector<const char16_t*> pointersTo(const Words& words) {
    // Each pointer is the word's own NUL-terminated buffer, not a copy, so an empty word reaches
    // the parser as an empty argument, which the refusal cases such as {"/tray", ""} depend on.
    std::vector<const char16_t*> pointers;
    pointers.reserve(words.size());
    for (const std::u16string& word : words) {
        pointers.push_back(word.c_str());
    }
    return pointers;
}

// The pointer array dies when this returns, but the parse keeps the words' own pointers
// (TitleIsTheArgumentItself compares one by address), so a title in the result stays usable while
// the caller's words live.
CommandLineParse parseWords(const Words& words) {
    const std::vector<const char16_t*> pointers = pointersTo(words);
    return parseCommandLine(pointers.data(), pointers.size());
}

// Joins the count() printed arguments with one space between them and none before the first. There
// is no quoting, so a title with spaces such as "记事本 - 无标题" prints as several space-separated
// pieces; the string serves only for comparison with the expected canonical text.
std::u16string printed(const CommandLine& line) {
    const PrintedCommandLine out(line);
    std::u16string joined;
    for (std::size_t i = 0; i < out.count(); ++i) {
        joined += (i == 0 ? u"" : u" ");
        joined += out.arguments()[i];
    }
    return joined;
}

// The platform's converter stands in here: ASCII as it is, anything else as '?'.
struct AsciiText final : Utf16ToText {
    Text operator()(const char16_t* text) const override {
        std::string bytes;
        for (; *text != 0; ++text) {
            bytes += *text < 0x80 ? static_cast<char>(*text) : '?';
        }
        return Text::copyOf(bytes.c_str());
    }
};
// One shared converter, handed to describe, commandLineErrorText and windowNotFoundText.
const AsciiText asciiText;

// Brackets each word so that empty words and spaces show in the trace, e.g. {"/tray", ""} gives
// "[/tray][]". An absent conversion counts as empty.
std::string describe(const Words& words) {
    std::string out;
    for (const std::u16string& word : words) {
        const Text text = asciiText(word.c_str());
        out += "[" + std::string(text.absent() ? "" : text.get()) + "]";
    }
    return out;
}

// Short names for the modifier flags, ORed together in the chord cases below.
constexpr std::uint32_t Ctrl = win::ModControl;
constexpr std::uint32_t Alt = win::ModAlt;
constexpr std::uint32_t Shift = win::ModShift;
constexpr std::uint32_t Win = win::ModWin;

// 1 gives VkF1 and 9 gives VkF1 + 8. This relies on the function keys having consecutive codes, as
// the VkF1 to VkF24 loop below does too.
std::uint32_t functionKey(std::uint32_t number) { return win::VkF1 + number - 1; }

// The canonical form lower-cases options behind '/' and writes /help as "/?". Times become H:MM:SS
// without a leading zero on the hour, minutes lose leading zeros, and modifiers come in Ctrl, Alt,
// Shift, Win order. Options take a fixed order: time, action, window, hotkeys, tray. For example
// "/tray /hidekey Ctrl+Alt+Z /at 23:00 /shutdown" prints as "/at 23:00:00 /shutdown /hidekey
// Ctrl+Alt+Z /tray".
TEST(CommandLineParser, AcceptedLinesPrintBackCanonicallyAndParseToTheSame) {
    const struct {
        Words line;
        std::u16string canonical;
    } cases[] = {
        {{}, u""},
        {{u"/tray"}, u"/tray"},
        {{u"/at", u"23:00", u"/shutdown"}, u"/at 23:00:00 /shutdown"},
        {{u"-AT", u"7:5", u"/ReStArT"}, u"/at 7:05:00 /restart"},
        {{u"/at", u"0:0:0", u"-LogOff"}, u"/at 0:00:00 /logoff"},
        {{u"/at", u"23:59:59", u"-suspend"}, u"/at 23:59:59 /suspend"},
        {{u"/at", u"07:05:09", u"/shutdown"}, u"/at 7:05:09 /shutdown"},
        {{u"/shutdown", u"/at", u"1:02"}, u"/at 1:02:00 /shutdown"},
        {{u"/in", u"1", u"/suspend"}, u"/in 1 /suspend"},
        {{u"/In", u"1439", u"/restart"}, u"/in 1439 /restart"},
        {{u"/in", u"0030", u"/logoff"}, u"/in 30 /logoff"},
        {{u"/cancel"}, u"/cancel"},
        {{u"/hide", u"/notes"}, u"/hide /notes"},
        {{u"/hide", u"/help"}, u"/hide /help"},
        {{u"-SHOW", u"-"}, u"/show -"},
        {{u"/hide", u"记事本 - 无标题"}, u"/hide 记事本 - 无标题"},
        {{u"/hidekey", u"ctrl+alt+z"}, u"/hidekey Ctrl+Alt+Z"},
        {{u"/hidekey", u"Win+Shift+Alt+Ctrl+F24"}, u"/hidekey Ctrl+Alt+Shift+Win+F24"},
        {{u"/showkey", u"f1"}, u"/showkey F1"},
        {{u"/showkey", u"F11"}, u"/showkey F11"},
        {{u"/showkey", u"F13"}, u"/showkey F13"},
        {{u"/showkey", u"Shift+F12"}, u"/showkey Shift+F12"},
        {{u"/showkey", u"Alt+0"}, u"/showkey Alt+0"},
        {{u"/showkey", u"CTRL+9"}, u"/showkey Ctrl+9"},
        {{u"/hidekey", u"NONE", u"/showkey", u"none"}, u"/hidekey none /showkey none"},
        {{u"/hidekey", u"Alt+X", u"/showkey", u"Alt+Z"}, u"/hidekey Alt+X /showkey Alt+Z"},
        {{u"/hidekey", u"none", u"/showkey", u"Alt+X"}, u"/hidekey none /showkey Alt+X"},
        {{u"/tray", u"/hidekey", u"Ctrl+Alt+Z", u"/at", u"23:00", u"/shutdown"},
         u"/at 23:00:00 /shutdown /hidekey Ctrl+Alt+Z /tray"},
        {{u"/show", u"窗口", u"/in", u"5", u"/restart", u"/tray", u"/showkey", u"F9"},
         u"/in 5 /restart /show 窗口 /showkey F9 /tray"},
        {{u"/cancel", u"/hide", u"x"}, u"/cancel /hide x"},
        {{u"/exit"}, u"/exit"},
        {{u"/?"}, u"/?"},
        {{u"-HELP"}, u"/?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.line));
        const CommandLineParse parse = parseWords(c.line);
        // ASSERT ends the whole test at the first refused line, because printing or reparsing a
        // refused parse would compare nothing. The error number and index say which rule refused
        // it.
        ASSERT_TRUE(parse.ok()) << static_cast<int>(parse.error) << " at " << parse.at;
        EXPECT_EQ(printed(parse.line), c.canonical);
        // Reparses from the printed argument array rather than the joined string, so a title with
        // spaces stays one argument.
        const PrintedCommandLine again(parse.line);
        const CommandLineParse reparsed = parseCommandLine(again.arguments(), again.count());
        ASSERT_TRUE(reparsed.ok());
        // Equal lines after the round trip mean printing drops nothing the parser keeps.
        EXPECT_EQ(reparsed.line, parse.line);
    }
}

// Only /cancel, /exit, /hide and /show address a running copy. /tray, hotkeys, timed actions and
// /? do not, and only the line with no words is empty.
TEST(CommandLineParser, SaysWhetherTheLineIsEmptyAndWhetherItAddressesARunningCopy) {
    const struct {
        Words line;
        bool empty;
        bool addressesRunningCopy;
    } cases[] = {
        {{}, true, false},
        {{u"/tray"}, false, false},
        {{u"/hidekey", u"none"}, false, false},
        {{u"/at", u"7:00", u"/shutdown"}, false, false},
        {{u"/in", u"5", u"/shutdown"}, false, false},
        {{u"/?"}, false, false},
        {{u"/cancel"}, false, true},
        {{u"/exit"}, false, true},
        {{u"/hide", u"a"}, false, true},
        {{u"/show", u"a"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.line));
        const CommandLineParse parse = parseWords(c.line);
        ASSERT_TRUE(parse.ok());
        EXPECT_EQ(parse.line.empty(), c.empty);
        EXPECT_EQ(parse.line.addressesRunningCopy(), c.addressesRunningCopy);
    }
}

TEST(CommandLineParser, TitleIsTheArgumentItself) {
    const Words words = {u"/hide", u"/记事本"};
    const std::vector<const char16_t*> pointers = pointersTo(words);
    const CommandLineParse parse = parseCommandLine(pointers.data(), pointers.size());
    ASSERT_TRUE(parse.ok());
    EXPECT_EQ(parse.line.window, WindowOrder::Hide);
    // Compared by address: the parser keeps the argument's own pointer. This also shows that a
    // title beginning with '/' after /hide is taken as a title, not as an option.
    EXPECT_EQ(parse.line.title, pointers[1]);
}

// `at` is the index of the argument at fault and `other` the index it clashes with, or 0 when
// there is none. For {"/at","1:00","/shutdown","/restart"}, Conflict is at 3 with other 2, the
// earlier action. A missing value points at the option (index 0), while a bad time points at the
// value (index 1).
TEST(CommandLineParser, RefusedLinesNameTheArgumentAtFault) {
    using E = CommandLineError;
    const struct {
        Words line;
        CommandLineError error;
        std::size_t at;
        std::size_t other;
    } cases[] = {
        {{u"/foo"}, E::UnknownOption, 0, 0},
        {{u"/"}, E::UnknownOption, 0, 0},
        {{u"-"}, E::UnknownOption, 0, 0},
        {{u"--tray"}, E::UnknownOption, 0, 0},
        {{u"/ｔｒａｙ"}, E::UnknownOption, 0, 0},
        {{u"/tray", u"/trays"}, E::UnknownOption, 1, 0},
        {{u"tray"}, E::NotAnOption, 0, 0},
        {{u"／tray"}, E::NotAnOption, 0, 0},
        {{u"/tray", u""}, E::NotAnOption, 1, 0},
        {{u"/hide", u"a", u"b"}, E::NotAnOption, 2, 0},
        {{u"/at"}, E::MissingValue, 0, 0},
        {{u"/at", u"/shutdown"}, E::MissingValue, 0, 0},
        {{u"/in", u"-5", u"/shutdown"}, E::MissingValue, 0, 0},
        {{u"/hidekey"}, E::MissingValue, 0, 0},
        {{u"/showkey", u"-tray"}, E::MissingValue, 0, 0},
        {{u"/tray", u"/hide"}, E::MissingValue, 1, 0},
        {{u"/hide", u""}, E::EmptyTitle, 1, 0},
        {{u"/show", u""}, E::EmptyTitle, 1, 0},
        // Each option once; /? and /help are one option.
        {{u"/tray", u"/TRAY"}, E::Repeated, 1, 0},
        {{u"/?", u"/help"}, E::Repeated, 1, 0},
        {{u"/at", u"1:00", u"/shutdown", u"/at", u"2:00"}, E::Repeated, 3, 0},
        {{u"/shutdown", u"/at", u"1:00", u"/shutdown"}, E::Repeated, 3, 0},
        {{u"/hidekey", u"F1", u"/hidekey", u"F2"}, E::Repeated, 2, 0},
        // /at, /in and /cancel exclude each other, as do /hide and /show and the actions.
        {{u"/at", u"1:00", u"/shutdown", u"/in", u"5"}, E::Conflict, 3, 0},
        {{u"/in", u"5", u"/shutdown", u"/cancel"}, E::Conflict, 3, 0},
        {{u"/cancel", u"/at", u"1:00"}, E::Conflict, 1, 0},
        {{u"/hide", u"a", u"/show", u"a"}, E::Conflict, 2, 0},
        {{u"/at", u"1:00", u"/shutdown", u"/restart"}, E::Conflict, 3, 2},
        {{u"/logoff", u"/suspend", u"/at", u"1:00"}, E::Conflict, 1, 0},
        // /exit and /? stand alone.
        {{u"/exit", u"/tray"}, E::Conflict, 1, 0},
        {{u"/tray", u"/exit"}, E::Conflict, 1, 0},
        {{u"/hidekey", u"F1", u"/tray", u"/exit"}, E::Conflict, 3, 0},
        {{u"/?", u"/cancel"}, E::Conflict, 1, 0},
        {{u"/hide", u"a", u"/help"}, E::Conflict, 2, 0},
        {{u"/exit", u"/?"}, E::Conflict, 1, 0},
        // An action needs /at or /in, and they need an action.
        {{u"/shutdown"}, E::ActionWithoutTime, 0, 0},
        {{u"/tray", u"/suspend"}, E::ActionWithoutTime, 1, 0},
        {{u"/cancel", u"/logoff"}, E::ActionWithoutTime, 1, 0},
        {{u"/at", u"7:00"}, E::TimeWithoutAction, 0, 0},
        {{u"/tray", u"/in", u"5"}, E::TimeWithoutAction, 1, 0},
        // The same chord for both, however written; "none" twice is fine (accepted above).
        {{u"/hidekey", u"Alt+Z", u"/showkey", u"alt+z"}, E::SameHotkey, 3, 1},
        {{u"/showkey", u"Ctrl+Alt+Z", u"/tray", u"/hidekey", u"Alt+Ctrl+Z"}, E::SameHotkey, 4, 1},
        // The first fault counts, before the pairs are looked at.
        {{u"/foo", u"/bar"}, E::UnknownOption, 0, 0},
        {{u"/at", u"25:00"}, E::BadTime, 1, 0},
        {{u"/shutdown", u"bare"}, E::NotAnOption, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.line));
        const CommandLineParse parse = parseWords(c.line);
        // "-5" after /in and "-tray" after /showkey count as options, so those lines fail with
        // MissingValue rather than a bad value.
        EXPECT_EQ(parse.error, c.error);
        EXPECT_EQ(parse.at, c.at);
        EXPECT_EQ(parse.other, c.other);
        // Every refusal leaves the line empty, so a caller cannot act on half of a refused line.
        EXPECT_TRUE(parse.line.empty());
    }
}

// Each bad value sits at index 1, between its option and a trailing /shutdown. Value faults come
// before the pairing checks, so "/hidekey Z /shutdown" fails with BadKeys, not with
// ActionWithoutTime. Note that "F12" alone is refused, and twenty digits are refused rather than
// wrapping.
TEST(CommandLineParser, RefusesMalformedValues) {
    const struct {
        const char16_t* option;
        CommandLineError error;
        std::vector<std::u16string> values;
    } cases[] = {
        {u"/at",
         CommandLineError::BadTime,
         {u"24:00", u"7:60", u"7:00:60", u"7:5:", u"07:005", u"007:00", u":30", u"7", u"7:", u"7:00:00:00", u" 7:00",
          u"7:00 ", u"７:00", u"+7:00", u"7.00", u""}},
        {u"/in",
         CommandLineError::BadMinutes,
         {u"0", u"0000", u"1440", u"00001", u"99999999999999999999", u"1e3", u"+5", u" 5", u"5 ", u"１", u""}},
        {u"/hidekey",
         CommandLineError::BadKeys,
         {u"Z",        u"0",       u"F",         u"F12",      u"f12",        u"Ctrl+Ctrl+Z",
          u"Ctrl+",    u"+Z",      u"Ctrl++Z",   u"Ctrl+Alt", u"Ctrl+F25",   u"Ctrl+F0",
          u"Ctrl+F01", u"Ctrl+AB", u"Control+Z", u"Ctrl + Z", u"Ctrl+Z+Alt", u"Ctrl+none",
          u"Ctrl+Ｚ",  u"Ctrl+-",  u"nonE+Z",    u""}},
    };
    for (const auto& c : cases) {
        for (const std::u16string& value : c.values) {
            const Words line = {c.option, value, u"/shutdown"};
            SCOPED_TRACE(describe(line));
            const CommandLineParse parse = parseWords(line);
            EXPECT_EQ(parse.error, c.error);
            // 1U keeps the comparison unsigned, like the size_t index.
            EXPECT_EQ(parse.at, 1U);
        }
    }
}

// The seconds come from hours * 3600 + minutes * 60 + seconds. For example "07:05:09" gives 25200
// + 300 + 9 = 25509, and a missing seconds field counts as 0.
TEST(CommandLineValues, TimeOfDayIsSecondsSinceMidnight) {
    const struct {
        const char16_t* text;
        std::int32_t seconds;
    } cases[] = {
        {u"0:00", 0},
        {u"00:00:00", 0},
        {u"7:5", 7 * 3600 + 5 * 60},
        {u"07:05:09", 7 * 3600 + 5 * 60 + 9},
        {u"23:59:59", 86399},
        {u"12:30:5", 12 * 3600 + 30 * 60 + 5},
    };
    for (const auto& c : cases) {
        std::int32_t seconds = -1;
        EXPECT_TRUE(parseTimeOfDay(c.text, seconds));
        EXPECT_EQ(seconds, c.seconds);
    }
    // The -1 start shows that a refused time leaves the output as it was.
    std::int32_t untouched = -1;
    EXPECT_FALSE(parseTimeOfDay(u"24:00", untouched));
    EXPECT_EQ(untouched, -1);
}

// Accepted values run from 1 to 1439, and leading zeros are allowed. 65537 is one over 2^16 and
// 4294967297 one over 2^32, so a parser wrapping at those widths would wrongly read 1. The refused
// rows expect 0, which the zero start also gives, so they do not tell an untouched output from a
// cleared one.
TEST(CommandLineValues, MinutesAreOneToADayLessOne) {
    const struct {
        const char16_t* text;
        bool accepted;
        std::int32_t minutes;
    } cases[] = {
        {u"1", true, 1},     {u"01", true, 1}, {u"0001", true, 1},   {u"1439", true, 1439},
        {u"1440", false, 0}, {u"0", false, 0}, {u"65537", false, 0}, {u"4294967297", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t minutes = 0;
        EXPECT_EQ(parseMinutes(c.text, minutes), c.accepted) << c.minutes;
        EXPECT_EQ(minutes, c.minutes);
    }
}

// Letters map to the upper-case ASCII code whatever their case ("Shift+a" gives 0x41) and digits
// to their ASCII code. F1 is 0x70 and F24 is 0x87.
TEST(CommandLineKeys, ParseGivesModifierFlagsAndVirtualKey) {
    const struct {
        const char16_t* text;
        KeyChord chord;
    } cases[] = {
        {u"Alt+Z", {Alt, 0x5A}},
        {u"ctrl+ALT+z", {Ctrl | Alt, 0x5A}},
        {u"Shift+a", {Shift, 0x41}},
        {u"Win+0", {Win, 0x30}},
        {u"Alt+9", {Alt, 0x39}},
        {u"F1", {0, 0x70}},
        {u"F11", {0, 0x7A}},
        {u"Ctrl+F12", {Ctrl, 0x7B}},
        {u"F13", {0, 0x7C}},
        {u"f24", {0, 0x87}},
        {u"Win+Shift+Alt+Ctrl+F", {Ctrl | Alt | Shift | Win, 0x46}},
        {u"None", NoHotkey},
    };
    for (const auto& c : cases) {
        // Both fields start as 0xFFFF, so a parse that set only one of them would fail the checks
        // below.
        KeyChord chord{0xFFFF, 0xFFFF};
        EXPECT_TRUE(parseKeyChord(c.text, chord));
        EXPECT_EQ(chord.modifiers, c.chord.modifiers);
        EXPECT_EQ(chord.key, c.chord.key);
    }
    // The defaults are Alt+Z to hide and Alt+0x58, the 'X' key, to show.
    EXPECT_EQ(DefaultHideChord, (KeyChord{Alt, 0x5A}));
    EXPECT_EQ(DefaultShowChord, (KeyChord{Alt, 0x58}));
}

// Every modifier set with every key: a name parses back to its chord exactly when the
// chord may be asked for (a key alone only F1-F11 and F13-F24).
TEST(CommandLineKeys, EveryNameParsesBackToItsChord) {
    // The candidate keys are the digit, letter and F1 to F24 ranges, each taken as a consecutive
    // run of codes.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t key = win::Vk0; key <= win::Vk9; ++key) {
        keys.push_back(key);
    }
    for (std::uint32_t key = win::VkA; key <= win::VkZ; ++key) {
        keys.push_back(key);
    }
    for (std::uint32_t key = win::VkF1; key <= win::VkF24; ++key) {
        keys.push_back(key);
    }
    // Every value from 0 up to the OR of all four flags is tried as a modifier set, each with
    // every key.
    for (std::uint32_t modifiers = 0; modifiers <= (Ctrl | Alt | Shift | Win); ++modifiers) {
        for (const std::uint32_t key : keys) {
            const KeyChord chord{modifiers, key};
            const KeyChordName name = keyChordName(chord);
            // Each byte of the narrow name is widened to one UTF-16 unit. The names seen here are
            // ASCII.
            std::u16string text(name.get(), name.get() + std::strlen(name.get()));
            KeyChord parsed;
            // Letters and digits need a modifier, and so does F12. For example {0, VkF12} names
            // "F12", which must be refused, while {Shift, VkF12} must parse back.
            const bool mayStandAlone = key >= win::VkF1 && key != win::VkF12;
            EXPECT_EQ(parseKeyChord(text.c_str(), parsed), modifiers != 0 || mayStandAlone) << name.get();
            // `parsed` is compared only when the parse should succeed. Otherwise it holds nothing
            // the test promises.
            if (modifiers != 0 || mayStandAlone) {
                EXPECT_EQ(parsed, chord) << name.get();
            }
        }
    }
}

// The message must start with the prefix and quote each named argument as typed in “ ”. "-AT"
// stays "-AT" rather than the canonical "/at". A missing value names what was expected (分钟数 for
// /in, 窗口标题 for /hide), and a conflict names both arguments, later first as the /exit case lists.
TEST(CommandLineTexts, ErrorsNameTheArgumentsAtFault) {
    const struct {
        Words line;
        std::vector<std::string> named;
    } cases[] = {
        {{u"/foo"}, {"“/foo”"}},
        {{u"bare"}, {"“bare”"}},
        {{u"/tray", u""}, {"“”"}},
        {{u"/in"}, {"“/in”", "分钟数"}},
        {{u"/hide"}, {"“/hide”", "窗口标题"}},
        {{u"-AT", u"24:00"}, {"“-AT”", "“24:00”"}},
        {{u"/In", u"0"}, {"“/In”", "“0”"}},
        {{u"/showkey", u"F12"}, {"“/showkey”", "“F12”"}},
        {{u"/show", u""}, {"“/show”"}},
        {{u"/tray", u"/Tray"}, {"“/Tray”"}},
        {{u"/tray", u"/exit"}, {"“/exit”", "“/tray”"}},
        {{u"/suspend"}, {"“/suspend”"}},
        {{u"/in", u"5"}, {"“/in”"}},
        {{u"/hidekey", u"Alt+Z", u"/showkey", u"alt+z"}, {"“alt+z”"}},
        {{u"/窗口"}, {"“/??”"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.line));
        const std::vector<const char16_t*> pointers = pointersTo(c.line);
        const CommandLineParse parse = parseCommandLine(pointers.data(), pointers.size());
        ASSERT_FALSE(parse.ok());
        const Text text = commandLineErrorText(parse, pointers.data(), asciiText);
        ASSERT_FALSE(text.absent());
        const std::string message = text.get();
        EXPECT_EQ(message.rfind("命令行错误：", 0), 0U) << message;
        for (const std::string& part : c.named) {
            EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
        }
    }
    // A default parse carries no error, so no text is made and the null argument array is not
    // needed.
    EXPECT_TRUE(commandLineErrorText(CommandLineParse(), nullptr, asciiText).absent());
}

// A trailing space marks options that take a value, such as "/at " and "/hide ". Exit codes 0 to 4
// must each appear followed by a space.
TEST(CommandLineTexts, UsageListsEveryOptionAndExitCode) {
    const std::string usage = commandLineUsage();
    for (const char* option : {"/at ", "/in ", "/cancel", "/shutdown", "/restart", "/logoff", "/suspend", "/hide ",
                               "/show ", "/hidekey", "/showkey", "/tray", "/exit", "/?", "/help", "none"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    for (const char* code : {"0 ", "1 ", "2 ", "3 ", "4 "}) {
        EXPECT_NE(usage.find(code), std::string::npos) << code;
    }
}

TEST(CommandLineTexts, ExitCodeTexts) {
    // The converter shapes the title quoted in the window-not-found text.
    EXPECT_STREQ(windowNotFoundText(u"Notes", asciiText).get(), "找不到标题为“Notes”的窗口。");
    EXPECT_STREQ(noRunningCopyText(), "小助手没有运行，或者没有回应。");
    const KeyChord hide{Ctrl | Alt, letterKey('Z')};
    const KeyChord show{0, functionKey(9)};
    // The refused-hotkey text names one chord or both, joined by 和, and there is no text when
    // neither is given.
    EXPECT_STREQ(hotkeysRefusedText(&hide, nullptr).get(), "热键 Ctrl+Alt+Z 无法注册，可能已被其他程序占用。");
    EXPECT_STREQ(hotkeysRefusedText(nullptr, &show).get(), "热键 F9 无法注册，可能已被其他程序占用。");
    EXPECT_STREQ(hotkeysRefusedText(&hide, &show).get(), "热键 Ctrl+Alt+Z 和 F9 无法注册，可能已被其他程序占用。");
    EXPECT_TRUE(hotkeysRefusedText(nullptr, nullptr).absent());
}

// The block as bytes, the way WM_COPYDATA hands it over.
std::vector<unsigned char> bytesOf(const std::u16string& units) {
    // Two bytes per unit, copied in host order, the same layout the encoder's bytes are compared
    // against.
    std::vector<unsigned char> bytes(units.size() * sizeof(char16_t));
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

std::u16string unitsOf(const CommandLinePayload& payload) {
    // byteSize is taken as even, which holds for every block the encoder accepted.
    std::u16string units(payload.byteSize() / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), payload.bytes(), payload.byteSize());
    return units;
}

Words wordsOf(const ReceivedArguments& received) {
    Words words;
    // Each received argument is a NUL-terminated pointer, copied into an owned word.
    for (std::size_t i = 0; i < received.count(); ++i) {
        words.emplace_back(received.arguments()[i]);
    }
    return words;
}

// Each argument is followed by its NUL, and one more NUL acts as the empty last argument. "/tray"
// gives 5 + 1 + 1 = 7 units, "/hide 记事本" gives 5 + 1 + 3 + 1 + 1 = 11, and the empty line is a
// single NUL.
TEST(CommandLinePayload, EncodesEachArgumentWithItsNulThenAnEmptyOne) {
    const struct {
        Words line;
        std::u16string units;
    } cases[] = {
        {{}, std::u16string(1, u'\0')},
        {{u"/tray"}, std::u16string(u"/tray\0\0", 7)},
        {{u"/hide", u"记事本"}, std::u16string(u"/hide\0记事本\0\0", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.line));
        const std::vector<const char16_t*> pointers = pointersTo(c.line);
        CommandLinePayload payload;
        ASSERT_TRUE(payload.encode(pointers.data(), pointers.size()));
        EXPECT_EQ(unitsOf(payload), c.units);
        ReceivedArguments received;
        const std::vector<unsigned char> bytes = bytesOf(c.units);
        // Decodes the expected units, not the encoder's output, so the encoder and decoder are
        // checked against the same written layout.
        ASSERT_TRUE(received.decode(CommandLineCopyDataTag, bytes.data(), bytes.size()));
        EXPECT_EQ(wordsOf(received), c.line);
    }
}

TEST(CommandLinePayload, EncodingRefusesAnEmptyArgumentAndMoreThanTheBound) {
    // One argument and the two NULs fill the bound exactly.
    const std::u16string longest(CommandLinePayloadUnitsMax - 2, u'a');
    const std::u16string tooLong(CommandLinePayloadUnitsMax - 1, u'a');
    // With an even bound, half plus Max/2 - 3 units plus three NULs come to exactly the bound, so
    // one unit more is refused, and two halves are over by three.
    const std::u16string half(CommandLinePayloadUnitsMax / 2, u'a');
    const struct {
        Words line;
        bool accepted;
    } cases[] = {
        {{longest}, true},
        {{tooLong}, false},
        {{half, half}, false},
        {{half, std::u16string(CommandLinePayloadUnitsMax / 2 - 3, u'b')}, true},
        {{half, std::u16string(CommandLinePayloadUnitsMax / 2 - 2, u'b')}, false},
        {{u"/hide", u""}, false},
    };
    for (const auto& c : cases) {
        const std::vector<const char16_t*> pointers = pointersTo(c.line);
        CommandLinePayload payload;
        EXPECT_EQ(payload.encode(pointers.data(), pointers.size()), c.accepted) << c.line.back().size();
        // A refused encode leaves nothing behind: byteSize stays 0.
        EXPECT_EQ(payload.byteSize() != 0, c.accepted);
        if (c.accepted) {
            EXPECT_LE(payload.byteSize(), CommandLinePayloadUnitsMax * sizeof(char16_t));
        }
    }
}

TEST(CommandLinePayload, DecodingAcceptsOnlyOurTagAndAWholeBlock) {
    // Max - 2 units plus two NULs fill the bound exactly. tooLong adds one leading unit to go one
    // over it.
    const std::u16string longest = std::u16string(CommandLinePayloadUnitsMax - 2, u'a') + std::u16string(2, u'\0');
    const std::u16string tooLong = u'b' + longest;
    const struct {
        const char* what;
        std::uintptr_t tag;
        std::vector<unsigned char> bytes;
        bool accepted;
        std::size_t count;
    } cases[] = {
        {"the empty line", CommandLineCopyDataTag, bytesOf(std::u16string(1, u'\0')), true, 0},
        {"two arguments", CommandLineCopyDataTag, bytesOf(std::u16string(u"a\0bc\0\0", 6)), true, 2},
        {"the longest", CommandLineCopyDataTag, bytesOf(longest), true, 1},
        {"another tag", CommandLineCopyDataTag + 1, bytesOf(std::u16string(u"a\0\0", 3)), false, 0},
        {"no tag", 0, bytesOf(std::u16string(1, u'\0')), false, 0},
        {"nothing", CommandLineCopyDataTag, {}, false, 0},
        {"an odd size", CommandLineCopyDataTag, {0, 0, 0}, false, 0},
        {"one byte", CommandLineCopyDataTag, {0}, false, 0},
        {"no empty argument", CommandLineCopyDataTag, bytesOf(std::u16string(u"a\0", 2)), false, 0},
        {"no NUL at all", CommandLineCopyDataTag, bytesOf(u"abc"), false, 0},
        {"bytes after the end", CommandLineCopyDataTag, bytesOf(std::u16string(u"a\0\0b\0\0", 6)), false, 0},
        {"a unit after the end", CommandLineCopyDataTag, bytesOf(std::u16string(u"\0\0", 2)), false, 0},
        {"over the bound", CommandLineCopyDataTag, bytesOf(tooLong), false, 0},
    };
    for (const auto& c : cases) {
        ReceivedArguments received;
        // The decoder needs the exact tag and a nonzero, even byte count, and the block must end
        // at the empty argument. "\0\0" fails because the first NUL already ends the block.
        EXPECT_EQ(received.decode(c.tag, c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
        // Any refusal leaves count at 0.
        EXPECT_EQ(received.count(), c.count) << c.what;
    }
}

TEST(CommandLinePayload, DecodingCopiesAnUnalignedBlockAndForgetsTheLastOne) {
    const std::vector<unsigned char> bytes = bytesOf(std::u16string(u"/hide\0窗口\0\0", 10));
    std::vector<unsigned char> shifted(bytes.size() + 1);
    // Copying at offset 1 puts the block at an odd address.
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    ReceivedArguments received;
    ASSERT_TRUE(received.decode(CommandLineCopyDataTag, shifted.data() + 1, bytes.size()));
    // Overwriting the source after decoding shows that the arguments were copied, since the words
    // still read back intact.
    std::fill(shifted.begin(), shifted.end(), 0xEE);
    EXPECT_EQ(wordsOf(received), (Words{u"/hide", u"窗口"}));
    // The copy is aligned for char16_t even though the source was not.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(received.arguments()[1]) % alignof(char16_t), 0U);

    // 20 bytes less one is an odd size, so this decode fails and also drops the block decoded
    // before it.
    EXPECT_FALSE(received.decode(CommandLineCopyDataTag, bytes.data(), bytes.size() - 1));
    EXPECT_EQ(received.count(), 0U);
}

// Each exit code's reply maps back to the code. 0, 1, the values just outside around
// CommandLineReplyBase and the intptr_t extremes all read as 3, the code for no answer.
TEST(CommandLineReply, CarriesTheExitCodeAndAnythingElseIsNoAnswer) {
    const struct {
        std::intptr_t reply;
        int code;
    } cases[] = {
        {commandLineReply(ExitCodeDone), 0},
        {commandLineReply(ExitCodeWindowNotFound), 1},
        {commandLineReply(ExitCodeBadCommandLine), 2},
        {commandLineReply(ExitCodeNoAnswer), 3},
        {commandLineReply(ExitCodeHotkeyRefused), 4},
        {0, 3},
        {1, 3},
        {CommandLineReplyBase - 1, 3},
        {CommandLineReplyBase + 5, 3},
        {INTPTR_MIN, 3},
        {INTPTR_MAX, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exitCodeOfReply(c.reply), c.code) << c.reply;
    }
}

}  // namespace
