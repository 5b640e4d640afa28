#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// Collects extracted text up to a fixed number of UTF-16 code units. Once the
// bound is reached further text is dropped (never half a surrogate pair), so
// every extractor can simply keep appending and check isFull() to stop early.
class TextAccumulator {
public:
    explicit TextAccumulator(qsizetype maxChars);

    void append(QStringView text);
    void append(QChar c) { append(QStringView(&c, 1)); }
    void appendCodePoint(char32_t codePoint);
    // Ends the current line unless the text is empty or already ends one, so that
    // nested block elements do not pile up blank lines.
    void endLine();
    // One space between words, unless the text is empty or already ends in white space.
    void separateWords();

    bool isFull() const { return full_; }
    bool isEmpty() const { return text_.isEmpty(); }
    QChar lastChar() const { return text_.isEmpty() ? QChar() : text_.back(); }
    QString take();

private:
    QString text_;
    qsizetype maxChars_;
    bool full_ = false;
};

} // namespace platform
