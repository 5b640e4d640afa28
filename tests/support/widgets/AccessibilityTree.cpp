/*
 * Reads the accessible objects that this process serves on the accessibility bus into a tree of
 * plain AccessibleNode values. Calls go through callAndWait(), which keeps the event loop turning,
 * because the thread that asks is also the one that has to answer. start() gets the bus address
 * and connects bus_; readOwnApplication() and registerForEvent() call it when bus_ is not
 * connected, while readObject() uses bus_ as it stands. ownService() picks out this process's
 * other connection, and readNode() recurses from the root object there.
 */
#include "tests/support/widgets/AccessibilityTree.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ferlotest {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// `message` sent on `bus`, the event loop turning until the answer came
// (the answer may have to come from this very thread); none on an error.
std::optional<QDBusMessage> callAndWait(const QDBusConnection& bus, const QDBusMessage& message, int boundMs = 10000)
{
    QDBusPendingCall call = bus.asyncCall(message, boundMs);
    // The wait is a second longer than the call's own limit, so a call that times out at 10000 ms
    // still finishes, with an error, inside the 11000 ms given here.
    if (!processEventsUntil([&call] { return call.isFinished(); }, boundMs + 1000))
        return std::nullopt;
    const QDBusMessage reply = call.reply();
    // A timeout or a refused call also finishes, but with an error message as its reply; this
    // check turns both into none.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

std::optional<QDBusMessage> callAndWait(const QDBusConnection& bus, const QString& service, const QString& path,
                                        const QString& interface, const QString& method,
                                        const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return callAndWait(bus, message);
}

// Lets the event loop turn for a moment between two looks.
void pause()
{
    // The condition never holds, so this runs its full 50 ms. A plain sleep would keep this thread
    // from answering on the bus meanwhile.
    processEventsUntil([] { return false; }, 50);
}

} // namespace

// Puts the node itself first, then the whole list of each child in turn: a root with children A
// (which has A1) and B gives root, A, A1, B. The pointers lead into this tree, so they hold only
// while it lives and its child lists stay unchanged.
QList<const AccessibleNode*> AccessibleNode::all() const
{
    QList<const AccessibleNode*> nodes{this};
    for (const AccessibleNode& child : children)
        nodes += child.all();
    return nodes;
}

// The result points into this tree: keep the tree in a variable while using it, as
// expectFocusReadAs() does.
const AccessibleNode* AccessibleNode::find(const std::function<bool(const AccessibleNode&)>& matches) const
{
    for (const AccessibleNode* node : all())
        if (matches(*node))
            return node;
    return nullptr;
}

// QDBusConnection has no default constructor, so bus_ needs some value here; start() assigns the
// real connection.
AccessibilityTree::AccessibilityTree() : bus_(QStringLiteral("")) {}

AccessibilityTree::~AccessibilityTree()
{
    // Qt keeps a named connection open until it is closed by name; dropping bus_ alone would leave
    // it there, and a later reader asking for the same name would be handed the old one.
    if (bus_.isConnected())
        QDBusConnection::disconnectFromBus(bus_.name());
    // Set only when start() had to run the launcher itself; one that the session started is left
    // running. It gets up to five seconds to end after being asked.
    if (launcher_) {
        launcher_->terminate();
        launcher_->waitForFinished(5000);
    }
}

void AccessibilityTree::enableForChildren()
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

