/*
 * Edits a file-name pattern and keeps a rendered example beside it. Every pattern change arrives
 * at patternChanged(), which refreshes the example and looks for an "other" token to swap for a
 * picked attribute. That swap runs in two stages, a zero timer and then the picker's callback, and
 * replacingOther_ spans both so that they don't overlap. The swap works on the edit field, while
 * the example and the date editor prefer or require the source field. Clicking a token leads
 * through menuForToken(), which may open the nested date editor.
 */
#include "pane/tokens/FilenamePatternEditorController.h"

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/FormatContext.h"
#include "model/tokens/MatchToken.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/ValueObjectPlaceholder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using platform::Array;
using platform::Value;
using Context = ComVantorel_FerloFormatContext;

namespace {

// These are compared with the names of tokens, so they must match the token class's own names and
// are not translated.
const QString pathSeparatorName = QStringLiteral("pathSeparator");
const QString counterName = QStringLiteral("counter");
const QString otherName = QStringLiteral("other");

} // namespace

ComVantorel_FerloFilenamePatternEditorController::ComVantorel_FerloFilenamePatternEditorController(QObject* parent)
    : ComVantorel_FerloPatternEditorController(parent)
{
    setAllowsPathSeparator(false);
}

ComVantorel_FerloFilenamePatternEditorController::~ComVantorel_FerloFilenamePatternEditorController() = default;

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloFilenamePatternEditorController::tokenClass() const
{
    return ComVantorel_FerloFilenameFormatToken::formatClass();
}

void ComVantorel_FerloFilenamePatternEditorController::setAllowsPathSeparator(bool allows)
{
    allowsPathSeparator_ = allows;
    setExcludedCharacters(allows ? QSet<QChar>() : QSet<QChar>{QLatin1Char(':')});
}

quint64 ComVantorel_FerloFilenamePatternEditorController::formattingOptionsMask() const
{
    const quint64 name = Context::NoLeadingDot | Context::SlashToColon | Context::ExampleRendering;
    return allowsPathSeparator_ ? name | Context::PathMode : name;
}

QString ComVantorel_FerloFilenamePatternEditorController::renamingInstruction()
{
    return tr("Type text and click/drag elements to create a renaming pattern. Click on elements after you have "
              "added them for more options.");
}

QString ComVantorel_FerloFilenamePatternEditorController::folderInstruction()
{
    return tr("Type text and click/drag elements to create a folder pattern. Click on elements after you have "
              "added them for more options.");
}

QString ComVantorel_FerloFilenamePatternEditorController::commentInstruction()
{
    return tr("Type text and click/drag elements to create a comment. Click on elements after you have added them "
              "for more options.");
}

QStringList ComVantorel_FerloFilenamePatternEditorController::dragTokenNames() const
{
    // The path separator takes the counter's place in a folder path.
    QStringList names = tokenClass().tokenNames();
    names.removeAll(allowsPathSeparator_ ? counterName : pathSeparatorName);
    // "other…" stands for an attribute chosen in the attribute picker:
    // without one it would stay a placeholder.
    if (!attributePicker_)
        names.removeAll(otherName);
    if (allowsAnythingToken_)
        names.append(ComVantorel_FerloMatchToken::anythingName);
    return names;
}

QWidget* ComVantorel_FerloFilenamePatternEditorController::makeView()
{
    QWidget* view = ComVantorel_FerloPatternEditorController::makeView();
    editField()->tokenDelegate().setMenuProvider(
        [this](const platform::ObjectPtr& token, QWidget* parent) { return menuForToken(token, parent); });
    // Shows the example for the starting pattern, without waiting for a first change.
    updateExampleString();
    return view;
}

