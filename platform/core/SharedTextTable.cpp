#include "platform/core/SharedTextTable.h"

#include "platform/core/AsciiText.h"

#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * multiplier;
    return hash ^ (hash >> 29);
}

std::uint32_t finish(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }

std::uint64_t load64(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint64_t load32(const char* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Four ASCII bytes as the UTF-16 units they stand for, first lowest.
std::uint64_t widened(const char* p)
{
    const std::uint64_t bytes = load32(p);
    return (bytes & 0xFF) | (bytes & 0xFF00) << 8 | (bytes & 0xFF0000) << 16 | (bytes & 0xFF000000) << 24;
}

// Whether `text` is spelled by `ascii`: four characters at a time (the
// last four overlapping the ones before), since every text looked up is
// compared with the one it finds.
bool equalsAscii(QStringView text, std::string_view ascii)
{
    const std::size_t size = ascii.size();
    if (static_cast<std::size_t>(text.size()) != size)
        return false;
    const char16_t* units = text.utf16();
    const char* bytes = ascii.data();
    if (size < 4 || std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < size; ++i)
            if (units[i] != static_cast<unsigned char>(bytes[i]))
                return false;
        return true;
    }
#if defined(__SSE2__)
    // Eight at a time where the processor widens bytes in one step.
    if (size >= 8) {
        const auto sameEight = [&](std::size_t i) {
            const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)),
                                                   _mm_setzero_si128());
            const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(wide, own)) == 0xFFFF;
        };
        for (std::size_t i = 0; i + 8 < size; i += 8)
            if (!sameEight(i))
                return false;
        return sameEight(size - 8);
    }
#endif
    const auto sameFour = [&](std::size_t i) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        return four == widened(bytes + i);
    };
    for (std::size_t i = 0; i + 4 < size; i += 4)
        if (!sameFour(i))
            return false;
    return sameFour(size - 4);
}

// A slot keeps the top 8 bits of the text's hash and its position + 1 in
// the low 24; the hash's low bits place it.
constexpr int positionBits = 24;
std::uint32_t positionOf(std::uint32_t slot) { return slot & ((1u << positionBits) - 1); }
std::uint32_t tagOf(std::uint32_t hash) { return hash >> positionBits; }

} // namespace

// An ASCII text's bytes are taken eight at a time (the last word
// overlapping the one before it, the seed and the length mixed in first).
std::uint32_t SharedTextTable::hashOf(std::string_view ascii, std::uint64_t seed)
{
    const char* p = ascii.data();
    const std::size_t size = ascii.size();
    std::uint64_t hash = (size + 1) * multiplier ^ seed;
    if (size >= 8) {
        std::size_t i = 0;
        for (; i + 8 < size; i += 8)
            hash = mix(hash, load64(p + i));
        return finish(mix(hash, load64(p + size - 8)));
    }
    std::uint64_t word = 0;
    if (size >= 4) {
        word = load32(p) | load32(p + size - 4) << 32;
    } else {
        for (std::size_t i = 0; i < size; ++i)
            word |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return finish(mix(hash, word));
}

// A text other than ASCII (which never equals an ASCII one) hashes its
// UTF-16 units.
std::uint32_t SharedTextTable::hashOf(QStringView text, std::uint64_t seed)
{
    const std::size_t size = static_cast<std::size_t>(text.size());
    char narrow[SharedTextTable::maxLength];
    if (size <= SharedTextTable::maxLength
        && AsciiText::narrowLeading(text.data(), text.size(), narrow) == text.size())
        return hashOf(std::string_view(narrow, size), seed);
    std::uint64_t hash = ~size * multiplier ^ seed;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.utf16() + i, sizeof word);
        hash = mix(hash, word);
    }
    std::uint64_t word = 0;
    for (int shift = 0; i < size; ++i, shift += 16)
        word |= std::uint64_t(text.utf16()[i]) << shift;
    return finish(mix(hash, word));
}

void SharedTextTable::reserve(std::size_t texts)
{
    if (!texts_.empty())
        return;
    // At most half full, in a power of two.
    std::size_t wanted = 64;
    while (wanted < 2 * std::min(texts, maxTexts))
        wanted *= 2;
    if (wanted > slots_.size())
        slots_.assign(wanted, 0);
}

QString SharedTextTable::ascii(std::string_view ascii)
{
    if (ascii.size() > maxLength)
        return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
    const std::uint32_t hash = hashOf(ascii, seed_);
    if (const std::size_t found = find(hash, ascii, nullptr))
        return texts_[found - 1].toString();
    return add(hash, QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
}

QString SharedTextTable::ascii(std::string_view ascii, const QString& likely)
{
    if (!likely.isEmpty() && equalsAscii(QStringView(likely), ascii))
        return likely;
    return this->ascii(ascii);
}

QString SharedTextTable::text(QString text)
{
    if (static_cast<std::size_t>(text.size()) > maxLength)
        return text;
    const std::uint32_t hash = hashOf(QStringView(text), seed_);
    if (const std::size_t found = find(hash, {}, &text))
        return texts_[found - 1].toString();
    return add(hash, std::move(text));
}

void SharedTextTable::seed(const QString& text)
{
    if (static_cast<std::size_t>(text.size()) <= maxLength)
        this->text(text);
}

std::size_t SharedTextTable::find(std::uint32_t hash, std::string_view ascii, const QString* text) const
{
    if (slots_.empty())
        return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = slots_[at];
        if (positionOf(slot) == 0)
            return 0;
        if (tagOf(slot) != tagOf(hash))
            continue;
        const QStringView candidate = texts_[positionOf(slot) - 1].textView();
        const bool equal = text ? candidate == QStringView(*text) : equalsAscii(candidate, ascii);
        if (equal)
            return positionOf(slot);
    }
}

QString SharedTextTable::add(std::uint32_t hash, QString text)
{
    // The empty text has no characters to share, and a null one stands for "not found".
    if (text.isEmpty() || texts_.size() >= maxTexts)
        return text;
    if ((texts_.size() + 1) * 2 > slots_.size())
        grow();
    // Given out from the table's own Value, so that every copy shares the
    // buffer the table keeps (a Value copies characters that do not start
    // their buffer).
    texts_.emplace_back(std::move(text));
    place(hash, texts_.size());
    return texts_.back().toString();
}

void SharedTextTable::place(std::uint32_t hash, std::size_t position)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (positionOf(slots_[at]) != 0)
        at = (at + 1) & mask;
    slots_[at] = (tagOf(hash) << positionBits) | static_cast<std::uint32_t>(position);
}

// Doubles the slots, so that at most half of them are filled, and places
// every text again (its hash worked out anew: a slot keeps too little of it).
void SharedTextTable::grow()
{
    slots_.assign(std::max<std::size_t>(slots_.size() * 2, 64), 0);
    for (std::size_t i = 0; i < texts_.size(); ++i)
        place(hashOf(texts_[i].textView(), seed_), i + 1);
}

} // namespace platform
