// Hotkeys: the default chords and the names menus, balloons and the command line show.

#include "hide/key_chord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t Ctrl = win::ModControl;
constexpr std::uint32_t Alt = win::ModAlt;
constexpr std::uint32_t Shift = win::ModShift;
constexpr std::uint32_t Win = win::ModWin;

constexpr std::uint32_t functionKey(std::uint32_t number) { return win::VkF1 + number - 1; }

TEST(KeyChordNames, ListModifiersInAFixedOrder) {
    const struct {
        KeyChord chord;
        const char* name;
    } cases[] = {
        {DefaultHideChord, "Alt+Z"},
        {DefaultShowChord, "Alt+X"},
        {{Alt | Ctrl, letterKey('Z')}, "Ctrl+Alt+Z"},
        {{Win, functionKey(13)}, "Win+F13"},
        {{0, functionKey(9)}, "F9"},
        {{0, functionKey(10)}, "F10"},
        {{Win | Shift | Alt | Ctrl, functionKey(24)}, "Ctrl+Alt+Shift+Win+F24"},
        {{Shift, 0x37}, "Shift+7"},
        {NoHotkey, ""},
        // Keys a hotkey may not have are named by nothing.
        {{Alt, 0x20}, ""},
        {{Alt, 0x88}, ""},
    };
    for (const auto& c : cases) {
        const KeyChordName name = keyChordName(c.chord);
        EXPECT_STREQ(name.get(), c.name);
        EXPECT_EQ(name.empty(), c.name[0] == '\0');
    }
}

}  // namespace
