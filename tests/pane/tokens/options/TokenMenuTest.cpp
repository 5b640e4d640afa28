// The token menu by kind of token, what its choices do to the token in the
// field, and the titles of chosen list items.

#include "TokenOptionTestSupport.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/TokenOptionEditors.h"

#include <QMenu>

#include <memory>

namespace {

using namespace tokenoptionstest;
using Editors = ComVantorel_FerloTokenOptionEditors;

// "*" marks a checked item, "-" a separator, ">" a submenu, "~" a disabled item.
QStringList itemsOf(const QMenu& menu)
{
    // The marks come in a fixed order: the star, the tilde, the title and then the arrow, as in
    // *3rd item or ~Edit Date Pattern…. Only the top level is walked, so a submenu appears as a
    // title with an arrow and its own items are not listed.
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            items.append(QStringLiteral("-"));
        else
            items.append((action->isChecked() ? QStringLiteral("*") : QString())
                         + (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text()
                         + (action->menu() ? QStringLiteral(">") : QString()));
    }
    return items;
}

// Matches the whole title and returns the first hit, or nullptr when there is none. Submenus are
// not searched.
QAction* itemTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Lets a row of a test table build its token in place: the subformat decides the kind and the
// function sets the options that differ from the defaults.
TokenPtr configured(ComVantorel_FerloSubformat subformat, const std::function<void(Token&)>& configure)
{
    TokenPtr token = tokenOfKind(QStringLiteral("value"), subformat);
    configure(*token);
    return token;
}

// Every menu compared in full below ends with these items. The list starts with a separator, so
// the tests can append it to whatever the kind of token adds in front.
const QStringList ending{"-", "Replace text…", "-", "Set default…"};

TEST(TokenMenuTest, TheMenuOffersWhatTheKindOfTokenHas)
{
    FieldWindow host;
    Editors editors;
    using S = ComVantorel_FerloSubformat;
    // The fixed digit choices with none checked, for tokens whose digit count is not among them.
    // The closing separator divides them from the extra item such a count gets.
    const QStringList numbers{"No change", "0", "00", "000", "0000", "-"};
    const QStringList numberEditors{"Edit Number Format…", "Adjust Number…"};
    const auto list = S::listOf(S::string());
    // The check mark sits on a fixed item where one fits the token. Otherwise a checked item is
    // added after the fixed ones: selection 2 adds 3rd item, 7 digits add a row of seven zeros,
    // and 12 digits are written out as (12 digits). The date pattern item is disabled here, where
    // the context holds nothing but the field.
    const struct {
        const char* kind;
        TokenPtr token;
        QStringList items;
    } cases[] = {
        {"alternate formats", configured(S::string(), [](Token& t) {
             t.setAlternateFormat(QStringLiteral("short"), QStringLiteral("k1"), 0);
             t.setAlternateFormat(QStringLiteral("long"), QStringLiteral("k2"), 1);
             // The index matches the one given last to setAlternateFormat, so 1 puts the mark on
             // long.
             t.setAlternateFormatIndex(1);
         }), QStringList{"short", "*long"}},
        {"whole list", configured(list, [](Token& t) { t.setListSelection(Token::wholeList); }),
         QStringList{"*First Item,…, Last Item", "First Item", "Last Item", "-", "Select List Item…", "-",
                     "Text Format>"}},
        {"last item", configured(list, [](Token& t) { t.setListSelection(-1); }),
         QStringList{"First Item,…, Last Item", "First Item", "*Last Item", "-", "Select List Item…", "-",
                     "Text Format>"}},
        {"third item", configured(list, [](Token& t) { t.setListSelection(2); }),
         QStringList{"First Item,…, Last Item", "First Item", "Last Item", "-", "*3rd item", "-",
                     "Select List Item…", "-", "Text Format>"}},
        {"text", configured(S::string(), [](Token& t) { t.setStringCase(Token::UpperCase); }),
         QStringList{"No change", "Title Case", "lowercase", "*UPPERCASE"}},
        {"number, no digits", configured(S::number(), [](Token&) {}),
         QStringList{"*No change", "0", "00", "000", "0000", "-"} + numberEditors},
        {"number, 1 digit", configured(S::number(), [](Token& t) { t.setIntegerDigits(1); }),
         QStringList{"No change", "*0", "00", "000", "0000", "-"} + numberEditors},
        {"number, 4 digits", configured(S::number(), [](Token& t) { t.setIntegerDigits(4); }),
         QStringList{"No change", "0", "00", "000", "*0000", "-"} + numberEditors},
        {"number, 7 digits", configured(S::number(), [](Token& t) { t.setIntegerDigits(7); }),
         numbers + QStringList{"*0000000", "-"} + numberEditors},
        {"number, 12 digits", configured(S::number(), [](Token& t) { t.setIntegerDigits(12); }),
         numbers + QStringList{"*(12 digits)", "-"} + numberEditors},
        {"date", configured(S::date(), [](Token&) {}), QStringList{"~Edit Date Pattern…", "Adjust Date…"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        host.show(c.token);
        // The menu is handed over to the caller, so the pointer deletes it at the end of each
        // pass.
        const std::unique_ptr<QMenu> menu(editors.menuForToken(c.token, {host.field, {}, {}}));
        ASSERT_TRUE(menu);
        EXPECT_EQ(itemsOf(*menu), c.items + ending);
    }
}

// A use of the custom token "code" in a condition that captures `mask`.
TokenPtr captureOf(const TokenPtr& custom, quint32 mask)
{
    auto instance = ComVantorel_FerloMatchToken::initCustomTokenWithName(custom->name(), 1);
    // Ties this use to the custom token it stands for. The menu code is given such uses and has to
    // tell which of them belong to the token whose menu is asked for.
    instance->setSourceToken(custom);
    instance->setCaptureToken(false);
    // The mask says what the use captures: text, numbers or both.
    instance->setTypeMask(mask);
    return instance;
}

TEST(TokenMenuTest, ACustomTokenCountsAsTextOrNumberByItsOtherUsesInTheRule)
{
    using Match = ComVantorel_FerloMatchToken;
    // Two custom tokens, so that uses of one can be shown not to count for the other.
    const TokenPtr code = Match::initCustomTokenWithName(Match::customTokenPrefix + QStringLiteral("code"), 1);
    const TokenPtr other = Match::initCustomTokenWithName(Match::customTokenPrefix + QStringLiteral("other"), 1);
    TokenPtr used = Token::initWithName(QStringLiteral("code"));
    used->setSubformat(ComVantorel_FerloSubformat::number()); // its own kind does not count
    // With a source token set, the kinds come from the uses of that source in the rule and no
    // longer from the token's own subformat.
    used->setSourceToken(code);
    const TokenPtr text = captureOf(code, Match::textMask);
    const TokenPtr number = captureOf(code, Match::numberMask);
    const TokenPtr both = captureOf(code, Match::textMask | Match::numberMask);
    // The expected flags are text first, then number. Uses add up: one for text and one for
    // numbers give the same result as a single use with both bits in its mask. A use of another
    // custom token adds nothing, nor does the custom token itself. The last case has no source
    // token, so it goes by its own number subformat although a text use is present.
    const struct {
        const char* uses;
        TokenPtr token;
        QList<TokenPtr> instances;
        Editors::ValueKinds kinds;
    } cases[] = {
        {"none", used, {}, {false, false}},
        {"text", used, {text}, {true, false}},
        {"number", used, {number}, {false, true}},
        {"text and number apart", used, {text, number}, {true, true}},
        {"text and number in one", used, {both}, {true, true}},
        {"another custom token's", used, {captureOf(other, Match::textMask)}, {false, false}},
        {"the custom token itself", used, {code}, {false, false}},
        {"a plain token by itself", numberToken(), {text}, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uses);
        EXPECT_EQ(Editors::valueKinds(c.token, c.instances), c.kinds);
    }

    // Both kinds: both submenus.
    FieldWindow host;
    Editors editors;
    host.show(used);
    // The fourth member is a function that supplies the uses in the rule when the menu needs them.
    // It refers to the local tokens, which outlive the menu made from it.
    Editors::Context context{host.field, {}, {}, [&] { return QList<TokenPtr>{text, number}; }};
    const std::unique_ptr<QMenu> menu(editors.menuForToken(used, context));
    ASSERT_TRUE(menu);
    // With two kinds the choices move into a submenu each; a token of one kind has them at the top
    // level of its menu.
    EXPECT_EQ(itemsOf(*menu), (QStringList{"Text Format>", "Number Format>"} + ending));
}

TEST(TokenMenuTest, ACounterOffersItsBehaviourAndSequence)
{
    FieldWindow host;
    Editors editors;
    // The lookup gives a pointer to a more general token, and the cast yields null if the token is
    // not a counter, which the assertion catches.
    const auto counter = std::dynamic_pointer_cast<ComVantorel_FerloCounterFormatToken>(
        ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("counter")));
    ASSERT_TRUE(counter);
    // Only the sequence is changed, so the first check mark below shows the default behaviour and
    // the second shows this choice.
    counter->setSequenceType(ComVantorel_FerloCounterFormatToken::Letters);
    host.show(counter);
    const std::unique_ptr<QMenu> menu(editors.menuForToken(counter, {host.field, {}, {}}));
    const QStringList items = itemsOf(*menu);
    ASSERT_GE(items.size(), 5);
    // Just the part that belongs to counters is compared; further items may follow.
    EXPECT_EQ(items.mid(0, 5), (QStringList{"*Always increment", "Use lowest available", "-", "1, 2, 3…", "*a, b, c…"}));
    itemTitled(*menu, QStringLiteral("Use lowest available"))->trigger();
    const auto edited = std::dynamic_pointer_cast<ComVantorel_FerloCounterFormatToken>(host.tokenInField());
    ASSERT_TRUE(edited);
    // The choice shows in the token now in the field, while the counter the menu was made for
    // keeps its old behaviour.
    EXPECT_EQ(edited->behavior(), ComVantorel_FerloCounterFormatToken::UseLowestAvailable);
    EXPECT_EQ(counter->behavior(), ComVantorel_FerloCounterFormatToken::AlwaysIncrement);
}

TEST(TokenMenuTest, AChoiceReplacesTheTokenByAChangedCopyAndAnEditorItemOpensItsEditor)
{
    FieldWindow host;
    Editors editors;
    editors.numberAdjustmentEditor().setMotionSetting(&host.still);
    const TokenPtr token = tokenOfKind(QStringLiteral("size"), ComVantorel_FerloSubformat::number());
    host.show(token);
    int changes = 0;
    // The second member is called after a change to the field, so the counter tells how many
    // choices took effect.
    const Editors::Context context{host.field, [&changes] { ++changes; }, {}};
    std::unique_ptr<QMenu> menu(editors.menuForToken(token, context));
    itemTitled(*menu, QStringLiteral("000"))->trigger();
    EXPECT_EQ(changes, 1);
    // Three zeros stand for three integer digits. The token opened on keeps 0, which means no
    // fixed number of digits.
    EXPECT_EQ(host.tokenInField()->integerDigits(), 3u);
    EXPECT_EQ(token->integerDigits(), 0u);
    itemTitled(*menu, QStringLiteral("000"))->trigger();
    EXPECT_EQ(changes, 1) << "the token has left the field: nothing changes";

    // A menu acts on the token it was made for, so going on needs a new menu for the copy that is
    // now in the field.
    const TokenPtr shown = host.tokenInField();
    menu.reset(editors.menuForToken(shown, context));
    itemTitled(*menu, QStringLiteral("Adjust Number…"))->trigger();
    ASSERT_TRUE(editors.numberAdjustmentEditor().isOpen());
    editors.numberAdjustmentEditor().numberField()->setValue(5);
    // The value set in the number field reaches the token on closing, which is the second change
    // counted below.
    editors.numberAdjustmentEditor().close();
    ferlotest::processEventsUntil([&] { return !editors.numberAdjustmentEditor().isOpen(); });
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(host.tokenInField()->valueAdjustment().toInteger(), 5);
    // The new copy is made from the one before it, so the digits chosen earlier are kept beside
    // the adjustment.
    EXPECT_EQ(host.tokenInField()->integerDigits(), 3u);
}

TEST(TokenMenuTest, AChosenListItemIsNamedByItsOrdinal)
{
    // Selections from 0 up are named one higher, so 21 is the 22nd item, which also checks that
    // the ending follows the last digit. Negative ones drop the sign and count from the end: -3 is
    // the 3rd.
    const struct {
        qint64 selection;
        const char* title;
    } cases[] = {{0, "1st item"}, {1, "2nd item"}, {21, "22nd item"}, {-1, "1st item from the end"},
                 {-3, "3rd item from the end"}};
    for (const auto& c : cases)
        EXPECT_EQ(Editors::listSelectionTitle(c.selection), QString::fromUtf8(c.title)) << c.selection;
}

} // namespace
