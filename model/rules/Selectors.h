#pragma once

#include <QString>

// The names of the custom operator selectors that conditions themselves
// look at (for fire times, ranking, pattern values and change tracking).
struct ComVantorel_FerloSelectors {
    static inline const QString isEmpty = QStringLiteral("ferloIsEmpty:");
    static inline const QString containsObjectThatMatchesPattern =
        QStringLiteral("ferloContainsObjectThatMatchesPattern:");
    static inline const QString matchesPattern = QStringLiteral("ferloMatchesPattern:");
    static inline const QString containsPattern = QStringLiteral("containsPattern:");
    static inline const QString didChange = QStringLiteral("ferloDidChange:");
    static inline const QString isInTheLast = QStringLiteral("ferloIsInTheLast:");
    static inline const QString isInTheNext = QStringLiteral("ferloIsInTheNext:");
    static inline const QString isInTheTop = QStringLiteral("ferloIsInTheTop:");
    static inline const QString matchesRecurrence = QStringLiteral("matchesRecurrence:");
    static inline const QString isBeforeRecurrence = QStringLiteral("isBeforeRecurrence:");
    static inline const QString isAfterRecurrence = QStringLiteral("isAfterRecurrence:");
};
