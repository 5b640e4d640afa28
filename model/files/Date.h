#pragma once

#include "model/files/ValueWrapper.h"
#include "platform/core/Date.h"

// A date read from a file's attribute (see ComVantorel_FerloValueWrapper).
//
// A missing date is the null date: the distant past, marked as null, so that
// ferloIsEmpty holds for it and for no other date at that instant. The class
// keeps one shared null date (ferloNullDate) for callers without a file; it
// carries no file and no key and its setters change nothing. Wrapping a
// missing date for a file (ComVantorel_FerloFileData::_wrapDate) makes a new
// null date that carries the file and key.
//
// Comparison: against a date (plain or wrapped) by instant; against a
// ComVantorel_FerloDateComparand (period markers, predicate proxy tokens) by
// asking it; against anything else there is no order. A date archives as the
// plain date.
class ComVantorel_FerloDate final : public ComVantorel_FerloValueWrapper {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloDate"); }

    static std::shared_ptr<ComVantorel_FerloDate> ferloNullDate();
    // None gives a new null date.
    static std::shared_ptr<ComVantorel_FerloDate> ferloDateWithDate(std::optional<platform::Date> date);
    static std::shared_ptr<ComVantorel_FerloDate> ferloDateWithTimeIntervalSinceReferenceDate(double seconds);

    explicit ComVantorel_FerloDate(std::optional<platform::Date> date);

    double timeIntervalSinceReferenceDate() const { return interval_; }
    platform::Date dateValue() const { return platform::Date(interval_); }
    bool isNullDate() const { return isNull_; }

    QString className() const override { return archivedClassName(); }
    platform::Value plainValue() const override { return dateValue(); }
    // With a comparand: it says the date is the same; else instant equality with a date.
    bool isEqualToValue(const platform::Value& other) const override;
    std::optional<int> compare(const platform::Value& other) const override;
    bool ferloIsEmpty() const override { return isNull_; }
    // "" for the null date, else the date's display value.
    QString ferloDisplayValue() const override;
    bool replacementValueForCoder(platform::Value* value) const override;

private:
    double interval_;
    bool isNull_;
};
