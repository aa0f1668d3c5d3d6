#include "common/packed_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/cursor_file.h"
#include "common/icon_file.h"
#include "common/images.h"
#include "fake_platform.h"
#include "image_files.h"
#include "tools/imagegen/packer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes written after the buffer's capacity, which the unpacker must leave alone.
constexpr std::size_t GuardBytes = 64;
constexpr std::uint8_t Guard = 0xCD;

// What unpackBytes made of `packed` with a buffer of `capacity` bytes: the bytes, or
// `refused`. Fails the test when it wrote past the capacity or returned a set that is not
// the buffer's start.
struct Unpacked {
    bool refused = true;
    Bytes bytes;
};

Unpacked unpack(const Bytes& packed, std::size_t capacity) {
    Bytes buffer(capacity + GuardBytes, Guard);
    const ByteSet result = unpackBytes(ByteSet{packed.data(), packed.size()}, buffer.data(), capacity);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end(), [](std::uint8_t b) {
        return b == Guard;
    })) << "written past the capacity";
    Unpacked out;
    if (result.bytes == nullptr) {
        EXPECT_EQ(result.size, 0U);
        return out;
    }
    EXPECT_EQ(result.bytes, buffer.data());
    EXPECT_LE(result.size, capacity);
    out.refused = false;
    out.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(result.size));
    return out;
}

Bytes pack(const Bytes& bytes) { return packBytes(bytes.data(), bytes.size()); }

std::string assetPath(const std::string& name) { return std::string(TAVIK_ASSET_DIR) + "/" + name; }

// Bytes no copy can shorten: a linear congruential sequence's top bytes.
Bytes noise(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    for (std::uint8_t& b : out) {
        seed = seed * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// ---------------------------------------------------------------------------
// The images the program embeds.

struct EmbeddedImage {
    const char* file;
    const ByteSet& embedded;
};

const EmbeddedImage Embedded[] = {
    {"tray_icon.ico", trayIconImage},
    {"target.cur", targetImage},
    {"arrow.cur", arrowImage},
};

// The committed packed files are what the program embeds; they can never drift from the
// committed images the tests, the contact sheet and the floor read.
TEST(PackedImages, UnpackToTheCommittedImagesAsTheProgramHoldsThem) {
    for (const EmbeddedImage& image : Embedded) {
        SCOPED_TRACE(image.file);
        const Bytes original = tavik::test::readFileBytes(assetPath(image.file));
        const Bytes packed = tavik::test::readFileBytes(assetPath(std::string(image.file) + ".packed"));
        ASSERT_FALSE(original.empty());
        ASSERT_FALSE(packed.empty());
        EXPECT_LT(packed.size(), original.size());
        const Unpacked unpacked = unpack(packed, original.size());
        ASSERT_FALSE(unpacked.refused);
        EXPECT_TRUE(unpacked.bytes == original) << "regenerate assets/ with tools/imagegen";
        ASSERT_EQ(image.embedded.size, original.size());
        EXPECT_TRUE(std::equal(original.begin(), original.end(), image.embedded.bytes));
    }
}

// An image whose packed bytes do not unpack is empty, never the garbage its buffer holds,
// and the program makes no icon or pointer of it.
TEST(PackedImages, AnImageThatDoesNotUnpackIsNoPicture) {
    for (const EmbeddedImage& image : Embedded) {
        SCOPED_TRACE(image.file);
        Bytes packed = tavik::test::readFileBytes(assetPath(std::string(image.file) + ".packed"));
        ASSERT_FALSE(packed.empty());
        packed.pop_back();
        Bytes buffer(image.embedded.size);
        const ByteSet result = unpackBytes(ByteSet{packed.data(), packed.size()}, buffer.data(), buffer.size());
        EXPECT_TRUE(result.empty());
        FakePlatform fake;
        EXPECT_EQ(iconFromIcoBytes(fake, result), IconHandle::none);
        EXPECT_EQ(cursorFromCurData(fake, result), IconHandle::none);
        EXPECT_EQ(iconFromCurData(fake, result), IconHandle::none);
        EXPECT_TRUE(fake.calls().empty());
    }
}

// ---------------------------------------------------------------------------
// The packer and the unpacker.

struct RoundTrip {
    const char* name;
    Bytes bytes;
    bool halves;  // packs to less than half its size
};

std::vector<RoundTrip> roundTrips() {
    Bytes everyValue;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) {
            everyValue.push_back(static_cast<std::uint8_t>(value));
        }
    }
    const Bytes far = noise(3000, 7);
    Bytes growing;
    for (std::size_t run = 1; growing.size() < 20000; ++run) {
        const Bytes part = noise(run, static_cast<std::uint32_t>(run % 5));
        growing.insert(growing.end(), part.begin(), part.end());
    }
    return {
        {"nothing", {}, false},
        {"one byte", {0x42}, false},
        {"two bytes", {0, 0}, false},
        {"a run copied over itself", Bytes(1000, 0xAA), true},
        {"every byte value, three times", everyValue, true},
        {"noise", noise(5000, 1), false},
        {"zeros longer than the longest copy", Bytes(200000, 0), true},
        {"a block repeated more than 64 KiB on", joined({far, noise(70000, 3), far}), false},
        {"short pieces repeated at changing distances", growing, true},
        {"the tray icon", tavik::test::readFileBytes(assetPath("tray_icon.ico")), true},
    };
}

