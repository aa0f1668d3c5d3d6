#pragma once
// The packer of common/packed_bytes.h's format, for the images the program embeds. A
// host tool: integer arithmetic only, so the same bytes always pack to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// `size` bytes from `data`, packed; at most 2^32 - 1 bytes can be.
std::vector<std::uint8_t> packBytes(const std::uint8_t* data, std::size_t size);

// Writes the steps of a packed stream as it is told, sound or not: packBytes chooses
// them, and the tests write streams the unpacker must refuse. It keeps the bytes the
// steps make up to the stated size (zeros where a copy reaches before the first byte),
// since a literal's probabilities depend on the byte before it.
class PackedWriter {
public:
    // `size` is the unpacked size the stream states.
    explicit PackedWriter(std::uint32_t size);
    ~PackedWriter();
    PackedWriter(const PackedWriter&) = delete;
    PackedWriter& operator=(const PackedWriter&) = delete;

    void literal(std::uint8_t byte);
    // A copy from a new distance; `length` >= 2, `distance` >= 1.
    void copy(std::uint32_t distance, std::uint32_t length);
    // A copy from the previous copy's distance.
    void repeat(std::uint32_t length);
    // The packed bytes; the writer is spent.
    std::vector<std::uint8_t> finish();

    // The bytes written so far, up to the stated size.
    const std::vector<std::uint8_t>& unpacked() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
