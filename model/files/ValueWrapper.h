#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/predicates/Comparable.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class ComVantorel_FerloFileData;

// The common part of the four value wrappers (ComVantorel_FerloString,
// _FerloDate, _FerloArray, _FerloNumberProxy): a plain value together with a
// weak link to the file data it was read from and the attribute key it was
// read under, so that a condition operator can reach the file's record and
// value cache. A wrapper never keeps its file data alive: with the file data
// gone, fileData() answers none.
//
// A wrapper never changes its value; only the link and key are set, right
// after it is made. The link and key are guarded, so any thread may read them.
//
// Equality and ordering work against plain values and other wrappers alike
// (isEqualToValue, compare). An ordering that cannot be decided (a number
// wrapper holding no number, a date against a text) is answered as nothing:
// the platform's comparisons (platform::Comparable) treat it as "no order",
// so no comparison but "not equal" holds.
//
// The condition operators of the date extensions (is in the last, matches
// pattern, did change, is in the top, ...) are added to these classes with
// the condition engine.
class ComVantorel_FerloValueWrapper : public platform::Object, public platform::Comparable {
public:
    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;
    void setFileData(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);
    QString key() const;
    void setKey(const QString& key);
    // Both at once, under one lock: what a file data does with each wrapper
    // it makes, once per attribute read.
    void link(const std::weak_ptr<ComVantorel_FerloFileData>& fileData, const QString& key);

    // The plain value the wrapper stands for: a string, date, list, number or null.
    platform::Value plainValue() const override = 0;
    // Equality with a plain value or another wrapper.
    virtual bool isEqualToValue(const platform::Value& other) const = 0;
    // -1, 0 or 1 for this value against `other`; nothing when they have no order.
    virtual std::optional<int> compare(const platform::Value& other) const = 0;
    // The order the platform's comparisons use: compare(), or 0 for values
    // that have no order but are equal (two equal lists).
    std::optional<int> compareTo(const platform::Value& other) const override;
    virtual bool ferloIsEmpty() const = 0;
    virtual QString ferloDisplayValue() const = 0;

    // Equal to another wrapper by isEqualToValue of its plain value.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    // Wrappers never change their value; a copy is the wrapper itself.
    platform::ObjectPtr copy() const override;

    // The plain value of a wrapper, or the value itself when it is none.
    static platform::Value unwrapped(const platform::Value& value);
    // What the user reads for a value: a string as it is, a wrapper's display
    // value, a number's description, a date by ferloDateDisplayValue
    // (medium date, short time), a list's elements joined with ", ".
    static QString displayValueOf(const platform::Value& value);

protected:
    ComVantorel_FerloValueWrapper() = default;
    // A shared wrapper (the null date of the class) keeps no link or key:
    // after freeze() the setters change nothing, so threads never race on it.
    void freeze();

private:
    mutable std::mutex linkMutex_;
    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
    QString key_;
    bool frozen_ = false;
};
