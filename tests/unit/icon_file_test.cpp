/*
 * Feeds .ico bytes built by icoFile to iconFromIcoBytes on a FakePlatform, then uses the fake's
 * recorded calls to check which directory entry is picked and how icon creation falls back when it
 * fails.
 */
#include "common/icon_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "ico_bytes.h"

namespace {

class IconFromIcoBytes : public ::testing::Test {
protected:
    FakePlatform fake;
};

TEST_F(IconFromIcoBytes, TakesTheFirstSixteenPixelImageOfSixteenColoursOrElseTheLast) {
    struct Case {
        const char* name;
        std::vector<IcoEntry> entries;
        // Matched as a prefix of the first recorded call; its first argument is the entry's size
        // field, 48 minus the entry's index, so 47 names the second entry and 48 the first.
        std::string expected;  // the CreateIconFromResourceEx call
    } cases[] = {
        {"16 px with 16 colours",
         {{32, 16, 32, 4}, {16, 16, 16, 4}, {16, 0, 17, 32}},
         "CreateIconFromResourceEx(47, TRUE, 0x30000, 16, 16, 0x0)"},
        {"16 px of 0 colours does not count",
         {{16, 0, 16, 32}, {48, 0, 48, 32}},
         "CreateIconFromResourceEx(47, TRUE, 0x30000, 48, 48, 0x0)"},
        {"the program's own icon", {{0, 0, 128, 32}}, "CreateIconFromResourceEx(48, TRUE, 0x30000, 128, 128, 0x0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = icoFile(c.entries);
        // Cleared for each case so calls()[0] is this conversion's first call.
        fake.clearCalls();
        const IconHandle icon = iconFromIcoBytes(fake, bytesOf(bytes));
        EXPECT_NE(icon, IconHandle::none);
        ASSERT_FALSE(fake.calls().empty());
        EXPECT_EQ(fake.calls()[0].substr(0, c.expected.size()), c.expected);
        fake.destroyIcon(icon);
    }
}

TEST_F(IconFromIcoBytes, FallsBackToCreateIconFromResourceExceptForSixteenBitImages) {
    // CreateIconFromResourceEx is made to fail, so only a fallback can still yield an icon.
    fake.iconFromResourceExFails = true;
    const std::vector<unsigned char> thirtyTwo = icoFile({{0, 0, 128, 32}});
    EXPECT_NE(iconFromIcoBytes(fake, bytesOf(thirtyTwo)), IconHandle::none);
    EXPECT_EQ(fake.callsNamed("CreateIconFromResource").size(), 1U);

    // Cleared so the counts below cover only the 16-bit file.
    fake.clearCalls();
    const std::vector<unsigned char> sixteen = icoFile({{0, 0, 128, 16}});
    EXPECT_EQ(iconFromIcoBytes(fake, bytesOf(sixteen)), IconHandle::none);
    EXPECT_EQ(fake.callsNamed("CreateIconFromResource").size(), 0U);
    EXPECT_EQ(fake.callsNamed("CreateIconFromResourceEx").size(), 2U);  // one per pass
}

}  // namespace
