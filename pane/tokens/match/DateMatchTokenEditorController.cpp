/*
 * Lets the user choose between automatic date detection and a date pattern spelled out from parts.
 * The checkbox made in makeTopView holds that choice: syncAutodetect shows or hides the middle
 * view by it, createToken writes it into the token and tokenShown reads it back. middleExpanded_
 * makes repeated expanding or collapsing harmless, and tells a delayed reveal that a collapse has
 * overtaken it.
 */
#include "pane/tokens/match/DateMatchTokenEditorController.h"

#include "model/tokens/DateMatchToken.h"
#include "pane/tokens/DigitCountMenu.h"
#include "pane/tokens/TokenPalette.h"

#include <QCheckBox>
#include <QSizePolicy>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <initializer_list>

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
    // Set before the connection is made, so the initial state neither resizes the popover nor
    // counts as an edit.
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
    // The base view has to come first: editField() is dereferenced right after and must exist by
    // then.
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
    // The callback holds the shared pointer by value, so the token outlives the menu's opening and
    // is still there when a form is picked.
    return ComVantorel_FerloDigitCountMenu::menuForPart(
        *part, parent, [this, object](qint64 code) { selectDigitCount(object, code); });
}

void ComVantorel_FerloDateMatchTokenEditorController::selectDigitCount(const platform::ObjectPtr& object, qint64 code)
{
    const auto part = std::dynamic_pointer_cast<ComVantorel_FerloDateMatchToken>(object);
    // The pick arrives later than the menu was built, so the field is tested again before use.
    if (!part || !editField())
        return;
    ComVantorel_FerloDigitCountMenu::selectForm(*part, object, *editField(), code);
    ruleWasEdited();
}

bool ComVantorel_FerloDateMatchTokenEditorController::subPatternEnabled() const
{
    // Until the checkbox exists the token counts as autodetecting, the same default createToken
    // uses.
    return autodetect_ && !autodetect_->isChecked();
}

Token::MatchTokenPtr ComVantorel_FerloDateMatchTokenEditorController::createToken(const QString& name,
                                                                             const platform::Array& subTokens) const
{
    Token::MatchTokenPtr token = Token::initCustomTokenWithName(name, Token::customDate);
    // The parts are stored even while autodetection is on, so the box alone does not discard a
    // pattern.
    token->setSubTokens(subTokens);
    token->setAutodetect(!autodetect_ || autodetect_->isChecked());
    return token;
}

void ComVantorel_FerloDateMatchTokenEditorController::tokenShown(const MatchTokenPtr& token)
{
    if (!autodetect_)
        return;
    // No token means autodetection. setChecked() emits toggled only on a change, so the explicit
    // sync covers an unchanged box; after a change the second sync returns early on
    // middleExpanded_.
    autodetect_->setChecked(!token || token->doesAutodetect());
    syncAutodetect();
}

void ComVantorel_FerloDateMatchTokenEditorController::syncAutodetect()
{
    if (autodetect_->isChecked())
        collapseMiddleView();
    else
        expandMiddleView();
}

QList<QWidget*> ComVantorel_FerloDateMatchTokenEditorController::middleView() const
{
    // Parts that don't exist are left out, so callers can use each entry without a null test.
    QList<QWidget*> parts;
    for (QWidget* part : std::initializer_list<QWidget*>{editField(), dragTokenBox(), instructionField()})
        if (part)
            parts << part;
    return parts;
}

void ComVantorel_FerloDateMatchTokenEditorController::expandMiddleView()
{
    if (middleExpanded_)
        return;
    // Set before the popover is resized, because revealMiddleView tests it and may run straight
    // from here.
    middleExpanded_ = true;
    // The parts keep their room while still hidden, so that the popover
    // grows to its final frame before they appear in it.
    for (QWidget* part : middleView()) {
        part->setEnabled(true);
        // A hidden widget normally takes no room in its layout; retaining it makes
        // resizeToContent() measure the expanded size.
        retainRoom(part, true);
    }
    platform::ui::Popover* shown = popover();
    if (shown)
        shown->resizeToContent();
    // With an animation under way the reveal waits for its end, and the single-shot connection
    // drops itself afterwards, so later resizes don't trigger it. Without an animation or a
    // popover there is nothing to wait for.
    if (shown && shown->resizeAnimation())
        connect(shown, &platform::ui::Popover::resizeEnded, this, &ComVantorel_FerloDateMatchTokenEditorController::revealMiddleView,
                Qt::SingleShotConnection);
    else
        revealMiddleView();
}

void ComVantorel_FerloDateMatchTokenEditorController::revealMiddleView()
{
    // A collapse that came first has the last word.
    if (!middleExpanded_)
        return;
    for (QWidget* part : middleView()) {
        // Undone before showing, or the next collapse would leave an empty gap where the part was.
        retainRoom(part, false);
        part->setVisible(true);
    }
}

void ComVantorel_FerloDateMatchTokenEditorController::collapseMiddleView()
{
    if (!middleExpanded_)
        return;
    middleExpanded_ = false;
    // The parts go first; the popover then shrinks around what remains.
    for (QWidget* part : middleView()) {
        // A collapse may come while the parts are still hidden and waiting for their reveal; their
        // retained room has to go, or the popover would not shrink.
        retainRoom(part, false);
        part->setEnabled(false);
        part->setVisible(false);
    }
    if (popover())
        popover()->resizeToContent();
}

void ComVantorel_FerloDateMatchTokenEditorController::retainRoom(QWidget* part, bool retain)
{
    QSizePolicy policy = part->sizePolicy();
    // An unchanged policy needs no new measuring, so the layouts are left alone.
    if (policy.retainSizeWhenHidden() == retain)
        return;
    policy.setRetainSizeWhenHidden(retain);
    part->setSizePolicy(policy);
    // A hidden widget does not tell its layouts that its policy changed, and
    // the popover would be sized from their stale measure.
    QWidget* view = part->parentWidget();
    if (!view || !view->layout())
        return;
    // Nested layouts keep measures of their own, so those below the parent are invalidated as well
    // as its top one.
    for (QLayout* layout : view->findChildren<QLayout*>())
        layout->invalidate();
    view->layout()->invalidate();
}
