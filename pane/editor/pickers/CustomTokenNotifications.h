#pragma once

#include "platform/core/NotificationCenter.h"

#include <QString>

#include <memory>

// The local notifications with which the parts of one rule editor sheet
// tell each other about custom tokens, posted on the sheet's own center
// (never the process-wide one: two sheets never hear each other). Every
// poster and observer takes the names from here.
struct ComVantorel_FerloCustomTokenNotifications {
    // Posted with no object; user info "tokens": the custom tokens that
    // became defined.
    static inline const QString added = QStringLiteral("FerloCustomTokenAddedNotification");
    // Posted with no object; user info "tokens": the custom tokens that
    // stopped being defined.
    static inline const QString deleted = QStringLiteral("FerloCustomTokenDeletedNotification");
    // Posted with the changed custom token as object, no user info.
    static inline const QString modified = QStringLiteral("FerloCustomTokenModifiedNotification");
    static inline const QString tokensKey = QStringLiteral("tokens");

    using CenterPtr = std::shared_ptr<platform::NotificationCenter>;
};
