#pragma once

#include "platform/core/Object.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// One find-and-replace pair of a token's text replacements. Archived as
// "ComVantorel_FerloTextReplacement" with "findText" and "replaceText".
class ComVantorel_FerloTextReplacement final : public platform::Object {
public:
    // Stretches of a text that replacements of one token have inserted and
    // that later replacements leave alone. The stretches follow the text:
    // when a replacement further left changes the text's length, they move
    // with the characters they cover.
    class ProtectedRanges {
    public:
        bool overlaps(qsizetype location, qsizetype length) const;
        void add(qsizetype location, qsizetype length);
        // The text from `location` on moved by `delta` characters.
        void shift(qsizetype location, qsizetype delta);
        bool isEmpty() const { return ranges_.empty(); }

    private:
        struct Range {
            qsizetype location;
            qsizetype length;
        };
        std::vector<Range> ranges_;
    };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloTextReplacement"); }

    static std::shared_ptr<ComVantorel_FerloTextReplacement> textReplacementWithFindText(const QString& findText,
                                                                                         const QString& replaceText);
    ComVantorel_FerloTextReplacement() = default;
    ComVantorel_FerloTextReplacement(const QString& findText, const QString& replaceText)
        : findText_(findText), replaceText_(replaceText)
    {
    }

    const QString& findText() const { return findText_; }
    void setFindText(const QString& text) { findText_ = text; }
    const QString& replaceText() const { return replaceText_; }
    void setReplaceText(const QString& text) { replaceText_ = text; }

    // The step tokens use: replaces each case-insensitive occurrence of the
    // find text, searching backwards from the end, except those that overlap
    // a protected range; each inserted text becomes protected. One
    // replacement never rescans its own output. An empty find text finds
    // nothing. Texts compare in their composed form (canonicalForm): the
    // caller hands in `text` composed, and the find and replace texts are
    // composed here, so "é" finds "e" + U+0301 alike.
    void performReplacementInPlaceOnString(QString& text, ProtectedRanges& protectedRanges) const;
    // Every case-insensitive occurrence replaced, without protection.
    QString performReplacementOnString(const QString& text) const;
    void performReplacementInPlaceOnString(QString& text) const { text = performReplacementOnString(text); }

    // The text in Unicode's composed form (NFC), by ICU.
    static QString canonicalForm(const QString& text);

    QString className() const override { return archivedClassName(); }
    // Equal find and replace texts (a null text equals a null text).
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "find->replace"
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString findText_;
    QString replaceText_;
};
