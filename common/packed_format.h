#pragma once
// The constants of the packed format (common/packed_bytes.h describes it), shared by the
// unpacker and the packer in tools/imagegen, which must agree on every one of them.

#include <cstddef>
#include <cstdint>

namespace packed_format {

constexpr unsigned BitsPerByte = 8;
constexpr unsigned ByteValues = 1U << BitsPerByte;
// The range coder reads or writes one more byte whenever its range falls below this.
constexpr std::uint32_t RangeFloor = 1U << 24;
// Each decision's probability of a 0, in ProbabilityBits bits, starting at even odds and
// moving 1/2^AdaptationShift of the way towards each bit coded.
constexpr unsigned ProbabilityBits = 12;
constexpr std::uint16_t CertainZero = 1U << ProbabilityBits;
constexpr std::uint16_t EvenOdds = CertainZero / 2;
constexpr unsigned AdaptationShift = 4;
// Positions modulo Channels, and two kinds of step (after a literal or a copy; a new or
// a repeated distance).
constexpr std::size_t Channels = 4;
constexpr std::size_t Kinds = 2;
// A literal's tree is chosen by its channel and the previous byte's top bits.
constexpr unsigned PreviousByteShift = 5;
constexpr std::size_t PreviousByteContexts = std::size_t{ByteValues} >> PreviousByteShift;
constexpr std::size_t LiteralContexts = Channels * PreviousByteContexts;
// A number has at most this many bits; its model holds the continuation bits first.
constexpr std::size_t NumberBitsMax = 31;
constexpr std::size_t NumberBitsAt = NumberBitsMax + 1;

}  // namespace packed_format
