#include "platform/files/TagList.h"

namespace platform {

QByteArray TagList::encode(const QStringList& tags)
{
    QByteArray text;
    for (const QString& tag : tags) {
        if (tag.isEmpty())
            continue;
        if (!text.isEmpty())
            text += ',';
        for (const char byte : tag.toUtf8()) {
            if (byte == ',' || byte == '\\')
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
        if (byte == '\\' && i + 1 < text.size())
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
