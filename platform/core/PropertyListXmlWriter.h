#pragma once

#include "platform/core/PropertyListWalker.h"
#include "platform/core/RealText.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace platform {

// Writes the elements a PropertyListWalker hands it as an XML property list,
// straight into one buffer, at close to the speed of copying the text: no
// allocation per element, plain ASCII text copied sixteen characters at a
// time, reals and dates formatted without the locale machinery. The text is
// laid out as lists have always been written here, so files keep their
// bytes: the XML declaration and the PropertyList-1.0 doctype, one element
// per line indented by tabs, empty containers as <array/> and <dict/>, reals
// as "%.17g" numbers ("0.0", "-0.0", "nan", "+infinity", "-infinity"), dates
// in UTC to the second, data in base64 lines of 76 characters less 8 per tab
// of indentation (at most 8 tabs), and &, <, > and carriage returns escaped
// in text.
//
// Given a chunk sink, it hands the text on in pieces of about a megabyte as
// it goes instead, so that a list of many megabytes (a large file database)
// never sits in memory as a second copy beside its values.
class PropertyListXmlWriter final : public PropertyListWalker::Sink {
public:
    // Takes one piece of the text; answers false to refuse it (and the rest).
    using ChunkSink = std::function<bool(const QByteArray& piece)>;
    static constexpr qsizetype chunkBytes = qsizetype(1) << 20;

    PropertyListXmlWriter();
    explicit PropertyListXmlWriter(ChunkSink sink);

    // The steps met for nearly every element are defined here, so that a
    // walk over this writer's own type makes them without a call.
    void boolean(bool value) override
    {
        char* at = lineStart(depth_, 16);
        if (value)
            commit(std::copy_n("<true/>\n", 8, at));
        else
            commit(std::copy_n("<false/>\n", 9, at));
    }
    void integer(qint64 value) override;
    void real(double value) override;
    void string(const QString& value) override;
    void date(qint32 secondsSinceReferenceDate) override;
    void data(const QByteArray& value) override;
    void uid(quint32 value) override;
    void beginArray(qsizetype count) override { beginContainer("<array>\n", "<array/>\n", count); }
    void endArray() override { endContainer("</array>\n"); }
    void beginDictionary(qsizetype count) override { beginContainer("<dict>\n", "<dict/>\n", count); }
    void key(const QString& key) override;
    void endDictionary() override { endContainer("</dict>\n"); }
    // Strings and keys are checked for what XML cannot carry (U+0000, the
    // other control characters but tab, line feed and carriage return, lone
    // surrogates, U+FFFE and U+FFFF) in the same pass that escapes them. A
    // text met again at the same address is one line copied; the rest is
    // spelled out of line, so that this stays small.
    int checkedText(QStringView text, bool isKey, bool lasting) override
    {
        const auto address = reinterpret_cast<std::uintptr_t>(text.data());
        SpelledText* const set = &(isKey ? keySlots_ : stringSlots_)[2 * setOf(address)];
        const SpelledText* found = set;
        if (!lasting || !found->holds(address, text.size())) {
            ++found;
            if (!lasting || !found->holds(address, text.size()))
                return spell(text, isKey, lasting ? set : nullptr);
        }
        const SpelledText& slot = *found;
        // The indentation and the line in one stretch of room; room beyond
        // the line is there anyway for the next element.
        char* at = lineStart(depth_, std::max(shortLine, slot.lineLength));
        if (slot.lineLength <= shortLine)
            std::memcpy(at, slot.line.constData(), shortLine);
        else
            std::memcpy(at, slot.line.constData(), static_cast<std::size_t>(slot.lineLength));
        commit(at + slot.lineLength);
        return -1;
    }

    // The complete text, once the walk is complete (without a chunk sink).
    QByteArray finish();
    // Hands the last piece to the chunk sink; answers whether it took every piece.
    bool finishChunks();

private:
    // Room for `bytes` more bytes of text at the write position; the caller
    // writes them and hands the end of what it wrote to commit().
    char* room(qsizetype bytes)
    {
        if (limit_ - at_ < bytes)
            grow(bytes);
        return at_;
    }
    void commit(char* end) { at_ = end; }
    void grow(qsizetype bytes);
    qsizetype used() const { return at_ - base_; }
    void put(const char* text, qsizetype length)
    {
        char* at = room(length);
        std::memcpy(at, text, static_cast<std::size_t>(length));
        commit(at + length);
    }
    template <qsizetype size>
    void put(const char (&literal)[size]) { put(literal, size - 1); }

