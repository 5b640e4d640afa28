#pragma once

#include "platform/core/Object.h"

#include <QList>
#include <QString>

// What a match record needs of the rule it explains: its name (for the
// record's debug text) and its own custom tokens, whose captured values the
// record keeps after the rule's evaluation. The rule class implements it (it
// derives from platform::Object as well).
class ComVantorel_FerloMatchedRule {
public:
    virtual ~ComVantorel_FerloMatchedRule() = default;

    virtual QString name() const = 0;
    // The tokens of the rule's custom-token table, in any order.
    virtual QList<platform::ObjectPtr> customAttributeTokens() const = 0;
};
