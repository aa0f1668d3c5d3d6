// parseCommandLine on arguments decoded from the input: never fails; a refused line names
// an argument it has; an accepted one prints back and travels between copies to the same
// line (command_line_check.h).
//
// The input: arguments separated by 0x00 bytes; in an argument a byte below 0x80 is that
// UTF-16 unit, and a byte from 0x80 on is followed by the unit's two bytes, high first
// (a NUL unit or a unit cut short by the end is left out).

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line_check.h"

namespace {

constexpr unsigned char WideLead = 0x80;
constexpr unsigned BitsPerByte = 8;

std::vector<std::u16string> argumentsIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> arguments;
    if (size == 0) {
        return arguments;
    }
    arguments.emplace_back();
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint8_t byte = data[at];
        if (byte == 0) {
            arguments.emplace_back();
        } else if (byte < WideLead) {
            arguments.back() += static_cast<char16_t>(byte);
        } else if (size - at > 2) {
            const auto unit = static_cast<char16_t>((data[at + 1] << BitsPerByte) | data[at + 2]);
            at += 2;
            if (unit != 0) {
                arguments.back() += unit;
            }
        } else {
            at = size;
        }
    }
    return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::u16string> arguments = argumentsIn(data, size);
    // Each argument in a block of exactly its size, so that a read past its NUL is reported.
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    std::vector<const char16_t*> pointers;
    for (const std::u16string& argument : arguments) {
        blocks.emplace_back(new char16_t[argument.size() + 1]);
        std::memcpy(blocks.back().get(), argument.c_str(), (argument.size() + 1) * sizeof(char16_t));
        pointers.push_back(blocks.back().get());
    }
    command_line_check::checkParse(pointers.data(), pointers.size());
    return 0;
}
