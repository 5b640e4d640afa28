#include "platform/core/PropertyListXmlFastReader.h"

#include "platform/core/PropertyListMarkers.h"
#include "platform/core/PropertyListXmlScalars.h"
#include "platform/core/SharedTextTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view declarations[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<?xml version=\"1.0\"?>",
};
constexpr std::string_view doctype = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
constexpr std::string_view plistStarts[] = {"<plist version=\"1.0\">", "<plist>"};

enum class Kind { String, Key, Integer, Real, True, False, Date, Data, Array, Dictionary, Unknown };

// An element name of up to eight bytes as one number, its first byte lowest.
constexpr std::uint64_t packed(std::string_view name)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < name.size() && i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return value;
}

// The element named `value` (packed, see above).
Kind kindOf(std::uint64_t value)
{
    switch (value) {
    case packed("string"): return Kind::String;
    case packed("key"): return Kind::Key;
    case packed("integer"): return Kind::Integer;
    case packed("real"): return Kind::Real;
    case packed("true"): return Kind::True;
    case packed("false"): return Kind::False;
    case packed("date"): return Kind::Date;
    case packed("data"): return Kind::Data;
    case packed("array"): return Kind::Array;
    case packed("dict"): return Kind::Dictionary;
    default: return Kind::Unknown;
    }
}

