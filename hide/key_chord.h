#pragma once
// A hotkey as the program holds it: MOD_ flags and a virtual key, the keys hiding and
// showing use unless asked for others, and the name menus, balloons and the command
// line show a hotkey by.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win_constants.h"

// A hotkey: MOD_ flags (win::ModControl, ModAlt, ModShift, ModWin) and a virtual key
// (a letter, a digit or F1-F24). Key 0 is no hotkey at all ("none").
struct KeyChord {
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
    bool none() const { return key == 0; }
};
constexpr bool operator==(const KeyChord& a, const KeyChord& b) { return a.modifiers == b.modifiers && a.key == b.key; }
constexpr bool operator!=(const KeyChord& a, const KeyChord& b) { return !(a == b); }

// A letter's virtual key is its capital's ASCII code.
constexpr std::uint32_t letterKey(char capital) { return win::VkA + static_cast<std::uint32_t>(capital - 'A'); }

inline constexpr KeyChord NoHotkey{};
inline constexpr KeyChord DefaultHideChord{win::ModAlt, letterKey('Z')};
inline constexpr KeyChord DefaultShowChord{win::ModAlt, letterKey('X')};

// The modifiers' names, in the order a hotkey's name lists them.
struct ModifierName {
    const char* name;
    std::uint32_t flag;
};
inline constexpr std::size_t ModifierCount = 4;
extern const std::array<ModifierName, ModifierCount> ModifierNames;

// The keys a hotkey may have.
constexpr bool isLetterKey(std::uint32_t key) { return key >= win::VkA && key <= win::VkZ; }
constexpr bool isDigitKey(std::uint32_t key) { return key >= win::Vk0 && key <= win::Vk9; }
constexpr bool isFunctionKey(std::uint32_t key) { return key >= win::VkF1 && key <= win::VkF24; }

// A hotkey's name: modifiers in the order of ModifierNames, then the key, joined by '+'
// ("Ctrl+Alt+Z", "F9"). ASCII, so the same bytes in code page 936. Empty for NoHotkey
// and for a key a hotkey may not have.
inline constexpr std::size_t KeyChordNameCapacity = sizeof "Ctrl+Alt+Shift+Win+F24";
struct KeyChordName {
    std::array<char, KeyChordNameCapacity> bytes{};
    const char* get() const { return bytes.data(); }
    bool empty() const { return bytes[0] == '\0'; }
};
KeyChordName keyChordName(const KeyChord& chord);
