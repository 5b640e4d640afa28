#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace {

class Sender final : public Object {
public:
    QString className() const override { return QStringLiteral("Sender"); }
};

} // namespace

TEST(NotificationCenter, DeliversByNameAndObject)
{
    NotificationCenter center;
    auto a = std::make_shared<Sender>();
    auto b = std::make_shared<Sender>();
    QStringList seen;
    auto record = [&seen](const char* who) {
        return [&seen, who](const Notification& n) { seen.append(QString::fromLatin1(who) + u':' + n.name); };
    };
    center.addObserver(QStringLiteral("Changed"), nullptr, record("changed-any"));
    center.addObserver(QStringLiteral("Changed"), a, record("changed-a"));
    center.addObserver(QString(), b, record("all-b"));
    center.addObserver(QString(), nullptr, record("everything"));

    struct Case { QString name; ObjectPtr object; QStringList expected; };
    const Case cases[] = {
        {QStringLiteral("Changed"), a, {"changed-any:Changed", "changed-a:Changed", "everything:Changed"}},
        {QStringLiteral("Changed"), b, {"changed-any:Changed", "all-b:Changed", "everything:Changed"}},
        {QStringLiteral("Changed"), nullptr, {"changed-any:Changed", "everything:Changed"}},
        {QStringLiteral("Other"), b, {"all-b:Other", "everything:Other"}},
        {QStringLiteral("Other"), a, {"everything:Other"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        center.post(c.name, c.object);
        EXPECT_EQ(seen, c.expected) << c.name.toStdString();
    }
}

TEST(NotificationCenter, PassesUserInfoAndObject)
{
    NotificationCenter center;
    auto sender = std::make_shared<Sender>();
    Notification received;
    center.addObserver(QStringLiteral("Done"), nullptr, [&](const Notification& n) { received = n; });
    center.post(QStringLiteral("Done"), sender, Dictionary{{"count", 3}});
    EXPECT_EQ(received.object, sender);
    EXPECT_EQ(received.userInfo.value(QStringLiteral("count")).toInteger(), 3);
}

TEST(NotificationCenter, AnObservedObjectIsHeldWeaklyAndNeverConfusedWithASuccessor)
{
    NotificationCenter center;
    auto first = std::make_shared<Sender>();
    std::weak_ptr<Sender> watch = first;
    int calls = 0;
    center.addObserver(QStringLiteral("N"), first, [&](const Notification&) { ++calls; });
    first.reset();
    EXPECT_TRUE(watch.expired());
    for (int i = 0; i < 50; ++i)
        center.post(QStringLiteral("N"), std::make_shared<Sender>()); // may reuse the address
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, RemovalFromInsideACallbackIsSafe)
{
    NotificationCenter center;
    std::vector<int> calls;
    NotificationCenter::Token first = 0, second = 0, third = 0;
    // The first observer removes itself and the third; the third must not run.
    first = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) {
        calls.push_back(1);
        center.removeObserver(first);
        center.removeObserver(third);
    });
    second = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) {
        calls.push_back(2);
        center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) { calls.push_back(4); });
    });
    third = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification&) { calls.push_back(3); });
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    center.removeObserver(second);
    center.removeObserver(second); // again: ignored
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, (std::vector<int>{4}));
}

TEST(NotificationCenter, ACallbackMayPostAgain)
{
    NotificationCenter center;
    QStringList order;
    center.addObserver(QStringLiteral("Outer"), nullptr, [&](const Notification&) {
        order.append(QStringLiteral("outer"));
        center.post(QStringLiteral("Inner"));
    });
    center.addObserver(QStringLiteral("Inner"), nullptr, [&](const Notification&) { order.append(QStringLiteral("inner")); });
    center.post(QStringLiteral("Outer"));
    EXPECT_EQ(order, (QStringList{"outer", "inner"}));
}

TEST(NotificationCenter, ThreadsRegisterAndPostConcurrently)
{
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const auto token = center.addObserver(QStringLiteral("Tick"), nullptr, [&](const Notification&) { ++delivered; });
                center.post(QStringLiteral("Tick"));
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_GE(delivered.load(), 4 * 500); // each post reaches at least its own observer
    delivered = 0;
    center.post(QStringLiteral("Tick"));
    EXPECT_EQ(delivered.load(), 0);
}
