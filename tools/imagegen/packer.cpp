// LZ77 steps found by hash chains with a one-step lazy look-ahead, each decision range
// coded with the adaptive probabilities the unpacker keeps. The constants of the format
// are the unpacker's (common/packed_format.h); the unit tests unpack what this writes.

#include "packer.h"

#include "common/packed_format.h"

#include <algorithm>
#include <utility>

namespace {

using namespace packed_format;

// One more continuation bit than the unpacker keeps, so that a number of 32 bits can
// be written (and refused).
constexpr std::size_t NumberModelSize = NumberBitsAt + (NumberBitsMax + 2) * NumberBitsMax;

// The search: candidates of a hash chain looked at, the longest copy chosen, the
// shortest new copy worth a distance, the shortest repeated one.
constexpr unsigned ChainLength = 256;
constexpr std::size_t CopyLongest = std::size_t{1} << 16;
constexpr std::size_t NewCopyShortest = 3;
constexpr std::size_t RepeatShortest = 2;
// A repeated distance is taken unless a new one copies more than this many bytes more.
constexpr std::size_t RepeatBonus = 2;
// The hash table has a chain for every position up to 2^16 of them: a small input
// needs no large table to fill.
constexpr unsigned HashBitsFewest = 8;
constexpr unsigned HashBitsMost = 16;

class RangeEncoder {
public:
    void bit(std::uint16_t& zeroOdds, unsigned value) {
        const std::uint32_t bound = (range_ >> ProbabilityBits) * zeroOdds;
        if (value == 0) {
            range_ = bound;
            zeroOdds += (CertainZero - zeroOdds) >> AdaptationShift;
        } else {
            low_ += bound;
            range_ -= bound;
            zeroOdds -= zeroOdds >> AdaptationShift;
        }
        while (range_ < RangeFloor) {
            range_ <<= BitsPerByte;
            shiftLow();
        }
    }

    // Pushes out what `low_` still holds and appends the stream to `out`: as many bytes
    // as the unpacker will read, no more.
    void finish(std::vector<std::uint8_t>& out) {
        for (unsigned i = 0; i <= sizeof(std::uint32_t); ++i) {
            shiftLow();
        }
        out.insert(out.end(), bytes_.begin(), bytes_.end());
    }

private:
    // Moves the top byte of `low_` out, holding back 0xFF bytes a carry may still change.
    void shiftLow() {
        constexpr std::uint64_t CarryFree = 0xFF000000U;
        constexpr unsigned CarryAt = 32;
        constexpr unsigned TopByteAt = 24;
        if (low_ < CarryFree || (low_ >> CarryAt) != 0) {
            const auto carry = static_cast<std::uint8_t>(low_ >> CarryAt);
            std::uint8_t held = cache_;
            for (; pending_ != 0; --pending_) {
                emit(static_cast<std::uint8_t>(held + carry));
                held = UINT8_MAX;
            }
            cache_ = static_cast<std::uint8_t>(low_ >> TopByteAt);
        }
        ++pending_;
        low_ = (low_ & (RangeFloor - 1)) << BitsPerByte;
    }

    // The first byte is always 0 and is left out: the unpacker starts with the code.
    void emit(std::uint8_t byte) {
        if (first_) {
            first_ = false;
            return;
        }
        bytes_.push_back(byte);
    }

    std::uint64_t low_ = 0;
    std::uint32_t range_ = UINT32_MAX;
    std::uint8_t cache_ = 0;
    std::uint64_t pending_ = 1;
    bool first_ = true;
    std::vector<std::uint8_t> bytes_;
};

void writeNumber(RangeEncoder& encoder, std::uint16_t* model, std::uint32_t value) {
    unsigned bits = 0;
    for (std::uint32_t rest = value; rest != 0; rest >>= 1) {
        ++bits;
    }
    for (unsigned k = 1; k < bits; ++k) {
        encoder.bit(model[k], 1);
    }
    encoder.bit(model[bits], 0);
    for (unsigned below = bits - 1; below-- > 0;) {
        encoder.bit(model[NumberBitsAt + bits * NumberBitsMax + below], (value >> below) & 1);
    }
}

// Earlier positions by the hash of the 3 bytes starting there, newest first.
class Chains {
public:
    Chains(const std::uint8_t* data, std::size_t size)
        : data_(data),
          size_(size),
          hashBits_(hashBitsFor(size)),
          head_(std::size_t{1} << hashBits_, None),
          previous_(size, None) {}

