/*
 * Runs one rule editor at a time as a dialog. runForWindow() stores the rule and the handler and
 * builds the form; from there the editor ends through confirmRuleSheet(), which hands a renamed
 * copy to the handler, or through cancelRuleSheet(), which may ask first. Both finish in
 * endSheet(), which clears the shared state. A non-null sheet_ is what marks the editor as open,
 * and original_ is set for as long as it is.
 */
#include "pane/shell/RuleController.h"

#include "pane/shell/AlertHelper.h"
#include "pane/shell/SheetDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString linesOf(const platform::Array& items)
{
    QStringList lines;
    for (const platform::Value& item : items)
        lines.append(item.toObject() ? item.toObject()->description() : item.toString());
    return lines.join(QLatin1Char('\n'));
}

QPlainTextEdit* readOnlyText(const QString& text, const QString& accessibleName)
{
    auto* view = new QPlainTextEdit(text);
    view->setReadOnly(true);
    view->setAccessibleName(accessibleName);
    // Tab goes on to the next field, so the keyboard does not get stuck in the text.
    view->setTabChangesFocus(true);
    return view;
}

} // namespace

ComVantorel_FerloRuleController::ComVantorel_FerloRuleController(QObject* parent) : QObject(parent) {}

ComVantorel_FerloRuleController::~ComVantorel_FerloRuleController()
{
    // A QPointer turns null when the dialog is destroyed elsewhere, so this does not delete it
    // twice.
    delete sheet_;
}

void ComVantorel_FerloRuleController::runForWindow(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder,
                                                   const ComVantorel_FerloRulePtr& rule, Handler handler)
{
    // While an editor is open a further call does nothing: its rule is not shown and its handler
    // is dropped without being called.
    if (!rule || sheet_)
        return;
    original_ = rule;
    handler_ = std::move(handler);
    originalRuleIdentifier_ = rule->identifierString();

    sheet_ = ComVantorel_FerloSheetDialog::make(
        window, QStringLiteral("FerloRuleEditor"),
        folder ? tr("Rule for \"%1\"").arg(folder->displayName()) : tr("Rule"));
    auto* form = new QFormLayout(sheet_);
    nameField_ = new QLineEdit(rule->name());
    nameField_->setAccessibleName(tr("Rule name"));
    form->addRow(tr("&Name:"), nameField_);
    form->addRow(tr("Conditions:"), readOnlyText(linesOf(rule->criteria()), tr("Conditions")));
    form->addRow(tr("Actions:"), readOnlyText(linesOf(rule->actions()), tr("Actions")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ComVantorel_FerloRuleController::confirmRuleSheet);
    connect(buttons, &QDialogButtonBox::rejected, sheet_, &QDialog::reject);
    // Escape and the window's close button end the dialog before anyone asks:
    // an edited rule brings it back for the question, so that nothing is lost
    // and the editor can open again afterwards.
    connect(sheet_, &QDialog::rejected, this, [this] {
        if (sheet_ && nameField_->text() != original_->name())
            sheet_->show();
        cancelRuleSheet();
    });
    sheet_->show();
}

void ComVantorel_FerloRuleController::confirmRuleSheet()
{
    if (!sheet_)
        return;
    // The caller's rule stays as it was: the handler gets an edited copy.
    auto edited = std::static_pointer_cast<ComVantorel_FerloRule>(original_->copy());
    edited->setName(nameField_->text());
    // endSheet() clears handler_, so a copy is taken first. The handler runs last, when the
    // controller is already back in its closed state and could open the next editor.
    const Handler handler = handler_;
    endSheet();
    if (handler)
        handler(edited);
}

void ComVantorel_FerloRuleController::cancelRuleSheet()
{
    if (!sheet_)
        return;
    // Only the name can be edited, so comparing it is enough to know whether there is something to
    // lose. Changing it and typing the old name back counts as unchanged.
    if (nameField_->text() == original_->name()) {
        endSheet();
        return;
    }
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        tr("Discard changes to this rule?"), tr("Discard Changes"), tr("Continue Editing"), QString(), sheet_,
        tr("The rule was changed. Discarding throws the changes away."), [this](int result) {
            // Any other answer leaves the sheet and its text as they are.
            if (result == ComVantorel_FerloAlertHelper::firstButtonReturn)
                endSheet();
        });
}

void ComVantorel_FerloRuleController::endSheet()
{
    // Deleted later because this can run inside a signal of the dialog itself. Clearing sheet_ at
    // once makes further confirm or cancel calls return early until then.
    if (sheet_)
        sheet_->deleteLater();
    sheet_ = nullptr;
    original_.reset();
    handler_ = nullptr;
    originalRuleIdentifier_.clear();
}
