#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <string_view>

namespace platform {

// Percent-encoding spelled exactly as QByteArray::toPercentEncoding and
// QUrl::toPercentEncoding spell it (upper-case hex digits; A-Z, a-z, 0-9,
// "-", ".", "_" and "~" kept, and the bytes the encoder is made with), but
// written straight onto the end of a buffer in one pass: journals encode
// every field of every line they write, and files already written keep their
// bytes.
class PercentEncoder {
public:
    // Keeps the unreserved bytes and those of `kept` as they are.
    explicit constexpr PercentEncoder(std::string_view kept) : kept_()
    {
        for (unsigned char c = '0'; c <= '9'; ++c)
            kept_[c] = true;
        for (unsigned char c = 'A'; c <= 'Z'; ++c) {
            kept_[c] = true;
            kept_[c + ('a' - 'A')] = true;
        }
        for (const char c : std::string_view("-._~"))
            kept_[static_cast<unsigned char>(c)] = true;
        for (const char c : kept)
            kept_[static_cast<unsigned char>(c)] = true;
    }

    // Appends `bytes`, encoded, to `out`.
    void append(QByteArray& out, QByteArrayView bytes) const;
    // Appends the UTF-8 of `text`, encoded, to `out`.
    void append(QByteArray& out, QStringView text) const;

    // The most bytes write() makes of `units` UTF-16 units: three UTF-8
    // bytes a unit, each spelled "%XY".
    static constexpr qsizetype maxEncodedBytes(qsizetype units) { return 9 * units; }
    // Writes the UTF-8 of `text`, encoded, at `p`, which has room for
    // maxEncodedBytes(text.size()); answers where the next byte goes. For
    // a writer that puts several fields in one buffer made once.
    char* write(char* p, QStringView text) const;

    QByteArray encoded(QByteArrayView bytes) const;
    QByteArray encoded(QStringView text) const;

private:
    // Writes `c`, encoded, at `p`; answers where the next byte goes.
    char* put(char* p, unsigned char c) const
    {
        if (kept_[c]) {
            *p++ = static_cast<char>(c);
            return p;
        }
        constexpr char hexDigits[] = "0123456789ABCDEF";
        *p++ = '%';
        *p++ = hexDigits[c >> 4];
        *p++ = hexDigits[c & 0xF];
        return p;
    }

    std::array<bool, 256> kept_;
};

} // namespace platform
