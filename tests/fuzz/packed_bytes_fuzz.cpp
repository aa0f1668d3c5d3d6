// unpackBytes on arbitrary bytes, into a buffer of exactly the capacity the input's first
// two bytes choose: it reads and writes nothing outside the two, and what it accepts is
// the buffer's start, the capacity at most. And packBytes on the whole input: what it
// writes unpacks to exactly the input, and is refused with a byte cut off its end or one
// added, and into a buffer one byte too small.

#include <algorithm>
#include <memory>
#include <vector>

#include "common/packed_bytes.h"
#include "fuzz_check.h"
#include "tools/imagegen/packer.h"

namespace {

constexpr unsigned BitsPerByte = 8;

// What unpackBytes makes of `packed` in a heap buffer of exactly `capacity` bytes: the
// bytes, or nothing when it refused them.
struct Result {
    bool accepted = false;
    std::vector<unsigned char> bytes;
};

Result unpackInto(const unsigned char* packed, std::size_t size, std::size_t capacity) {
    const ExactBytes input(packed, size);
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    const ByteSet got = unpackBytes(ByteSet{input.begin(), input.size()}, buffer.get(), capacity);
    Result result;
    if (got.bytes == nullptr) {
        FUZZ_CHECK(got.size == 0);
        return result;
    }
    FUZZ_CHECK(got.bytes == buffer.get() && got.size <= capacity);
    touchAll(got.bytes, got.size);
    result.accepted = true;
    result.bytes.assign(got.bytes, got.bytes + got.size);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 2) {
        const std::size_t capacity = data[0] | (data[1] << BitsPerByte);
        unpackInto(data + 2, size - 2, capacity);
    }

    std::vector<std::uint8_t> packed = packBytes(data, size);
    const Result back = unpackInto(packed.data(), packed.size(), size);
    FUZZ_CHECK(back.accepted && back.bytes.size() == size);
    FUZZ_CHECK(size == 0 || std::equal(back.bytes.begin(), back.bytes.end(), data));
    if (size != 0) {
        FUZZ_CHECK(!unpackInto(packed.data(), packed.size(), size - 1).accepted);
    }
    FUZZ_CHECK(!unpackInto(packed.data(), packed.size() - 1, size).accepted);
    packed.push_back(0);
    FUZZ_CHECK(!unpackInto(packed.data(), packed.size(), size).accepted);
    return 0;
}
