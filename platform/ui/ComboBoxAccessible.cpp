#include "platform/ui/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <mutex>

namespace platform::ui {

namespace {

QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(makeInterface); });
}

QComboBox* ComboBoxAccessible::box() const
{
    return static_cast<QComboBox*>(widget());
}

// Looked for, not asked for: QComboBox::view() makes the list's popup
// window, which a sheet of many rows should not get for being read.
QWidget* ComboBoxAccessible::list() const
{
    return box()->findChild<QAbstractItemView*>();
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    const QString value = box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    switch (t) {
    case QAccessible::Name: {
        const QString name = box()->accessibleName();
        return name.isEmpty() ? value : name;
    }
    case QAccessible::Value:
        return value;
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    const QWidget* shown = list();
    state.expanded = shown && shown->isVisible();
    state.collapsed = !state.expanded;
    state.editable = box()->isEditable();
    return state;
}

int ComboBoxAccessible::childCount() const
{
    return list() ? 1 : 0;
}

QAccessibleInterface* ComboBoxAccessible::child(int index) const
{
    QWidget* items = list();
    return index == 0 && items ? QAccessible::queryAccessibleInterface(items) : nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    QWidget* items = list();
    return items && child && child->object() == items ? 0 : -1;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString& actionName)
{
    if (actionName == showMenuAction() || actionName == pressAction()) {
        box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

} // namespace platform::ui
