/*
 * Shows one custom token as a name field and a sub-pattern, and builds a fresh token from them on
 * request. setObjectValue() keeps the token in token_, and showToken() fills the fields, either at
 * once or from makeView() when they did not exist yet. On the way out objectValue() and
 * previewObjectValue() share buildToken() and differ in whether the name must be unique.
 * createToken() and tokenShown() are the points where a subclass adds its own settings.
 */
#include "pane/tokens/match/MatchTokenEditorController.h"

#include "pane/tokens/match/CustomTokenName.h"

#include <QFormLayout>
#include <QLineEdit>

using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using MatchTokenPtr = Token::MatchTokenPtr;

ComVantorel_FerloMatchTokenEditorController::ComVantorel_FerloMatchTokenEditorController(QObject* parent)
    : ComVantorel_FerloMatchPatternEditorController(parent)
{
    setInstructionText(tr("Describe what the attribute matches:"));
}

QStringList ComVantorel_FerloMatchTokenEditorController::dragTokenNames() const
{
    // Placeholders are left out because patternChanged() returns early in this editor, so none
    // would ever be opened or replaced.
    QStringList names = tokenClass().tokenNames();
    names.removeAll(customPlaceholder);
    names.removeAll(dateCustomPlaceholder);
    return names;
}

QWidget* ComVantorel_FerloMatchTokenEditorController::makeTopView()
{
    auto* top = new QWidget;
    auto* layout = new QFormLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    nameField_ = new QLineEdit(top);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setAccessibleName(tr("Attribute name"));
    // textEdited comes from the user's typing and not from setText(), so filling the field in
    // showToken() is not reported as an edit.
    connect(nameField_, &QLineEdit::textEdited, this, [this] { ruleWasEdited(); });
    layout->addRow(tr("Name:"), nameField_);
    return top;
}

QWidget* ComVantorel_FerloMatchTokenEditorController::makeView()
{
    QWidget* view = ComVantorel_FerloMatchPatternEditorController::makeView();
    // Must follow the base call: showToken() writes to nameField_ without a check.
    showToken();
    return view;
}

void ComVantorel_FerloMatchTokenEditorController::prepForWindow(QWidget* window, QWidget* sourceView)
{
    ComVantorel_FerloMatchPatternEditorController::prepForWindow(window, sourceView);
    pointAtToken(sourceView, representedObject().value<platform::ObjectPtr>());
}

QWidget* ComVantorel_FerloMatchTokenEditorController::initialFirstResponder() const
{
    return nameField_;
}

QVariant ComVantorel_FerloMatchTokenEditorController::objectValue() const
{
    // Until the fields exist the token is handed back as it came, possibly null; afterwards each
    // call gives a new object.
    if (!nameField_)
        return QVariant::fromValue(platform::ObjectPtr(token_));
    return QVariant::fromValue(platform::ObjectPtr(buildToken(true)));
}

void ComVantorel_FerloMatchTokenEditorController::setObjectValue(const QVariant& value)
{
    token_ = std::dynamic_pointer_cast<Token>(value.value<platform::ObjectPtr>());
    // A placeholder counts as no token, so its editor starts with an empty name and sub-pattern.
    if (token_ && !token_->isCaptureToken())
        token_ = nullptr;
    if (nameField_)
        showToken();
}

void ComVantorel_FerloMatchTokenEditorController::showToken()
{
    originalName_ = token_ ? token_->name() : QString();
    QString bare = originalName_;
    if (bare.startsWith(Token::customTokenPrefix))
        bare.remove(0, Token::customTokenPrefix.size());
    // The base version is named explicitly: the override of this class would take the array for a
    // missing token and call showToken() again without end.
    ComVantorel_FerloMatchPatternEditorController::setObjectValue(
        QVariant::fromValue(token_ ? token_->subTokens() : Array()));
    nameField_->setText(bare);
    // Comes last, so a subclass finds the name and sub-pattern already in place.
    tokenShown(token_);
}

platform::ObjectPtr ComVantorel_FerloMatchTokenEditorController::previewObjectValue() const
{
    return buildToken(false);
}

// An empty sub-pattern matters to the name just while the sub-pattern counts.
QString ComVantorel_FerloMatchTokenEditorController::validateName(bool unique) const
{
    ComVantorel_FerloCustomTokenName naming;
    naming.typed = nameField_ ? nameField_->text() : QString();
    naming.originalName = originalName_;
    naming.emptyPattern = subPatternEnabled() && editField() && editField()->elements().isEmpty();
    if (host())
        naming.ruleTokens = host()->ruleCustomTokens();
    // The token edited here is not "another" token of the same name.
    const MatchTokenPtr edited = std::dynamic_pointer_cast<Token>(representedObject().value<platform::ObjectPtr>());
    // A token with a source is identified by that source, one without by itself.
    if (edited)
        naming.ownSource = edited->sourceToken() ? edited->sourceToken() : platform::ObjectPtr(edited);
    return naming.chosen(unique);
}

MatchTokenPtr ComVantorel_FerloMatchTokenEditorController::buildToken(bool unique) const
{
    const Array subTokens = editField() ? editField()->elements() : Array();
    return createToken(validateName(unique), subTokens);
}

// The new token has no source set; updateMatchToken() copies its parts into the old token or puts
// it in place of the placeholders.
MatchTokenPtr ComVantorel_FerloMatchTokenEditorController::createToken(const QString& name, const Array& subTokens) const
{
    MatchTokenPtr token = Token::initCustomTokenWithName(name, Token::customText);
    token->setSubTokens(subTokens);
    return token;
}
