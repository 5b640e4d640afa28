#pragma once

#include "model/engine/Sweeper.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ferlotest {

// The helper's app-sweep server as the worker meets it, for tests: it
// publishes itself under "com.vantorel.FerloSweeper" on a connection the
// test gives (a PrivateBus) with the interface definition the real server
// uses, and records the arguments of every call exactly as they arrived,
// for the test to read with ComVantorel_FerloSweeper's decoding (so
// this library needs none of the model); nothing is moved. Calls arrive
// through the event loop of the thread that made it, so a test in the same
// thread waits for them with waitForCalls.
class FakeSweeper : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", FERLO_SWEEPER_INTERFACE)
    Q_CLASSINFO("D-Bus Introspection", FERLO_SWEEPER_INTROSPECTION)

public:
    explicit FakeSweeper(QDBusConnection connection);
    ~FakeSweeper() override;

    // Publishes the server; false (see errorString) when the name is taken.
    bool publish();
    QString errorString() const { return errorString_; }

    // Runs the event loop until `count` calls arrived
    // since the fake was made, or the bus has been quiet for `timeoutMs`.
    bool waitForCalls(int count, int timeoutMs = 30000);

    // The arguments of each call, in arrival order.
    QList<QVariantList> uninstallCalls;
    QList<QVariantList> reinstallCalls;

public slots:
    Q_NOREPLY void uninstallSupportFiles(const QVariantList& entries, const QString& file, const QString& displayName,
                                         const QByteArray& iconData, const QString& directory, const QString& user);
    Q_NOREPLY void reinstallSupportFiles(const QString& directory, const QString& application);

signals:
    void callArrived();

private:
    int callCount() const { return int(uninstallCalls.size() + reinstallCalls.size()); }

    QDBusConnection connection_;
    QString errorString_;
    bool published_ = false;
};

} // namespace ferlotest
