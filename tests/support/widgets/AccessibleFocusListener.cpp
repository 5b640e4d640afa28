/*
 * Counts the focus events that arrive on the reader's bus connection and remembers which object
 * sent the latest. start() must succeed first. The number from heard(), taken before the focus
 * moves, goes to focusHeardAfter() or expectFocusHeardAs(), which wait until the count has passed
 * it and then read the remembered object over the bus.
 */
#include "tests/support/widgets/AccessibleFocusListener.h"

#include "tests/support/TestSupport.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

namespace ferlotest {

AccessibleFocusListener::AccessibleFocusListener(AccessibilityTree& reader) : reader_(reader) {}

bool AccessibleFocusListener::start()
{
    // This comes first because it also connects the reader's bus if needed; bus() would otherwise
    // hand out an unconnected one below.
    if (!reader_.registerForEvent(QStringLiteral("object:state-changed:focused")))
        return false;
    // From any sender and any object: the program's own connection to the
    // bus is the one sending them.
    return reader_.bus().connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                 QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
}

void AccessibleFocusListener::stateChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The second argument is 1 when the object gains the state and 0 when it loses it, so a move
    // from one field to another counts once.
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") || arguments.at(1).toInt() != 1)
        return;
    service_ = message.service();
    path_ = message.path();
    ++heard_;
}

int AccessibleFocusListener::heard()
{
    // A call answered by the sender comes after every event it sent before.
    if (!service_.isEmpty())
        reader_.readObject(service_, QStringLiteral("/org/a11y/atspi/accessible/root"));
    // Delivers signals that have arrived but are still queued, so that the count includes them.
    QCoreApplication::processEvents();
    return heard_;
}

std::optional<AccessibleNode> AccessibleFocusListener::focusHeardAfter(int before, int boundMs)
{
    // With `before` at 3, the fourth event ends the wait. If more have come by then, service_ and
    // path_ name the newest.
    if (!processEventsUntil([this, before] { return heard_ > before; }, boundMs))
        return std::nullopt;
    return reader_.readObject(service_, path_);
}

void expectFocusHeardAs(AccessibleFocusListener& listener, int before, QWidget* control, const QString& where)
{
    const std::string at = where.toStdString() + ", on " + (control ? describe(control).toStdString() : "nothing");
    const std::optional<AccessibleNode> heard = listener.focusHeardAfter(before);
    ASSERT_TRUE(heard) << at << ": no object was heard taking the focus";
    // Checked apart from the comparison below, where two empty names would count as equal. Without
    // a control this is the only check on the name.
    EXPECT_FALSE(heard->name.isEmpty()) << at << ": a screen reader hears a " << heard->roleName.toStdString()
                                        << " without a name";
    if (control)
        EXPECT_EQ(heard->name.toStdString(), accessibleName(control).toStdString())
            << at << ": a screen reader hears a " << heard->roleName.toStdString();
}

} // namespace ferlotest
