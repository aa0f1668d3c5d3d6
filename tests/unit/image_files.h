// Small reader for single-image .ico/.cur files, used by the image tests.
//
// Handles what Tavik ships: one directory entry, and either an uncompressed
// DIB of 32 bpp (BGRA) or 4 bpp (16-colour palette) followed by the 1-bit AND
// mask, or a PNG image (8-bit RGBA, unfiltered rows, not interlaced), whose mask readers derive
// from alpha. Pixel accessors take top-down coordinates (y = 0 is the top row)
// and hide the bottom-up storage.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tavik::test {

inline std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint16_t readU16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t readU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(readU16(b, at)) | (static_cast<std::uint32_t>(readU16(b, at + 2)) << 16);
}

inline std::int32_t readI32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(readU32(b, at));
}

struct IconDir {
    std::uint16_t reserved = 0;
    std::uint16_t type = 0;  // 1 = icon, 2 = cursor
    std::uint16_t count = 0;
};

struct IconDirEntry {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t word1 = 0;  // icon: planes,    cursor: hot spot x
    std::uint16_t word2 = 0;  // icon: bit count, cursor: hot spot y
    std::uint32_t bytesInRes = 0;
    std::uint32_t imageOffset = 0;
};

struct BitmapInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline bool operator==(const Rgba& x, const Rgba& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// The header of a PNG image and what its chunks held.
struct PngInfo {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bitDepth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;
    std::vector<std::string> chunks;  // chunk types in file order
};

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

inline std::uint32_t readU32BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

// Row length in bytes of a DIB row, padded to a multiple of 4.
constexpr std::size_t dibStride(int width, int bpp) { return static_cast<std::size_t>(((width * bpp + 31) / 32) * 4); }

class IconFile {
public:
    // Parses the bytes; on failure returns false and error() says why.
    bool parse(std::vector<std::uint8_t> bytes) {
        bytes_ = std::move(bytes);
        if (bytes_.size() < kIconDirSize + kIconDirEntrySize)
            return fail("file too short");
        dir.reserved = readU16(bytes_, 0);
        dir.type = readU16(bytes_, 2);
        dir.count = readU16(bytes_, 4);
        if (dir.count < 1)
            return fail("no images");
        entry.width = bytes_[6];
        entry.height = bytes_[7];
        entry.colorCount = bytes_[8];
        entry.reserved = bytes_[9];
        entry.word1 = readU16(bytes_, 10);
        entry.word2 = readU16(bytes_, 12);
        entry.bytesInRes = readU32(bytes_, 14);
        entry.imageOffset = readU32(bytes_, 18);

        const std::size_t off = entry.imageOffset;
        if (off > bytes_.size() || bytes_.size() - off < kInfoHeaderSize)
            return fail("image offset out of range");
        isPng_ =
            std::equal(kPngSignature.begin(), kPngSignature.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(off));
        if (isPng_)
            return parsePng(off);
        info.size = readU32(bytes_, off);
        info.width = readI32(bytes_, off + 4);
        info.height = readI32(bytes_, off + 8);
        info.planes = readU16(bytes_, off + 12);
        info.bitCount = readU16(bytes_, off + 14);
        info.compression = readU32(bytes_, off + 16);
        info.sizeImage = readU32(bytes_, off + 20);
        info.xPelsPerMeter = readI32(bytes_, off + 24);
        info.yPelsPerMeter = readI32(bytes_, off + 28);
        info.clrUsed = readU32(bytes_, off + 32);
        info.clrImportant = readU32(bytes_, off + 36);

        if (info.size < kInfoHeaderSize)
            return fail("bad BITMAPINFOHEADER size");
        if (info.width <= 0 || info.width > 256 || info.height <= 0 || info.height % 2 != 0 || info.height / 2 > 256)
            return fail("unsupported dimensions");
        if (info.bitCount != 32 && info.bitCount != 4)
            return fail("unsupported bit depth");
        if (info.compression != 0)
            return fail("compressed bitmap");

        w_ = info.width;
        h_ = info.height / 2;
        std::size_t pos = off + info.size;
        palette.clear();
        if (info.bitCount == 4) {
            const std::size_t n = info.clrUsed != 0 ? info.clrUsed : 16;
            if (n > 16 || bytes_.size() < pos + 4 * n)
                return fail("palette out of range");
            for (std::size_t i = 0; i < n; ++i, pos += 4)
                palette.push_back({bytes_[pos + 2], bytes_[pos + 1], bytes_[pos], bytes_[pos + 3]});
        }
        colorOffset_ = pos;
        maskOffset_ = colorOffset_ + dibStride(w_, info.bitCount) * static_cast<std::size_t>(h_);
        imageEnd_ = maskOffset_ + dibStride(w_, 1) * static_cast<std::size_t>(h_);
        if (imageEnd_ > bytes_.size())
            return fail("pixel data out of range");
        return true;
    }

    const std::string& error() const { return error_; }
    int width() const { return w_; }
    int height() const { return h_; }
    std::size_t fileSize() const { return bytes_.size(); }
    // Offset just past the AND mask.
    std::size_t imageEnd() const { return imageEnd_; }

    bool isPng() const { return isPng_; }

    // 32-bpp pixel, straight alpha.
    Rgba pixel(int x, int y) const {
        if (isPng_) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + x) * 4;
            return {pngRgba_[at], pngRgba_[at + 1], pngRgba_[at + 2], pngRgba_[at + 3]};
        }
        const std::size_t at = colorOffset_ + rowIndex(y) * dibStride(w_, 32) + static_cast<std::size_t>(x) * 4;
        return {bytes_[at + 2], bytes_[at + 1], bytes_[at], bytes_[at + 3]};
    }

    // 4-bpp palette index; the left pixel of a byte is in the high nibble.
    unsigned index(int x, int y) const {
        const std::uint8_t byte =
            bytes_[colorOffset_ + rowIndex(y) * dibStride(w_, 4) + static_cast<std::size_t>(x) / 2];
        return x % 2 == 0 ? (byte >> 4) : (byte & 0x0F);
    }

    // AND-mask bit: true means transparent. Most significant bit is leftmost.
    // A PNG image has none: readers take the transparent pixels for it.
    bool maskBit(int x, int y) const {
        if (isPng_)
            return pixel(x, y).a == 0;
        const std::uint8_t byte =
            bytes_[maskOffset_ + rowIndex(y) * dibStride(w_, 1) + static_cast<std::size_t>(x) / 8];
        return ((byte >> (7 - x % 8)) & 1) != 0;
    }

    IconDir dir;
    IconDirEntry entry;
    BitmapInfoHeader info;
    std::vector<Rgba> palette;  // alpha holds the reserved byte
    PngInfo png;

