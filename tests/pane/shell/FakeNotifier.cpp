/*
 * Answers over D-Bus whether Growl is installed with the value given at construction, and counts
 * how often it was asked.
 */
#include "tests/pane/shell/FakeNotifier.h"

#include "model/files/Common.h"

namespace panetest {

bool FakeNotifier::publish(QDBusConnection connection)
{
    return connection.registerObject(ComVantorel_FerloCommon::notifierObjectPath, this, QDBusConnection::ExportAllSlots)
        && connection.registerService(ComVantorel_FerloCommon::notifierServerName);
}

bool FakeNotifier::isGrowlInstalled()
{
    ++questions;
    return growlInstalled_;
}

} // namespace panetest
