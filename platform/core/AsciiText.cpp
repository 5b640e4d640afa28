#include "platform/core/AsciiText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

qsizetype AsciiText::narrowLeading(const QChar* units, qsizetype count, char* out)
{
    const auto* in = reinterpret_cast<const char16_t*>(units);
    qsizetype at = 0;
#if defined(__SSE2__)
    // Sixteen units a block: a block with any unit above 0x7F is left to the
    // loop below, which finds where the ASCII stops.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; at + 16 <= count; at += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(first, second), high), _mm_setzero_si128()))
            != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
    }
    // Eight more when a path's tail holds them.
    if (at + 8 <= count) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(units, units));
            at += 8;
        }
    }
#endif
    for (; at < count; ++at) {
        const char16_t unit = in[at];
        if (unit >= 0x80)
            return at;
        out[at] = char(unit);
    }
    return count;
}

} // namespace platform
