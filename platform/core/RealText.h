#pragma once

namespace platform {

// The text printf's "%.17g" gives a double in the "C" locale (what the XML
// property lists spell reals as), made without the locale machinery and
// without the general conversion routine where it can: the times a file
// database holds (seconds since 2001 with a fraction) are worked out with
// 128-bit integers, exactly and rounded as printf rounds (to nearest, ties
// to even); from 1 up to 2^53 the integer part gives the exponent, so that
// one product makes the digits. Values beyond that range go through
// std::to_chars, which gives the same text.
class RealText {
public:
    // Room for any text write() makes ("-1.7976931348623157e+308" and the like).
    static constexpr int capacity = 32;

    // Writes the text of a finite `value` to `out` (capacity bytes, not
    // terminated) and answers its length. Zero is "0" and "-0"; NaN and the
    // infinities are the caller's to spell.
    static int write(double value, char* out);
    // The same by the integer path alone; 0 when `value` lies outside it
    // (then write() takes the general conversion, whose result a caller
    // meeting the same value often may keep).
    static int writeExactly(double value, char* out);
};

} // namespace platform
