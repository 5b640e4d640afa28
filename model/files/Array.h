#pragma once

#include "model/files/ValueWrapper.h"

#include <QStringList>

#include <vector>

// A list read from a file's attribute (see ComVantorel_FerloValueWrapper). It
// always holds a list: made from none it holds the empty list. It holds its
// own copy, so the list it was made from may change afterwards. It archives
// as the plain list.
class ComVantorel_FerloArray final : public ComVantorel_FerloValueWrapper {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloArray"); }

    static std::shared_ptr<ComVantorel_FerloArray> ferloArrayWithArray(const platform::Array& array);
    static std::shared_ptr<ComVantorel_FerloArray> ferloArrayWithStrings(const QStringList& strings);
    // A list wrapper given as the value is unwrapped; a value that is not a
    // list gives the empty list.
    static std::shared_ptr<ComVantorel_FerloArray> ferloArrayWithValue(const platform::Value& value);

    explicit ComVantorel_FerloArray(const platform::Array& array) : array_(array.copy()) {}
    // Holds `values` as its list: they are a copy already, so they are not
    // copied again.
    explicit ComVantorel_FerloArray(std::vector<platform::Value> values) : array_(std::move(values)) {}

    platform::Array arrayValue() const { return array_.copy(); }
    qsizetype count() const { return array_.count(); }
    // The element at `index`, or null when out of range.
    const platform::Value& objectAtIndex(qsizetype index) const { return array_.at(index); }
    // The elements that are strings (wrapped ones unwrapped).
    QStringList strings() const;

    QString className() const override { return archivedClassName(); }
    platform::Value plainValue() const override { return array_.copy(); }
    bool isEqualToValue(const platform::Value& other) const override;
    // Lists have no order.
    std::optional<int> compare(const platform::Value&) const override { return std::nullopt; }
    bool ferloIsEmpty() const override { return array_.isEmpty(); }
    // The elements' display values joined with ", ".
    QString ferloDisplayValue() const override;
    bool replacementValueForCoder(platform::Value* value) const override;

private:
    platform::Array array_;
};
