/*
 * Follows the modifier keys over the whole application and passes their state to the registered
 * widgets and handlers. While enabled, the object filters the events of qApp; key events and
 * changes of application activation end in apply(), which walks all entries. Registering and
 * switching on or off call apply() too, and while disabled every modifier counts as released.
 */
#include "platform/ui/ModifierKeySwapper.h"

#include <QGuiApplication>
#include <QKeyEvent>

ComVantorel_FerloModifierKeySwapper::ComVantorel_FerloModifierKeySwapper(QObject* parent) : QObject(parent) {}

ComVantorel_FerloModifierKeySwapper::~ComVantorel_FerloModifierKeySwapper()
{
    // If still enabled, this hides the widgets and calls each handler whose context lives one last
    // time with false.
    setEnabled(false);
}

void ComVantorel_FerloModifierKeySwapper::registerWidget(QWidget* widget, Qt::KeyboardModifier modifier)
{
    entries_.append({widget, modifier, {}});
    // Goes over all entries, not just the new one, so earlier handlers hear their state again and
    // must bear repeats.
    apply(enabled_ ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier);
}

void ComVantorel_FerloModifierKeySwapper::registerHandler(QObject* context, Qt::KeyboardModifier modifier,
                                                          std::function<void(bool held)> handler)
{
    entries_.append({context, modifier, std::move(handler)});
    apply(enabled_ ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier);
}

void ComVantorel_FerloModifierKeySwapper::setEnabled(bool on)
{
    if (on == enabled_ || !qApp)
        return;
    enabled_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    apply(on ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier);
}

bool ComVantorel_FerloModifierKeySwapper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers held = key->modifiers();
        // Platforms differ on whether the modifier's own press already
        // carries it; the key itself decides.
        if (key->key() == Qt::Key_Alt)
            held.setFlag(Qt::AltModifier, event->type() == QEvent::KeyPress);
        apply(held);
    } else if (event->type() == QEvent::ApplicationActivate || event->type() == QEvent::ApplicationDeactivate) {
        // A key pressed or released while another application is active sends no key event here,
        // so the state is queried from the system.
        apply(QGuiApplication::queryKeyboardModifiers());
    }
    return QObject::eventFilter(watched, event);
}

void ComVantorel_FerloModifierKeySwapper::apply(Qt::KeyboardModifiers held)
{
    for (const Entry& entry : entries_) {
        // An entry whose target was destroyed stays in the list and is skipped.
        if (!entry.target)
            continue;
        if (entry.handler)
            entry.handler(held.testFlag(entry.modifier));
        else if (auto* widget = qobject_cast<QWidget*>(entry.target.data()))
            widget->setVisible(held.testFlag(entry.modifier));
    }
}
