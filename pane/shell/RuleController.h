#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"

#include <QDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The rule editor's entry points. Until the full editor exists this is a
// plain dialog that edits the rule's name and shows its conditions and
// actions as text; the callers' side (sheet on a window, a copy edited, the
// original identifier remembered, cancel with a question) is already final.
class ComVantorel_FerloRuleController : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const ComVantorel_FerloRulePtr&)>;

    explicit ComVantorel_FerloRuleController(QObject* parent = nullptr);
    ~ComVantorel_FerloRuleController() override;

    // Identifier of the rule the open editor started with; empty while none is open.
    QString originalRuleIdentifier() const { return originalRuleIdentifier_; }
    // Shows the editor as a sheet of `window` on a copy of `rule`; `handler`
    // gets the finished rule when the user confirms (nothing on cancel).
    void runForWindow(QWidget* window, const ComVantorel_FerloFolder::Ptr& folder,
                      const ComVantorel_FerloRulePtr& rule, Handler handler);
    // Cancels without saving; when the name was edited it asks first
    // ("Discard Changes" / "Continue Editing") and keeps the sheet on the second.
    void cancelRuleSheet();
    // The open editor dialog, none while closed.
    QDialog* sheet() const { return sheet_; }
    // Confirms the open editor (its OK button).
    void confirmRuleSheet();

private:
    void endSheet();

    QPointer<QDialog> sheet_;
    QPointer<QLineEdit> nameField_;
    ComVantorel_FerloRulePtr original_;
    Handler handler_;
    QString originalRuleIdentifier_;
};
