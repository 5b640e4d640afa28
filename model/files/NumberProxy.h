#pragma once

#include "model/files/ValueWrapper.h"

// A number read from a file's attribute (see ComVantorel_FerloValueWrapper),
// or no number at all (an attribute the item has no value for).
//
// A wrapper without a number is empty, equal to nothing (not even another
// empty one) and has no order against anything, so no comparison with it
// holds: a file without a page count is neither "at least 5 pages" nor "at
// most 5 pages", nor "not 5 pages".
//
// It is not a number itself: it archives as its own class, and the value
// cache stores the held number, never the wrapper.
class ComVantorel_FerloNumberProxy final : public ComVantorel_FerloValueWrapper {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloNumberProxy"); }

    // `number` is a number (bool, integer, real), a number wrapper (unwrapped)
    // or null; anything else counts as no number.
    static std::shared_ptr<ComVantorel_FerloNumberProxy> ferloNumberWithNumber(const platform::Value& number);

    explicit ComVantorel_FerloNumberProxy(const platform::Value& number);

    // The held number, or null.
    const platform::Value& numberValue() const { return number_; }
    bool hasNumber() const { return !number_.isNull(); }

    QString className() const override { return archivedClassName(); }
    platform::Value plainValue() const override { return numberValue(); }
    // Numeric equality with a number (wrapped or not); false without a number.
    bool isEqualToValue(const platform::Value& other) const override;
    // Numeric order against a number; nothing without a number on either side.
    std::optional<int> compare(const platform::Value& other) const override;
    // Without a number the wrapper takes part in no comparison at all: the
    // platform's comparisons are all false for it, "is not" included.
    bool isComparable() const override { return hasNumber(); }
    bool ferloIsEmpty() const override { return !hasNumber(); }
    // The number's description; "" without one.
    QString ferloDisplayValue() const override;

private:
    // Set once when made, so any thread may read it.
    platform::Value number_;
};
