/*
 * Picks one image from an .ico (or .cur) directory and makes an icon of it through the platform.
 * The first pass looks for an entry 16 pixels wide, and a second pass looks for one 32 pixels
 * wide. Each pass checks the directory header, walks the entries and checks that the chosen image
 * lies inside the bytes. It then reads the image's bitmap header for the width and height to ask
 * for, and retries without a size when that fails, except for 16-bit images.
 */
#include "common/icon_file.h"

#include "common/little_endian.h"

namespace {

constexpr std::size_t IconDirectorySize = 6;
constexpr std::size_t IconEntrySize = 16;
constexpr std::size_t BitmapHeaderMinimum = 16;  // up to and including biBitCount
constexpr std::uint16_t IconType = 1;
constexpr std::uint16_t CursorType = 2;
constexpr std::uint8_t MinimumColourCount = 16;
constexpr std::uint16_t SixteenBitsPerPixel = 16;

// One pass over the directory, looking for an image `width` pixels wide.
IconHandle iconFromIcoPass(Platform& platform, ByteSet file, int width) {
    const unsigned char* bytes = file.bytes;
    if (bytes == nullptr || file.size < IconDirectorySize) {
        return IconHandle::none;
    }
    const std::uint16_t type = readWord(bytes + 2);
    const std::uint16_t count = readWord(bytes + 4);
    if (readWord(bytes) != 0 || (type != IconType && type != CursorType) || count == 0) {
        return IconHandle::none;
    }
    const unsigned char* chosen = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = IconDirectorySize + i * IconEntrySize;
        // A directory that runs past the bytes ends the pass with no icon, even though some
        // entries were already read.
        if (at + IconEntrySize > file.size) {
            return IconHandle::none;
        }
        chosen = bytes + at;
        // When nothing matches, the loop leaves `chosen` at the last entry, so a pass can still
        // return an image of another width.
        if (chosen[2] >= MinimumColourCount && chosen[0] == width) {
            break;
        }
    }
    if (chosen == nullptr) {
        return IconHandle::none;
    }
    const std::uint32_t size = readDword(chosen + 8);
    const std::uint32_t offset = readDword(chosen + 12);
    if (offset > file.size || size > file.size - offset || size < BitmapHeaderMinimum) {
        return IconHandle::none;
    }
    const unsigned char* image = bytes + offset;
    const std::int32_t imageWidth = readLong(image + 4);
    // The bitmap height covers both the colour image and the mask, so half of it is the icon's
    // height: a header of 32x64 gives 32.
    const std::int32_t imageHeight = readLong(image + 8) / 2;
    const std::uint16_t bitCount = readWord(image + 14);
    IconHandle icon = platform.createIconFromResourceEx(image, size, true, win::IconResourceVersion, imageWidth,
                                                        imageHeight, win::LrDefaultColor);
    if (icon == IconHandle::none && bitCount != SixteenBitsPerPixel) {
        icon = platform.createIconFromResource(image, size, true, win::IconResourceVersion);
    }
    return icon;
}

}  // namespace

IconHandle iconFromIcoBytes(Platform& platform, ByteSet icoFile) {
    constexpr int SmallWidth = 16;
    constexpr int LargeWidth = 32;
    const IconHandle icon = iconFromIcoPass(platform, icoFile, SmallWidth);
    return icon != IconHandle::none ? icon : iconFromIcoPass(platform, icoFile, LargeWidth);
}
