#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <mutex>

namespace sweeptest {

// The user's service manager as app sweep meets it, on a private bus: it
// owns "org.freedesktop.systemd1", answers the Manager calls the sweep makes
// and records each as "<method> <first argument>".
class FakeSystemd : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    explicit FakeSystemd(QDBusConnection connection);
    bool isPublished() const { return published_; }
    QStringList calls() const;

public slots:
    void StopUnit(const QString& name, const QString& mode);
    void DisableUnitFiles(const QStringList& names, bool runtime);
    void EnableUnitFiles(const QStringList& names, bool runtime, bool force);
    void Reload();

private:
    void record(const QString& call);

    QDBusConnection connection_;
    bool published_ = false;
    mutable std::mutex mutex_;
    QStringList calls_;
};

} // namespace sweeptest