bool AccessibilityTree::start()
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        error_ = QStringLiteral("no session bus");
        return false;
    }
    // The session starts the bus launcher when asked for the address; a
    // session that cannot gets one started here.
    const auto address = [&session]() -> QString {
        // An empty string stands for every kind of failure here, both no answer and an answer
        // without arguments, so the code below has one thing to test.
        const auto reply = callAndWait(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        return reply && !reply->arguments().isEmpty() ? reply->arguments().front().toString() : QString();
    };
    QString found = address();
    if (found.isEmpty() && QFileInfo(launcherPath).isExecutable()) {
        launcher_ = std::make_unique<QProcess>();
        PrivateBus::killWithParent(*launcher_);
        launcher_->start(launcherPath, {QStringLiteral("--launch-immediately")});
        const QDeadlineTimer deadline(20000);
        // The launcher needs time before the session bus can answer for it, so the address is
        // asked for again after each pause. The deadline is looked at only between asks, so the
        // last ask may run past the 20 seconds.
        while (found.isEmpty() && !deadline.hasExpired()) {
            pause();
            found = address();
        }
    }
    if (found.isEmpty()) {
        error_ = QStringLiteral("no accessibility bus (is at-spi2-core installed?)");
        return false;
    }
    // A private, named connection, apart from the one Qt opens for its own accessibility. Having a
    // unique name of its own lets ownService() tell the two apart.
    bus_ = QDBusConnection::connectToBus(found, QStringLiteral("ferlo-accessibility-reader"));
    if (!bus_.isConnected()) {
        error_ = QStringLiteral("cannot connect to the accessibility bus at ") + found;
        return false;
    }
    return true;
}

// Qt's connection to the accessibility bus is the one other connection of
// this process there that serves an accessible root.
std::optional<QString> AccessibilityTree::ownService(int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    const quint32 pid = quint32(QCoreApplication::applicationPid());
    while (!deadline.hasExpired()) {
        // Listed afresh each round, because Qt's connection may join the bus later. A failed call
        // gives an empty list, and the next round tries again.
        const auto names = callAndWait(bus_, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        const QStringList list = names && !names->arguments().isEmpty() ? names->arguments().front().toStringList()
                                                                         : QStringList();
        for (const QString& name : list) {
            // Names that begin with a colon are the unique ones, one for each connection; the
            // others are aliases of these. The reader's own connection has the right process id
            // too, so it has to be left out by name.
            if (!name.startsWith(QLatin1Char(':')) || name == bus_.baseService())
                continue;
            const auto owner = callAndWait(bus_, QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("GetConnectionUnixProcessID"), {name});
            // A connection may close between the listing and this question; it then gives no
            // process id and is passed over.
            if (!owner || owner->arguments().isEmpty() || owner->arguments().front().toUInt() != pid)
                continue;
            // The process id alone does not settle it, as one process can hold several
            // connections. Any reply from the root object will do, even one that lists no
            // children.
            if (callAndWait(bus_, name, rootPath, accessibleInterface, QStringLiteral("GetChildren")))
                return name;
        }
        pause();
    }
    return std::nullopt;
}

// An object that does not answer gives the same empty list as one without children. Each child
// comes with its own service name, which need not be that of its parent.
QList<AccessibilityTree::Reference> AccessibilityTree::childrenOf(const Reference& at)
{
    QList<Reference> children;
    const auto reply = callAndWait(bus_, at.service, at.path, accessibleInterface, QStringLiteral("GetChildren"));
    if (!reply || reply->arguments().isEmpty())
        return children;
    // The argument is an array of structures, each a service name and an object path. QtDBus
    // leaves such a type undecoded, so it is taken apart here in exactly that order.
    const QDBusArgument list = reply->arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        children.append({service, path.path()});
    }
    list.endArray();
    return children;
}

