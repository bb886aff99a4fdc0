// The search that carries the walk over entropy-coded data: between markers
// a JPEG holds only coded bytes, in which a 0xFF is always followed by a
// stuffed 0x00, and such a pair steps the walk by one byte like any other.
#pragma once

// The first 0xFF in [begin, end) that is not followed by 0x00 inside the
// range (a 0xFF that is the range's last byte counts), or end when there is
// none. Reads nothing outside the range.
const unsigned char* FindMarkerCandidate(const unsigned char* begin, const unsigned char* end);
