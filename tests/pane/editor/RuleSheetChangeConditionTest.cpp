// Changing the attribute or operator of a condition whose match pattern
// captures a custom token that an action uses (offscreen, real rows): the
// sheet asks first, "Cancel" keeps the row as it was, "Delete" changes it
// and announces the deletion, so that the action's pattern drops the token
// and OK never saves a pattern naming a token nothing captures.

#include "model/actions/Action.h"
#include "model/tokens/FormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "platform/ui/ComboBoxMenuAdapter.h"
#include "tests/pane/editor/ClientRenameRule.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include <QComboBox>
#include <QPushButton>

using namespace sheettest;
using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using Notifier = ComVantorel_FerloCustomTokenNotifier;
using rowviewstest::choose;

namespace {

// Compared whole with an entry of askedTexts(), heading and body joined by " / ", so a rewording
// of the alert has to be made here as well.
const QString changeSingular = QStringLiteral(
    "Change Condition / This condition contains a custom token that is being used by some actions. Continuing will "
    "remove it from the patterns where it is used.");

// The names of the format tokens in the stored rename pattern of `rule`.
QStringList renameTokenNames(const ComVantorel_FerloRule& rule)
{
    QStringList names;
    const Array actions = rule.actions();
    const auto action = actions.isEmpty() ? nullptr : actions.at(0).as<ComVantorel_FerloAction>();
    // The marker keeps a missing action apart from a pattern without tokens: an empty list is the
    // expected result after "Delete", and a rule that lost its action must not pass for it.
    if (!action)
        return {QStringLiteral("<no action>")};
    for (const Value& element : action->parameter().toArray())
        if (const auto token = element.as<ComVantorel_FerloFormatToken>())
            names.append(token->name());
    return names;
}

class RuleSheetChangeConditionTest : public SheetTest {
protected:
    // Looks the row up afresh at each call, so no pointer is held across open() or a change of the
    // condition. The sheet needs at least one condition row, as front() of an empty list is
    // undefined.
    ComVantorel_FerloSimpleRowContent* content()
    {
        return conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    }
    // Null when the first row's controller is of another class.
    ComVantorel_FerloSimpleCriteriaController* condition()
    {
        return dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(conditionRows().front()->criteriaController());
    }
};

} // namespace

TEST_F(RuleSheetChangeConditionTest, ChangingAPatternWhoseTokenAnActionUsesAsksFirst)
{
    struct Case {
        const char* name;
        bool attribute; // else the operator
        int answer;     // 0 "Delete", 1 "Cancel"
    };
    for (const Case& c : {Case{"attribute, cancelled", true, 1}, Case{"attribute, agreed", true, 0},
                          Case{"operator, cancelled", false, 1}, Case{"operator, agreed", false, 0}}) {
        SCOPED_TRACE(c.name);
        // With true the rename pattern uses the token that the condition captures, which is what
        // makes the sheet ask. Each pass opens its own rule, so no case builds on the one before.
        open(clientRenameRule(true));
        QList<QStringList> deleted;
        const QMetaObject::Connection heard
            = QObject::connect(editor.customTokenNotifier(), &Notifier::tokensDeleted, [&](const Notifier::TokenList& tokens) {
                  QStringList names;
                  for (const platform::ObjectPtr& token : tokens)
                      if (const auto* format = dynamic_cast<const ComVantorel_FerloFormatToken*>(token.get()))
                          names.append(format->name());
                  // One entry per signal, even if no name was found, so the size of `deleted`
                  // counts the announcements.
                  deleted.append(names);
              });
        ASSERT_TRUE(content() && condition());
        // The list of asked alerts keeps growing over the passes; mid(asked) later leaves only
        // what this pass added.
        const int asked = int(alerts.asked().size());
        // Queued before the choice, because the choice itself brings up the question.
        alerts.queueAnswer(c.answer);
        ASSERT_TRUE(c.attribute ? choose(*content()->attributePopUp(), QStringLiteral("dateAdded"))
                                : choose(*content()->operatorPopUp(), QStringLiteral("string is")));
        settle();
        EXPECT_EQ(askedTexts().mid(asked), QStringList{changeSingular});
        const bool agreed = c.answer == 0;
        EXPECT_EQ(condition()->attributeKey(), agreed && c.attribute ? QStringLiteral("dateAdded") : QStringLiteral("name"));
        // Two booleans are compared: after "Cancel" the operator must still be "string matches",
        // after "Delete" it may be anything else, since a date attribute brings an operator of its
        // own.
        EXPECT_EQ(condition()->operatorKey().value_or(QString()) == QStringLiteral("string matches"), !agreed);
        EXPECT_EQ(content()->attributePopUp()->currentData().toString(), condition()->attributeKey())
            << "the pop-up shows what the row holds";
        // Stops here on a wrong count, as front() below needs an entry.
        ASSERT_EQ(deleted.size(), agreed ? 1 : 0);
        if (agreed) {
            EXPECT_TRUE(deleted.front().join(QLatin1Char(' ')).contains(QStringLiteral("client")));
        }
        // The handler refers to this pass's `deleted`, while the notifier is used again in the
        // next pass.
        QObject::disconnect(heard);

        // The text value "Name is" needs (a date row has its default).
        condition()->valueState().text = QStringLiteral("pdf");
        // Saving shows whether the stored rule, and not just the row, followed the answer.
        sheet().okButton()->click();
        settle();
        ASSERT_EQ(handled, 1) << askedTexts().join(QLatin1Char('\n')).toStdString();
        // Set back so that the next pass can expect exactly 1 again.
        handled = 0;
        EXPECT_EQ(renameTokenNames(*finished),
                  agreed ? QStringList() : QStringList{QStringLiteral("ferlocustomtoken:client")})
            << "the action follows the condition";
    }
}

TEST_F(RuleSheetChangeConditionTest, APatternWhoseTokenNothingUsesChangesWithoutAQuestion)
{
    // With false no action uses the captured token, so the same operator change as above has to go
    // through with no answer queued.
    open(clientRenameRule(false));
    const int asked = int(alerts.asked().size());
    ASSERT_TRUE(choose(*content()->operatorPopUp(), QStringLiteral("string is")));
    settle();
    EXPECT_EQ(int(alerts.asked().size()), asked);
    EXPECT_EQ(condition()->operatorKey().value_or(QString()), QStringLiteral("string is"));
}
