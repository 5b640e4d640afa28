#pragma once

#include <QDBusConnection>
#include <QObject>

namespace panetest {

// The helper's notifier as the settings window asks it, served in the test
// process on its own connection: it says whether Growl is installed.
class FakeNotifier : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantorel.FerloNotifier")

public:
    explicit FakeNotifier(bool growlInstalled, QObject* parent = nullptr)
        : QObject(parent), growlInstalled_(growlInstalled)
    {
    }
    // Registers the object and the notifier's bus name on `connection`.
    bool publish(QDBusConnection connection);

    int questions = 0;

public slots:
    bool isGrowlInstalled();

private:
    bool growlInstalled_;
};

} // namespace panetest
