#include "platform/predicates/RegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <mutex>

namespace platform {

struct RegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    // One matcher kept for the next match: making one allocates its
    // backtracking stack, which costs more than most matches. A match that
    // finds it taken (another thread matching the same pattern) makes its own.
    std::mutex spareMutex;
    std::unique_ptr<icu::RegexMatcher> spare;

    // A matcher set to `subject`: the kept one when it is free, else a new one.
    std::unique_ptr<icu::RegexMatcher> takeMatcher(const icu::UnicodeString& subject, UErrorCode& status);
    void keepMatcher(std::unique_ptr<icu::RegexMatcher> matcher);
};

namespace {

const QString errorDomain = QStringLiteral("RegularExpression");

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

RegularExpression::RegularExpression(QString pattern, bool caseInsensitive, std::unique_ptr<Compiled> compiled)
    : pattern_(std::move(pattern)), caseInsensitive_(caseInsensitive), compiled_(std::move(compiled))
{
}

RegularExpression::~RegularExpression() = default;

std::shared_ptr<const RegularExpression> RegularExpression::compile(const QString& pattern, bool caseInsensitive,
                                                                     Error* error)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    auto compiled = std::make_unique<Compiled>();
    compiled->pattern.reset(
        icu::RegexPattern::compile(toIcu(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    if (U_FAILURE(status) || !compiled->pattern) {
        fail(error, Error{errorDomain, status,
                          QStringLiteral("The regular expression \"%1\" is not valid (%2 at offset %3).")
                              .arg(pattern, QString::fromLatin1(u_errorName(status)))
                              .arg(where.offset)});
        return nullptr;
    }
    return std::shared_ptr<const RegularExpression>(
        new RegularExpression(pattern, caseInsensitive, std::move(compiled)));
}

std::unique_ptr<icu::RegexMatcher> RegularExpression::Compiled::takeMatcher(const icu::UnicodeString& subject,
                                                                            UErrorCode& status)
{
    std::unique_ptr<icu::RegexMatcher> matcher;
    {
        std::unique_lock lock(spareMutex, std::try_to_lock);
        if (lock.owns_lock())
            matcher = std::move(spare);
    }
    if (matcher) {
        matcher->reset(subject);
        return matcher;
    }
    matcher.reset(pattern->matcher(subject, status));
    if (U_SUCCESS(status))
        matcher->setTimeLimit(timeLimitSteps, status);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

void RegularExpression::Compiled::keepMatcher(std::unique_ptr<icu::RegexMatcher> matcher)
{
    std::unique_lock lock(spareMutex, std::try_to_lock);
    if (lock.owns_lock() && !spare)
        spare = std::move(matcher);
}

bool RegularExpression::matchesWhole(QStringView text, Error* error) const
{
    UErrorCode status = U_ZERO_ERROR;
    // Read only, over the text's own characters: the matcher is done with
    // it before this returns.
    // A null view has no characters to point at: an empty text stands in.
    static const char16_t empty[] = u"";
    const UChar* characters = reinterpret_cast<const UChar*>(text.isNull() ? empty : text.utf16());
    const icu::UnicodeString subject(false, characters, int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher = compiled_->takeMatcher(subject, status);
    const bool matched = matcher && U_SUCCESS(status) && matcher->matches(status);
    if (matcher && U_SUCCESS(status)) {
        // A kept matcher must not point at the text once this returns.
        static const icu::UnicodeString nothing;
        matcher->reset(nothing);
        compiled_->keepMatcher(std::move(matcher));
    }
    if (U_FAILURE(status)) {
        const QString reason = status == U_REGEX_TIME_OUT
            ? QStringLiteral("Matching the regular expression \"%1\" took too long.").arg(pattern_)
            : QStringLiteral("Matching the regular expression \"%1\" failed (%2).")
                  .arg(pattern_, QString::fromLatin1(u_errorName(status)));
        return fail(error, Error{errorDomain, status, reason});
    }
    return matched;
}

} // namespace platform
