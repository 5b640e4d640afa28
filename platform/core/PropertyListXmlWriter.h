#pragma once

#include "platform/core/PropertyListWalker.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <vector>

namespace platform {

// Writes the elements a PropertyListWalker hands it as an XML property list,
// straight into one buffer. The text is laid out as lists have always been
// written here, so files keep their bytes: the XML declaration and the
// PropertyList-1.0 doctype, one element per line indented by tabs, empty
// containers as <array/> and <dict/>, reals as "%.17g" numbers ("0.0",
// "-0.0", "nan", "+infinity", "-infinity"), dates in UTC to the second, data
// in base64 lines of 76 characters less 8 per tab of indentation (at most
// 8 tabs), and &, <, > and carriage returns escaped in text.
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

    void boolean(bool value) override;
    void integer(qint64 value) override;
    void real(double value) override;
    void string(const QString& value) override;
    void date(qint32 secondsSinceReferenceDate) override;
    void data(const QByteArray& value) override;
    void uid(quint32 value) override;
    void beginArray(qsizetype count) override;
    void endArray() override;
    void beginDictionary(qsizetype count) override;
    void key(const QString& key) override;
    void endDictionary() override;

    // The complete text, once the walk is complete (without a chunk sink).
    QByteArray finish();
    // Hands the last piece to the chunk sink; answers whether it took every piece.
    bool finishChunks();

private:
    // Room for `bytes` more bytes of text; the caller writes them and hands
    // the end of what it wrote to commit().
    char* room(qsizetype bytes);
    void commit(const char* end) { used_ = end - out_.constData(); }
    void put(const char* text, qsizetype length);
    template <qsizetype size>
    void put(const char (&literal)[size]) { put(literal, size - 1); }

    void indent(int depth);
    void passOn();
    void element(const char* open, qsizetype openLength, const char* text, qsizetype length, const char* close,
                 qsizetype closeLength);
    void escaped(const QString& text);
    void beginContainer(const char* open, qsizetype openLength, qsizetype count);
    void endContainer(const char* close, qsizetype closeLength);

    // Grows ahead of the text (and keeps its room between pieces): only the
    // first used_ bytes are text.
    QByteArray out_;
    qsizetype used_ = 0;
    // The records of a file database repeat a few keys: each is spelled once
    // and its "<key>...</key>" line copied after (slots chosen by where the
    // key's text lies, and matched by its characters).
    struct SpelledKey {
        QString key;
        QByteArray line;
    };
    static constexpr std::size_t spelledKeySlots = 64;
    std::array<SpelledKey, spelledKeySlots> spelledKeys_;
    ChunkSink sink_;
    bool sinkRefused_ = false;
    int depth_ = 0;
    // Per open container: whether it was written as an empty element.
    std::vector<bool> empty_;
};

} // namespace platform