std::optional<AccessibleNode> AccessibilityTree::readNode(const Reference& at, int depthLeft)
{
    const auto property = [&](const QString& name) {
        // The reply wraps the value twice: the argument holds a QDBusVariant, and that holds the
        // string. A property that cannot be read becomes an empty string.
        const auto reply = callAndWait(bus_, at.service, at.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {accessibleInterface, name});
        return reply && !reply->arguments().isEmpty()
            ? reply->arguments().front().value<QDBusVariant>().variant().toString()
            : QString();
    };
    // The role doubles as the test of whether the object is there: without it there is no node.
    // Later calls that fail only leave their field at its default.
    const auto role = callAndWait(bus_, at.service, at.path, accessibleInterface, QStringLiteral("GetRole"));
    if (!role)
        return std::nullopt;
    AccessibleNode node;
    // value(0) yields an invalid variant for a reply without arguments, so the role becomes 0
    // where front() would read past the end.
    node.role = role->arguments().value(0).toUInt();
    node.name = property(QStringLiteral("Name"));
    node.description = property(QStringLiteral("Description"));
    if (const auto roleName = callAndWait(bus_, at.service, at.path, accessibleInterface, QStringLiteral("GetRoleName")))
        node.roleName = roleName->arguments().value(0).toString();
    // The state set is two 32-bit words of AT-SPI's state bits.
    if (const auto state = callAndWait(bus_, at.service, at.path, accessibleInterface, QStringLiteral("GetState"));
        state && !state->arguments().isEmpty()) {
        constexpr quint32 focusedBit = 12; // ATSPI_STATE_FOCUSED
        QList<quint32> words;
        const QDBusArgument set = state->arguments().front().value<QDBusArgument>();
        set >> words;
        // Bit 12 lies in the first word, which holds bits 0 to 31; the mask is 1 << 12 = 4096. An
        // empty list counts as not focused.
        node.focused = !words.isEmpty() && (words.front() & (1u << focusedBit));
    }
    // Objects that do not offer the Component interface answer with an error, and extents stays
    // invalid. The argument must go out as an unsigned 32-bit number, since D-Bus matches calls by
    // exact type.
    if (const auto extents = callAndWait(bus_, at.service, at.path, QStringLiteral("org.a11y.atspi.Component"),
                                         QStringLiteral("GetExtents"), {quint32(0)});
        extents && !extents->arguments().isEmpty()) {
        const QDBusArgument box = extents->arguments().front().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        node.extents = QRect(x, y, width, height);
    }
    // With a depth of 2 the root is read with 2, its children with 1 and theirs with 0, where the
    // descent ends. A child that no longer answers is left out and its siblings are still read.
    if (depthLeft > 0)
        for (const Reference& child : childrenOf(at))
            if (std::optional<AccessibleNode> read = readNode(child, depthLeft - 1))
                node.children.append(*read);
    return node;
}

std::optional<AccessibleNode> AccessibilityTree::readOwnApplication(int maxDepth, int boundMs)
{
    if (!bus_.isConnected() && !start())
        return std::nullopt;
    // boundMs limits only this search; reading the tree afterwards has just the limit of each
    // single call.
    const std::optional<QString> service = ownService(boundMs);
    if (!service) {
        error_ = QStringLiteral("this program did not join the accessibility bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON "
                                "set before the application object?)");
        return std::nullopt;
    }
    return readNode({*service, rootPath}, maxDepth);
}

std::optional<AccessibleNode> AccessibilityTree::readObject(const QString& service, const QString& path)
{
    // Depth 0 reads the object alone. bus_ must already be connected, as nothing here calls
    // start().
    return readNode({service, path}, 0);
}

bool AccessibilityTree::registerForEvent(const QString& event)
{
    if (!bus_.isConnected() && !start())
        return false;
    if (!callAndWait(bus_, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                     QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), {event})) {
        error_ = QStringLiteral("the accessibility registry did not take the event ") + event;
        return false;
    }
    // The toolkit hears of the new listener from the registry's signal, on
    // a connection of its own: let it arrive.
    pause();
    return true;
}

void expectFocusReadAs(AccessibilityTree& reader, QWidget* control)
{
    const std::optional<AccessibleNode> tree = reader.readOwnApplication();
    // A failed ASSERT leaves only this function, so the calling test runs on unless it checks for
    // the failure itself.
    ASSERT_TRUE(tree) << reader.errorString().toStdString();
    const AccessibleNode* focused = tree->find([](const AccessibleNode& node) { return node.focused; });
    ASSERT_TRUE(focused) << "AT-SPI shows no focused object";
    EXPECT_EQ(focused->name.toStdString(), accessibleName(control).toStdString())
        << "focused: a " << focused->roleName.toStdString();
}

} // namespace ferlotest