// What the packer writes unpacks to exactly what it packed, into a buffer of exactly its
// size or a larger one; with a byte of the stream missing or one too many, or into a
// buffer a byte too small, it is refused. Repeats shrink.
TEST(PackedBytes, WhatThePackerWritesUnpacksAndNothingElse) {
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.name);
        const Bytes packed = pack(c.bytes);
        const Unpacked exact = unpack(packed, c.bytes.size());
        ASSERT_FALSE(exact.refused);
        EXPECT_TRUE(exact.bytes == c.bytes);
        const Unpacked roomy = unpack(packed, c.bytes.size() + 100);
        ASSERT_FALSE(roomy.refused);
        EXPECT_TRUE(roomy.bytes == c.bytes);
        EXPECT_TRUE(pack(c.bytes) == packed) << "the same bytes pack the same";
        if (c.halves) {
            EXPECT_LT(packed.size(), c.bytes.size() / 2);
        }

        EXPECT_TRUE(unpack(Bytes(packed.begin(), packed.end() - 1), c.bytes.size()).refused) << "a byte missing";
        EXPECT_TRUE(unpack(joined({packed, {0}}), c.bytes.size()).refused) << "a byte left over";
        if (!c.bytes.empty()) {
            EXPECT_TRUE(unpack(packed, c.bytes.size() - 1).refused) << "too small a buffer";
        }
    }
}

// Streams the unpacker must refuse, written step by step; each would write outside the
// bytes it has, or outside the size it states, or needs more of the stream than there is.
TEST(PackedBytes, RefusesMalformedStreams) {
    struct Case {
        const char* name;
        std::uint32_t size;
        std::function<void(PackedWriter&)> steps;
        std::size_t capacity;
    };
    const auto literals = [](PackedWriter& w, int count) {
        for (int i = 0; i < count; ++i) {
            w.literal(static_cast<std::uint8_t>('a' + i));
        }
    };
    const Case cases[] = {
        {"a copy before the first byte", 4, [](PackedWriter& w) { w.copy(1, 4); }, 4},
        {"a copy from further back than written", 8,
         [&](PackedWriter& w) {
             literals(w, 3);
             w.copy(4, 5);
         },
         8},
        {"a repeated copy before any distance", 4,
         [&](PackedWriter& w) {
             literals(w, 1);
             w.repeat(3);
         },
         4},
        {"a copy beyond the stated size", 4,
         [&](PackedWriter& w) {
             literals(w, 1);
             w.copy(1, 4);
         },
         8},
        {"a distance of 32 bits", 4,
         [&](PackedWriter& w) {
             literals(w, 1);
             w.copy(0x80000000U, 3);
         },
         4},
        {"a length of 32 bits", 4,
         [&](PackedWriter& w) {
             literals(w, 1);
             w.copy(1, 0x80000001U);
         },
         4},
        {"a repeated copy's length of 32 bits", 8,
         [&](PackedWriter& w) {
             literals(w, 1);
             w.copy(1, 2);
             w.repeat(0x80000001U);
         },
         8},
        {"steps that stop short of the size", 10, [&](PackedWriter& w) { literals(w, 5); }, 10},
        {"steps beyond the size", 2, [&](PackedWriter& w) { literals(w, 3); }, 8},
        {"a size beyond the buffer", 9, [&](PackedWriter& w) { literals(w, 9); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedWriter writer(c.size);
        c.steps(writer);
        EXPECT_TRUE(unpack(writer.finish(), c.capacity).refused);
    }

    const Bytes sound = pack(Bytes(16, 'x'));
    const struct {
        const char* name;
        Bytes packed;
    } cut[] = {
        {"no bytes", {}},
        {"the size alone", Bytes(sound.begin(), sound.begin() + 4)},
        {"the size and half the code", Bytes(sound.begin(), sound.begin() + 6)},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(unpack(c.packed, 16).refused);
    }
    EXPECT_TRUE(unpackBytes(ByteSet{}, nullptr, 0).empty()) << "no bytes at all";
}

// The writer's steps, made sound, unpack to what it says it wrote: so the refusals above
// are for the fault each case names.
TEST(PackedBytes, SoundStepsUnpackToWhatTheWriterKept) {
    PackedWriter writer(13);
    writer.literal('a');
    writer.literal('b');
    writer.copy(2, 4);  // over itself: abab
    writer.literal('c');
    writer.repeat(3);  // from 2 back again: bcb
    writer.literal('d');
    writer.copy(1, 2);
    const Bytes kept = writer.unpacked();
    const Unpacked unpacked = unpack(writer.finish(), 13);
    ASSERT_FALSE(unpacked.refused);
    EXPECT_EQ(std::string(unpacked.bytes.begin(), unpacked.bytes.end()), "abababcbcbddd");
    EXPECT_TRUE(unpacked.bytes == kept);
}

}  // namespace
