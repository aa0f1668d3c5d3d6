/*
 * Builds the name a hotkey is shown by: each modifier flag set, in ModifierNames order and
 * followed by '+', then the key, written into a fixed buffer sized for the longest name.
 */
#include "hide/key_chord.h"

#include <cstring>

const std::array<ModifierName, ModifierCount> ModifierNames{{
    {"Ctrl", win::ModControl},
    {"Alt", win::ModAlt},
    {"Shift", win::ModShift},
    {"Win", win::ModWin},
}};

KeyChordName keyChordName(const KeyChord& chord) {
    KeyChordName name;
    const std::uint32_t key = chord.key;
    // Key 0 (NoHotkey) and any key outside letters, digits and F1-F24 leave the name empty.
    if (!isLetterKey(key) && !isDigitKey(key) && !isFunctionKey(key)) {
        return name;
    }
    char* at = name.bytes.data();
    for (const ModifierName& modifier : ModifierNames) {
        if ((chord.modifiers & modifier.flag) != 0) {
            const std::size_t length = std::strlen(modifier.name);
            std::memcpy(at, modifier.name, length);
            at += length;
            *at++ = '+';
        }
    }
    if (isFunctionKey(key)) {
        constexpr std::uint32_t Ten = 10;
        // F12 gives number 12, written as 'F', '1', '2'; F9 gives a single digit.
        const std::uint32_t number = key - win::VkF1 + 1;
        *at++ = 'F';
        if (number >= Ten) {
            *at++ = static_cast<char>('0' + number / Ten);
        }
        *at++ = static_cast<char>('0' + number % Ten);
    } else {
        *at++ = static_cast<char>(key);
    }
    *at = '\0';
    return name;
}
