/*
 * Claims the service manager's bus name and turns each Manager call that arrives into one line of
 * text. The mutex guards the list, since calls() may be read while another call is being recorded,
 * and readers get a copy of their own.
 */
#include "FakeSystemd.h"

namespace sweeptest {

FakeSystemd::FakeSystemd(QDBusConnection connection) : connection_(std::move(connection))
{
    // The object is exported only once the name is won, so published_ is true only if both steps
    // worked.
    published_ = connection_.registerService(QStringLiteral("org.freedesktop.systemd1")) &&
                 connection_.registerObject(QStringLiteral("/org/freedesktop/systemd1"), this,
                                            QDBusConnection::ExportAllSlots);
}

QStringList FakeSystemd::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeSystemd::record(const QString& call)
{
    std::lock_guard lock(mutex_);
    calls_.append(call);
}

void FakeSystemd::StopUnit(const QString& name, const QString&)
{
    record(QStringLiteral("StopUnit ") + name);
}

void FakeSystemd::DisableUnitFiles(const QStringList& names, bool)
{
    record(QStringLiteral("DisableUnitFiles ") + names.join(QLatin1Char(',')));
}

void FakeSystemd::EnableUnitFiles(const QStringList& names, bool, bool)
{
    record(QStringLiteral("EnableUnitFiles ") + names.join(QLatin1Char(',')));
}

void FakeSystemd::Reload()
{
    record(QStringLiteral("Reload"));
}

} // namespace sweeptest
