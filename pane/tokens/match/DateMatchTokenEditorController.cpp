#include "pane/tokens/match/DateMatchTokenEditorController.h"

#include "model/tokens/DateMatchToken.h"
#include "pane/tokens/DigitCountMenu.h"
#include "pane/tokens/TokenPalette.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using Token = ComVantorel_FerloMatchToken;

ComVantorel_FerloDateMatchTokenEditorController::ComVantorel_FerloDateMatchTokenEditorController(QObject* parent)
    : ComVantorel_FerloMatchTokenEditorController(parent)
{
    setInstructionText(tr("Describe how the date is written:"));
}

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloDateMatchTokenEditorController::tokenClass() const
{
    return ComVantorel_FerloDateMatchToken::dateMatchClass();
}

QStringList ComVantorel_FerloDateMatchTokenEditorController::dragTokenNames() const
{
    return tokenClass().tokenNames() << Token::anythingName;
}

QWidget* ComVantorel_FerloDateMatchTokenEditorController::makeTopView()
{
    auto* top = new QWidget;
    auto* layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ComVantorel_FerloMatchTokenEditorController::makeTopView());
    autodetect_ = new QCheckBox(tr("Automatically detect the date"), top);
    autodetect_->setObjectName(QStringLiteral("autodetectCheckbox"));
    autodetect_->setChecked(true);
    connect(autodetect_, &QCheckBox::toggled, this, [this] {
        syncAutodetect();
        ruleWasEdited();
    });
    layout->addWidget(autodetect_);
    return top;
}

QWidget* ComVantorel_FerloDateMatchTokenEditorController::makeView()
{
    QWidget* view = ComVantorel_FerloMatchTokenEditorController::makeView();
    editField()->tokenDelegate().setMenuProvider(
        [this](const platform::ObjectPtr& part, QWidget* parent) { return menuForPart(part, parent); });
    editField()->tokenDelegate().setUnderline([](const platform::ObjectPtr& token) {
        const auto part = std::dynamic_pointer_cast<ComVantorel_FerloDateMatchToken>(token);
        return part && ComVantorel_FerloDigitCountMenu::isMultiDigitNumber(*part);
    });
    return view;
}

QMenu* ComVantorel_FerloDateMatchTokenEditorController::menuForPart(const platform::ObjectPtr& object, QWidget* parent)
{
    const auto part = std::dynamic_pointer_cast<ComVantorel_FerloDateMatchToken>(object);
    if (!part)
        return nullptr;
    return ComVantorel_FerloDigitCountMenu::menuForPart(
        *part, parent, [this, object](qint64 code) { selectDigitCount(object, code); });
}

void ComVantorel_FerloDateMatchTokenEditorController::selectDigitCount(const platform::ObjectPtr& object, qint64 code)
{
    const auto part = std::dynamic_pointer_cast<ComVantorel_FerloDateMatchToken>(object);
    if (!part || !editField())
        return;
    ComVantorel_FerloDigitCountMenu::selectForm(*part, object, *editField(), code);
    ruleWasEdited();
}

bool ComVantorel_FerloDateMatchTokenEditorController::subPatternEnabled() const
{
    return autodetect_ && !autodetect_->isChecked();
}

Token::MatchTokenPtr ComVantorel_FerloDateMatchTokenEditorController::createToken(const QString& name,
                                                                             const platform::Array& subTokens) const
{
    Token::MatchTokenPtr token = Token::initCustomTokenWithName(name, Token::customDate);
    token->setSubTokens(subTokens);
    token->setAutodetect(!autodetect_ || autodetect_->isChecked());
    return token;
}

void ComVantorel_FerloDateMatchTokenEditorController::tokenShown(const MatchTokenPtr& token)
{
    if (!autodetect_)
        return;
    autodetect_->setChecked(!token || token->doesAutodetect());
    syncAutodetect();
}

void ComVantorel_FerloDateMatchTokenEditorController::syncAutodetect()
{
    const bool detects = autodetect_->isChecked();
    // The date parts only describe a date that is not detected.
    const QList<QWidget*> parts{editField(), dragTokenBox(), instructionField()};
    for (QWidget* part : parts)
        if (part) {
            part->setEnabled(!detects);
            part->setVisible(!detects);
        }
    // The popover grows and shrinks with the parts (at once while it opens,
    // and with reduced motion).
    if (popover())
        popover()->resizeToContent();
}