QWidget* ComVantorel_FerloFilenamePatternEditorController::makeBottomView()
{
    auto* bottom = new QWidget;
    auto* layout = new QHBoxLayout(bottom);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Example:"), bottom);
    // The label and the button belong to the bottom widget through Qt's parent ownership; the
    // members only point at them.
    exampleField_ = new QLabel(bottom);
    exampleField_->setObjectName(QStringLiteral("exampleField"));
    exampleField_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setBuddy(exampleField_);
    layout->addWidget(label);
    layout->addWidget(exampleField_, 1);
    doneButton_ = new QPushButton(tr("Done"), bottom);
    doneButton_->setDefault(true);
    doneButton_->setAccessibleName(tr("Done"));
    connect(doneButton_, &QPushButton::clicked, this, &ComVantorel_FerloEditorController::close);
    layout->addWidget(doneButton_);
    return bottom;
}

QString ComVantorel_FerloFilenamePatternEditorController::exampleString() const
{
    const ComVantorel_FerloTokenField* field = sourceField();
    const Array elements = field ? field->elements() : pattern();
    // The sample is built anew on each call, so a changed current folder shows at the next update.
    // The options mask is virtual, and a subclass changes the rendering by overriding it.
    const Value sample(platform::ObjectPtr(ValueObjectPlaceholder::initWithPath(currentFolder_)));
    return tokenClass().formattedStringFromTokens(elements, sample, formattingOptionsMask());
}

void ComVantorel_FerloFilenamePatternEditorController::updateExampleString()
{
    // The label is made with the bottom view, so calls before that do nothing.
    if (exampleField_)
        exampleField_->setText(exampleString());
}

void ComVantorel_FerloFilenamePatternEditorController::patternChanged()
{
    updateExampleString();
    scheduleOtherTokenReplacement();
}

namespace {

qsizetype indexOfOtherToken(const Array& elements)
{
    for (qsizetype i = 0; i < elements.count(); ++i) {
        // Literal text and tokens of another type give null here and are passed over. The first
        // match wins, and -1 means there is none.
        const auto token = elements.at(i).as<ComVantorel_FerloFilenameFormatToken>();
        if (token && token->name() == otherName)
            return i;
    }
    return -1;
}

} // namespace

void ComVantorel_FerloFilenamePatternEditorController::scheduleOtherTokenReplacement()
{
    // The field is still handing out the insertion that brought the token:
    // it is replaced once the run loop turns.
    if (replacingOther_ || !attributePicker_ || !editField() || indexOfOtherToken(editField()->elements()) < 0)
        return;
    // Set before the timer starts, so that further changes in the same turn of the event loop
    // don't queue a second replacement. The timer has this object as its context and is dropped if
    // the editor is destroyed first.
    replacingOther_ = true;
    QTimer::singleShot(0, this, [this] {
        // Must be cleared before the call, because replaceOtherToken() returns at once while the
        // flag is set.
        replacingOther_ = false;
        replaceOtherToken();
    });
}

void ComVantorel_FerloFilenamePatternEditorController::replaceOtherToken()
{
    ComVantorel_FerloTokenField* field = editField();
    if (replacingOther_ || !attributePicker_ || !field)
        return;
    const qsizetype index = indexOfOtherToken(field->elements());
    if (index < 0)
        return;
    const platform::ObjectPtr other = field->elements().at(index).toObject();
    field->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = field->textCursor();
    const qsizetype at = field->stringIndexOfToken(other);
    // A token takes one position in the field's text: one found at 4 puts the caret at 5.
    cursor.setPosition(int(at == platform::ui::TokenField::notFound ? field->stringLength() : at + 1));
    field->setTextCursor(cursor);
    // Set again for as long as the picker is open, so that pattern changes in the meantime don't
    // open another one.
    replacingOther_ = true;
    const QPointer<ComVantorel_FerloTokenField> guarded(field);
    attributePicker_(field, [this, guarded, other](const std::optional<PickedAttribute>& picked) {
        // Cleared ahead of the early returns below; if it stayed set after one of them, no later
        // "other" token would be replaced.
        replacingOther_ = false;
        if (!guarded)
            return;
        Array elements = guarded->elements();
        // The token is looked up again: the pattern may have changed while the picker was open.
        qsizetype position = -1;
        // The search goes by pointer, so a second "other" token in the pattern is not mistaken for
        // the one the picker was opened for. If that one is gone, the choice is dropped and the
        // pattern stays as it is.
        for (qsizetype i = 0; i < elements.count() && position < 0; ++i)
            if (elements.at(i).isObject() && elements.at(i).toObject() == other)
                position = i;
        if (position < 0)
            return;
        using FilenameToken = ComVantorel_FerloFilenameFormatToken;
        // Built-in attributes need their display name as well as the key; the others are made from
        // the key alone.
        if (picked)
            elements.replace(position, Value(platform::ObjectPtr(
                                           picked->builtIn ? FilenameToken::initWithBuiltInKey(picked->name,
                                                                                               picked->displayName)
                                                           : FilenameToken::initWithSpotlightKey(picked->name))));
        else
            elements.removeAt(position);
        guarded->setElements(elements);
        guarded->sizeToFit();
        updateExampleString();
    });
}

