#pragma once

#include "platform/core/Object.h"

#include <QList>
#include <QObject>
#include <QString>

// The custom-token notices of one open rule sheet: rows and editors post
// here when a custom token becomes defined, stops being defined or changes
// in place, and every party of the same sheet hears it. One notifier per
// sheet (never shared between sheets), so that two sheets never hear each
// other's tokens.
//
// The notices carry the names of the sheet's own notifications, for logs
// and for observers that dispatch on them.
class ComVantorel_FerloCustomTokenNotifier : public QObject {
    Q_OBJECT

public:
    using TokenList = QList<platform::ObjectPtr>;

    static inline const QString addedName = QStringLiteral("FerloCustomTokenAddedNotification");
    static inline const QString deletedName = QStringLiteral("FerloCustomTokenDeletedNotification");
    static inline const QString modifiedName = QStringLiteral("FerloCustomTokenModifiedNotification");
    // The user-info key of the added and deleted notices.
    static inline const QString tokensKey = QStringLiteral("tokens");

    using QObject::QObject;

    // An empty list is still a notice (the sheet posts one when it opens).
    void postAdded(const TokenList& tokens) { emit tokensAdded(tokens); }
    void postDeleted(const TokenList& tokens) { emit tokensDeleted(tokens); }
    void postModified(const platform::ObjectPtr& token) { emit tokenModified(token); }

signals:
    void tokensAdded(const ComVantorel_FerloCustomTokenNotifier::TokenList& tokens);
    void tokensDeleted(const ComVantorel_FerloCustomTokenNotifier::TokenList& tokens);
    void tokenModified(const platform::ObjectPtr& token);
};
