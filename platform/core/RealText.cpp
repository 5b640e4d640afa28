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

// The powers of ten a uint64 holds, from 10^0.
constexpr auto tenPowers = [] {
    struct Table {
        std::uint64_t power[20];
    } table{};
    std::uint64_t power = 1;
    for (int i = 0; i < 20; ++i, power *= 10)
        table.power[i] = power;
    return table;
}();

// Eight digits of `value` (below 10^8) at `d`, in pairs, with no loop.
void eightDigits(std::uint32_t value, char* d)
{
    const std::uint32_t high = value / 10000, low = value % 10000;
    std::memcpy(d, digitPairs + 2 * (high / 100), 2);
    std::memcpy(d + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(d + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(d + 6, digitPairs + 2 * (low % 100), 2);
}

// The 17 digits of `kept` (below 10^17) at `d`.
void seventeenDigits(std::uint64_t kept, char* d)
{
    const std::uint64_t upper = kept / 100'000'000;
    d[0] = char('0' + upper / 100'000'000);
    eightDigits(std::uint32_t(upper % 100'000'000), d + 1);
    eightDigits(std::uint32_t(kept % 100'000'000), d + 9);
}

// A value from 1 up to 2^53 (m * 2^e, e from -52 to 0), the times and
// sizes a database holds: its integer part tells its exponent, so its
// digits take one product and no guess. Whole, it is its integer's digits;
// else the 17 digits rounded as printf rounds, the point after the
// integer's, trailing zeros dropped.
int writeModerate(std::uint64_t m, int e, char* out)
{
    const int shift = -e;
    const std::uint64_t whole = m >> shift;
    const int bits = 64 - __builtin_clzll(whole);
    int n = (bits * 1233) >> 12;
    n += whole >= tenPowers.power[n] ? 1 : 0; // digits of the integer part, 1 to 16
    // Copies of fixed sizes over room to spare; only the text's bytes count.
    char d[48];
    if ((m & ((std::uint64_t(1) << shift) - 1)) == 0) {
        seventeenDigits(whole, d);
        std::memcpy(out, d + digitCount - n, 24);
        return n;
    }
    const Wide scaled = Wide(m) * tenPowers.power[digitCount - n];
    std::uint64_t kept = std::uint64_t(scaled >> shift);
    const Wide rest = scaled & ((Wide(1) << shift) - 1);
    const Wide half = Wide(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0))
        ++kept;
    if (kept == pastDigits) {
        // Rounded up to the next power of ten: a whole number again.
        kept = lowestDigits;
        ++n;
    }
    seventeenDigits(kept, d);
    int last = digitCount - 1;
    while (last >= n && d[last] == '0')
        --last;
    char text[48];
    std::memcpy(text, d, 24);
    if (last < n) {
        std::memcpy(out, text, 24);
        return n;
    }
    text[n] = '.';
    std::memcpy(text + n + 1, d + n, 24);
    std::memcpy(out, text, 24);
    return last + 2;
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
    if (e >= -52 && e <= 0) {
        char* p = out;
        if (bits >> 63)
            *p++ = '-';
        return int(p - out) + writeModerate(m, e, p);
    }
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
    char d[digitCount];
    seventeenDigits(kept, d);
    char* p = out;
    if (bits >> 63)
        *p++ = '-';
    return int(p - out) + layOut(d, exponent, p);
}

} // namespace platform
