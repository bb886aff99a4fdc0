#include "marker_search.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

constexpr unsigned char kMarkerPrefix = 0xFF;

#if defined(__SSE2__)
// How far ahead of the search bytes are asked for. The processor's own
// prefetching stops at each 4 KiB page, and a large image is mostly read
// from the page cache through a mapping of such pages: asked for early, a
// page's bytes are on their way while the page before is searched.
constexpr ptrdiff_t kPrefetchDistance = 4096;
#endif

// One byte at a time, from begin on.
const unsigned char* FindBytewise(const unsigned char* begin, const unsigned char* end) {
    for (const unsigned char* p = begin; p < end; ++p) {
        if (*p == kMarkerPrefix && (p + 1 == end || p[1] != 0x00))
            return p;
    }
    return end;
}

#if defined(__SSE2__)

// The 0xFF bytes among 16 at p, as bits, and the 0x00 bytes among the 16
// that follow each of them.
inline uint32_t PrefixBits(const unsigned char* p, __m128i prefix) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), prefix)));
}

inline uint32_t ZeroBits(const unsigned char* p, __m128i zero) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero)));
}

#endif

} // namespace

const unsigned char* FindMarkerCandidate(const unsigned char* begin, const unsigned char* end) {
    const unsigned char* p = begin;
#if defined(__SSE2__)
    const __m128i prefix = _mm_set1_epi8(static_cast<char>(kMarkerPrefix));
    const __m128i zero = _mm_setzero_si128();
    // 64 bytes a step while the byte after them lies inside the range too.
    while (end - p > 64) {
        if (end - p > kPrefetchDistance)
            _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchDistance), _MM_HINT_T0);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, prefix), _mm_cmpeq_epi8(b, prefix)),
                                         _mm_or_si128(_mm_cmpeq_epi8(c, prefix), _mm_cmpeq_epi8(d, prefix)));
        if (_mm_movemask_epi8(any) != 0) {
            for (int part = 0; part < 64; part += 16) {
                const uint32_t candidates = PrefixBits(p + part, prefix) & ~ZeroBits(p + part + 1, zero);
                if (candidates != 0)
                    return p + part + __builtin_ctz(candidates);
            }
        }
        p += 64;
    }
#endif
    return FindBytewise(p, end);
}
