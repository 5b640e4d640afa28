#include "platform/ui/ToolTipMenu.h"

#include <QChildEvent>
#include <QToolButton>

namespace platform::ui {

namespace {

// Sees the button's menu before it shows: Qt polishes a widget before it
// first shows it and tells the parent.
class MadeMenuWatcher : public QObject {
public:
    explicit MadeMenuWatcher(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
                menu->setToolTipsVisible(true);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

ToolTipMenu::ToolTipMenu(QWidget* parent) : QMenu(parent)
{
    setToolTipsVisible(true);
}

ToolTipMenu::ToolTipMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    setToolTipsVisible(true);
}

void ToolTipMenu::showToolTipsOfMenusMadeBy(QToolButton& button)
{
    button.installEventFilter(new MadeMenuWatcher(&button));
}

} // namespace platform::ui