Array ComVantorel_FerloFilenamePatternEditorController::filterObjects(const Array& elements)
{
    const Array filtered = ComVantorel_FerloPatternEditorController::filterObjects(elements);
    // In this mode the text is not split here; ":" is handled by the excluded characters set in
    // setAllowsPathSeparator().
    if (!allowsPathSeparator_)
        return filtered;
    Array split;
    for (const Value& element : filtered) {
        if (!element.isString() || !element.toString().contains(QLatin1Char(':'))) {
            split.append(element);
            continue;
        }
        // "a:b" becomes "a", separator, "b". Empty pieces add no text but keep their separators:
        // ":x" gives separator, "x", and "a::b" gives "a", two separators, "b".
        const QStringList pieces = element.toString().split(QLatin1Char(':'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                split.append(Value(tokenClass().tokenWithName(pathSeparatorName)));
            if (!pieces.at(i).isEmpty())
                split.append(Value(pieces.at(i)));
        }
    }
    return split;
}

QMenu* ComVantorel_FerloFilenamePatternEditorController::menuForToken(const platform::ObjectPtr& object, QWidget* parent)
{
    const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
    if (!token || token->name() == pathSeparatorName)
        return nullptr;
    // Once menus are set they replace the date fallback below entirely, even for a date token they
    // return null for.
    if (tokenMenus_)
        return editField() ? tokenMenus_(token, *editField(), parent) : nullptr;
    if (!token->isDateValued())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->addAction(tr("Edit Date Pattern…"), this, [this, object] { editDateFormat(object); });
    return menu;
}

void ComVantorel_FerloFilenamePatternEditorController::editDateFormat(const platform::ObjectPtr& object)
{
    const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
    ComVantorel_FerloTokenField* field = sourceField();
    if (!token || !field)
        return;
    // The date editor is made once, as a child of this object, and reused for later tokens.
    // Whatever can differ between openings is therefore passed again each time.
    if (!dateController_) {
        dateController_ = new ComVantorel_FerloDatePatternEditorController(this);
        dateController_->setAllowsPathSeparator(false);
    }
    dateController_->setMotionSetting(motionSetting());
    // Each token edits its own copies: the default pattern is never shared.
    const Array start = token->subTokens().isEmpty() ? ComVantorel_FerloDateFormatToken::defaultDateFormatTokens()
                                                     : token->subTokens();
    dateController_->runForWindow(field->window(), QVariant::fromValue(object), QVariant::fromValue(start), field,
                                  [this, token](platform::ui::Popover*, const QVariant&, const QVariant& value) {
                                      // The callback shares ownership of the token, so the result
                                      // has somewhere to go even if the token has left the
                                      // pattern. The source field is asked for again because it
                                      // may be gone by now, and it gets its own elements back so
                                      // that it shows the changed token.
                                      token->setSubTokens(value.value<Array>());
                                      if (ComVantorel_FerloTokenField* source = sourceField())
                                          source->setElements(source->elements());
                                      updateExampleString();
                                  });
}
