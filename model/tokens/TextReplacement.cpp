#include "model/tokens/TextReplacement.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/text/IcuText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

const QString findTextKey = QStringLiteral("findText");
const QString replaceTextKey = QStringLiteral("replaceText");

// A null text and a null text are equal; a null and an empty one are not.
bool sameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

bool ComVantorel_FerloTextReplacement::ProtectedRanges::overlaps(qsizetype location, qsizetype length) const
{
    for (const Range& range : ranges_)
        if (location < range.location + range.length && range.location < location + length)
            return true;
    return false;
}

void ComVantorel_FerloTextReplacement::ProtectedRanges::add(qsizetype location, qsizetype length)
{
    if (length > 0)
        ranges_.push_back({location, length});
}

void ComVantorel_FerloTextReplacement::ProtectedRanges::shift(qsizetype location, qsizetype delta)
{
    for (Range& range : ranges_)
        if (range.location >= location)
            range.location += delta;
}

std::shared_ptr<ComVantorel_FerloTextReplacement>
ComVantorel_FerloTextReplacement::textReplacementWithFindText(const QString& findText, const QString& replaceText)
{
    return std::make_shared<ComVantorel_FerloTextReplacement>(findText, replaceText);
}

void ComVantorel_FerloTextReplacement::performReplacementInPlaceOnString(QString& text,
                                                                         ProtectedRanges& protectedRanges) const
{
    if (findText_.isEmpty())
        return;
    const QString findText = canonicalForm(findText_);
    const QString replaceText = canonicalForm(replaceText_);
    const qsizetype findLength = findText.size();
    const qsizetype delta = replaceText.size() - findLength;
    qsizetype limit = text.size();
    while (limit > 0) {
        // The last occurrence that ends at or before `limit`.
        const qsizetype found = QStringView(text).left(limit).lastIndexOf(findText, -1, Qt::CaseInsensitive);
        if (found < 0)
            return;
        if (!protectedRanges.overlaps(found, findLength)) {
            text.replace(found, findLength, replaceText);
            // Protected text to the right keeps covering the same characters.
            protectedRanges.shift(found + findLength, delta);
            protectedRanges.add(found, replaceText.size());
        }
        limit = found;
    }
}

QString ComVantorel_FerloTextReplacement::canonicalForm(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || text.isEmpty())
        return text;
    const icu::UnicodeString source = platform::icutext::view(text);
    if (composition->isNormalized(source, status) || U_FAILURE(status))
        return text;
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = composition->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    return platform::icutext::toQString(composed);
}

QString ComVantorel_FerloTextReplacement::performReplacementOnString(const QString& text) const
{
    if (findText_.isEmpty())
        return text;
    QString result = text;
    return result.replace(findText_, replaceText_, Qt::CaseInsensitive);
}

bool ComVantorel_FerloTextReplacement::isEqual(const platform::Object& other) const
{
    const auto* replacement = dynamic_cast<const ComVantorel_FerloTextReplacement*>(&other);
    return replacement && sameText(replacement->findText_, findText_) && sameText(replacement->replaceText_, replaceText_);
}

std::size_t ComVantorel_FerloTextReplacement::hash() const
{
    return qHash(findText_) ^ (qHash(replaceText_) << 1);
}

QString ComVantorel_FerloTextReplacement::description() const
{
    return findText_ + QStringLiteral("->") + replaceText_;
}

platform::ObjectPtr ComVantorel_FerloTextReplacement::copy() const
{
    return std::make_shared<ComVantorel_FerloTextReplacement>(findText_, replaceText_);
}

void ComVantorel_FerloTextReplacement::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (!findText_.isNull())
        coder.encodeObject(findTextKey, findText_);
    if (!replaceText_.isNull())
        coder.encodeObject(replaceTextKey, replaceText_);
}

bool ComVantorel_FerloTextReplacement::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value find = coder.decodeObject(findTextKey);
    const platform::Value replace = coder.decodeObject(replaceTextKey);
    findText_ = find.isString() ? find.toString() : QString();
    replaceText_ = replace.isString() ? replace.toString() : QString();
    return !coder.hasFailed();
}
