#pragma once

// What the tests of one rule share: action and token kinds of their own, a
// rule archive with keys written over, and small makers of conditions.

#include "model/rules/Rule.h"
#include "model/files/FileData.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/RuleMatchRecord.h"
#include "model/tokens/ConditionToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PropertyList.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Expression.h"
#include "tests/model/rules/CompoundTestSupport.h"
#include "tests/model/rules/RuleTestSupport.h"

#include <QRegularExpression>

#include <functional>
#include <mutex>
#include <optional>


namespace rulecase {

using platform::Array;
using platform::CompoundPredicate;
using platform::Dictionary;
using platform::PredicatePtr;
using platform::Value;
using Compound = ComVantorel_FerloCompoundPredicate;
using Operator = ComVantorel_FerloOperator;
using Record = ComVantorel_FerloRuleMatchRecord;
using Rule = ComVantorel_FerloRule;
using RulePtr = ComVantorel_FerloRulePtr;

// ------------------------------------------------------------ test kinds

// An action whose answers to the rule's questions a test sets; it counts
// its runs, as processObject runs actions without a run dictionary.
class ProbeAction final : public ComVantorel_FerloAction {
public:
    QString className() const override { return QStringLiteral("FerloTestProbeAction"); }
    QString actionName() const override { return QStringLiteral("testprobe"); }
    bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>&, Dictionary*) override
    {
        ++runs;
        return true;
    }
    quint64 maxDirectoryDepth() const override { return depth; }
    QStringList referencedTags() const override { return tags; }

    int runs = 0;
    quint64 depth = 0;
    QStringList tags;
};

// The rule's custom tokens as the token classes make them: a match token
// defines a custom token inside a pattern; a format token reads one.
struct TableToken {
    using Match = ComVantorel_FerloMatchToken;
    static void registerClass() { ferloRegisterTokenClasses(); }
    static std::shared_ptr<Match> match(const QString& name, std::optional<quint64> identifier = std::nullopt)
    {
        auto token = Match::initWithName(name, QString(), QString(), 0);
        token->setCaptureToken(true);
        token->setCustomTokenType(Match::customText);
        token->setIdentifier(identifier);
        return token;
    }
    static std::shared_ptr<ComVantorel_FerloFormatToken> reading(const QString& name, const platform::ObjectPtr& source)
    {
        auto token = ComVantorel_FerloFormatToken::initWithName(name);
        token->setSourceToken(source);
        return token;
    }
};

// A rule's archive with some keys written over, as another writer or a
// damaged file may have it: the rule's own keys, then what `overwrite` writes.
class EditedRule final : public platform::Object {
public:
    using Overwrite = std::function<void(platform::KeyedArchiver& coder)>;
    EditedRule(RulePtr rule, Overwrite overwrite) : rule_(std::move(rule)), overwrite_(std::move(overwrite)) {}
    QString className() const override { return Rule::archivedClassName(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        rule_->encodeWithCoder(coder);
        if (overwrite_)
            overwrite_(coder);
    }

private:
    RulePtr rule_;
    Overwrite overwrite_;
};

// ------------------------------------------------------------ helpers

inline PredicatePtr nameIs(const char* name) { return ruletest::leaf("displayName", ruletest::equalTo(), Value(name)); }

inline PredicatePtr anyOf(std::vector<PredicatePtr> parts) { return Compound::orPredicateWithSubpredicates(std::move(parts)); }

inline PredicatePtr noneOf(PredicatePtr part) { return Compound::notPredicateWithSubpredicate(std::move(part)); }

inline Operator greaterThan() { return Operator(Operator::greaterThan, Operator::direct); }

inline Operator negated(Operator op)
{
    op.setNegated(true);
    return op;
}

inline std::shared_ptr<TestStampAction> stamp(const char* parameter, const Dictionary& options = Dictionary())
{
    return TestStampAction::make(Value(parameter), options);
}

// A condition whose match pattern holds `tokens`.
inline PredicatePtr patternOf(const std::vector<std::shared_ptr<ComVantorel_FerloFormatToken>>& tokens)
{
    Array pattern;
    for (const auto& token : tokens)
        pattern.append(Value(token));
    return ruletest::leaf("displayName", ruletest::custom("ferloMatchesPattern:"), Value(pattern));
}

inline std::shared_ptr<ComVantorel_FerloFormatToken> registry(const platform::ObjectPtr& token)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token);
}

inline QStringList tableNames(const Rule& rule)
{
    QStringList names;
    for (const platform::ObjectPtr& token : rule.customAttributes())
        names << registry(token)->name();
    return names;
}

inline platform::ObjectPtr tableEntry(const Rule& rule, const QString& name)
{
    for (const platform::ObjectPtr& token : rule.customAttributes())
        if (registry(token)->name() == name)
            return token;
    return nullptr;
}

inline QByteArray archived(const Value& root)
{
    platform::Error error;
    const QByteArray bytes = platform::KeyedArchiver::archivedData(root, &error);
    EXPECT_FALSE(bytes.isEmpty()) << error.toString().toStdString();
    return bytes;
}

inline RulePtr decoded(const QByteArray& bytes, platform::Error* error = nullptr)
{
    return platform::KeyedUnarchiver::unarchivedObject(bytes, {Rule::archivedClassName()}, error).as<Rule>();
}

inline RulePtr roundTrip(const Value& root)
{
    platform::Error error;
    RulePtr rule = decoded(archived(root), &error);
    EXPECT_TRUE(rule) << error.toString().toStdString();
    return rule;
}

inline QString nfd(const QString& text) { return text.normalized(QString::NormalizationForm_D); }

class RuleTest : public RuleSetFixture {
protected:
    void SetUp() override
    {
        RuleSetFixture::SetUp();
        TableToken::registerClass();
    }

    // A file of that name in the work folder.
    std::shared_ptr<ComVantorel_FerloFileData> file(const QString& name)
    {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, "x"));
        return ComVantorel_FerloFileData::fileDataWithPath(path);
    }
};

class RuleFields : public RuleTest {};
class RuleCoding : public RuleTest {};
class RuleEvaluation : public RuleTest {};
class RuleActions : public RuleTest {};
class RuleQuestions : public RuleTest {};
class RuleCopies : public RuleTest {};
class RuleSearch : public RuleTest {};
class RuleReferences : public RuleTest {};
class RuleTokens : public RuleTest {};

} // namespace rulecase