    void insert(std::size_t at) {
        if (at + NewCopyShortest > size_) {
            return;
        }
        std::size_t& head = head_[hash(at)];
        previous_[at] = head;
        head = at;
    }

    // How many bytes at `at` equal those `distance` back (0 when there is nothing there).
    std::size_t common(std::size_t at, std::size_t distance) const {
        if (distance == 0 || distance > at) {
            return 0;
        }
        const std::size_t most = std::min(CopyLongest, size_ - at);
        std::size_t length = 0;
        while (length < most && data_[at + length] == data_[at + length - distance]) {
            ++length;
        }
        return length;
    }

    // The longest copy for `at` and its distance, the nearest of that length; length 0
    // if there is none.
    std::pair<std::size_t, std::size_t> longest(std::size_t at) const {
        std::pair<std::size_t, std::size_t> best{0, 0};
        if (at + NewCopyShortest > size_) {
            return best;
        }
        const std::size_t most = std::min(CopyLongest, size_ - at);
        std::size_t candidate = head_[hash(at)];
        for (unsigned tried = 0; candidate != None && tried < ChainLength && best.first < most; ++tried) {
            const std::size_t length = common(at, at - candidate);
            if (length > best.first) {
                best = {length, at - candidate};
            }
            candidate = previous_[candidate];
        }
        return best;
    }

private:
    static constexpr std::size_t None = SIZE_MAX;

    static unsigned hashBitsFor(std::size_t size) {
        unsigned bits = HashBitsFewest;
        while (bits < HashBitsMost && (std::size_t{1} << bits) < size) {
            ++bits;
        }
        return bits;
    }

    std::size_t hash(std::size_t at) const {
        constexpr std::uint32_t Multiplier = 2654435761U;  // 2^32 divided by the golden ratio
        const std::uint32_t key = data_[at] | (data_[at + 1] << BitsPerByte) | (data_[at + 2] << (2 * BitsPerByte));
        return (key * Multiplier) >> (32 - hashBits_);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    unsigned hashBits_;
    std::vector<std::size_t> head_;
    std::vector<std::size_t> previous_;
};

}  // namespace

struct PackedWriter::State {
    explicit State(std::uint32_t stated) : size(stated) {}

    RangeEncoder encoder;
    std::vector<std::uint8_t> head;
    std::uint32_t size;
    // Where the next step writes, which may lie beyond the size; the bytes are kept up
    // to the size only (a copy of 2^31 bytes needs no memory).
    std::uint64_t position = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> isCopy = std::vector<std::uint16_t>(Kinds * Channels, EvenOdds);
    std::vector<std::uint16_t> isRepeat = std::vector<std::uint16_t>(Kinds, EvenOdds);
    std::vector<std::uint16_t> literal = std::vector<std::uint16_t>(LiteralContexts * ByteValues, EvenOdds);
    std::vector<std::uint16_t> distance = std::vector<std::uint16_t>(NumberModelSize, EvenOdds);
    std::vector<std::uint16_t> length = std::vector<std::uint16_t>(Kinds * NumberModelSize, EvenOdds);
    std::uint32_t lastDistance = 0;
    unsigned afterCopy = 0;

    std::size_t channel() const { return position % Channels; }
    std::uint16_t& isCopyOdds() { return isCopy[afterCopy * Channels + channel()]; }
    // The byte before the next one, as the unpacker sees it (0 at the start).
    std::uint8_t previous() const { return position == 0 || position > bytes.size() ? 0 : bytes.back(); }

