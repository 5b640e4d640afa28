#include "pane/tokens/DatePatternEditorController.h"

#include "model/tokens/DateFormatToken.h"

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
    editField()->tokenDelegate().setMenuProvider(
        [this](const platform::ObjectPtr& token, QWidget* parent) { return menuForToken(token, parent); });
    return view;
}

void ComVantorel_FerloDatePatternEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    // The popover points at the date token in the calling field (see
    // runForWindow's anchor); the caret does not move over from that field.
    Q_UNUSED(window);
    Q_UNUSED(sourceView);
    editField()->setElements(pattern());
    editField()->sizeToFit();
}

QMenu* ComVantorel_FerloDatePatternEditorController::menuForToken(const platform::ObjectPtr& object, QWidget* parent)
{
    const auto token = std::dynamic_pointer_cast<DateToken>(object);
    if (!token)
        return nullptr;
    const QList<DateToken::DisplayChoice> choices = token->subformatDisplayStrings();
    if (choices.size() < 2)
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const DateToken::DisplayChoice& choice : choices) {
        QAction* item = menu->addAction(choice.text);
        item->setToolTip(choice.toolTip);
        item->setCheckable(true);
        item->setChecked(quint64(std::abs(choice.code)) == token->digitCount()
                         && (choice.code < 0) == token->usesAlternateFormatString());
        const qint64 code = choice.code;
        connect(item, &QAction::triggered, this, [this, object, code] { selectDigitCount(object, code); });
    }
    return menu;
}

void ComVantorel_FerloDatePatternEditorController::selectDigitCount(const platform::ObjectPtr& object, qint64 code)
{
    const auto token = std::dynamic_pointer_cast<DateToken>(object);
    ComVantorel_FerloTokenField* field = editField();
    if (!token || !field)
        return;
    token->setDigitCount(quint64(std::abs(code)));
    token->setUsesAlternateFormatString(code < 0);
    // The field is given its own pattern again so that the chip redraws.
    field->setElements(field->elements());
    field->setFocus(Qt::OtherFocusReason);
    const qsizetype index = field->stringIndexOfToken(object);
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(int(index == platform::ui::TokenField::notFound ? field->stringLength() : index + 1));
    field->setTextCursor(cursor);
}