    // Every element starts with its indentation, so a piece always ends with
    // a whole line. The usual depths take one copy of a fixed size.
    static constexpr int tabRun = 16;
    static constexpr char tabs[tabRun + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    void indent(int depth) { commit(lineStart(depth, 0)); }
    // Writes the indentation of a line at `depth`, with room for `bytes`
    // more after it, and answers where the line goes on.
    char* lineStart(int depth, qsizetype bytes)
    {
        if (at_ - base_ >= pieceBytes_)
            passOn();
        char* at = room((depth > tabRun ? depth : tabRun) + bytes);
        if (depth <= tabRun)
            std::memcpy(at, tabs, tabRun);
        else
            std::memset(at, '\t', static_cast<std::size_t>(depth));
        return at + depth;
    }
    void passOn();
    // A line of `text` between two tags, whose copies are of a size known
    // when compiled.
    template <std::size_t openSize, std::size_t closeSize>
    void element(const char (&open)[openSize], const char* text, qsizetype length, const char (&close)[closeSize])
    {
        char* at = lineStart(depth_, qsizetype(openSize + closeSize) + length);
        std::memcpy(at, open, openSize - 1);
        at += openSize - 1;
        std::memcpy(at, text, static_cast<std::size_t>(length));
        at += length;
        std::memcpy(at, close, closeSize - 1);
        commit(at + closeSize - 1);
    }
    // Writes `text` escaped at `p`, which has room for it; answers the
    // first character XML cannot carry, or -1.
    static int escaped(QStringView text, char*& p);
    // A list repeats a few keys and strings, each the same text by
    // reference (one per kind of record, or read once and shared): the line
    // of a lasting text met twice at the same address is kept and copied
    // after. Its address and length stand for its characters while the walk
    // lasts. Texts are kept in sets of two by address, so that two keys of
    // every record that fall in one set both stay rather than push each
    // other out, each then spelled and kept again record after record.
    struct SpelledText {
        std::uintptr_t address = 0;
        qsizetype length = -1;
        // The line, in a buffer of at least shortLine bytes, so that a short
        // one is copied as a block of that size.
        QByteArray line;
        qsizetype lineLength = 0;
        // In the first slot of a set: the last text met in the set that has
        // no line (yet).
        std::uintptr_t seenAddress = 0;
        qsizetype seenLength = -1;

        bool holds(std::uintptr_t at, qsizetype size) const { return address == at && length == size; }
    };
    static constexpr int setBits = 6;
    static constexpr std::size_t spelledSlots = std::size_t(2) << setBits;
    static constexpr qsizetype shortLine = 64;
    static std::size_t setOf(std::uintptr_t address)
    {
        return static_cast<std::size_t>((std::uint64_t(address) * 0x9E3779B97F4A7C15ULL) >> (64 - setBits));
    }
    // `text` as a key or string line, escaped; kept in the set of two
    // slots at `set` (when given) once met twice.
    int spell(QStringView text, bool isKey, SpelledText* set);
    // A container's opening line ("<array/>" when empty), and its closing
    // one unless it was empty. Whether it was is kept by depth: no
    // allocation per container.
    template <std::size_t openSize, std::size_t emptySize>
    void beginContainer(const char (&open)[openSize], const char (&empty)[emptySize], qsizetype count)
    {
        char* at = lineStart(depth_, 16);
        if (count == 0)
            commit(std::copy_n(empty, emptySize - 1, at));
        else
            commit(std::copy_n(open, openSize - 1, at));
        if (static_cast<std::size_t>(depth_) >= empty_.size())
            empty_.resize(2 * empty_.size() + 16);
        empty_[static_cast<std::size_t>(depth_)] = count == 0 ? 1 : 0;
        ++depth_;
    }
    template <std::size_t closeSize>
    void endContainer(const char (&close)[closeSize])
    {
        --depth_;
        if (empty_[static_cast<std::size_t>(depth_)] != 0)
            return;
        commit(std::copy_n(close, closeSize - 1, lineStart(depth_, 16)));
    }

    // Grows ahead of the text (and keeps its room between pieces): only the
    // bytes before at_ are text.
    QByteArray out_;
    // Its data, where the text starts.
    char* base_ = nullptr;
    char* at_ = nullptr;
    char* limit_ = nullptr;
    // With a chunk sink, a piece is handed on once this much text is made.
    qsizetype pieceBytes_ = 0;
    std::array<SpelledText, spelledSlots> keySlots_;
    std::array<SpelledText, spelledSlots> stringSlots_;
    // The day of the last date written, and its text ("yyyy-MM-ddT").
    qint64 lastDay_ = std::numeric_limits<qint64>::min();
    char lastDayText_[11] = {};
    ChunkSink sink_;
    bool sinkRefused_ = false;
    int depth_ = 0;
    // Per depth: whether the container open there was written as an empty element.
    std::vector<char> empty_;
    // The last real written by the general conversion ("never" recurs in
    // every record), with its text; none while the length is 0.
    quint64 lastRealBits_ = 0;
    int lastRealLength_ = 0;
    char lastRealText_[RealText::capacity] = {};
};

} // namespace platform