    void put(std::uint8_t byte) {
        if (position < size) {
            bytes.push_back(byte);
        }
        ++position;
    }

    void copyBytes(std::uint32_t from, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (position >= size) {
                position += count - i;
                return;
            }
            const std::size_t at = bytes.size();
            put(from != 0 && from <= at ? bytes[at - from] : 0);
        }
    }
};

PackedWriter::PackedWriter(std::uint32_t size) : state_(std::make_unique<State>(size)) {
    for (unsigned i = 0; i < sizeof size; ++i) {
        state_->head.push_back(static_cast<std::uint8_t>(size >> (BitsPerByte * i)));
    }
}

PackedWriter::~PackedWriter() = default;

void PackedWriter::literal(std::uint8_t byte) {
    State& s = *state_;
    s.encoder.bit(s.isCopyOdds(), 0);
    std::uint16_t* tree =
        &s.literal[(s.channel() * (ByteValues >> PreviousByteShift) + (s.previous() >> PreviousByteShift)) *
                   ByteValues];
    unsigned node = 1;
    for (unsigned k = BitsPerByte; k-- > 0;) {
        const unsigned value = (byte >> k) & 1;
        s.encoder.bit(tree[node], value);
        node = (node << 1) | value;
    }
    s.put(byte);
    s.afterCopy = 0;
}

void PackedWriter::copy(std::uint32_t distance, std::uint32_t length) {
    State& s = *state_;
    s.encoder.bit(s.isCopyOdds(), 1);
    s.encoder.bit(s.isRepeat[s.afterCopy], 0);
    writeNumber(s.encoder, s.distance.data(), distance);
    writeNumber(s.encoder, s.length.data(), length - 1);
    s.lastDistance = distance;
    s.copyBytes(distance, length);
    s.afterCopy = 1;
}

void PackedWriter::repeat(std::uint32_t length) {
    State& s = *state_;
    s.encoder.bit(s.isCopyOdds(), 1);
    s.encoder.bit(s.isRepeat[s.afterCopy], 1);
    writeNumber(s.encoder, &s.length[NumberModelSize], length - 1);
    s.copyBytes(s.lastDistance, length);
    s.afterCopy = 1;
}

std::vector<std::uint8_t> PackedWriter::finish() {
    std::vector<std::uint8_t> out = std::move(state_->head);
    state_->encoder.finish(out);
    return out;
}

const std::vector<std::uint8_t>& PackedWriter::unpacked() const { return state_->bytes; }

std::vector<std::uint8_t> packBytes(const std::uint8_t* data, std::size_t size) {
    PackedWriter writer(static_cast<std::uint32_t>(size));
    Chains chains(data, size);
    std::size_t distance = 0;  // the previous copy's
    std::size_t at = 0;
    while (at < size) {
        const auto [newLength, newDistance] = chains.longest(at);
        const std::size_t repeatLength = chains.common(at, distance);
        const bool repeated = repeatLength >= RepeatShortest && repeatLength + RepeatBonus >= newLength;
        bool copying = repeated || newLength >= NewCopyShortest;
        chains.insert(at);
        // A literal instead, when the next position copies more.
        if (copying && !repeated && at + 1 < size) {
            copying = chains.longest(at + 1).first <= newLength + 1 && chains.common(at + 1, distance) <= newLength;
        }
        if (!copying) {
            writer.literal(data[at]);
            ++at;
            continue;
        }
        const std::size_t length = repeated ? repeatLength : newLength;
        if (repeated) {
            writer.repeat(static_cast<std::uint32_t>(length));
        } else {
            distance = newDistance;
            writer.copy(static_cast<std::uint32_t>(distance), static_cast<std::uint32_t>(length));
        }
        for (std::size_t k = at + 1; k < at + length; ++k) {
            chains.insert(k);
        }
        at += length;
    }
    return writer.finish();
}
