#pragma once

#include "platform/core/Error.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Value.h"

#include <optional>
#include <vector>

namespace platform {

// Walks a Value in the order a property list holds it and hands every
// element to a writer (Sink), after applying the rules both formats share:
// objects give their replacement value, dates a whole-second 32-bit native
// form cannot hold become their {"$ferloDate": real} marker, UIDs become
// {"CF$UID": integer} in XML, and whatever a list cannot hold (see
// PropertyList) stops the walk with an error naming where it sits. The
// walker holds no copy of the tree; a failed walk leaves the sink's output
// incomplete, to be dropped.
class PropertyListWalker {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void boolean(bool value) = 0;
        virtual void integer(qint64 value) = 0;
        virtual void real(double value) = 0;
        virtual void string(const QString& value) = 0;
        // Whole seconds since 2001 within the signed 32-bit range.
        virtual void date(qint32 secondsSinceReferenceDate) = 0;
        virtual void data(const QByteArray& value) = 0;
        // Binary lists only; the walker spells UIDs as markers in XML.
        virtual void uid(quint32 value) = 0;
        virtual void beginArray(qsizetype count) = 0;
        virtual void endArray() = 0;
        // Followed by `count` pairs of key() and one value.
        virtual void beginDictionary(qsizetype count) = 0;
        virtual void key(const QString& key) = 0;
        virtual void endDictionary() = 0;
        // A sink that finds the characters its format cannot hold while it
        // writes a string or key answers the first of them here (-1 for
        // none), sparing the walker a scan of its own; the output of a text
        // it refuses is incomplete, like that of any refused walk. The
        // others answer notChecked, and the walker scans and then calls
        // string() or key(). `lasting`: the text belongs to the value being
        // walked, which keeps its characters where they are, unchanged,
        // until the walk ends (not so the texts of an object's replacement
        // value, made for the moment).
        static constexpr int notChecked = -2;
        virtual int checkedText(QStringView text, bool isKey, bool lasting)
        {
            (void)text;
            (void)isKey;
            (void)lasting;
            return notChecked;
        }
    };

    PropertyListWalker(PropertyListFormat format, Sink& sink) : format_(format), sink_(sink) {}

    // False with `error` set (code 1, domain "PropertyList") when the value
    // holds something the format cannot.
    bool walk(const Value& root);

    Error error;

private:
    // One step of the path to the value being walked: a key, or an index.
    struct Step {
        const QString* key = nullptr;
        qsizetype index = 0;
    };

    // Over the sink's own type when it is the XML writer, whose steps are
    // then called directly (the small ones inlined), else over any Sink.
    template <class Out>
    bool value(Out& sink, const Value& value, int level);
    template <class Out>
    bool array(Out& sink, const Array& array, int level);
    template <class Out>
    bool dictionary(Out& sink, const Dictionary& dictionary, int level);
    // Writes `value` when it is a scalar written at once (a boolean, number,
    // text or date) and answers whether the walk goes on; none for any other
    // value, which value() walks. A dictionary's loop writes its scalars
    // through it without a call of value() each.
    template <class Out>
    std::optional<bool> scalar(Out& sink, const Value& value);
    // `Text`: a QString, or for the XML writer, which takes the characters
    // where they lie, a QStringView.
    template <class Out, class Text>
    bool string(Out& sink, const Text& string, bool isKey);
    template <class Out>
    bool date(Out& sink, Date date);
    bool refuse(const QString& what);
    // Kept out of the walk's own functions, which run for every element.
    [[gnu::noinline, gnu::cold]] bool refuseCharacter(int character, bool isKey);

    PropertyListFormat format_;
    Sink& sink_;
    // How many replacement values of objects enclose the value being walked.
    int replacing_ = 0;
    std::vector<Step> path_;
};

} // namespace platform
