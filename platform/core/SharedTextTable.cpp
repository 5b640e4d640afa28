#include "platform/core/SharedTextTable.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * multiplier;
    return hash ^ (hash >> 29);
}

std::uint32_t finish(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }

// A hash of a text's UTF-16 units taken four at a time; ASCII bytes hash as
// the units they widen to. The table is filled from the text of one file,
// where a flood of colliding texts only slows that reading down.
std::uint32_t hashOf(QStringView text)
{
    const std::size_t size = static_cast<std::size_t>(text.size());
    std::uint64_t hash = size * multiplier;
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

std::uint32_t hashOf(std::string_view ascii)
{
    const auto unit = [&ascii](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(ascii[i])); };
    std::uint64_t hash = ascii.size() * multiplier;
    std::size_t i = 0;
    for (; i + 4 <= ascii.size(); i += 4)
        hash = mix(hash, unit(i) | unit(i + 1) << 16 | unit(i + 2) << 32 | unit(i + 3) << 48);
    std::uint64_t word = 0;
    for (int shift = 0; i < ascii.size(); ++i, shift += 16)
        word |= unit(i) << shift;
    return finish(mix(hash, word));
}

// A slot keeps the top 8 bits of the text's hash and its position + 1 in
// the low 24; the hash's low bits place it.
constexpr int positionBits = 24;
std::uint32_t positionOf(std::uint32_t slot) { return slot & ((1u << positionBits) - 1); }
std::uint32_t tagOf(std::uint32_t hash) { return hash >> positionBits; }

} // namespace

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
    const std::uint32_t hash = hashOf(ascii);
    QString found = find(hash, ascii, nullptr);
    if (!found.isNull())
        return found;
    return add(hash, QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
}

QString SharedTextTable::text(QString text)
{
    if (static_cast<std::size_t>(text.size()) > maxLength)
        return text;
    const std::uint32_t hash = hashOf(QStringView(text));
    QString found = find(hash, {}, &text);
    return found.isNull() ? add(hash, std::move(text)) : found;
}

QString SharedTextTable::find(std::uint32_t hash, std::string_view ascii, const QString* text) const
{
    if (slots_.empty())
        return QString();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = slots_[at];
        if (positionOf(slot) == 0)
            return QString();
        if (tagOf(slot) != tagOf(hash))
            continue;
        QString candidate = texts_[positionOf(slot) - 1].toString();
        const bool equal = text ? candidate == *text
                                : QStringView(candidate) == QLatin1StringView(ascii.data(), ascii.size());
        if (equal)
            return candidate;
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
        place(hashOf(QStringView(texts_[i].toString())), i + 1);
}

} // namespace platform
