#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ferlotest {

// One accessible object as a screen reader sees it over AT-SPI.
struct AccessibleNode {
    QString name;
    QString description;
    QString roleName; // AT-SPI's words: "combo box", "push button", "text", …
    quint32 role = 0;
    QRect extents; // on the screen; invalid when the object has no extents
    bool focused = false; // the object holds the keyboard focus (AT-SPI's state "focused")
    QList<AccessibleNode> children;

    // This node and every node below it, depth first (the order a reader walks).
    QList<const AccessibleNode*> all() const;
    // The first node of all() that `matches`; null when none does.
    const AccessibleNode* find(const std::function<bool(const AccessibleNode&)>& matches) const;
};

// Reads this program's accessible objects as AT-SPI shows them to screen
// readers: the accessibility bus of the session (at-spi2-core's bus
// launcher, started through the session bus, or by hand when the session
// cannot start it), this process among the applications the registry
// lists, and its tree of names, roles and extents.
//
// Qt serves AT-SPI from this very thread: every call here is asynchronous,
// the event loop turning while it waits. Qt on X joins the bus only with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 set before the application object is
// made (enableForChildren() sets it for the copies runThisProgramUnderXvfb
// starts); start() then makes sure the bus is there for Qt to find.
class AccessibilityTree {
public:
    AccessibilityTree();
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    // Sets QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in this process's environment,
    // for the programs it starts.
    static void enableForChildren();

    // Finds or starts the accessibility bus and connects to it; false (see
    // errorString()) when there is none.
    bool start();
    // Waits until this program is among the registry's applications and
    // reads its tree (`maxDepth` levels below the application); none when
    // it did not show up within `boundMs`.
    std::optional<AccessibleNode> readOwnApplication(int maxDepth = 40, int boundMs = 30000);

    // Reads the one object at `path` of `service` (no children); none when
    // it does not answer.
    std::optional<AccessibleNode> readObject(const QString& service, const QString& path);
    // Asks the registry for `event` ("object:state-changed:focused") for
    // this reader, as a screen reader does: toolkits send only the events
    // someone listens for. False (see errorString()) when it did not answer.
    bool registerForEvent(const QString& event);
    // The accessibility bus, once start() found it.
    QDBusConnection bus() const { return bus_; }

    QString errorString() const { return error_; }

private:
    struct Reference {
        QString service;
        QString path;
    };
    std::optional<QString> ownService(int boundMs);
    std::optional<AccessibleNode> readNode(const Reference& at, int depthLeft);
    QList<Reference> childrenOf(const Reference& at);

    QDBusConnection bus_;
    std::unique_ptr<QProcess> launcher_;
    QString error_;
};

// Reads this program's tree with `reader` and expects AT-SPI's focused
// object to bear `control`'s accessible name, as a screen reader says it.
void expectFocusReadAs(AccessibilityTree& reader, QWidget* control);

} // namespace ferlotest
