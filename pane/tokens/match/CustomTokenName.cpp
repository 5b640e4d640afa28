#include "pane/tokens/match/CustomTokenName.h"

#include "model/tokens/MatchToken.h"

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
    QString bareOriginal = originalName;
    if (bareOriginal.startsWith(Token::customTokenPrefix))
        bareOriginal.remove(0, Token::customTokenPrefix.size());
    if (!originalName.isEmpty() && typed == bareOriginal)
        return typed;
    const QString base = typed.isEmpty() ? unnamed() : typed;
    QString name = base;
    const bool addsSuffix = emptyPattern && !base.endsWith(emptySuffix());
    if (addsSuffix)
        name = QStringLiteral("%1 %2").arg(base, emptySuffix());
    if (!unique || !isTaken(name))
        return name;
    for (quint64 n = 1;; ++n) {
        const QString candidate = addsSuffix ? QStringLiteral("%1 %2 %3").arg(base).arg(n).arg(emptySuffix())
                                             : QStringLiteral("%1 %2").arg(base).arg(n);
        if (!isTaken(candidate))
            return candidate;
    }
}

bool ComVantorel_FerloCustomTokenName::isTaken(const QString& bareName) const
{
    const QString full = Token::customTokenPrefix + bareName;
    for (const platform::ObjectPtr& object : ruleTokens) {
        const auto token = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(object);
        if (token && token->name() == full && object != ownSource)
            return true;
    }
    return false;
}
