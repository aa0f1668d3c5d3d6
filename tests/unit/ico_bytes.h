#pragma once
// Bytes of small .ico files for the tests of the icon recipe and of the tray icon.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_writer.h"
#include "common/text.h"

// Bytes of an .ico file with the given entries; each entry's image is a bare
// BITMAPINFOHEADER (40 bytes) unless `headerSize` says otherwise.
struct IcoEntry {
    std::uint8_t width;
    std::uint8_t colours;
    std::int32_t imageWidth;
    std::uint16_t bitCount;
    std::uint32_t headerSize = 40;
};

inline std::vector<unsigned char> icoFile(const std::vector<IcoEntry>& entries, std::uint16_t type = 1) {
    constexpr std::uint32_t ImageSize = 48;
    std::vector<unsigned char> bytes(6 + 16 * entries.size() + ImageSize * entries.size());
    putWord(bytes, 2, type);
    putWord(bytes, 4, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IcoEntry& entry = entries[i];
        const std::size_t at = 6 + 16 * i;
        const std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size() + ImageSize * i);
        bytes[at] = entry.width;
        bytes[at + 2] = entry.colours;
        putDword(bytes, at + 8, ImageSize - static_cast<std::uint32_t>(i));  // tells the entries apart
        putDword(bytes, at + 12, offset);
        putDword(bytes, offset, entry.headerSize);
        putDword(bytes, offset + 4, static_cast<std::uint32_t>(entry.imageWidth));
        putDword(bytes, offset + 8, static_cast<std::uint32_t>(entry.imageWidth * 2 + 1));  // odd: halved down
        putWord(bytes, offset + 14, entry.bitCount);
    }
    return bytes;
}

inline ByteSet bytesOf(const std::vector<unsigned char>& bytes) { return ByteSet{bytes.data(), bytes.size()}; }
