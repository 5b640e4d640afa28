/*
 * Shows notifications through the desktop's notification service and reacts when the user closes
 * or clicks them. A post is first compared with those still active, then with the user's chosen
 * categories, and is sent without waiting. The reply brings the identifier, which ties later
 * signals from the service to the post's contents. Two collections carry this state: active_ holds
 * back duplicates, and shownByIdentifier_ finds the contents again; closing, clicking and the
 * periodic clearing empty them.
 */
#include "helper/notify/FerloUserNotificationDelegate.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ipc/FileManagerWindow.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using Common = ComVantorel_FerloCommon;

namespace {

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultActionKey = QStringLiteral("default");

} // namespace

FerloUserNotificationDelegate::FerloUserNotificationDelegate(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus))
{
    // Any sender may emit these; only identifiers this notifier was given act.
    bus_.connect(QString(), notificationsPath, notificationsInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    bus_.connect(QString(), notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    // The periodic clearing lets a text be posted again even if its close signal never came. A
    // notification still on screen is then forgotten, and clicking it no longer reveals its
    // target.
    clearingTimer_.setInterval(activeSetClearingMs);
    connect(&clearingTimer_, &QTimer::timeout, this, &FerloUserNotificationDelegate::clearActiveNotifications);
    clearingTimer_.start();
}

FerloUserNotificationDelegate::~FerloUserNotificationDelegate()
{
    bus_.disconnect(QString(), notificationsPath, notificationsInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    bus_.disconnect(QString(), notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
}

// On failure the server object is dropped again and false is returned; posting does not use it and
// goes on working.
bool FerloUserNotificationDelegate::publish()
{
    server_.emplace(bus_);
    if (server_->publish(this, Common::notifierObjectPath, Common::notifierServerName))
        return true;
    PemmetLog(QStringLiteral("Could not register server: %1").arg(Common::notifierServerName));
    server_.reset();
    return false;
}

void FerloUserNotificationDelegate::clearActiveNotifications()
{
    active_.clear();
    shownByIdentifier_.clear();
}

void FerloUserNotificationDelegate::postNotification(const QString& name, const QString& title,
                                                     const QString& description)
{
    postNotification(name, title, description, QString(), false, QString());
}

void FerloUserNotificationDelegate::postNotification(const QString& name, const QString& title,
                                                     const QString& description, const QString& target, bool sticky,
                                                     const QString& soundName)
{
    // Title, message and target together identify a post. The same three under another category or
    // sound count as a duplicate while the first is active.
    QVariantMap userInfo{{titleKey, title}, {messageKey, description}};
    if (!target.isEmpty())
        userInfo.insert(contextKey, target);
    if (active_.contains(userInfo))
        return;
    Common::preferences()->synchronize();
    // A post that is not shown never closes, so it must not hold back the next one.
    if (!categoryIsShown(name))
        return;
    // Entered before the call is sent, so that an equal post made while the reply is pending is
    // held back too.
    active_.append(userInfo);

    QVariantMap hints;
    if (!soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), soundName);
    QStringList actions;
    if (!target.isEmpty())
        actions << defaultActionKey << tr("Show in Folder");
    QDBusMessage call = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                       notificationsInterface, QStringLiteral("Notify"));
    // The explicit integer types matter, as D-Bus matches arguments by type. The 0 after the name
    // means that no earlier notification is replaced; the last value is 0 for one that does not
    // expire and -1 for the server's default.
    call << QStringLiteral("Ferlo") << uint(0) << Common::ferloIcon() << title << description << actions << hints
         << int(sticky ? 0 : -1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, userInfo](QDBusPendingCallWatcher* finished) { shown(finished, userInfo); });
}

// An unset preference shows all categories. Once set, it must be an array naming the category, so
// an empty array hides everything except custom messages.
bool FerloUserNotificationDelegate::categoryIsShown(const QString& name) const
{
    if (name == customMessageCategory)
        return true;
    const platform::Value categories = Common::preferences()->value(notificationCategoriesKey);
    if (categories.isNull())
        return true;
    return categories.isArray() && categories.toArray().contains(platform::Value(name));
}

void FerloUserNotificationDelegate::shown(QDBusPendingCallWatcher* watcher, const QVariantMap& userInfo)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        PemmetLog(QStringLiteral("Could not show notification \"%1\": %2")
                      .arg(userInfo.value(titleKey).toString(), reply.error().message()));
        // A failed post will never be closed, so it is released here and can be tried again.
        active_.removeOne(userInfo);
        return;
    }
    shownByIdentifier_.insert(reply.value(), userInfo);
}

// The service's signals also concern other programs' notifications, so an unknown identifier is
// normal and ignored.
void FerloUserNotificationDelegate::forget(uint identifier)
{
    const auto found = shownByIdentifier_.constFind(identifier);
    if (found == shownByIdentifier_.constEnd())
        return;
    active_.removeOne(found.value());
    shownByIdentifier_.erase(found);
}

void FerloUserNotificationDelegate::notificationClosed(uint identifier, uint)
{
    forget(identifier);
}

void FerloUserNotificationDelegate::actionInvoked(uint identifier, const QString& actionKey)
{
    const auto found = shownByIdentifier_.constFind(identifier);
    if (found == shownByIdentifier_.constEnd() || actionKey != defaultActionKey)
        return;
    // The target is revealed first because forget erases the element that found points to. The
    // close signal that follows then meets an unknown identifier and does nothing.
    revealTarget(found.value());
    forget(identifier);
    QDBusMessage close = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                        notificationsInterface, QStringLiteral("CloseNotification"));
    close << identifier;
    bus_.call(close, QDBus::NoBlock);
}

void FerloUserNotificationDelegate::revealTarget(const QVariantMap& userInfo)
{
    const QVariant context = userInfo.value(contextKey);
    if (context.typeId() != QMetaType::QString)
        return;
    bus_.call(platform::FileManagerWindow::showItemsCall({context.toString()}), QDBus::NoBlock);
}
