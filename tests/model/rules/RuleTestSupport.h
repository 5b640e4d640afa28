#pragma once

#include "model/actions/Action.h"
#include "model/files/Folder.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Clock.h"
#include "platform/predicates/Expression.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

// A small action kind for rules in tests. Its options say what it does:
// "answer" (bool, default true) is what it answers; "stop" sets the run
// dictionary's "Stop"; "always" makes it an always-run action; "invalid"
// makes it invalid; "allLevels" makes it look at every level below a folder. It appends its parameter to the run dictionary's "Ran".
class TestStampAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("FerloTestStampAction"); }
    static void registerClass()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            ComVantorel_FerloRuleSet::registerClasses();
            platform::ClassRegistry::add<TestStampAction>({ComVantorel_FerloAction::archivedClassName()});
            ComVantorel_FerloAction::registerActionClass(QStringLiteral("teststamp"), archivedClassName(),
                                                         [] { return std::make_shared<TestStampAction>(); });
        });
    }
    static std::shared_ptr<TestStampAction> make(const platform::Value& parameter,
                                                 const platform::Dictionary& options = platform::Dictionary())
    {
        auto action = std::make_shared<TestStampAction>();
        action->setParameter(parameter);
        for (const auto& [key, value] : options)
            action->options().setValue(key, value);
        return action;
    }

    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("teststamp"); }
    bool alwaysRun() const override { return options().value(QStringLiteral("always")).toBool(); }
    bool isValid() const override { return !options().value(QStringLiteral("invalid")).toBool(); }
    quint64 maxDirectoryDepth() const override
    {
        return options().value(QStringLiteral("allLevels")).toBool() ? allLevels : 0;
    }
    bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>&, platform::Dictionary* run) override
    {
        if (run) {
            platform::Array ran = run->value(QStringLiteral("Ran")).toArray();
            ran.append(parameter());
            run->setValue(QStringLiteral("Ran"), ran);
            if (options().value(QStringLiteral("stop")).toBool())
                run->setValue(stopKey, true);
        }
        const platform::Value answer = options().value(QStringLiteral("answer"));
        return answer.isNull() || answer.toBool();
    }
};

namespace ruletest {

inline platform::PredicatePtr leaf(const char* attribute, const ComVantorel_FerloOperator& op,
                                   const platform::Value& value)
{
    platform::Error error;
    platform::PredicatePtr node = ferloPredicateWithAttribute(QString::fromUtf8(attribute), op, value, &error);
    EXPECT_TRUE(node) << error.toString().toStdString();
    return node;
}

inline ComVantorel_FerloOperator equalTo()
{
    return ComVantorel_FerloOperator(ComVantorel_FerloOperator::equalTo, ComVantorel_FerloOperator::direct);
}

inline ComVantorel_FerloOperator custom(const char* selector)
{
    return ComVantorel_FerloOperator(ComVantorel_FerloOperator::customSelector, ComVantorel_FerloOperator::direct,
                                     QString::fromLatin1(selector));
}

// A rule named `name` testing the file's name against `fileName` with one
// stamp action per parameter.
inline ComVantorel_FerloRulePtr stampRule(const QString& name, const QString& fileName,
                                          const QStringList& stamps = {QStringLiteral("one")})
{
    auto rule = ComVantorel_FerloRule::initWithName(name);
    rule->setCriteria(platform::Array{platform::Value(leaf("displayName", equalTo(), platform::Value(fileName)))});
    platform::Array actions;
    for (const QString& stamp : stamps)
        actions.append(platform::Value(TestStampAction::make(platform::Value(stamp))));
    rule->setActions(actions);
    return rule;
}

} // namespace ruletest

// A user in a temporary folder (XDG folders, Trash) with watched folders
// below its home, and a rule-set cache emptied around every test.
class RuleSetFixture : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        TestStampAction::registerClass();
        ComVantorel_FerloRuleSet::deleteAllRules();
        ComVantorel_FerloRuleSet::flushRuleSets();
    }
    void TearDown() override
    {
        ComVantorel_FerloRuleSet::deleteAllRules();
        SystemInfoFixture::TearDown();
    }

    ComVantorel_FerloFolder::Ptr watchedFolder(const QString& name)
    {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        platform::Error error;
        auto folder = ComVantorel_FerloFolder::folderWithPath(path, &error);
        EXPECT_TRUE(folder) << error.toString().toStdString();
        return folder;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A RuleSetFixture whose clock stands still until the test moves it.
class ManualClockRuleSetFixture : public RuleSetFixture {
protected:
    void SetUp() override
    {
        RuleSetFixture::SetUp();
        clock_.emplace(manualClock);
    }
    void TearDown() override
    {
        clock_.reset();
        RuleSetFixture::TearDown();
    }

public:
    platform::ManualClock manualClock{platform::Date(800000000.0)};

private:
    std::optional<platform::ScopedClock> clock_;
};
