#include "platform/predicates/RegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace platform {

struct RegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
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

bool RegularExpression::matchesWhole(const QString& text, Error* error) const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(subject, status));
    if (U_SUCCESS(status))
        matcher->setTimeLimit(timeLimitSteps, status);
    const bool matched = U_SUCCESS(status) && matcher->matches(status);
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
