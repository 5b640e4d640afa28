#include "platform/core/RealText.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using Wide = unsigned __int128;

constexpr int digitCount = 17;
constexpr std::uint64_t lowestDigits = 10'000'000'000'000'000ULL; // 10^16
constexpr std::uint64_t pastDigits = 100'000'000'000'000'000ULL;  // 10^17
// 5^27 is the largest power of five in 64 bits: it reaches down to about 1e-11.
constexpr int largestFivePower = 27;

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

constexpr std::uint64_t powerOfFive(int n)
{
    std::uint64_t power = 1;
    for (int i = 0; i < n; ++i)
        power *= 5;
    return power;
}

Wide powerOfTen(int n)
{
    Wide power = 1;
    for (int i = 0; i < n; ++i)
        power *= 10;
    return power;
}

// The 17 digits of m * 2^e * 10^s cut after the units (`digits`), and
// whether printf rounds them up; false when 128 bits cannot hold the work.
bool scaledDigits(std::uint64_t m, int e, int s, Wide* digits, bool* roundUp)
{
    if (s >= 0) {
        if (s > largestFivePower)
            return false;
        static constexpr auto fives = [] {
            struct Table {
                std::uint64_t power[largestFivePower + 1];
            } table{};
            for (int i = 0; i <= largestFivePower; ++i)
                table.power[i] = powerOfFive(i);
            return table;
        }();
        // m * 5^s * 2^(e + s): below 2^116, so a shift of up to 11 still fits.
        const Wide scaled = Wide(m) * fives.power[s];
        const int shift = e + s;
        if (shift >= 0) {
            if (shift > 11)
                return false;
            *digits = scaled << shift;
            *roundUp = false;
            return true;
        }
        const int dropped = -shift;
        if (dropped > 127)
            return false;
        *digits = scaled >> dropped;
        const Wide rest = scaled & ((Wide(1) << dropped) - 1);
        const Wide half = Wide(1) << (dropped - 1);
        *roundUp = rest > half || (rest == half && (*digits & 1) != 0);
        return true;
    }
    // A value of 10^17 or more is a whole number: m * 2^e divided by 10^-s.
    if (e < 0 || e > 74 || -s > 38)
        return false;
    const Wide whole = Wide(m) << e;
    const Wide divisor = powerOfTen(-s);
    *digits = whole / divisor;
    const Wide rest = whole - *digits * divisor;
    *roundUp = 2 * rest > divisor || (2 * rest == divisor && (*digits & 1) != 0);
    return true;
}

// "%.17g" layout of the digits d (17 of them, the first not 0) of a value
// d.ddd * 10^exponent.
int layOut(const char* d, int exponent, char* out)
{
    int last = digitCount - 1;
    while (last > 0 && d[last] == '0')
        --last;
    char* p = out;
    if (exponent >= -4 && exponent < digitCount) {
        if (exponent >= 0) {
            std::memcpy(p, d, std::size_t(exponent) + 1);
            p += exponent + 1;
            if (last > exponent) {
                *p++ = '.';
                std::memcpy(p, d + exponent + 1, std::size_t(last - exponent));
                p += last - exponent;
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > exponent; --i)
                *p++ = '0';
            std::memcpy(p, d, std::size_t(last) + 1);
            p += last + 1;
        }
        return int(p - out);
    }
    *p++ = d[0];
    if (last > 0) {
        *p++ = '.';
        std::memcpy(p, d + 1, std::size_t(last));
        p += last;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100)
        *p++ = char('0' + magnitude / 100);
    *p++ = char('0' + magnitude / 10 % 10);
    *p++ = char('0' + magnitude % 10);
    return int(p - out);
}

} // namespace

int RealText::write(double value, char* out)
{
    if (const int length = writeExactly(value, out); length > 0)
        return length;
    const auto result = std::to_chars(out, out + capacity, value, std::chars_format::general, digitCount);
    return int(result.ptr - out);
}

int RealText::writeExactly(double value, char* out)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7FF || (biased == 0 && fraction == 0))
        return 0;
    const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t(1) << 52;
    const int e = biased == 0 ? -1074 : biased - 1075;
    // The value lies in [2^k, 2^(k+1)), so its decimal exponent is close to
    // k log10 2; the digits tell when the guess is one off.
    const int k = e + 63 - __builtin_clzll(m);
    int exponent = (k * 78913) >> 18;
    Wide digits = 0;
    bool roundUp = false;
    for (int guess = 0;; ++guess) {
        if (guess == 3 || !scaledDigits(m, e, 16 - exponent, &digits, &roundUp))
            return 0;
        if (digits >= pastDigits)
            ++exponent;
        else if (digits < lowestDigits)
            --exponent;
        else
            break;
    }
    std::uint64_t kept = std::uint64_t(digits) + (roundUp ? 1 : 0);
    if (kept == pastDigits) {
        kept = lowestDigits;
        ++exponent;
    }
    // Two digits at a time, the lower eight and the upper nine apart in 32 bits.
    char d[digitCount];
    std::uint32_t lower = std::uint32_t(kept % 100'000'000);
    std::uint32_t upper = std::uint32_t(kept / 100'000'000);
    for (int i = digitCount - 2; i >= 9; i -= 2, lower /= 100)
        std::memcpy(d + i, digitPairs + 2 * (lower % 100), 2);
    for (int i = 7; i >= 1; i -= 2, upper /= 100)
        std::memcpy(d + i, digitPairs + 2 * (upper % 100), 2);
    d[0] = char('0' + upper);
    char* p = out;
    if (bits >> 63)
        *p++ = '-';
    return int(p - out) + layOut(d, exponent, p);
}

} // namespace platform
