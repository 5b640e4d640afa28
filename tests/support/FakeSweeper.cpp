/*
 * Records calls that arrive over D-Bus so that a test can wait for them and check their arguments.
 * Once publish() has succeeded, QtDBus runs the two slots; each stores its arguments and then
 * emits callArrived(), which wakes waitForCalls() in its local event loop.
 */
#include "tests/support/FakeSweeper.h"

#include <QDBusError>
#include <QEventLoop>
#include <QTimer>

namespace ferlotest {

FakeSweeper::FakeSweeper(QDBusConnection connection) : connection_(std::move(connection)) {}

FakeSweeper::~FakeSweeper()
{
    if (published_) {
        connection_.unregisterObject(QStringLiteral(FERLO_SWEEPER_OBJECT_PATH));
        connection_.unregisterService(QStringLiteral(FERLO_SWEEPER_SERVICE));
    }
}

bool FakeSweeper::publish()
{
    if (!connection_.registerObject(QStringLiteral(FERLO_SWEEPER_OBJECT_PATH), this, QDBusConnection::ExportAllSlots)) {
        errorString_ = connection_.lastError().message();
        return false;
    }
    if (!connection_.registerService(QStringLiteral(FERLO_SWEEPER_SERVICE))) {
        errorString_ = connection_.lastError().message();
        // Undone here because published_ stays false, so the destructor would leave the object
        // registered.
        connection_.unregisterObject(QStringLiteral(FERLO_SWEEPER_OBJECT_PATH));
        return false;
    }
    published_ = true;
    return true;
}

bool FakeSweeper::waitForCalls(int count, int timeoutMs)
{
    if (callCount() >= count)
        return true;
    QEventLoop loop;
    // The timeout limits the silence between calls, not the whole wait. With a count of 3 and 1000
    // ms, calls at 900 and 1800 ms keep it waiting until 2800.
    QTimer quiet;
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &FakeSweeper::callArrived, &loop, [&] {
        if (callCount() >= count)
            loop.quit();
        else
            quiet.start(timeoutMs);
    });
    quiet.start(timeoutMs);
    loop.exec();
    return callCount() >= count;
}

void FakeSweeper::uninstallSupportFiles(const QVariantList& entries, const QString& file, const QString& displayName,
                                        const QByteArray& iconData, const QString& directory, const QString& user)
{
    // Stored before the signal, because waitForCalls() counts the calls while callArrived() is
    // being emitted.
    uninstallCalls.append({QVariant(entries), file, displayName, iconData, directory, user});
    emit callArrived();
}

void FakeSweeper::reinstallSupportFiles(const QString& directory, const QString& application)
{
    reinstallCalls.append({directory, application});
    emit callArrived();
}

} // namespace ferlotest
