/*
 * Unpacks the range-coded format. A RangeDecoder turns the packed stream into binary decisions,
 * each with its own adaptive probability in one flat model array. unpackBytes uses those decisions
 * to step through literals and copies until the stated size is written. readNumber decodes the
 * variable-length numbers used for copy distances and lengths. Every copy is checked against what
 * has already been written, and the stream must end exactly where the decisions stop.
 */
#include "common/packed_bytes.h"

#include <algorithm>
#include <cstdint>

#include "common/little_endian.h"
#include "common/packed_format.h"

namespace {

using namespace packed_format;

constexpr std::size_t SizeBytes = 4;
constexpr std::size_t CodeBytes = 4;
// A number's model: the continuation bit of each position, then its bits by (n, position).
constexpr std::size_t NumberModelSize = NumberBitsAt + (NumberBitsMax + 1) * NumberBitsMax;

// Where each decision's probabilities lie in the model.
constexpr std::size_t IsCopyAt = 0;
constexpr std::size_t IsRepeatAt = IsCopyAt + Kinds * Channels;
constexpr std::size_t LiteralAt = IsRepeatAt + Kinds;
constexpr std::size_t DistanceAt = LiteralAt + LiteralContexts * ByteValues;
constexpr std::size_t LengthAt = DistanceAt + NumberModelSize;
constexpr std::size_t ModelSize = LengthAt + Kinds * NumberModelSize;

class RangeDecoder {
public:
    RangeDecoder(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {
        for (std::size_t i = 0; i < CodeBytes; ++i) {
            code_ = (code_ << BitsPerByte) | next();
        }
    }

    // One decision; its probability learns from it.
    unsigned bit(std::uint16_t& zeroOdds) {
        // The range is split in proportion to the 12-bit odds. With a range of 2^32-1 and even
        // odds of 2048, the bound is (2^20-1) * 2048, about half the range.
        const std::uint32_t bound = (range_ >> ProbabilityBits) * zeroOdds;
        unsigned value = 0;
        if (code_ < bound) {
            range_ = bound;
            zeroOdds += (CertainZero - zeroOdds) >> AdaptationShift;
        } else {
            code_ -= bound;
            range_ -= bound;
            zeroOdds -= zeroOdds >> AdaptationShift;
            value = 1;
        }
        // Keeping the range at or above 2^24 leaves the next bound its 12 bits of precision.
        while (range_ < RangeFloor) {
            range_ <<= BitsPerByte;
            code_ = (code_ << BitsPerByte) | next();
        }
        return value;
    }

    // Every byte the decisions needed was there, and no more.
    bool endedExactly() const { return !overrun_ && at_ == end_; }

private:
    unsigned next() {
        if (at_ == end_) {
            // Past the end, zeros are fed in and the overrun is only recorded; endedExactly
            // rejects the result afterwards.
            overrun_ = true;
            return 0;
        }
        return *at_++;
    }

    const unsigned char* at_;
    const unsigned char* end_;
    std::uint32_t code_ = 0;
    std::uint32_t range_ = UINT32_MAX;
    bool overrun_ = false;
};

// A number of the model at `model`; 0 (never a number) when it has more than 31 bits.
std::uint32_t readNumber(RangeDecoder& decoder, std::uint16_t* model) {
    unsigned bits = 1;
    // Each 1 adds one bit to the length. A 31st 1 in a row would mean 32 bits, so 0 is returned,
    // which the copy check then refuses.
    while (decoder.bit(model[bits]) != 0) {
        if (++bits > NumberBitsMax) {
            return 0;
        }
    }
    // The top bit is implicit: with bits = 3 and then the decoded bits 0 and 1, the value is 0b101
    // = 5.
    std::uint32_t value = 1;
    for (unsigned below = bits - 1; below-- > 0;) {
        value = (value << 1) | decoder.bit(model[NumberBitsAt + bits * NumberBitsMax + below]);
    }
    return value;
}

}  // namespace

ByteSet unpackBytes(ByteSet packed, unsigned char* buffer, std::size_t capacity) {
    if (packed.bytes == nullptr || packed.size < SizeBytes + CodeBytes) {
        return {};
    }
    const std::uint32_t size = readDword(packed.bytes);
    if (size > capacity) {
        return {};
    }
    RangeDecoder decoder(packed.bytes + SizeBytes, packed.bytes + packed.size);
    std::uint16_t model[ModelSize];
    std::fill(model, model + ModelSize, EvenOdds);
    std::size_t at = 0;
    std::size_t distance = 0;
    unsigned afterCopy = 0;
    while (at < size) {
        const std::size_t channel = at % Channels;
        if (decoder.bit(model[IsCopyAt + afterCopy * Channels + channel]) == 0) {
            // Only the previous byte's top 3 bits choose the tree, which gives 8 trees per
            // channel.
            const std::size_t previous = at == 0 ? 0 : buffer[at - 1] >> PreviousByteShift;
            std::uint16_t* tree = model + LiteralAt + (channel * PreviousByteContexts + previous) * ByteValues;
            unsigned node = 1;
            // The walk starts at node 1 and shifts in one bit eight times, ending at 256 + byte;
            // the cast drops the 256.
            while (node < ByteValues) {
                node = (node << 1) | decoder.bit(tree[node]);
            }
            buffer[at++] = static_cast<unsigned char>(node);
            afterCopy = 0;
            continue;
        }
        const unsigned repeated = decoder.bit(model[IsRepeatAt + afterCopy]);
        if (repeated == 0) {
            distance = readNumber(decoder, model + DistanceAt);
        }
        const std::uint32_t more = readNumber(decoder, model + LengthAt + repeated * NumberModelSize);
        // The copy is `more` + 1 bytes long.
        if (distance == 0 || distance > at || more == 0 || more >= size - at) {
            return {};
        }
        for (const std::size_t end = at + more + 1; at < end; ++at) {
            buffer[at] = buffer[at - distance];
        }
        afterCopy = 1;
    }
    if (!decoder.endedExactly()) {
        return {};
    }
    return ByteSet{buffer, size};
}
