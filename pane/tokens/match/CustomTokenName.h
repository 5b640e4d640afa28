#pragma once

#include "platform/core/Object.h"

#include <QList>
#include <QString>

// Chooses the name a custom token editor gives its token, without the
// "ferlocustomtoken:" prefix, from what the user typed:
// - a name committed as the token had it stays, whatever else is named so;
// - an empty name becomes "unnamed";
// - a token whose sub-pattern is empty (and may hold one: an autodetecting
//   date token may not) gets the suffix "(empty)", once;
// - when a unique name is asked for, a name another custom token of the
//   rule already has gets the first free number: "Invoice 1", "Invoice 2",
//   "unnamed 1 (empty)". The edited token's own definition never counts
//   as another token.
// Widget-free, so the editors' naming is tested as a table.
struct ComVantorel_FerloCustomTokenName {
    // What the editor's fields hold when the name is asked for.
    QString typed;
    // The full name of the token the editor was opened on; empty for a new one.
    QString originalName;
    // The sub-pattern field is enabled and holds nothing.
    bool emptyPattern = false;
    // The rule's custom tokens, and the edited token's own definition among them (or null).
    QList<platform::ObjectPtr> ruleTokens;
    platform::ObjectPtr ownSource;

    static QString unnamed();
    static QString emptySuffix();

    QString chosen(bool unique) const;

private:
    bool isTaken(const QString& bareName) const;
};
