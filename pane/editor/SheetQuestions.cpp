/*
 * Passes questions to the alert service and lets an answer through only while the opening it was
 * asked in lasts. ask() notes the opening's number, and newOpening() raises it, which makes the
 * answers still due stale.
 */
#include "pane/editor/SheetQuestions.h"

#include "pane/editor/GuardedWork.h"
#include "platform/ui/MessageBoxAlertService.h"

#include <QPointer>

ComVantorel_FerloSheetQuestions::ComVantorel_FerloSheetQuestions(QObject* parent)
    : QObject(parent), messageBoxes_(std::make_unique<platform::ui::MessageBoxAlertService>())
{
}

ComVantorel_FerloSheetQuestions::~ComVantorel_FerloSheetQuestions() = default;

platform::ui::AlertService& ComVantorel_FerloSheetQuestions::alerts() const
{
    return alerts_ ? *alerts_ : *messageBoxes_;
}

void ComVantorel_FerloSheetQuestions::newOpening()
{
    ++opening_;
    asking_ = false;
}

void ComVantorel_FerloSheetQuestions::ask(QWidget* window, const QString& title, const QString& text,
                                          const QStringList& buttons, std::function<void(int)> answer)
{
    asking_ = true;
    const quint64 opening = opening_;
    QPointer<ComVantorel_FerloSheetQuestions> self = this;
    alerts().ask(window, {title, text, buttons}, [self, opening, answer = std::move(answer)](int button) {
        // A stale answer must leave asking_ alone, as a question of the new opening may be
        // waiting.
        if (!self || self->opening_ != opening)
            return;
        // Cleared before the answer runs, since the answer may ask the next question, as
        // alertInTurn() does, and that one sets it again.
        self->asking_ = false;
        ferloGuardedWork("answering an alert", [&] { answer(button); });
    });
}

void ComVantorel_FerloSheetQuestions::alertInTurn(QWidget* window, QStringList texts, std::function<void()> done)
{
    if (texts.isEmpty()) {
        if (done)
            done();
        return;
    }
    const QString text = texts.takeFirst();
    ask(window, tr("Rule Error"), text, {tr("OK")},
        [this, window, texts, done = std::move(done)](int) mutable {
            alertInTurn(window, std::move(texts), std::move(done));
        });
}
