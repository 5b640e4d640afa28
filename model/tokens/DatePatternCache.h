#pragma once

#include "pemmet/SharedDateFormatter.h"
#include "platform/core/Value.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class ComVantorel_FerloDateFormatToken;

// What a sub-pattern of date parts keeps between renderings: the Unicode
// date pattern its parts and literals make, and a date formatter of its own
// set to that pattern. A pass renders the same sub-pattern for every item;
// only the date changes, so the pattern is put together and applied once,
// and the formatter's text for a whole day stays with this sub-pattern even
// when the name pattern holds other date tokens.
//
// The kept pattern holds while the sub-pattern has the same elements with
// the same forms (letter, alternate letter, count, mask) and the same
// literals; any change of these (an editor changing a part's form in place,
// new sub-tokens) is seen at the next rendering, which puts the pattern
// together again. A sub-pattern holding anything but date parts and text
// (a token whose text depends on the value) is never kept.
//
// Owned by the token whose sub-pattern it is and used from that token's
// thread, as the token is.
class ComVantorel_FerloDatePatternCache {
public:
    // Whether the kept date pattern was made from `parts` as they are now.
    bool holds(const platform::Array& parts) const;
    // Keeps `datePattern` as the pattern of `parts`; false (and the kept
    // one forgotten) when `parts` cannot be kept.
    bool keep(const platform::Array& parts, const QString& datePattern);
    const QString& datePattern() const { return datePattern_; }
    ComVantorel_PemmetDateFormatter& formatter() { return formatter_; }

private:
    // One element as it entered the pattern: a date part's forms, or a literal.
    struct Element {
        platform::Value element; // keeps the part alive, so its address is never another's
        const ComVantorel_FerloDateFormatToken* part = nullptr;
        QString letter;
        QString alternate;
        quint64 count = 0;
        quint64 mask = 0;
        bool usesAlternate = false;
        QString literal;
    };
    static bool sameElement(const Element& kept, const platform::Value& element);

    std::vector<Element> elements_;
    bool valid_ = false;
    QString datePattern_;
    ComVantorel_PemmetDateFormatter formatter_;
};

// A token's place for its cache: made on first use; a copy of the token
// starts with an empty place of its own, so no two tokens share one.
class ComVantorel_FerloDatePatternCacheSlot {
public:
    ComVantorel_FerloDatePatternCacheSlot() = default;
    ~ComVantorel_FerloDatePatternCacheSlot();
    ComVantorel_FerloDatePatternCacheSlot(const ComVantorel_FerloDatePatternCacheSlot&) {}
    ComVantorel_FerloDatePatternCacheSlot& operator=(const ComVantorel_FerloDatePatternCacheSlot&) { return *this; }

    ComVantorel_FerloDatePatternCache& get();

private:
    std::unique_ptr<ComVantorel_FerloDatePatternCache> cache_;
};
