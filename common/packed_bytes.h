#pragma once
// Bytes stored packed in the executable and unpacked once at start. tools/imagegen
// packs them (packBytes in tools/imagegen/packer.h writes exactly this format).
//
// The format: the unpacked size (4 bytes, little-endian), then one stream of binary
// decisions, range coded: the first 4 bytes of the stream are the code (big-endian),
// and one byte more is read whenever the range falls below 2^24. Each decision has its
// own probability of a 0 (12 bits, starting at one half) that moves a sixteenth of the
// way towards each bit it codes. The stream holds steps until the size is reached; at
// position i, c = i mod 4 and s = 1 after a copy, 0 after a literal or at the start:
//   isCopy[s][c] = 0: a literal byte, its 8 bits from the top, each decided at its
//       node of a binary tree chosen by c and the previous byte's top 3 bits (0 at
//       the start);
//   isCopy[s][c] = 1: a copy. isRepeat[s] = 0: a new distance follows, as a number in
//       the distance model; 1: the previous copy's distance again. Then the length
//       less one, as a number in the length model of the copy's kind (new or repeated).
//       The bytes are copied one by one from that distance back, so a copy may
//       overlap what it writes.
// A number v >= 1 of n bits (n <= 31) is n - 1 ones and a zero, each with its
// probability by position, then the n - 1 bits below v's top bit, from the top, each
// with its probability by n and position.

#include <cstddef>

#include "common/text.h"

// The bytes `packed` holds, written to `buffer`; empty when `packed` is not well formed:
// a size above `capacity`, a copy from before the first byte or beyond the size, a
// number of more than 31 bits, a byte of the stream missing or one left over. Reads and
// writes nothing outside `packed` and `buffer[0, capacity)`; after a failure the buffer
// holds garbage that the empty result keeps anyone from using.
ByteSet unpackBytes(ByteSet packed, unsigned char* buffer, std::size_t capacity);
