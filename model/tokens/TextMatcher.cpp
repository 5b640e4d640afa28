#include "model/tokens/TextMatcher.h"

#include "platform/text/IcuText.h"
#include "model/tokens/MatchToken.h"

#include "pemmet/Logging.h"
#include "platform/core/FerloException.h"

#include <unicode/regex.h>

using Token = ComVantorel_FerloMatchToken;

namespace {

[[noreturn]] void raise(const QString& reason)
{
    throw platform::FerloException(ComVantorel_FerloTextMatcher::patternMatchException, reason);
}

// The capture tokens that own a group of the segment's expression: a custom
// token that already holds a value is one literal group, so its own
// sub-tokens have none.
Token::MatchTokenList groupOwners(const platform::Array& pattern)
{
    Token::MatchTokenList owners;
    for (const Token::MatchTokenPtr& token : Token::captureTokensFromPattern(pattern)) {
        const auto parent = token->parentToken();
        if (!parent || parent->objectValue().isNull())
            owners.append(token);
    }
    return owners;
}

} // namespace

ComVantorel_FerloTextMatcher::ComVantorel_FerloTextMatcher(QString expression, platform::Array pattern)
    : expression_(std::move(expression)), pattern_(std::move(pattern))
{
}

ComVantorel_FerloTextMatcher::~ComVantorel_FerloTextMatcher() = default;

std::shared_ptr<ComVantorel_FerloTextMatcher> ComVantorel_FerloTextMatcher::regexMatcher(const QString& expression,
                                                                                       bool isContent,
                                                                                       const platform::Array& pattern,
                                                                                       QString* errorText)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const uint32_t flags = UREGEX_CASE_INSENSITIVE | (isContent ? UREGEX_MULTILINE : UREGEX_DOTALL);
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(platform::icutext::view(expression), flags, where, status));
    if (U_FAILURE(status) || !compiled) {
        if (errorText)
            *errorText = QStringLiteral("%1 at offset %2").arg(QString::fromLatin1(u_errorName(status))).arg(where.offset);
        return nullptr;
    }
    std::shared_ptr<ComVantorel_FerloTextMatcher> matcher(new ComVantorel_FerloTextMatcher(expression, pattern));
    matcher->compiled_ = std::move(compiled);
    return matcher;
}

std::shared_ptr<ComVantorel_FerloTextMatcher>
ComVantorel_FerloTextMatcher::dateMatcher(std::shared_ptr<const ComVantorel_FerloDateDataDetector> detector,
                                          const platform::Array& pattern)
{
    std::shared_ptr<ComVantorel_FerloTextMatcher> matcher(new ComVantorel_FerloTextMatcher(QString(), pattern));
    matcher->detector_ = std::move(detector);
    return matcher;
}

void ComVantorel_FerloTextMatcher::raiseForStatus(int status) const
{
    if (status == U_REGEX_TIME_OUT) {
        PemmetLog(QStringLiteral("Matching took too long with pattern %1").arg(expression_));
        raise(QStringLiteral("Matching the pattern took too long."));
    }
    PemmetLog(QStringLiteral("Error matching pattern %1: %2")
                  .arg(expression_, QString::fromLatin1(u_errorName(UErrorCode(status)))));
    raise(QStringLiteral("Could not match the pattern."));
}

icu::RegexMatcher& ComVantorel_FerloTextMatcher::matcherOn(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher_) {
        matcher_.reset(compiled_->matcher(status));
        if (U_SUCCESS(status))
            matcher_->setTimeLimit(timeLimitSteps, status);
        if (U_FAILURE(status)) {
            matcher_.reset();
            raiseForStatus(status);
        }
    }
    subject_ = text;
    subjectView_ = std::make_unique<icu::UnicodeString>(platform::icutext::view(subject_));
    matcher_->reset(*subjectView_);
    return *matcher_;
}

ComVantorel_FerloTextMatcher::Result ComVantorel_FerloTextMatcher::currentResult() const
{
    Result result;
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t group = 0; group <= matcher_->groupCount(); ++group) {
        const int64_t start = matcher_->start64(group, status);
        const int64_t end = matcher_->end64(group, status);
        result.groups.append(U_SUCCESS(status) && start >= 0 ? std::optional<Range>(Range(start, end - start))
                                                             : std::nullopt);
    }
    return result;
}

bool ComVantorel_FerloTextMatcher::matchesText(const QString& text, qint64 location, qint64 length)
{
    if (isDateSegment()) {
        if (!result_.date)
            return false;
        const auto token = pattern_.isEmpty() ? nullptr : pattern_.at(0).as<Token>();
        const platform::Value held = token ? token->objectValue() : platform::Value();
        return !held.isDate() || held.toDate() == result_.date->date;
    }
    icu::RegexMatcher& matcher = matcherOn(text);
    UErrorCode status = U_ZERO_ERROR;
    matcher.region(location, location + length, status);
    matcher.useAnchoringBounds(true);
    matcher.useTransparentBounds(false);
    const bool found = U_SUCCESS(status) && matcher.find(status);
    if (U_FAILURE(status))
        raiseForStatus(status);
    result_ = found ? currentResult() : Result();
    return found;
}

QList<ComVantorel_FerloTextMatcher::Result> ComVantorel_FerloTextMatcher::matchesInText(const QString& text)
{
    QList<Result> results;
    if (isDateSegment())
        return results;
    icu::RegexMatcher& matcher = matcherOn(text);
    UErrorCode status = U_ZERO_ERROR;
    while (matcher.find(status) && U_SUCCESS(status))
        results.append(currentResult());
    if (U_FAILURE(status))
        raiseForStatus(status);
    return results;
}

void ComVantorel_FerloTextMatcher::assignMatchValuesFromString(const QString& text, bool isContent)
{
    const Token::MatchTokenList owners = groupOwners(pattern_);
    if (result_.date && !owners.isEmpty()) {
        const Token::MatchTokenPtr& token = owners.first();
        token->setObjectValue(result_.date->date);
        token->setCapturedValue(text.mid(result_.date->location, result_.date->length));
        if (isContent)
            token->setCapturedRange(Range(result_.date->location, result_.date->length));
    }
    matchedRange_ = result_.groups.isEmpty() ? std::nullopt : result_.groups.first();
    for (qsizetype group = 1; group < result_.groups.size(); ++group) {
        if (group - 1 >= owners.size()) {
            PemmetLog(QStringLiteral("No capture token for group %1 of pattern %2").arg(group).arg(expression_));
            continue;
        }
        const std::optional<Range> range = result_.groups.at(group);
        if (!range || range->first + range->second > text.size()) {
            PemmetLog(QStringLiteral("Invalid range while retrieving capture text at position %1 of pattern %2")
                          .arg(group)
                          .arg(expression_));
            raise(QStringLiteral("Could not get capture text."));
        }
        const Token::MatchTokenPtr& token = owners.at(group - 1);
        token->setCapturedValue(text.mid(range->first, range->second));
        if (isContent)
            token->setCapturedRange(range);
    }
    for (const Token::MatchTokenPtr& token : Token::customTokensFromPattern(pattern_))
        token->generateObjectValue();
}