// Per byte of `word` whose text needs a closer look (the end of the text,
// a reference, a possible "]]>", a control character or a byte of a
// multi-byte character), its top bit; the lowest such bit marks the first
// such byte exactly (a borrow can only mark bytes above a true one).
std::uint64_t specialBytes(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto zeroes = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
    const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
    return below20 | (word & highs) | zeroes(word ^ (ones * '<')) | zeroes(word ^ (ones * '&'))
           | zeroes(word ^ (ones * ']'));
}

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character of the UTF-8 sequence at `p`, and its length in `length`;
// 0 for a sequence that is not valid, shortest-form UTF-8.
char32_t decodeUtf8(const uchar* p, const uchar* end, int* length)
{
    const uchar lead = p[0];
    int count = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (end - p < count)
        return 0;
    for (int i = 1; i < count; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *length = count;
    return c;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character an entity or character reference ("amp", "#x41") stands for, or 0.
char32_t entityValue(std::string_view name)
{
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()
        || !isXmlCharacter(value))
        return 0;
    return value;
}

class Scanner {
public:
    Scanner(const QByteArray& data, const std::function<void(qsizetype)>& reached, qsizetype spareKeys,
            const QStringList& knownTexts)
        : begin_(reinterpret_cast<const uchar*>(data.constData())), p_(begin_), end_(p_ + data.size()),
          reached_(reached), spareKeys_(spareKeys), entries_(static_cast<std::size_t>(PropertyList::maxDepth) + 2)
    {
        // A file database holds a distinct short text every ~230 bytes (its
        // names and identifiers): sized for that from the start, the table
        // is not rebuilt a dozen times on the way, and ends no larger.
        texts_.reserve(static_cast<std::size_t>(data.size()) / bytesPerText);
        texts_.seed(plistmarkers::dateKey());
        texts_.seed(plistmarkers::uidKey());
        for (const QString& known : knownTexts)
            texts_.seed(known);
    }

    std::optional<Value> document()
    {
        for (std::string_view declaration : declarations)
            if (consume(declaration))
                break;
        if (!skipMisc())
            return std::nullopt;
        if (consume(doctype) && !skipMisc())
            return std::nullopt;
        if (!consume(plistStarts[0]) && !consume(plistStarts[1]))
            return std::nullopt;
        if (!skipMisc() || !at('<'))
            return std::nullopt;
        Value root = value(1);
        if (root.isNull() || !skipMisc() || !consume("</plist>") || !skipMisc() || p_ != end_)
            return std::nullopt;
        return root;
    }

private:
    bool at(char c) const { return p_ < end_ && *p_ == static_cast<uchar>(c); }

    // Before each element of a container: tells `reached_` how far the reading came.
    void report()
    {
        const qsizetype offset = p_ - begin_;
        if (!reached_ || offset < nextReport_)
            return;
        nextReport_ = offset + PropertyListXmlFastReader::reachedStep;
        reached_(offset);
    }

    bool consume(std::string_view s)
    {
        if (static_cast<std::size_t>(end_ - p_) < s.size() || std::memcmp(p_, s.data(), s.size()) != 0)
            return false;
        p_ += s.size();
        return true;
    }

    // Whitespace and plain ASCII comments; false on anything doubtful in a comment.
    bool skipMisc()
    {
        for (;;) {
            while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r'))
                ++p_;
            if (!consume("<!--"))
                return true;
            for (;; ++p_) {
                if (p_ + 1 >= end_ || ((*p_ < 0x20 || *p_ > 0x7E) && *p_ != '\n' && *p_ != '\t'))
                    return false;
                if (p_[0] == '-' && p_[1] == '-')
                    break;
            }
            if (!consume("-->"))
                return false;
        }
    }

    // The element whose start tag begins at p_; `empty` tells <name/>.
    Kind startTag(bool* empty)
    {
        // Packed as it is scanned; a longer name is no element's (a ninth
        // letter would shift out, and none is 0).
        std::uint64_t name = 0;
        int shift = 0;
        for (++p_; p_ < end_ && *p_ >= 'a' && *p_ <= 'z'; ++p_, shift += 8)
            name = shift < 64 ? name | std::uint64_t(*p_) << shift : ~std::uint64_t(0);
        *empty = consume("/>");
        if (!*empty && !consume(">"))
            return Kind::Unknown;
        return kindOf(name);
    }

    // The raw text up to the next '<', checked to be characters XML carries
    // as they stand (no raw carriage return, no "]]>"); `plain` tells it
    // is ASCII without references, which is its own decoding.
    bool text(std::string_view* raw, bool* references, bool* plain = nullptr)
    {
        const uchar* start = p_;
        bool ascii = true;
        *references = false;
        while (p_ < end_) {
            // Plain characters go by eight at a time, up to the first that needs a look.
            while (end_ - p_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p_, sizeof word);
                if constexpr (std::endian::native == std::endian::big)
                    word = __builtin_bswap64(word);
                const std::uint64_t special = specialBytes(word);
                if (special != 0) {
                    p_ += std::countr_zero(special) / 8;
                    break;
                }
                p_ += 8;
            }
            if (p_ == end_)
                break;
            const uchar c = *p_;
            if (c == '<') {
                *raw = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
                if (plain)
                    *plain = ascii && !*references;
                return true;
            }
            if (c >= 0x80) {
                ascii = false;
                int length = 0;
                const char32_t decoded = decodeUtf8(p_, end_, &length);
                if (decoded == 0 || !isXmlCharacter(decoded))
                    return false;
                p_ += length;
                continue;
            }
            if ((c < 0x20 && c != '\n' && c != '\t') || (c == ']' && end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>'))
                return false;
            *references = *references || c == '&';
            ++p_;
        }
        return false;
    }

    // The text with its references replaced.
    static std::optional<QString> decode(std::string_view raw, bool references)
    {
        if (!references)
            return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const std::size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos)
                return std::nullopt;
            const char32_t c = entityValue(raw.substr(i + 1, semicolon - i - 1));
            if (c == 0)
                return std::nullopt;
            appendUtf8(out, c);
            i = semicolon;
        }
        return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
    }

    // A number or a date spelled in ASCII without references or
    // surrounding whitespace, read from its bytes (the usual case);
    // PropertyListXmlScalars reads these as it reads the decoded text.
    Value plainScalar(Kind kind, std::string_view raw)
    {
        switch (kind) {
        case Kind::Integer: return plistxml::parseInteger(raw).value_or(Value());
        case Kind::Real: {
            // A database's records repeat a real's spelling under one key
            // (a fire time of never, in each): the same spelling is the
            // same number, remembered per key.
            RealMemo& memo = realMemos_[(reinterpret_cast<std::uintptr_t>(valueKey_) >> 4) % realMemos_.size()];
            if (memo.known && raw == memo.spelling)
                return Value(memo.value);
            const auto real = plistxml::parseReal(raw);
            if (!real)
                return Value();
            memo = {true, std::string(raw), *real};
            return Value(*real);
        }
        case Kind::Date: {
            const auto date = plistxml::parseDate(raw);
            return date ? Value(*date) : Value();
        }
        default: return Value();
        }
    }

    static bool isTrimmed(std::string_view raw)
    {
        return raw.empty() || (static_cast<uchar>(raw.front()) > ' ' && static_cast<uchar>(raw.back()) > ' ');
    }

    Value scalar(Kind kind, bool empty)
    {
        if (kind == Kind::True || kind == Kind::False)
            return empty ? Value(kind == Kind::True) : Value();
        if (kind == Kind::String && empty)
            return QString();
        if (empty)
            return Value();
        static const std::string_view endTags[] = {"</string>", "</key>", "</integer>", "</real>", "",
                                                   "",          "</date>", "</data>"};
        if (kind == Kind::String)
            return string();
        std::string_view raw;
        bool references = false;
        bool plain = false;
        if (!text(&raw, &references, &plain) || !consume(endTags[static_cast<int>(kind)]))
            return Value();
        if (plain && kind != Kind::Data && isTrimmed(raw))
            return plainScalar(kind, raw);
        const std::optional<QString> text = decode(raw, references);
        if (!text)
            return Value();
        switch (kind) {
        case Kind::Integer: return plistxml::parseInteger(*text).value_or(Value());
        case Kind::Real: {
            const auto real = plistxml::parseReal(*text);
            return real ? Value(*real) : Value();
        }
        case Kind::Date: {
            const auto date = plistxml::parseDate(text->trimmed());
            return date ? Value(*date) : Value();
        }
        case Kind::Data: {
            const auto data = plistxml::parseData(*text);
            return data ? Value(*data) : Value();
        }
        default: return Value();
        }
    }

    // A string element's text, through its end tag.
    Value string()
    {
        std::string_view raw;
        bool references = false;
        bool plain = false;
        if (!text(&raw, &references, &plain) || !consume("</string>"))
            return Value();
        std::optional<QString> decoded = shared(raw, references, plain);
        return decoded ? Value(std::move(*decoded)) : Value();
    }

    // The text `raw` decoded, shared with its other occurrences.
    std::optional<QString> shared(std::string_view raw, bool references, bool plain)
    {
        if (plain)
            return texts_.ascii(raw);
        std::optional<QString> text = decode(raw, references);
        if (text)
            *text = texts_.text(std::move(*text));
        return text;
    }

    // The value whose start tag begins at p_, at `level` (see PropertyListXmlReader).
    Value value(int level)
    {
        bool empty = false;
        const Kind kind = startTag(&empty);
        switch (kind) {
        case Kind::Array: return array(level, empty);
        case Kind::Dictionary: return dictionary(level, empty);
        case Kind::Key:
        case Kind::Unknown: return Value();
        default: return scalar(kind, empty);
        }
    }

    Value array(int level, bool empty)
    {
        if (!plistmarkers::mayOpen(false, level))
            return Value();
        std::vector<Value> elements;
        if (!empty) {
            for (;;) {
                report();
                if (!skipMisc())
                    return Value();
                if (consume("</array>"))
                    break;
                if (!at('<'))
                    return Value();
                valueKey_ = nullptr;
                Value element = value(level + 1);
                if (element.isNull())
                    return Value();
                elements.push_back(std::move(element));
            }
        }
        elements.shrink_to_fit();
        return Array(std::move(elements));
    }

    // The key of the entry at `index` of a dictionary at `level`.
    std::optional<QString> key(int level, std::size_t index)
    {
        if (consume("<key/>"))
            return QString();
        if (!consume("<key>"))
            return std::nullopt;
        std::string_view raw;
        bool references = false;
        bool plain = false;
        if (!text(&raw, &references, &plain) || !consume("</key>"))
            return std::nullopt;
        if (!plain || index >= hintedKeys)
            return shared(raw, references, plain);
        // The records of a level mostly spell their keys in one order: the
        // key at this place of the last one is checked before the table.
        std::vector<QString>& hints = keyHints_[static_cast<std::size_t>(level)];
        if (index >= hints.size())
            hints.resize(index + 1);
        hints[index] = texts_.ascii(raw, hints[index]);
        return hints[index];
    }

    Value dictionary(int level, bool empty)
    {
        if (!plistmarkers::mayOpen(true, level))
            return Value();
        std::vector<Dictionary::Entry>& entries = entries_[static_cast<std::size_t>(level)];
        entries.clear();
        // A database's second table of all its files (the map) is as large
        // as its first: room for as many as the largest dictionary read at
        // this level spares the list its growth, which would hold it twice.
        std::size_t& largest = largest_[static_cast<std::size_t>(level)];
        if (entries.capacity() == 0 && largest >= largeDictionary)
            entries.reserve(largest);
        while (!empty) {
            report();
            if (!skipMisc())
                return Value();
            if (consume("</dict>"))
                break;
            std::optional<QString> key = this->key(level, entries.size());
            if (!key || !skipMisc() || !at('<'))
                return Value();
            valueKey_ = key->constData();
            Value element = value(level + 1);
            if (element.isNull())
                return Value();
            entries.emplace_back(std::move(*key), std::move(element));
        }
        // A date of a database record comes as such a marker: no dictionary is made for it.
        if (entries.size() == 1) {
            std::optional<Value> marked = plistmarkers::decode(entries.front(), true);
            if (marked) {
                entries.clear();
                return std::move(*marked);
            }
        }
        // A large dictionary (a database's table of all its files) takes
        // the list over: a copy would hold it twice at the reading's peak.
        largest = std::max(largest, entries.size());
        if (entries.size() >= largeDictionary) {
            Dictionary adopted = Dictionary::adopting(std::move(entries));
            entries = std::vector<Dictionary::Entry>();
            return plistmarkers::resolve(std::move(adopted), true, level);
        }
        // Moved into a list of its own size, which the dictionary takes over
        // (a key given twice is merged there, as setValue would).
        std::vector<Dictionary::Entry> own;
        own.reserve(entries.size() + static_cast<std::size_t>(spareKeys_));
        std::move(entries.begin(), entries.end(), std::back_inserter(own));
        entries.clear();
        return plistmarkers::resolve(Dictionary::adopting(std::move(own)), true, level);
    }

    static constexpr std::size_t largeDictionary = 4096;
    static constexpr std::size_t hintedKeys = 16;
    static constexpr std::size_t bytesPerText = 256;

    const uchar* begin_;
    const uchar* p_;
    const uchar* end_;
    const std::function<void(qsizetype)>& reached_;
    const qsizetype spareKeys_;
    qsizetype nextReport_ = 0;
    // The characters of the key whose value is being read (none in an array).
    const void* valueKey_ = nullptr;
    // The last real read plainly under a key, by where the key lies.
    struct RealMemo {
        bool known = false;
        std::string spelling;
        double value = 0.0;
    };
    std::array<RealMemo, 8> realMemos_;
    // It owns its texts, since the data behind the reading may be gone (see `reached`).
    SharedTextTable texts_;
    // Per level, the entries of the dictionary being read there (sized
    // once: mayOpen bounds the levels, and a reference into it is held
    // across the reading of deeper levels).
    std::vector<std::vector<Dictionary::Entry>> entries_;
    // Per level, the most entries a dictionary read there had.
    std::vector<std::size_t> largest_ = std::vector<std::size_t>(entries_.size());
    // Per level, the first keys of the dictionary read there last, by place.
    std::vector<std::vector<QString>> keyHints_ = std::vector<std::vector<QString>>(entries_.size());
};

} // namespace

std::optional<Value> PropertyListXmlFastReader::read(const QByteArray& data,
                                                     const std::function<void(qsizetype offset)>& reached,
                                                     qsizetype spareKeys, const QStringList& knownTexts)
{
    Scanner scanner(data, reached, spareKeys, knownTexts);
    return scanner.document();
}

} // namespace platform
