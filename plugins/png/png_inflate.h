// Inflating a zlib stream with a ceiling on what it may produce.
#pragma once

#include <cstddef>
#include <vector>

namespace pngtext {

enum class InflateStatus {
    kOk,
    kBroken,   // not a whole, valid zlib stream
    kTooLarge, // it would inflate to more than the ceiling
    kNoMemory,
};

// Inflates the zlib stream in[0, n) into *out. Stops as soon as the output
// would pass cap bytes: *out then holds what was produced so far (at most
// cap + 1 bytes). Bytes after the end of the stream are ignored.
InflateStatus Inflate(const unsigned char* in, size_t n, size_t cap, std::vector<unsigned char>* out);

} // namespace pngtext
