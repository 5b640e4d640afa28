#pragma once

#include "model/files/ValueWrapper.h"

#include <QString>
#include <QStringView>

// A string read from a file's attribute (see ComVantorel_FerloValueWrapper).
// It always holds a string: made from none it holds "". It archives as the
// plain string.
class ComVantorel_FerloString final : public ComVantorel_FerloValueWrapper {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloString"); }

    static std::shared_ptr<ComVantorel_FerloString> ferloStringWithString(const QString& string);
    // A wrapper given as the value is unwrapped (never a wrapper of a
    // wrapper); a non-string value gives "".
    static std::shared_ptr<ComVantorel_FerloString> ferloStringWithValue(const platform::Value& value);

    explicit ComVantorel_FerloString(const QString& string) : string_(string.isNull() ? QString(QLatin1String("")) : string) {}

    const QString& stringValue() const { return string_; }
    qsizetype length() const { return string_.size(); }
    QChar characterAtIndex(qsizetype index) const { return string_.at(index); }
    // The characters from `location`, `length` long (cut to the string).
    QStringView getCharacters(qsizetype location, qsizetype length) const;

    QString className() const override { return archivedClassName(); }
    platform::Value plainValue() const override { return string_; }
    // The held string's equality with a string (wrapped or not).
    bool isEqualToValue(const platform::Value& other) const override;
    // The platform string order (by UTF-16 code unit) against a string.
    std::optional<int> compare(const platform::Value& other) const override;
    bool ferloIsEmpty() const override { return string_.isEmpty(); }
    QString ferloDisplayValue() const override { return string_; }
    // Archives and property lists store the plain string.
    bool replacementValueForCoder(platform::Value* value) const override;

private:
    QString string_;
};
