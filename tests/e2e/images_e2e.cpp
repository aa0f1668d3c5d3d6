// The program's own recipes turn its embedded images into real icons and cursors: the
// tray icon's two passes over the .ico bytes, and cursors from .cur bytes with the hot
// spot in front. Checked on the system's objects with GetIconInfo. And the executable's
// own icon resource (PNG images) loads from tavik.exe at each of its sizes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

#include "common/icon_file.h"
#include "common/cursor_file.h"
#include "common/images.h"
#include "platform/win32_platform.h"

namespace tavik::e2e {
namespace {

struct IconFacts {
    bool isIcon = false;
    DWORD hotX = 0;
    DWORD hotY = 0;
    LONG width = 0;
    LONG height = 0;
    bool hasColour = false;
};

// Reads what the system made, and releases the bitmaps GetIconInfo hands out.
IconFacts factsOf(IconHandle handle) {
    IconFacts facts;
    ICONINFO info{};
    const auto icon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(handle));
    if (!GetIconInfo(icon, &info)) {
        return facts;
    }
    facts.isIcon = info.fIcon != FALSE;
    facts.hotX = info.xHotspot;
    facts.hotY = info.yHotspot;
    facts.hasColour = info.hbmColor != nullptr;
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    facts.width = mask.bmWidth;
    // A mask without a colour bitmap holds the AND and XOR halves stacked.
    facts.height = facts.hasColour ? mask.bmHeight : mask.bmHeight / 2;
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    DeleteObject(info.hbmMask);
    return facts;
}

TEST(Images, TheTrayIconIsMadeFromTheIcoBytesAtItsFullSize) {
    Platform& platform = win32Platform();
    const IconHandle icon = iconFromIcoBytes(platform, trayIconImage);
    ASSERT_NE(icon, IconHandle::none);
    const IconFacts facts = factsOf(icon);
    EXPECT_TRUE(facts.isIcon);
    EXPECT_TRUE(facts.hasColour);
    EXPECT_EQ(facts.width, 128);
    EXPECT_EQ(facts.height, 128);
    EXPECT_TRUE(platform.destroyIcon(icon));
}

TEST(Images, CursorsAreMadeWithTheirHotSpots) {
    struct Case {
        const char* name;
        ByteSet bytes;
        DWORD hotX;
        DWORD hotY;
    };
    const Case cases[] = {
        {"target", targetImage, 8, 6},
        {"arrow", arrowImage, 2, 4},
    };
    Platform& platform = win32Platform();
    for (const Case& c : cases) {
        const IconHandle cursor = cursorFromCurData(platform, c.bytes);
        ASSERT_NE(cursor, IconHandle::none) << c.name;
        const IconFacts facts = factsOf(cursor);
        EXPECT_FALSE(facts.isIcon) << c.name;
        EXPECT_EQ(facts.hotX, c.hotX) << c.name;
        EXPECT_EQ(facts.hotY, c.hotY) << c.name;
        EXPECT_EQ(facts.width, 32) << c.name;
        EXPECT_EQ(facts.height, 32) << c.name;
        EXPECT_TRUE(platform.destroyCursor(cursor)) << c.name;
    }
}

TEST(Images, ThePictureBoxIconOfTheTargetIs32Pixels) {
    Platform& platform = win32Platform();
    const IconHandle icon = iconFromCurData(platform, targetImage);
    ASSERT_NE(icon, IconHandle::none);
    const IconFacts facts = factsOf(icon);
    EXPECT_TRUE(facts.isIcon);
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.height, 32);
    EXPECT_TRUE(platform.destroyIcon(icon));
}

// Alpha of the icon's colour bitmap at (x, y), top-down; -1 when it cannot be read.
int alphaAt(HICON icon, int x, int y) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info) || info.hbmColor == nullptr) {
        return -1;
    }
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = colour.bmWidth;
    bi.bmiHeader.biHeight = -colour.bmHeight;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<RGBQUAD> pixels(static_cast<std::size_t>(colour.bmWidth) * static_cast<std::size_t>(colour.bmHeight));
    HDC dc = GetDC(nullptr);
    const int rows =
        GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(colour.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != colour.bmHeight) {
        return -1;
    }
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(colour.bmWidth) + static_cast<std::size_t>(x)]
        .rgbReserved;
}

// Explorer and the window manager read the icon resource of the file; its entries are PNG images.
TEST(Images, TheExecutablesOwnIconLoadsAtEachOfItsSizes) {
    const std::string path = tavikPath();
    HMODULE exe = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << GetLastError();
    for (const int size : {48, 32, 16}) {
        const auto icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size << " px: " << GetLastError();
        const IconFacts facts = factsOf(IconHandle{reinterpret_cast<std::uintptr_t>(icon)});
        EXPECT_TRUE(facts.hasColour) << size;
        EXPECT_EQ(facts.width, size);
        EXPECT_EQ(facts.height, size);
        // The badge's middle is opaque and the corners clear: the picture was decoded, not left blank.
        EXPECT_EQ(alphaAt(icon, size / 2, size / 2), 255) << size;
        EXPECT_EQ(alphaAt(icon, 0, 0), 0) << size;
        DestroyIcon(icon);
    }
    HICON large = nullptr;
    HICON small = nullptr;
    EXPECT_GT(ExtractIconExA(path.c_str(), 0, &large, &small, 1), 0u);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    if (large != nullptr) {
        DestroyIcon(large);
    }
    if (small != nullptr) {
        DestroyIcon(small);
    }
    FreeLibrary(exe);
}

}  // namespace
}  // namespace tavik::e2e