private:
    // The PNG image at `off`: chunks read up to IEND with their CRCs checked,
    // the image data inflated into top-down RGBA.
    bool parsePng(std::size_t off) {
        png = PngInfo{};
        std::vector<std::uint8_t> packed;
        std::size_t pos = off + kPngSignature.size();
        for (;;) {
            if (bytes_.size() - pos < 12)
                return fail("PNG chunk out of range");
            const std::uint32_t length = readU32BigEndian(bytes_, pos);
            if (bytes_.size() - pos - 12 < length)
                return fail("PNG chunk out of range");
            const std::string type(bytes_.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos + 8));
            const std::size_t data = pos + 8;
            if (crc32(0L, &bytes_[pos + 4], length + 4) != readU32BigEndian(bytes_, data + length))
                return fail("PNG chunk CRC mismatch");
            png.chunks.push_back(type);
            if (type == "IHDR" && length == 13) {
                png.width = readU32BigEndian(bytes_, data);
                png.height = readU32BigEndian(bytes_, data + 4);
                png.bitDepth = bytes_[data + 8];
                png.colourType = bytes_[data + 9];
                png.compression = bytes_[data + 10];
                png.filter = bytes_[data + 11];
                png.interlace = bytes_[data + 12];
            } else if (type == "IDAT") {
                packed.insert(packed.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(data),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(data + length));
            }
            pos = data + length + 4;
            if (type == "IEND")
                break;
        }
        imageEnd_ = pos;
        if (png.chunks.front() != "IHDR" || png.width == 0 || png.width > 256 || png.height != png.width)
            return fail("bad PNG header");
        if (png.bitDepth != 8 || png.colourType != 6 || png.interlace != 0)
            return fail("PNG is not 8-bit RGBA without interlace");
        w_ = h_ = static_cast<int>(png.width);
        const std::size_t rowBytes = png.width * 4;
        std::vector<std::uint8_t> raw((rowBytes + 1) * png.height);
        uLongf rawSize = static_cast<uLongf>(raw.size());
        if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
            rawSize != raw.size())
            return fail("PNG image data does not inflate to the image's size");
        // Rows behind filter type 0 only, as the generator writes them.
        pngRgba_.clear();
        for (std::size_t y = 0; y < png.height; ++y) {
            const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y * (rowBytes + 1));
            if (*row != 0)
                return fail("PNG row with a predicting filter");
            pngRgba_.insert(pngRgba_.end(), row + 1, row + 1 + static_cast<std::ptrdiff_t>(rowBytes));
        }
        return true;
    }

    bool fail(const char* why) {
        error_ = why;
        return false;
    }
    std::size_t rowIndex(int y) const { return static_cast<std::size_t>(h_ - 1 - y); }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> pngRgba_;
    bool isPng_ = false;
    std::string error_;
    int w_ = 0;
    int h_ = 0;
    std::size_t colorOffset_ = 0;
    std::size_t maskOffset_ = 0;
    std::size_t imageEnd_ = 0;
};

}  // namespace tavik::test
