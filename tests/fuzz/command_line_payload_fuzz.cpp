// ReceivedArguments::decode on any block: never fails; it accepts only our tag and a whole
// block within the bound; what it accepts encodes back to the same bytes, and the parser
// handles its arguments (command_line_check.h).
//
// The input: a first byte, 0 or 1 for our tag and anything else for another tag, its
// lowest bit putting the block at an odd address; then the block, handed over at the end
// of a heap block, so that a read past it is reported.

#include <cstring>
#include <memory>

#include "command_line_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uintptr_t tag = CommandLineCopyDataTag + (data[0] >> 1U);
    const std::size_t offset = data[0] & 1U;
    const std::size_t blockSize = size - 1;
    const std::unique_ptr<unsigned char[]> heap(new unsigned char[offset + blockSize]);
    unsigned char* block = heap.get() + offset;
    if (blockSize != 0) {
        std::memcpy(block, data + 1, blockSize);
    }

    ReceivedArguments received;
    const bool accepted = received.decode(tag, block, blockSize);
    if (!accepted) {
        FUZZ_CHECK(received.count() == 0);
        return 0;
    }
    FUZZ_CHECK(tag == CommandLineCopyDataTag);
    FUZZ_CHECK(blockSize % sizeof(char16_t) == 0);
    FUZZ_CHECK(blockSize <= CommandLinePayloadUnitsMax * sizeof(char16_t));

    CommandLinePayload payload;
    FUZZ_CHECK(payload.encode(received.arguments(), received.count()));
    FUZZ_CHECK(payload.byteSize() == blockSize);
    FUZZ_CHECK(std::memcmp(payload.bytes(), block, blockSize) == 0);

    command_line_check::checkParse(received.arguments(), received.count());
    return 0;
}
