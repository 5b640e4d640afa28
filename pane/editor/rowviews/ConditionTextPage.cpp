/*
 * Keeps the state's text equal to the field's at each change of the text, and passes completion
 * and remembering on to callbacks of the picker context, which may be unset.
 */
#include "pane/editor/rowviews/ConditionTextPage.h"

#include "platform/ui/LineEditCompleter.h"

#include <QLineEdit>

ComVantorel_FerloConditionTextPage::ComVantorel_FerloConditionTextPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), field_(new QLineEdit())
{
    layOut({field_}, true);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.text = text;
        announce();
    });
    // Key and callback are read at each request, so a later context applies without a new
    // completer.
    new platform::ui::LineEditCompleter(field_, [this](const QString& prefix, auto answer) {
        if (pickers_.completeValue)
            pickers_.completeValue(context_.attributeKey, prefix, std::move(answer));
    });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        if (pickers_.rememberValueWords)
            pickers_.rememberValueWords(field_->text());
    });
}

void ComVantorel_FerloConditionTextPage::fill()
{
    // setText() emits textChanged when the text differs, so the handler in the constructor runs
    // here too.
    field_->setText(state_.text);
}

QString ComVantorel_FerloConditionTextPage::valueText() const
{
    return field_->text();
}

void ComVantorel_FerloConditionTextPage::nameControls(const QString& rowTitle)
{
    field_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
