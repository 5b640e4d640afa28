#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// One local notification: its name (spelled as the programs spell it), the
// object that posted it (may be null) and extra values.
struct Notification {
    QString name;
    ObjectPtr object;
    Dictionary userInfo;
};

// Delivers local notifications to the observers registered for them.
//
// Delivery is synchronous, on the posting thread, in the order observers
// were added. An observer is chosen by name (empty: every name) and by object
// (null: any object); the object is matched by identity and held weakly, so
// an observer of an object never keeps it alive and never matches another
// object that later takes its address.
//
// Adding and removing observers is thread-safe, also from inside a callback:
// an observer removed while a notification is being delivered does not get
// it if its turn has not come; one added meanwhile gets the next one. No lock
// is held while callbacks run, so a callback may post. Removal does not wait
// for a callback already running on another thread.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    // Names an observer for removal; 0 is never a valid token.
    using Token = quint64;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide center.
    static NotificationCenter& defaultCenter();

    Token addObserver(const QString& name, const ObjectPtr& object, Callback callback);
    // Unknown and already removed tokens are ignored.
    void removeObserver(Token token);

    void post(const Notification& notification);
    void post(const QString& name, const ObjectPtr& object = nullptr, const Dictionary& userInfo = Dictionary());

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace platform
