#pragma once
// What the command line's targets check of any arguments they parse.

#include <cstring>

#include "app/command_line.h"
#include "fuzz_check.h"

namespace command_line_check {

// The platform's converter stands in here: ASCII as it is, anything else as '?'.
struct AsciiText final : Utf16ToText {
    Text operator()(const char16_t* text) const override {
        std::size_t length = 0;
        while (text[length] != 0) {
            ++length;
        }
        Text out = Text::allocate(length);
        for (std::size_t i = 0; i < length; ++i) {
            out.data()[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        }
        return out;
    }
};
inline const AsciiText asciiText;

inline bool valueOfAnOption(CommandLineError error) {
    return error == CommandLineError::BadTime || error == CommandLineError::BadMinutes ||
           error == CommandLineError::BadKeys || error == CommandLineError::EmptyTitle;
}

inline bool clashes(CommandLineError error) {
    return error == CommandLineError::Repeated || error == CommandLineError::Conflict ||
           error == CommandLineError::SameHotkey;
}

// A refused line names an argument it has (and an earlier one it clashes with), and its
// message can be made. An accepted line is empty exactly when it has no arguments; printed
// back, and sent as the block between copies, it parses to the same line.
inline void checkParse(const char16_t* const* arguments, std::size_t count) {
    const CommandLineParse parse = parseCommandLine(arguments, count);
    if (!parse.ok()) {
        FUZZ_CHECK(parse.at < count);
        FUZZ_CHECK(!valueOfAnOption(parse.error) || parse.at >= 1);
        FUZZ_CHECK(!clashes(parse.error) || parse.other < parse.at);
        FUZZ_CHECK(parse.line.empty());
        const Text message = commandLineErrorText(parse, arguments, asciiText);
        FUZZ_CHECK(!message.absent());
        return;
    }
    const CommandLine& line = parse.line;
    FUZZ_CHECK(line.empty() == (count == 0));
    for (const std::optional<KeyChord>* keys : {&line.hideKey, &line.showKey}) {
        if (keys->has_value()) {
            FUZZ_CHECK(keyChordName(**keys).empty() == (*keys)->none());
        }
    }

    // A running copy that refuses the line's keys has its fault named at a key option's value.
    CommandLineParse refused = parse;
    faultSameHotkey(refused, arguments, count);
    if (line.hideKey || line.showKey) {
        FUZZ_CHECK(refused.error == CommandLineError::SameHotkey && refused.at >= 1 && refused.at < count);
        FUZZ_CHECK(!commandLineErrorText(refused, arguments, asciiText).absent());
    } else {
        FUZZ_CHECK(refused.ok());
    }

    const PrintedCommandLine printed(line);
    const CommandLineParse reparsed = parseCommandLine(printed.arguments(), printed.count());
    FUZZ_CHECK(reparsed.ok());
    FUZZ_CHECK(reparsed.line == line);

    CommandLinePayload payload;
    FUZZ_CHECK(payload.encode(arguments, count));
    ReceivedArguments received;
    FUZZ_CHECK(received.decode(CommandLineCopyDataTag, payload.bytes(), payload.byteSize()));
    FUZZ_CHECK(received.count() == count);
    const CommandLineParse sent = parseCommandLine(received.arguments(), received.count());
    FUZZ_CHECK(sent.ok() && sent.line == line);
}

}  // namespace command_line_check
