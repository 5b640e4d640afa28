#include "pemmet/SecureSelector.h"

#include <QSet>

namespace {

// The rule vocabulary's custom operators: every selector a comparison
// condition may send to its left-hand value. A new operator is added here
// and in the vocabulary together.
const QSet<QString>& vocabularyOperators()
{
    static const QSet<QString> operators = {
        QStringLiteral("ferloIsEmpty:"),
        QStringLiteral("ferloContainsObject:"),
        QStringLiteral("ferloContainsDomain:"),
        QStringLiteral("ferloContainsObjects:"),
        QStringLiteral("ferloContainsObjectThatContainsObject:"),
        QStringLiteral("ferloContainsObjectThatContainsDomain:"),
        QStringLiteral("ferloContainsObjectThatMatchesPattern:"),
        QStringLiteral("ferloMatchesPattern:"),
        QStringLiteral("ferloDidChange:"),
        QStringLiteral("ferloIsInTheLast:"),
        QStringLiteral("ferloIsInTheNext:"),
        QStringLiteral("ferloIsInTheTop:"),
        QStringLiteral("matchesRecurrence:"),
        QStringLiteral("isBeforeRecurrence:"),
        QStringLiteral("isAfterRecurrence:"),
        QStringLiteral("isType:"),
        QStringLiteral("containsText:"),
        QStringLiteral("containsPattern:"),
        QStringLiteral("passesShellScript:"),
        QStringLiteral("passesAppleScript:"),
        QStringLiteral("passesJavaScript:"),
    };
    return operators;
}

} // namespace

bool PemmetIsSecureSelector(const QString& selector)
{
    return selector.isEmpty() || vocabularyOperators().contains(selector);
}
