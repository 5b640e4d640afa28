#pragma once

#include "model/files/FileData.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ComVantorel_FerloPeriodMarker;
namespace platform {
class RegularExpression;
}

// How a comparison reads one of the file data's direct attributes
// (ComVantorel_FerloFileData::DirectAttribute) without the wrapper its
// Value-based evaluation reads: a pass evaluates every condition for every
// item, and making, linking and unwrapping a wrapper per read cost more than
// most comparisons themselves. Worked out once per condition by ferloPrecache,
// and only where the plain value gives exactly the answer (and the errors)
// of the wrapper; every other comparison has none and is evaluated as before.
//
// - A text (name, display name, extension) compared directly with a constant
//   string by ==, !=, <, <=, >, >=, BEGINSWITH, ENDSWITH, CONTAINS, LIKE or
//   MATCHES, or IN a constant string or a list of strings, under the
//   comparison's options: answered here from a view into the item's path.
// - A date (creation, modification) compared directly by ==, !=, <, <=, >, >=
//   with a constant date or a period ("today", as a key path or a constant):
//   answered here from the plain date, which orders as the wrapper does (a
//   date the item lacks as the distant past; no order with a date that is
//   not a number, or with a period the calendar cannot give).
// - The tags compared directly by CONTAINS with a constant: answered here
//   from the elements of the list the item keeps, which are not copied as
//   the Value-based evaluation copies them for every comparison.
// - The size ("size", the plain number, or "sizeObject", the size proxy)
//   compared directly by ==, !=, <, <=, >, >= with a constant number:
//   answered here from the number or the proxy itself, as the Value-based
//   evaluation would compare them, without reading either through the
//   attribute table and a key-value source.
// - A date compared by the relative-date operators (ferloIsInTheLast:,
//   ferloIsInTheNext:): the comparison evaluates as before, its left side
//   read as the plain date, which those operators take as they take the
//   wrapper's.
class ComVantorel_FerloDirectComparison {
public:
    using Attribute = ComVantorel_FerloFileData::DirectAttribute;

    // What direct comparisons read of one item, kept from one comparison to
    // the next while nothing else runs on the item: each text, the plain
    // size and the list a CONTAINS reads are read once, as the first
    // comparison that needs them reads them (a read that raises keeps
    // nothing, so the next one raises again). Whoever runs anything else on
    // the item (another kind of condition, actions), which may rename it or
    // change what it holds, forgets them.
    class Reads {
    public:
        void forget() { *this = Reads(); }
        QStringView text(ComVantorel_FerloFileData& file, Attribute attribute);
        quint64 size(ComVantorel_FerloFileData& file);
        const QStringList& tags(ComVantorel_FerloFileData& file);

    private:
        struct Text {
            bool read = false;
            QString holder;
            QStringView view;
        };
        Text texts_[3]; // name, display name, extension
        std::optional<quint64> size_;
        std::optional<QStringList> tags_;
    };

    // The direct reading of `comparison`; none when only the Value-based
    // evaluation answers it exactly.
    static std::optional<ComVantorel_FerloDirectComparison> plan(const platform::ComparisonPredicate& comparison);

    Attribute attribute() const { return attribute_; }
    // A text comparison, answered by evaluateText().
    bool comparesText() const { return ComVantorel_FerloFileData::isDirectText(attribute_); }
    // The answer of a text comparison for `file`. Throws as the Value-based
    // evaluation does (a regular expression that runs out of time).
    bool evaluateText(ComVantorel_FerloFileData& file) const;
    // The same for `text`, the item's attribute as Reads::text reads it.
    bool evaluateText(QStringView text) const;
    // A CONTAINS on the tags, answered by evaluateList().
    bool comparesList() const { return list_; }
    // The answer of a CONTAINS for `left`, the list `comparison` read of an item.
    bool evaluateList(const platform::ComparisonPredicate& comparison, const platform::Value& left) const;
    // The same for the item's tags as Reads::tags reads them (the elements
    // of the list the item answers are those texts).
    bool evaluateTags(const platform::ComparisonPredicate& comparison, const QStringList& tags) const;
    // An ordering of the size, answered by evaluateSize().
    bool comparesSize() const { return size_ != Size::none; }
    // The answer of a size ordering for `file`; *leftValue is set to the
    // value the Value-based evaluation reads (the number or the proxy).
    // Throws as that evaluation does (a size that cannot be measured).
    bool evaluateSize(ComVantorel_FerloFileData& file, platform::Value* leftValue) const;
    // The same, with the plain size taken from `reads`.
    bool evaluateSize(ComVantorel_FerloFileData& file, Reads& reads, platform::Value* leftValue) const;
    // An ordering of a date, answered by evaluateDate().
    bool comparesDate() const { return rightDate_ || marker_; }
    // The answer of a date ordering for `file`; *leftValue is set to the
    // date read, as the fire-time prediction wants it.
    bool evaluateDate(ComVantorel_FerloFileData& file, platform::Value* leftValue) const;

private:
    using Type = platform::ComparisonPredicate::OperatorType;
    ComVantorel_FerloDirectComparison(Attribute attribute, Type type, unsigned options)
        : attribute_(attribute), type_(type), options_(options)
    {
    }
    static std::optional<ComVantorel_FerloDirectComparison> planText(const platform::ComparisonPredicate& comparison,
                                                                    Attribute attribute);
    static std::optional<ComVantorel_FerloDirectComparison> planSize(const platform::ComparisonPredicate& comparison);
    static std::optional<ComVantorel_FerloDirectComparison> planDate(const platform::ComparisonPredicate& comparison,
                                                                    Attribute attribute);
    bool inList(QStringView text) const;
    bool sizeHolds(std::optional<int> order) const;

    Attribute attribute_;
    Type type_;
    unsigned options_;
    bool list_ = false;
    // Which size a size ordering reads: the number "size" answers, or the
    // proxy "sizeObject" answers.
    enum class Size : quint8 { none, number, proxy };
    Size size_ = Size::none;
    // The constant a size is ordered against.
    platform::Value rightNumber_;
    // The constant right side: one string, or the strings of an IN list.
    QString right_;
    std::optional<QStringList> rightList_;
    // The compiled pattern of MATCHES.
    std::shared_ptr<const platform::RegularExpression> expression_;
    // The right side of a date ordering: a constant date, or a period.
    std::optional<platform::Date> rightDate_;
    std::shared_ptr<ComVantorel_FerloPeriodMarker> marker_;
};
