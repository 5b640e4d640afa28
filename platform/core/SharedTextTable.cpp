#include "platform/core/SharedTextTable.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;

// A hash of `size` bytes taken eight at a time; the table is filled from
// the text of one file, where a flood of colliding texts only slows that
// reading down.
std::uint64_t hashBytes(const char* data, std::size_t size)
{
    std::uint64_t hash = size * multiplier;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, size - i);
        hash = (hash ^ word) * multiplier;
    }
    return hash ^ (hash >> 32);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A slot keeps the upper half of the text's hash, which also places it,
// and the text's position + 1.
std::uint32_t positionOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
std::uint64_t slotOf(std::uint32_t tag, std::size_t position) { return (std::uint64_t(tag) << 32) | position; }

} // namespace

QString SharedTextTable::ascii(std::string_view ascii)
{
    if (ascii.size() > maxLength)
        return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
    const std::uint64_t hash = hashBytes(ascii.data(), ascii.size());
    QString found = find(hash, ascii, nullptr);
    if (!found.isNull())
        return found;
    return add(hash, QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
}

QString SharedTextTable::text(QString text)
{
    if (static_cast<std::size_t>(text.size()) > maxLength)
        return text;
    // An ASCII text hashes as its bytes, as ascii() hashes; any other as
    // its UTF-16 units, which no ASCII text equals.
    std::uint64_t hash = 0;
    if (isAscii(text)) {
        const QByteArray bytes = text.toLatin1();
        hash = hashBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        hash = hashBytes(reinterpret_cast<const char*>(text.constData()),
                         static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    QString found = find(hash, {}, &text);
    return found.isNull() ? add(hash, std::move(text)) : found;
}

QString SharedTextTable::find(std::uint64_t hash, std::string_view ascii, const QString* text) const
{
    if (slots_.empty())
        return QString();
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (positionOf(slot) == 0)
            return QString();
        if (tagOf(slot) != tag)
            continue;
        const QString& candidate = texts_[positionOf(slot) - 1];
        const bool equal = text ? candidate == *text
                                : QStringView(candidate) == QLatin1StringView(ascii.data(), ascii.size());
        if (equal)
            return candidate;
    }
}

QString SharedTextTable::add(std::uint64_t hash, QString text)
{
    // The empty text has no characters to share, and a null one stands for "not found".
    if (text.isEmpty())
        return text;
    if ((texts_.size() + 1) * 2 > slots_.size())
        grow();
    texts_.push_back(text);
    place(slotOf(tagOf(hash), texts_.size()));
    return text;
}

void SharedTextTable::place(std::uint64_t slot)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = tagOf(slot) & mask;
    while (positionOf(slots_[at]) != 0)
        at = (at + 1) & mask;
    slots_[at] = slot;
}

// Doubles the slots, so that at most half of them are filled.
void SharedTextTable::grow()
{
    std::vector<std::uint64_t> old(std::max<std::size_t>(slots_.size() * 2, 64), 0);
    old.swap(slots_);
    for (const std::uint64_t slot : old)
        if (positionOf(slot) != 0)
            place(slot);
}

} // namespace platform
