#pragma once

#include "platform/core/PropertyListWalker.h"

#include <QByteArray>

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
class PropertyListXmlWriter final : public PropertyListWalker::Sink {
public:
    PropertyListXmlWriter();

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

    // The complete text, once the walk is complete.
    QByteArray finish();

private:
    void indent(int depth);
    void element(const char* tag, const char* text, qsizetype length);
    void escaped(const QString& text);
    void beginContainer(const char* tag, qsizetype count);
    void endContainer(const char* tag);

    QByteArray out_;
    int depth_ = 0;
    // Per open container: whether it was written as an empty element.
    std::vector<bool> empty_;
};

} // namespace platform
