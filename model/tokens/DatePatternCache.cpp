/*
 * Remembers which elements a date pattern was made from, so that the pattern and the formatter set
 * to it serve again until an element changes. keep() stores each element beside a copy of its
 * forms, and holds() compares those copies with the elements as they are now. Ask holds() first
 * and, when it says false, build the pattern and hand it to keep(); datePattern() and formatter()
 * match the parts only after one of them has returned true.
 */
#include "model/tokens/DatePatternCache.h"

#include "model/tokens/DateFormatToken.h"

using platform::Value;
using DateToken = ComVantorel_FerloDateFormatToken;

bool ComVantorel_FerloDatePatternCache::sameElement(const Element& kept, const Value& element)
{
    if (!kept.part)
        return element.isString() && element.textView() == kept.literal;
    // Same object is not enough: a part edited in place keeps its address, so its forms are
    // compared below as well.
    if (!element.isObject() || element.toObject().get() != static_cast<const platform::Object*>(kept.part))
        return false;
    const DateToken& part = *kept.part;
    return part.digitCount() == kept.count && part.usesAlternateFormatString() == kept.usesAlternate
        && part.digitMask() == kept.mask && part.ownDisplayValue() == kept.letter
        && part.alternateFormatString() == kept.alternate;
}

bool ComVantorel_FerloDatePatternCache::holds(const platform::Array& parts) const
{
    // Equal counts also keep the index into elements_ within range in the loop.
    if (!valid_ || parts.count() != static_cast<qsizetype>(elements_.size()))
        return false;
    std::size_t i = 0;
    for (const Value& element : parts)
        if (!sameElement(elements_[i++], element))
            return false;
    return true;
}

bool ComVantorel_FerloDatePatternCache::keep(const platform::Array& parts, const QString& datePattern)
{
    // The old state goes first, so a refusal part way through leaves holds() answering false.
    valid_ = false;
    elements_.clear();
    for (const Value& element : parts) {
        Element kept;
        kept.element = element;
        if (element.isString()) {
            kept.literal = element.toString();
        } else if (const auto part = element.as<DateToken>()) {
            kept.part = part.get();
            kept.letter = part->ownDisplayValue();
            kept.alternate = part->alternateFormatString();
            kept.count = part->digitCount();
            kept.mask = part->digitMask();
            kept.usesAlternate = part->usesAlternateFormatString();
        } else {
            elements_.clear();
            return false;
        }
        elements_.push_back(std::move(kept));
    }
    valid_ = true;
    datePattern_ = datePattern;
    formatter_.setDateFormat(datePattern);
    return true;
}

ComVantorel_FerloDatePatternCacheSlot::~ComVantorel_FerloDatePatternCacheSlot() = default;

ComVantorel_FerloDatePatternCache& ComVantorel_FerloDatePatternCacheSlot::get()
{
    if (!cache_)
        cache_ = std::make_unique<ComVantorel_FerloDatePatternCache>();
    return *cache_;
}
