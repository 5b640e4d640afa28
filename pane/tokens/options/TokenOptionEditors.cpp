/*
 * Builds the menu of a token and carries out what is chosen in it. Items either set an option
 * directly, through change(), or open an editor popover, through run(); both end in
 * replaceTokenInField(), which swaps the token for an edited copy, and tokenChanged is called only
 * after that swap succeeded. The menu actions hold the token and the context by value, so they do
 * not depend on the caller's variables. Those that open an editor also hold this object, which
 * therefore has to outlive the menus it makes.
 */
#include "pane/tokens/options/TokenOptionEditors.h"

#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/NumberFormatter.h"
#include "pane/tokens/options/DateAdjustmentController.h"
#include "pane/tokens/options/DefaultTextValueController.h"
#include "pane/tokens/options/NumberAdjustmentController.h"
#include "pane/tokens/options/NumberFormatEditorController.h"
#include "pane/tokens/options/OccurrencePicker.h"
#include "pane/tokens/options/ReplaceTextController.h"
#include "pemmet/StringHelpers.h"
#include "platform/ui/TokenField.h"

#include <QLocale>
#include <QMenu>
#include <QTextCursor>

#include <algorithm>

namespace {

using TokenPtr = ComVantorel_FerloTokenOptionEditors::TokenPtr;
using Token = ComVantorel_FerloFormatToken;

// Only a marked item is made checkable, so the others show no empty check box. The connection
// lives as long as `menu`, the menu that created the action, even when the action is also shown in
// another one.
QAction* addItem(QMenu* menu, const QString& title, bool marked, std::function<void()> action)
{
    QAction* item = menu->addAction(title);
    if (marked) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

// The editors' members are made on first use, owned by `owner`.
template <typename Editor>
Editor& editorOf(QPointer<Editor>& slot, QObject* owner)
{
    // A QPointer turns null when its editor is destroyed, so the next use makes a new one instead
    // of reaching a dead object.
    if (!slot)
        slot = new Editor(owner);
    return *slot;
}

} // namespace

ComVantorel_FerloTokenOptionEditors::ComVantorel_FerloTokenOptionEditors(QObject* parent) : QObject(parent) {}

ComVantorel_FerloTokenOptionEditors::~ComVantorel_FerloTokenOptionEditors() = default;

QString ComVantorel_FerloTokenOptionEditors::listSelectionTitle(qint64 selection)
{
    // The untranslated titles are English: the C locale (no language
    // chosen) takes English ordinals, not ICU's root "1th".
    const QString locale = QLocale().language() == QLocale::C ? QStringLiteral("en") : QString();
    // Selections count from 0 at the start and from -1 at the end: 1 gives "2nd item", -3 gives
    // "3rd item from the end". The whole-list value has no title here; addListPart() handles it
    // before calling.
    if (selection >= 0)
        return tr("%1 item").arg(PemmetOrdinalStringForNumber(selection + 1, locale));
    return tr("%1 item from the end").arg(PemmetOrdinalStringForNumber(-selection, locale));
}

QString ComVantorel_FerloTokenOptionEditors::digitsTitle(quint64 digits)
{
    // Formatting zero makes the padding itself the title, so the menu shows the digits just as the
    // formatter writes them.
    ComVantorel_FerloNumberFormatter formatter;
    formatter.setMinimumIntegerDigits(digits);
    return formatter.stringFromNumber(platform::Value(0));
}

ComVantorel_FerloNumberFormatEditorController& ComVantorel_FerloTokenOptionEditors::numberFormatEditor()
{
    return editorOf(numberFormat_, this);
}

ComVantorel_FerloDefaultTextValueController& ComVantorel_FerloTokenOptionEditors::defaultTextEditor()
{
    return editorOf(defaultText_, this);
}

ComVantorel_FerloDateAdjustmentController& ComVantorel_FerloTokenOptionEditors::dateAdjustmentEditor()
{
    return editorOf(dateAdjustment_, this);
}

ComVantorel_FerloNumberAdjustmentController& ComVantorel_FerloTokenOptionEditors::numberAdjustmentEditor()
{
    return editorOf(numberAdjustment_, this);
}

ComVantorel_FerloOccurrencePicker& ComVantorel_FerloTokenOptionEditors::listItemPicker()
{
    return editorOf(listItem_, this);
}

ComVantorel_FerloReplaceTextController& ComVantorel_FerloTokenOptionEditors::replaceTextEditor()
{
    return editorOf(replaceText_, this);
}

void ComVantorel_FerloTokenOptionEditors::run(ComVantorel_FerloTokenOptionEditor& editor, const TokenPtr& token,
                                              const Context& context)
{
    if (!context.field)
        return;
    // Set before the popover opens, so that this opening already follows it.
    if (context.motion)
        editor.setMotionSetting(context.motion());
    // The callback runs when the editor closes, possibly long after the menu is gone, so it keeps
    // its own copy of the context. If the field has been destroyed by then, its QPointer is null,
    // replaceTokenInField() returns false and tokenChanged is not called.
    editor.runForToken(context.field->window(), context.field, token,
                       [context](const TokenPtr& original, const TokenPtr& edited) {
                           if (ComVantorel_FerloTokenOptionEditor::replaceTokenInField(context.field, original, edited)
                               && context.tokenChanged)
                               context.tokenChanged();
                       });
}

void ComVantorel_FerloTokenOptionEditors::placeCaretAfter(const TokenPtr& token, platform::ui::TokenField* field)
{
    if (!field)
        return;
    // A token no longer in the field puts the caret at the end.
    const qsizetype index = field->stringIndexOfToken(token);
    // A token takes one position in the field's string: one at index 4 puts the caret at 5.
    const qsizetype at = index == platform::ui::TokenField::notFound ? field->stringLength() : index + 1;
    field->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(int(std::min(at, field->stringLength())));
    field->setTextCursor(cursor);
}

void ComVantorel_FerloTokenOptionEditors::change(const TokenPtr& token, const Context& context,
                                                 const std::function<void(Token&)>& change)
{
    // The change is made on a copy because other patterns may share the token. Choosing the value
    // already set yields an equal copy, so the field is left alone and tokenChanged is not called.
    auto copy = std::dynamic_pointer_cast<Token>(token->copy());
    change(*copy);
    if (!copy->isEqual(*token) && ComVantorel_FerloTokenOptionEditor::replaceTokenInField(context.field, token, copy)
        && context.tokenChanged)
        context.tokenChanged();
}

QMenu* ComVantorel_FerloTokenOptionEditors::menuForToken(const TokenPtr& token, const Context& context,
                                                         QWidget* parent)
{
    if (!token || !context.field)
        return nullptr;
    auto* menu = new QMenu(parent);
    // The order decides: a token with alternate formats offers those alone from this part, even if
    // it is also list or date valued. The list part adds the value submenus itself.
    if (token->hasAlternateFormats())
        addAlternateFormats(menu, token, context);
    else if (token->isListValued())
        addListPart(menu, token, context);
    else
        addValuePart(menu, token, context);
    if (!menu->isEmpty())
        menu->addSeparator();
    addItem(menu, tr("Replace text…"), false, [this, token, context] { run(replaceTextEditor(), token, context); });
    menu->addSeparator();
    addItem(menu, tr("Set default…"), false, [this, token, context] { run(defaultTextEditor(), token, context); });
    return menu;
}

void ComVantorel_FerloTokenOptionEditors::addAlternateFormats(QMenu* menu, const TokenPtr& token,
                                                              const Context& context)
{
    // The item's position is the format index that gets stored, so the formats have to be listed
    // in the token's own order.
    for (qint64 i = 0; i < token->alternateFormatCount(); ++i)
        addItem(menu, token->alternateFormatDisplayStringAtIndex(i), token->alternateFormatIndex() == i,
                [token, context, i] { change(token, context, [i](Token& t) { t.setAlternateFormatIndex(i); }); });
}

void ComVantorel_FerloTokenOptionEditors::addListPart(QMenu* menu, const TokenPtr& token, const Context& context)
{
    const qint64 selection = token->listSelection();
    const auto select = [token, context](qint64 value) {
        return [token, context, value] { change(token, context, [value](Token& t) { t.setListSelection(value); }); };
    };
    addItem(menu, tr("First Item,%1, Last Item").arg(QChar(0x2026)), selection == Token::wholeList,
            select(Token::wholeList));
    addItem(menu, tr("First Item"), selection == 0, select(0));
    addItem(menu, tr("Last Item"), selection == -1, select(-1));
    // A selection that none of the three fixed items stands for, such as 1 or -3, gets its own
    // checked item; without it the menu would show no current choice.
    if (selection != Token::wholeList && selection != 0 && selection != -1) {
        menu->addSeparator();
        addItem(menu, listSelectionTitle(selection), true, select(selection));
    }
    menu->addSeparator();
    addItem(menu, tr("Select List Item…"), false, [this, token, context] {
        // The picker opens over the editor's own popover, from a field whose
        // caret stands just after the token it changes.
        placeCaretAfter(token, context.field);
        run(listItemPicker(), token, context);
    });
    // The first kind that matches wins, so a list gets at most one value submenu. Unlike
    // addValuePart(), this asks the token itself and not the other uses of a custom token.
    QMenu* values = token->isDateValued()     ? dateMenu(menu, token, context)
                    : token->isTextValued()   ? stringMenu(menu, token, context)
                    : token->isNumberValued() ? numberMenu(menu, token, context)
                                              : nullptr;
    if (values) {
        menu->addSeparator();
        addSubmenuItem(menu, values);
    }
}

ComVantorel_FerloTokenOptionEditors::ValueKinds
ComVantorel_FerloTokenOptionEditors::valueKinds(const TokenPtr& token, const QList<TokenPtr>& instances)
{
    // Without a source token the token speaks for itself, and the instances are not looked at.
    if (!token->sourceToken())
        return {token->isTextValued(), token->isNumberValued()};
    ValueKinds kinds;
    const TokenPtr root = token->rootFormatToken();
    for (const TokenPtr& instance : instances) {
        if (kinds.text && kinds.number)
            break;
        // Skipped are instances of other custom tokens and the root itself. With the root, one
        // text use and one number use of another root in the list, the result is text only. A
        // token without a root gets neither kind.
        if (!root || !instance || instance == root || instance->rootFormatToken() != root)
            continue;
        kinds.text = kinds.text || instance->isTextValued();
        kinds.number = kinds.number || instance->isNumberValued();
    }
    return kinds;
}

void ComVantorel_FerloTokenOptionEditors::addValuePart(QMenu* menu, const TokenPtr& token, const Context& context)
{
    addCounterItems(menu, token, context);
    // Without a customTokenInstances callback the list is empty, so a token with a source token
    // gets neither text nor number options.
    const ValueKinds kinds =
        valueKinds(token, context.customTokenInstances ? context.customTokenInstances() : QList<TokenPtr>());
    QList<QMenu*> submenus;
    if (kinds.text)
        submenus.append(stringMenu(menu, token, context));
    if (kinds.number)
        submenus.append(numberMenu(menu, token, context));
    if (token->isDateValued())
        submenus.append(dateMenu(menu, token, context));
    // A single kind needs no submenu: its actions are shown directly, after a separator if counter
    // items came first. The submenu still owns those actions and, as a child of `menu`, lives as
    // long as it does. With two or more kinds each gets its own entry.
    if (submenus.size() == 1) {
        if (!menu->isEmpty())
            menu->addSeparator();
        menu->addActions(submenus.first()->actions());
        return;
    }
    for (QMenu* submenu : submenus)
        addSubmenuItem(menu, submenu);
}

void ComVantorel_FerloTokenOptionEditors::addCounterItems(QMenu* menu, const TokenPtr& token, const Context& context)
{
    const auto counter = std::dynamic_pointer_cast<ComVantorel_FerloCounterFormatToken>(token);
    if (!counter)
        return;
    using Counter = ComVantorel_FerloCounterFormatToken;
    const auto set = [token, context](std::function<void(Counter&)> apply) {
        return [token, context, apply] {
            // The cast relies on copy() returning the same class: `token` was found to be a
            // counter above, and change() passes a copy of it.
            change(token, context, [apply](Token& t) { apply(static_cast<Counter&>(t)); });
        };
    };
    for (qint64 behavior : {qint64(Counter::AlwaysIncrement), qint64(Counter::UseLowestAvailable)})
        addItem(menu, behavior == Counter::AlwaysIncrement ? tr("Always increment") : tr("Use lowest available"),
                counter->behavior() == behavior, set([behavior](Counter& c) { c.setBehavior(behavior); }));
    menu->addSeparator();
    // The two groups are independent: each setter changes one property of the copy, and each group
    // marks its own current value.
    for (qint64 type : {qint64(Counter::Digits), qint64(Counter::Letters)})
        addItem(menu, type == Counter::Digits ? tr("1, 2, 3…") : tr("a, b, c…"), counter->sequenceType() == type,
                set([type](Counter& c) { c.setSequenceType(type); }));
}

QMenu* ComVantorel_FerloTokenOptionEditors::stringMenu(QMenu* parent, const TokenPtr& token, const Context& context)
{
    auto* menu = new QMenu(tr("Text Format"), parent);
    const QStringList titles{tr("No change"), tr("Title Case"), tr("lowercase"), tr("UPPERCASE")};
    // The position in `titles` is the stored case value, 0 for no change up to 3 for uppercase, so
    // reordering the titles would change what each item sets.
    for (quint64 textCase = 0; textCase < quint64(titles.size()); ++textCase)
        addItem(menu, titles.at(qsizetype(textCase)), token->stringCase() == textCase, [token, context, textCase] {
            change(token, context, [textCase](Token& t) { t.setStringCase(textCase); });
        });
    return menu;
}

QMenu* ComVantorel_FerloTokenOptionEditors::numberMenu(QMenu* parent, const TokenPtr& token, const Context& context)
{
    auto* menu = new QMenu(tr("Number Format"), parent);
    const quint64 digits = token->integerDigits();
    const auto setDigits = [token, context](quint64 count) {
        return [token, context, count] { change(token, context, [count](Token& t) { t.setIntegerDigits(count); }); };
    };
    addItem(menu, tr("No change"), digits == 0, setDigits(0));
    for (quint64 count = 1; count <= 4; ++count)
        addItem(menu, digitsTitle(count), digits == count, setDigits(count));
    menu->addSeparator();
    // Counts above the four fixed items get a checked item of their own: 7 is shown as seven
    // zeros, while 12 is written "(12 digits)" to keep the menu narrow.
    if (digits >= 5) {
        addItem(menu, digits > 9 ? tr("(%1 digits)").arg(digits) : digitsTitle(digits), true, setDigits(digits));
        menu->addSeparator();
    }
    addItem(menu, tr("Edit Number Format…"), false, [this, token, context] { run(numberFormatEditor(), token, context); });
    addItem(menu, tr("Adjust Number…"), false, [this, token, context] { run(numberAdjustmentEditor(), token, context); });
    return menu;
}

QMenu* ComVantorel_FerloTokenOptionEditors::dateMenu(QMenu* parent, const TokenPtr& token, const Context& context)
{
    auto* menu = new QMenu(tr("Date Format"), parent);
    QAction* pattern = addItem(menu, tr("Edit Date Pattern…"), false, [token, context] {
        if (context.editDatePattern)
            context.editDatePattern(token);
    });
    // Without an editDatePattern callback the item stays visible but disabled.
    pattern->setEnabled(bool(context.editDatePattern));
    addItem(menu, tr("Adjust Date…"), false, [this, token, context] { run(dateAdjustmentEditor(), token, context); });
    return menu;
}

void ComVantorel_FerloTokenOptionEditors::addSubmenuItem(QMenu* menu, QMenu* submenu)
{
    const QList<QAction*> items = submenu->actions();
    if (items.isEmpty())
        return;
    // A lone action is put straight into the menu, sparing the user a submenu with one entry; an
    // empty submenu adds nothing.
    if (items.size() == 1)
        menu->addAction(items.first());
    else
        menu->addMenu(submenu);
}
