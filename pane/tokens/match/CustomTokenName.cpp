/*
 * Derives a custom token's bare name from the typed text. An unchanged name returns at once;
 * otherwise the default name, the empty suffix and, if asked for, a free number are applied in
 * that order.
 */
#include "pane/tokens/match/CustomTokenName.h"

#include "model/tokens/MatchToken.h"
#include "pane/tokens/NumberedName.h"

#include <QCoreApplication>

using Token = ComVantorel_FerloMatchToken;

QString ComVantorel_FerloCustomTokenName::unnamed()
{
    return QCoreApplication::translate("ComVantorel_FerloMatchTokenEditorController", "unnamed");
}

QString ComVantorel_FerloCustomTokenName::emptySuffix()
{
    return QCoreApplication::translate("ComVantorel_FerloMatchTokenEditorController", "(empty)");
}

QString ComVantorel_FerloCustomTokenName::chosen(bool unique) const
{
    const QString bareOriginal = Token::withoutCustomPrefix(originalName);
    // Without the originalName test, an empty typed name on a new token could match the empty
    // original and miss "unnamed".
    if (!originalName.isEmpty() && typed == bareOriginal)
        return typed;
    const QString base = typed.isEmpty() ? unnamed() : typed;
    // With an empty pattern "Invoice" becomes "Invoice (empty)"; if that was typed already, it
    // stays whole as the base and suffix is empty.
    const bool addsSuffix = emptyPattern && !base.endsWith(emptySuffix());
    const QString suffix = addsSuffix ? emptySuffix() : QString();
    const QString name = addsSuffix ? base + QLatin1Char(' ') + suffix : base;
    if (!unique)
        return name;
    return ComVantorel_FerloNumberedName::firstFree(name, base, suffix,
                                                    [this](const QString& candidate) { return isTaken(candidate); });
}

bool ComVantorel_FerloCustomTokenName::isTaken(const QString& bareName) const
{
    const QString full = Token::customTokenPrefix + bareName;
    for (const platform::ObjectPtr& object : ruleTokens) {
        const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
        // Compared by pointer: an equal copy of ownSource would count as taken.
        if (token && token->name() == full && object != ownSource)
            return true;
    }
    return false;
}
