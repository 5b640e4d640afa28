#include "platform/files/TagList.h"

namespace platform {

namespace {

// Whether the byte after a backslash makes the pair one of our escapes.
bool isEscaped(char byte) { return byte == ',' || byte == '\\'; }

} // namespace

QByteArray TagList::encode(const QStringList& tags)
{
    QByteArray text;
    for (const QString& tag : tags) {
        if (tag.isEmpty())
            continue;
        if (!text.isEmpty())
            text += ',';
        const QByteArray bytes = tag.toUtf8();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char byte = bytes.at(i);
            // A backslash at the end of a tag would meet the separator.
            const bool startsEscape = byte == '\\' && (i + 1 == bytes.size() || isEscaped(bytes.at(i + 1)));
            if (byte == ',' || startsEscape)
                text += '\\';
            text += byte;
        }
    }
    return text;
}

QStringList TagList::decode(const QByteArray& text)
{
    QStringList tags;
    QByteArray current;
    auto finishTag = [&] {
        if (!current.isEmpty())
            tags.append(QString::fromUtf8(current));
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char byte = text.at(i);
        if (byte == '\\' && i + 1 < text.size() && isEscaped(text.at(i + 1)))
            current += text.at(++i);
        else if (byte == ',')
            finishTag();
        else
            current += byte;
    }
    finishTag();
    return tags;
}

} // namespace platform
