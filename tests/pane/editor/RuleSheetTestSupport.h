#pragma once

// What the rule editor sheet's tests share: a window to open the sheet on,
// the editor with scripted alerts and no motion, realistic rules built in
// place, and ways to reach the sheet's rows.

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Rule.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/RuleSheet.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>

namespace sheettest {

using rowstest::all;
using rowstest::any;
using rowstest::leaf;
using rowstest::none;
using rowstest::shippedSchema;
using Row = ComVantorel_FerloRuleRowController;
using RulePtr = ComVantorel_FerloRulePtr;

inline ComVantorel_FerloRule::ActionPtr actionNamed(const QString& name, const platform::Value& parameter)
{
    const auto kind = ComVantorel_FerloAction::actionClassWithName(name);
    EXPECT_TRUE(kind) << name.toStdString();
    if (!kind)
        return nullptr;
    ComVantorel_FerloRule::ActionPtr action = kind->make();
    action->setParameter(parameter);
    return action;
}

inline RulePtr ruleWith(const QString& name, std::vector<platform::PredicatePtr> conditions,
                        std::vector<ComVantorel_FerloRule::ActionPtr> actions, quint64 type = 1)
{
    RulePtr rule = ComVantorel_FerloRule::initWithName(name);
    platform::Array criteria;
    for (const auto& condition : conditions)
        criteria.append(platform::Value(condition));
    platform::Array list;
    for (const auto& action : actions)
        list.append(platform::Value(action));
    rule->setCriteria(criteria);
    rule->setActions(list);
    rule->setPredicateType(type);
    return rule;
}

// Appends to `rule`'s conditions one on the custom token `token` (a later
// condition reading what a match pattern captured).
inline void appendTokenCondition(const RulePtr& rule, const std::shared_ptr<ComVantorel_FerloMatchToken>& token,
                                 const QString& operatorKey, const platform::Value& value)
{
    const auto op = rowstest::shippedSchema().operatorForKey(operatorKey);
    ASSERT_TRUE(op) << operatorKey.toStdString();
    platform::Array criteria = rule->criteria();
    criteria.append(platform::Value(ferloPredicateWithAttribute(
        platform::Value(ComVantorel_FerloConditionTokens::tokenForPredicates(token)), *op, value)));
    rule->setCriteria(criteria);
}

inline QByteArray archived(const platform::Value& value)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(value, &error);
    EXPECT_FALSE(data.isEmpty()) << error.description.toStdString();
    return data;
}

// The rule as a rules file gives it back: encoded and read again.
inline RulePtr stored(const RulePtr& rule)
{
    platform::Error error;
    const platform::Value decoded = platform::KeyedUnarchiver::unarchivedObject(
        archived(platform::Value(platform::ObjectPtr(rule))),
        ferloAllowedArchiveClasses() + QStringList{ComVantorel_FerloRule::archivedClassName()}, &error);
    const auto read = decoded.as<ComVantorel_FerloRule>();
    EXPECT_TRUE(read) << error.description.toStdString();
    return read;
}

class SheetTest : public rowstest::RowsTest {
protected:
    static void SetUpTestSuite()
    {
        rowstest::RowsTest::SetUpTestSuite();
        ferloRegisterActionClasses();
        ComVantorel_FerloRule::registerClasses();
    }

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Ferlo"));
        window->resize(900, 600);
        window->show();
        still.setReduced(true);
        editor.setAlertService(&alerts);
        editor.setSchema(shippedSchema());
        editor.setMotionSetting(&still);
        editor.setBeep([this] { ++beeps; });
    }

    void TearDown() override
    {
        editor.cancelRuleSheet();
        QCoreApplication::processEvents();
    }

    // Opens the sheet on `rule` of `folder` (none: a rule of no folder).
    void open(const RulePtr& rule, const ComVantorel_FerloFolder::Ptr& folder = nullptr)
    {
        editor.runForWindow(window.get(), folder, rule, [this](const RulePtr& edited) {
            finished = edited;
            ++handled;
        });
        ASSERT_TRUE(editor.ruleSheet());
    }

    // Opens the sheet as open() does, where the X server draws it, and
    // gives it the keyboard: the first step of the tests with real input
    // under Xvfb.
    void openWithKeyboard(const RulePtr& rule, const ComVantorel_FerloFolder::Ptr& folder = nullptr)
    {
        open(rule, folder);
        sheet().move(20, 20);
        sheet().show();
        ASSERT_TRUE(ferlotest::RealInput::focusWindow(&sheet()));
        settle();
    }

    ComVantorel_FerloRuleSheet& sheet() { return *editor.ruleSheet(); }

    // Every displayed row of a list, nested ones included.
    static QList<Row*> rowsOf(const platform::ui::TiledView& view)
    {
        QList<Row*> rows;
        for (int index = 0; index < view.itemCount(); ++index)
            rows.append(static_cast<Row*>(view.itemAtIndex(index)));
        return rows;
    }
    QList<Row*> conditionRows() { return rowsOf(*sheet().conditionView()); }
    QList<Row*> actionRows() { return rowsOf(*sheet().actionView()); }

    // Lets alerts asked on a later turn of the event loop arrive.
    void settle(int turns = 5)
    {
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents();
    }

    QStringList askedTexts() const
    {
        QStringList texts;
        for (const auto& asked : alerts.asked())
            texts.append(asked.request.title + QStringLiteral(" / ") + asked.request.text);
        return texts;
    }

    std::unique_ptr<QWidget> window;
    platform::ui::MotionSetting still;
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;
    RulePtr finished;
    int handled = 0;
    int beeps = 0;
};

} // namespace sheettest
