/*
 * Edits the inner pattern of one date token in a popover. prepForWindow() loads the pattern into
 * the edit field and points at the represented token in the calling field. From there a click on a
 * date part goes through menuForToken() to a menu of its forms, and the chosen form comes back as
 * a signed code to selectDigitCount(), which changes the token in place.
 */
#include "pane/tokens/DatePatternEditorController.h"

#include "model/tokens/DateFormatToken.h"
#include "pane/tokens/DigitCountMenu.h"

#include <QMenu>

using DateToken = ComVantorel_FerloDateFormatToken;

ComVantorel_FerloDatePatternEditorController::ComVantorel_FerloDatePatternEditorController(QObject* parent)
    : ComVantorel_FerloPatternEditorController(parent)
{
    setAllowsPathSeparator(false);
    setInstructionText(tr("Type text and drag date parts into the field. Click a part to choose its form."));
}

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloDatePatternEditorController::tokenClass() const
{
    return DateToken::formatClass();
}

void ComVantorel_FerloDatePatternEditorController::setAllowsPathSeparator(bool allows)
{
    allowsPathSeparator_ = allows;
    setExcludedCharacters(allows ? QSet<QChar>() : QSet<QChar>{QLatin1Char(':')});
}

QStringList ComVantorel_FerloDatePatternEditorController::dragTokenNames() const
{
    return tokenClass().tokenNames();
}

QWidget* ComVantorel_FerloDatePatternEditorController::makeView()
{
    QWidget* view = ComVantorel_FerloPatternEditorController::makeView();
    // The base makeView() has to run first, because editField() is dereferenced here without a
    // check.
    editField()->tokenDelegate().setMenuProvider(
        [this](const platform::ObjectPtr& token, QWidget* parent) { return menuForToken(token, parent); });
    editField()->tokenDelegate().setUnderline([](const platform::ObjectPtr& token) {
        const auto part = std::dynamic_pointer_cast<DateToken>(token);
        // With a digit count of 2, bit 1 of the part's mask decides: clear means digits and an
        // underline, set means a word and no underline. A count of 1 is not underlined.
        return part && ComVantorel_FerloDigitCountMenu::isMultiDigitNumber(*part);
    });
    return view;
}

void ComVantorel_FerloDatePatternEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    // The popover points at the date token in the calling field; the caret
    // does not move over from that field.
    Q_UNUSED(window);
    editField()->setElements(pattern());
    editField()->sizeToFit();
    pointAtToken(sourceView, representedObject().value<platform::ObjectPtr>());
}

QMenu* ComVantorel_FerloDatePatternEditorController::menuForToken(const platform::ObjectPtr& object, QWidget* parent)
{
    const auto token = std::dynamic_pointer_cast<DateToken>(object);
    if (!token)
        return nullptr;
    // The callback holds its own shared pointer to the token, so the object is still alive if it
    // has left the field by the time a form is chosen.
    return ComVantorel_FerloDigitCountMenu::menuForPart(
        *token, parent, [this, object](qint64 code) { selectDigitCount(object, code); });
}

void ComVantorel_FerloDatePatternEditorController::selectDigitCount(const platform::ObjectPtr& object, qint64 code)
{
    const auto token = std::dynamic_pointer_cast<DateToken>(object);
    if (token && editField())
        ComVantorel_FerloDigitCountMenu::selectForm(*token, object, *editField(), code);
}
