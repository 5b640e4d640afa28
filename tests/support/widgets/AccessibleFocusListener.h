#pragma once

#include "tests/support/widgets/AccessibilityTree.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace ferlotest {

// What a screen reader hears as the keyboard focus moves. It asks the
// accessibility registry for "object:state-changed:focused" events, as
// a reader does (Qt sends AT-SPI events only while someone listens for
// them), hears each object that takes the focus and reads it over AT-SPI
// by the path the event names, never through Qt's own idea of the focus.
class AccessibleFocusListener : public QObject {
    Q_OBJECT

public:
    explicit AccessibleFocusListener(AccessibilityTree& reader);

    // Registers for the events; false (see the reader's errorString())
    // without an accessibility bus and its registry.
    bool start();

    // How many times an object was heard taking the focus so far, the
    // events the program sent before this call included.
    int heard();
    // Waits, the event loop turning, until an object took the focus after
    // the `before`th one, and reads the last that did; none when none did
    // within `boundMs`.
    std::optional<AccessibleNode> focusHeardAfter(int before, int boundMs = 10000);

private slots:
    void stateChanged(const QDBusMessage& message);

private:
    AccessibilityTree& reader_;
    QString service_;
    QString path_;
    int heard_ = 0;
};

// Expects an object to have been heard taking the focus after the
// `before`th one, read by `control`'s accessible name, which is not empty;
// `where` names the step in failures.
void expectFocusHeardAs(AccessibleFocusListener& listener, int before, QWidget* control, const QString& where);

} // namespace ferlotest
