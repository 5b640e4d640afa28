#pragma once

// A translator that answers every text with itself in angle quotes and
// remembers under which context (and disambiguation) it was asked for: a
// test installs it to see that a text reaches the translation system under
// the context the translation tools file it under.

#include <QList>
#include <QString>
#include <QTranslator>

namespace ferlotest {

class RecordingTranslator : public QTranslator {
public:
    struct Request {
        QString context;
        QString text;
        QString disambiguation;
    };

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int) const override
    {
        asked.append({QString::fromUtf8(context), QString::fromUtf8(sourceText), QString::fromUtf8(disambiguation)});
        return quoted(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }

    // What this translator answers for `text`.
    static QString quoted(const QString& text) { return QStringLiteral("\u00ab%1\u00bb").arg(text); }

    bool wasAsked(const QString& context, const QString& text) const
    {
        for (const Request& request : asked)
            if (request.context == context && request.text == text)
                return true;
        return false;
    }
    bool wasAsked(const QString& context, const QString& text, const QString& disambiguation) const
    {
        for (const Request& request : asked)
            if (request.context == context && request.text == text && request.disambiguation == disambiguation)
                return true;
        return false;
    }

    mutable QList<Request> asked;
};

} // namespace ferlotest
