#pragma once

#include "platform/core/Object.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <memory>

class ComVantorel_FerloAction;
class ComVantorel_FerloRuleSchema;

// A read-only action row: it keeps the stored action object and gives that
// very object back, so saving the rule writes it byte for byte. A row made
// without an action (a new rule's default row) holds nothing and is not
// valid: the rule's actions leave it out and OK asks the user to fill it.
// Widget-free; main thread only.
class ComVantorel_FerloPreservedActionController {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloPreservedActionController)

public:
    using ActionPtr = std::shared_ptr<ComVantorel_FerloAction>;

    // `stored` may be null (a new, empty row).
    explicit ComVantorel_FerloPreservedActionController(ActionPtr stored);

    const ActionPtr& action() const { return action_; }
    // Holding an action is enough: what the action itself lacks is its
    // own to report when it runs, and nothing here may change it.
    bool isValid() const { return action_ != nullptr; }

    // What the row shows: the kind as the vocabulary names it (the stored
    // name where it has none) and, for an action that cannot run here, the
    // reason; for one that can, what it works on. Never a script's text or
    // digest. Empty for an empty row.
    QString displayText(const ComVantorel_FerloRuleSchema& schema) const;
    // The kind's name in the vocabulary, else the stored name.
    QString kindName(const ComVantorel_FerloRuleSchema& schema) const;
    // Why the action cannot run on this system (AppleScript, Automator, a
    // media library, a hidden extension); empty when it can.
    QString reason() const;

    // The custom tokens the action defines and those it uses.
    QList<platform::ObjectPtr> customTokenDefinitions() const;
    QList<platform::ObjectPtr> usedCustomTokens() const;

private:
    ActionPtr action_;
};
