#include "platform/core/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Observer {
    NotificationCenter::Token token = 0;
    QString name;
    bool anyObject = true;
    std::weak_ptr<Object> object;
    NotificationCenter::Callback callback;
    std::atomic<bool> removed{false};

    bool wants(const Notification& n) const
    {
        if (!name.isEmpty() && name != n.name)
            return false;
        if (anyObject)
            return true;
        // Same control block: the very object, even after its address is reused.
        const std::weak_ptr<Object> posted = n.object;
        return n.object && !object.owner_before(posted) && !posted.owner_before(object);
    }
};

} // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    Token lastToken = 0;
    std::vector<std::shared_ptr<Observer>> observers;
};

NotificationCenter::NotificationCenter() : d_(std::make_unique<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const ObjectPtr& object,
                                                          Callback callback)
{
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->anyObject = !object;
    observer->object = object;
    observer->callback = std::move(callback);
    std::lock_guard lock(d_->mutex);
    observer->token = ++d_->lastToken;
    d_->observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(d_->mutex);
    auto& observers = d_->observers;
    for (auto it = observers.begin(); it != observers.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed = true;
            observers.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<Observer>> chosen;
    {
        std::lock_guard lock(d_->mutex);
        for (const auto& observer : d_->observers)
            if (observer->wants(notification))
                chosen.push_back(observer);
    }
    for (const auto& observer : chosen)
        if (!observer->removed)
            observer->callback(notification);
}

void NotificationCenter::post(const QString& name, const ObjectPtr& object, const Dictionary& userInfo)
{
    post(Notification{name, object, userInfo});
}

} // namespace platform
